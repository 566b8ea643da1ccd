#!/bin/sh
# Installs what building Parvane needs and this machine lacks, with apt-get:
# cmake, make and a C++ compiler; with --tests also GoogleTest, acl and
# Python 3 (also for --windows and --dos); with --fuzz
# also clang and its libFuzzer runtime; with --windows also the mingw-w64
# cross compiler and wine for the Windows build and its tests (about 170 MB
# to download, without the packages they only recommend); with --package
# also what building and checking the Debian package and the manual page
# takes (dpkg-dev, debhelper, lintian, devscripts' hardening-check, groff,
# man); with --dos also DOSBox and the
# DJGPP cross compiler for the DOS build (see below); with --format also
# clang-format for tools/check-format.sh. Does nothing when all
# of it is there. Not run as root, it installs through sudo.
#
# The DJGPP toolchain (GCC for i586-pc-msdosdjgpp, with the DPMI host
# HDPMI32.EXE in its dos/ folder) goes into the prefix $PARVANE_DJGPP,
# /opt/parvane-djgpp unless set, where cmake/djgpp.cmake finds it; one found
# on PATH or already in that prefix is used as it is. It comes from
# $PARVANE_DJGPP_TARBALL, an installed prefix packed as .tar.xz (checked
# against the .sha256 file beside it, if there is one), or else is built by
# tools/build-djgpp.sh from Debian's packages and the DJGPP sources in the
# folder $PARVANE_DJGPP_SOURCES.
set -eu

tests=0
fuzz=0
windows=0
package=0
dos=0
format=0
for option in "$@"; do
    case $option in
    --tests) tests=1 ;;
    --fuzz) fuzz=1 ;;
    --windows) windows=1 ;;
    --package) package=1 ;;
    --dos) dos=1 ;;
    --format) format=1 ;;
    *)
        echo "usage: $0 [--tests] [--fuzz] [--windows] [--package] [--dos] [--format]" >&2
        exit 2
        ;;
    esac
done
here=$(cd "$(dirname "$0")" && pwd)
djgpp_prefix=${PARVANE_DJGPP:-/opt/parvane-djgpp}
djgpp_gxx=i586-pc-msdosdjgpp-g++

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q ' installed$'; }
compiler() { command -v c++ || command -v g++ || command -v clang++; }
gtest() { installed libgtest-dev || [ -f /usr/include/gtest/gtest.h ]; }

# need PACKAGE CHECK...: PACKAGE is installed unless CHECK succeeds.
missing=""
need() {
    name=$1
    shift
    "$@" >/dev/null 2>&1 || missing="$missing $name"
}

need cmake command -v cmake
need make command -v make
need g++ compiler
if [ "$tests" = 1 ]; then
    need libgtest-dev gtest
    # setfacl gives the settings file an access list that a store must keep.
    need acl command -v setfacl
fi
# The table of scenarios runs through Python on every system.
if [ "$tests" = 1 ] || [ "$windows" = 1 ] || [ "$dos" = 1 ]; then need python3 command -v python3; fi
if [ "$fuzz" = 1 ]; then
    need clang command -v clang++
    need libclang-rt-dev installed libclang-rt-dev
fi
if [ "$format" = 1 ]; then need clang-format command -v clang-format; fi
if [ "$package" = 1 ]; then
    need dpkg-dev command -v dpkg-shlibdeps
    need lintian command -v lintian
    need groff-base command -v groff
    need man-db command -v man
    need binutils command -v readelf
    need debhelper command -v dh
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
# hardening-check comes with devscripts, without the many tools it only
# recommends.
if [ "$package" = 1 ] && ! command -v hardening-check >/dev/null 2>&1; then
    bare="$bare devscripts"
fi
# The DOS build: DOSBox runs its tests, GoogleTest is compiled for DOS from
# its sources, and the toolchain comes from a tarball or is built here.
djgpp=""
if [ "$dos" = 1 ]; then
    need dosbox command -v dosbox
    need googletest test -f /usr/src/googletest/CMakeLists.txt
    if ! command -v "$djgpp_gxx" >/dev/null 2>&1 && [ ! -x "$djgpp_prefix/bin/$djgpp_gxx" ]; then
        if [ -n "${PARVANE_DJGPP_TARBALL:-}" ]; then
            djgpp=tarball
            need xz-utils command -v xz
        elif [ -n "${PARVANE_DJGPP_SOURCES:-}" ]; then
            djgpp=build
            for name in binutils-djgpp gcc-12-source build-essential libgmp-dev \
                    libmpfr-dev libmpc-dev flex bison texinfo xz-utils dos2unix python3; do
                installed "$name" || missing="$missing $name"
            done
        else
            echo "$0: no DJGPP toolchain in $djgpp_prefix or on PATH; set PARVANE_DJGPP_TARBALL" >&2
            echo "to a packed prefix, or PARVANE_DJGPP_SOURCES to a folder of DJGPP sources" >&2
            exit 1
        fi
    fi
fi
[ -n "$missing$bare$djgpp" ] || exit 0

if [ "$(id -u)" -eq 0 ]; then
    as_root=""
elif command -v sudo >/dev/null 2>&1; then
    as_root="sudo"
else
    echo "$0: installing$missing$bare needs root, and there is no sudo" >&2
    exit 1
fi
if [ -n "$missing$bare" ]; then
    if ! command -v apt-get >/dev/null 2>&1; then
        echo "$0: no apt-get here; install these by hand:$missing$bare" >&2
        exit 1
    fi
    echo "Installing$missing$bare"
    $as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
    # The package names are words by design: each one is an argument.
    # shellcheck disable=SC2086
    [ -z "$missing" ] || $as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q $missing
    # shellcheck disable=SC2086
    [ -z "$bare" ] || $as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $bare
fi

# The toolchain is made in a folder beside the prefix and renamed into
# place, so that an interrupted install leaves no half prefix behind.
[ -n "$djgpp" ] || exit 0
parent=$(dirname "$djgpp_prefix")
$as_root mkdir -p "$parent"
work=$($as_root mktemp -d "$djgpp_prefix.new.XXXXXX")
$as_root chmod 755 "$work"
trap '$as_root rm -rf "$work" "$work.build"' EXIT
if [ "$djgpp" = tarball ]; then
    echo "Installing the DJGPP toolchain from $PARVANE_DJGPP_TARBALL into $djgpp_prefix"
    if [ -f "$PARVANE_DJGPP_TARBALL.sha256" ]; then
        expected=$(cut -d' ' -f1 < "$PARVANE_DJGPP_TARBALL.sha256")
        actual=$(sha256sum < "$PARVANE_DJGPP_TARBALL" | cut -d' ' -f1)
        if [ "$expected" != "$actual" ]; then
            echo "$0: $PARVANE_DJGPP_TARBALL does not match its .sha256" >&2
            exit 1
        fi
    fi
    # The tarball holds one folder, the prefix under its own name.
    $as_root tar -xJf "$PARVANE_DJGPP_TARBALL" -C "$work" --strip-components=1
else
    echo "Building the DJGPP toolchain from $PARVANE_DJGPP_SOURCES into $djgpp_prefix"
    $as_root env PARVANE_DJGPP_SOURCES="$PARVANE_DJGPP_SOURCES" P="$work" W="$work.build" \
        "$here/build-djgpp.sh"
    $as_root rm -rf "$work.build"
fi
if [ ! -x "$work/bin/$djgpp_gxx" ]; then
    echo "$0: the toolchain has no bin/$djgpp_gxx" >&2
    exit 1
fi
$as_root mv -T "$work" "$djgpp_prefix"
trap - EXIT
