#!/bin/sh
# Installs what building Parvane needs and this machine lacks, with apt-get:
# cmake, make and a C++ compiler; with --tests also GoogleTest; with --fuzz
# also clang and its libFuzzer runtime; with --windows also the mingw-w64
# cross compiler and wine for the Windows build and its tests (about 170 MB
# to download, without the packages they only recommend); with --package
# also what building and checking the Debian package and the manual page
# takes (dpkg-dev, lintian, groff, man). Does nothing when all of it is
# there. Not run as root, it installs through sudo.
set -eu

tests=0
fuzz=0
windows=0
package=0
for option in "$@"; do
    case $option in
    --tests) tests=1 ;;
    --fuzz) fuzz=1 ;;
    --windows) windows=1 ;;
    --package) package=1 ;;
    *)
        echo "usage: $0 [--tests] [--fuzz] [--windows] [--package]" >&2
        exit 2
        ;;
    esac
done

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q ' installed$'; }
compiler() { command -v c++ || command -v g++ || command -v clang++; }
gtest() { installed libgtest-dev || [ -f /usr/include/gtest/gtest.h ]; }

# need PACKAGE CHECK...: PACKAGE is installed unless CHECK succeeds.
missing=""
need() {
    package=$1
    shift
    "$@" >/dev/null 2>&1 || missing="$missing $package"
}

need cmake command -v cmake
need make command -v make
need g++ compiler
if [ "$tests" = 1 ]; then need libgtest-dev gtest; fi
if [ "$fuzz" = 1 ]; then
    need clang command -v clang++
    need libclang-rt-dev installed libclang-rt-dev
fi
if [ "$package" = 1 ]; then
    need dpkg-dev command -v dpkg-shlibdeps
    need lintian command -v lintian
    need groff-base command -v groff
    need man-db command -v man
    need binutils command -v readelf
fi
# The Windows build compiles GoogleTest from its sources. The cross compiler
# and wine come without what they only recommend (wine would bring most of
# a desktop).
bare=""
if [ "$windows" = 1 ]; then
    need googletest test -f /usr/src/googletest/CMakeLists.txt
    for package in g++-mingw-w64-x86-64-posix wine64; do
        installed "$package" || bare="$bare $package"
    done
fi
[ -n "$missing$bare" ] || exit 0

if ! command -v apt-get >/dev/null 2>&1; then
    echo "$0: no apt-get here; install these by hand:$missing$bare" >&2
    exit 1
fi
if [ "$(id -u)" -eq 0 ]; then
    as_root=""
elif command -v sudo >/dev/null 2>&1; then
    as_root="sudo"
else
    echo "$0: installing$missing$bare needs root, and there is no sudo" >&2
    exit 1
fi
echo "Installing$missing$bare"
$as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
# The package names are words by design: each one is an argument.
# shellcheck disable=SC2086
[ -z "$missing" ] || $as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q $missing
# shellcheck disable=SC2086
[ -z "$bare" ] || $as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $bare
