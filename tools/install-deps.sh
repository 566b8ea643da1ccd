#!/bin/sh
# Installs what building Parvane needs and this machine lacks, with apt-get:
# cmake, make and a C++ compiler; with --tests also GoogleTest, acl and
# Python 3 (also for --windows and --dos), and everything --package
# installs, since the test suite builds and checks the Debian package and
# the manual page; with --fuzz
# also clang and its libFuzzer runtime; with --windows also the mingw-w64
# cross compiler and wine for the Windows build and its tests (about 170 MB
# to download, without the packages they only recommend); with --package
# also what building, checking and testing the Debian package and the
# manual page takes (build-essential, dpkg-dev, debhelper, GoogleTest and
# Python 3 for the tests the package build runs, lintian, devscripts'
# hardening-check, autopkgtest, groff, man); with --dos also DOSBox, QEMU
# (with mtools and dosfstools for its disk images), Open Watcom for the
# real-mode DOS build and the DJGPP cross compiler for the DOS unit suites
# (see below); with --format also
# clang-format for tools/check-format.sh. Does nothing when all
# of it is there. Not run as root, it installs through sudo.
#
# The DJGPP toolchain (GCC for i586-pc-msdosdjgpp, with the DPMI host
# HDPMI32.EXE in its dos/ folder) goes into the prefix $PARVANE_DJGPP,
# /opt/parvane-djgpp unless set, where cmake/djgpp.cmake finds it. It comes
# from $PARVANE_DJGPP_TARBALL, an installed prefix packed as .tar.xz (checked
# against the .sha256 file beside it, if there is one): the prefix keeps the
# tarball's sha256 in parvane-tarball.sha256, and a prefix that holds
# another tarball, or none that it knows, is replaced. Without a tarball, a
# toolchain on PATH or in the prefix is used as it is, and a missing one is
# built by tools/build-djgpp.sh from Debian's packages and the DJGPP sources
# in the folder $PARVANE_DJGPP_SOURCES.
#
# Open Watcom v2 for 16-bit DOS (the compilers wcc and wpp, the linker wlink
# and the 16-bit libraries) goes the same way into $PARVANE_WATCOM,
# /opt/parvane-watcom unless set, where cmake/watcom.cmake finds it, from
# $PARVANE_WATCOM_TARBALL (binl64/, h/ and lib286/ packed as .tar.xz);
# without a tarball the prefix must hold it already.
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
# The test suite builds the Debian package and checks it: --tests takes
# in what --package installs.
[ "$tests" = 0 ] || package=1
here=$(cd "$(dirname "$0")" && pwd)
djgpp_prefix=${PARVANE_DJGPP:-/opt/parvane-djgpp}
djgpp_gxx=i586-pc-msdosdjgpp-g++
djgpp_program=bin/$djgpp_gxx
watcom_prefix=${PARVANE_WATCOM:-/opt/parvane-watcom}
watcom_program=binl64/wpp
# What each prefix keeps of the tarball it came from: its sha256.
record=parvane-tarball.sha256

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
    # dpkg-buildpackage asks for build-essential, and the package build
    # runs the unit tests (debian/control's Build-Depends).
    need build-essential installed build-essential
    need libgtest-dev gtest
    need python3 command -v python3
    need dpkg-dev command -v dpkg-shlibdeps
    need lintian command -v lintian
    need groff-base command -v groff
    need man-db command -v man
    need binutils command -v readelf
    need debhelper command -v dh
fi
# The Windows build compiles GoogleTest from its sources. The cross compiler
# and wine come without what they only recommend (wine would bring most of
# a desktop), but with wine's preloader, which wine64 only suggests: without
# it the system may map something where every Windows process needs its
# shared user data, and now and then a process fails to start ("failed to
# map the shared user data", CreateProcess error 1359, exit status 1).
bare=""
if [ "$windows" = 1 ]; then
    need googletest test -f /usr/src/googletest/CMakeLists.txt
    for package in g++-mingw-w64-x86-64-posix wine64 wine64-preloader; do
        installed "$package" || bare="$bare $package"
    done
fi
# hardening-check comes with devscripts, and autopkgtest runs the
# package's own tests; both without the many tools they only recommend.
if [ "$package" = 1 ]; then
    command -v hardening-check >/dev/null 2>&1 || bare="$bare devscripts"
    command -v autopkgtest >/dev/null 2>&1 || bare="$bare autopkgtest"
fi
# The DOS builds: DOSBox, and QEMU booting real DOS kernels from disk images
# that mtools fills and fsck.fat checks, run their tests; GoogleTest is
# compiled for DOS from its sources; each toolchain comes from a tarball
# (DJGPP's may be built here instead).

# from_tarball NAME TARBALL PREFIX PROGRAM: sets `sum` to the tarball's
# sha256 and `wanted` to "tarball" when PREFIX must be made from it (it
# lacks PROGRAM or holds another tarball), else to "". Ends the script when
# the tarball is missing or fails its .sha256.
from_tarball() {
    if [ ! -f "$2" ]; then
        echo "$0: no $2" >&2
        exit 1
    fi
    sum=$(sha256sum < "$2" | cut -d' ' -f1)
    if [ -f "$2.sha256" ] && [ "$(cut -d' ' -f1 < "$2.sha256")" != "$sum" ]; then
        echo "$0: $2 does not match its .sha256" >&2
        exit 1
    fi
    wanted=""
    if [ ! -x "$3/$4" ] || [ "$(cat "$3/$record" 2>/dev/null)" != "$sum" ]; then
        wanted=tarball
        need xz-utils command -v xz
    fi
}
djgpp=""
watcom=""
if [ "$dos" = 1 ]; then
    need dosbox command -v dosbox
    need googletest test -f /usr/src/googletest/CMakeLists.txt
    need mtools command -v mcopy
    need dosfstools installed dosfstools
    installed qemu-system-x86 || bare="$bare qemu-system-x86"
    if [ -n "${PARVANE_DJGPP_TARBALL:-}" ]; then
        from_tarball DJGPP "$PARVANE_DJGPP_TARBALL" "$djgpp_prefix" "$djgpp_program"
        djgpp=$wanted
        djgpp_sum=$sum
    elif ! command -v "$djgpp_gxx" >/dev/null 2>&1 && [ ! -x "$djgpp_prefix/$djgpp_program" ]; then
        if [ -n "${PARVANE_DJGPP_SOURCES:-}" ]; then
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
    if [ -n "${PARVANE_WATCOM_TARBALL:-}" ]; then
        from_tarball "Open Watcom" "$PARVANE_WATCOM_TARBALL" "$watcom_prefix" "$watcom_program"
        watcom=$wanted
        watcom_sum=$sum
    elif [ ! -x "$watcom_prefix/$watcom_program" ]; then
        echo "$0: no Open Watcom in $watcom_prefix; set PARVANE_WATCOM_TARBALL to a packed" >&2
        echo "prefix (binl64/, h/, lib286/)" >&2
        exit 1
    fi
fi
[ -n "$missing$bare$djgpp$watcom" ] || exit 0

# root() COMMAND...: runs it as root, through sudo when not run as root.
root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        echo "$0: $1 needs root, and there is no sudo" >&2
        exit 1
    fi
}
if [ -n "$missing$bare" ]; then
    if ! command -v apt-get >/dev/null 2>&1; then
        echo "$0: no apt-get here; install these by hand:$missing$bare" >&2
        exit 1
    fi
    echo "Installing$missing$bare"
    root env DEBIAN_FRONTEND=noninteractive apt-get update -q
    # The package names are words by design: each one is an argument.
    # shellcheck disable=SC2086
    [ -z "$missing" ] || root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q $missing
    # shellcheck disable=SC2086
    [ -z "$bare" ] || root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $bare
fi

# A toolchain is made in a folder beside its prefix and renamed into place,
# so that an interrupted install leaves no half prefix behind; an older
# prefix stands aside meanwhile and goes once the new one is there. Root is
# asked only when the prefix's folder is not the user's to write.
#
# install_prefix NAME PREFIX PROGRAM HOW [TARBALL SUM STRIP]: PREFIX made
# from TARBALL (HOW "tarball"; STRIP leading folders of its names dropped)
# or built (HOW "build", DJGPP only), and checked to hold PROGRAM.
install_prefix() {
    name=$1 prefix=$2 program=$3 how=$4
    parent=$(dirname "$prefix")
    [ -d "$parent" ] || root mkdir -p "$parent"
    as_owner=""
    [ -w "$parent" ] || as_owner=root
    work=$($as_owner mktemp -d "$prefix.new.XXXXXX")
    $as_owner chmod 755 "$work"
    trap '$as_owner rm -rf "$work" "$work.build"' EXIT
    if [ "$how" = tarball ]; then
        echo "Installing the $name toolchain from $5 into $prefix"
        $as_owner tar -xJf "$5" -C "$work" --strip-components="$7"
        echo "$6" | $as_owner tee "$work/$record" >/dev/null
    else
        echo "Building the $name toolchain from $PARVANE_DJGPP_SOURCES into $prefix"
        $as_owner env PARVANE_DJGPP_SOURCES="$PARVANE_DJGPP_SOURCES" P="$work" W="$work.build" \
            "$here/build-djgpp.sh"
        $as_owner rm -rf "$work.build"
    fi
    if [ ! -x "$work/$program" ]; then
        echo "$0: the toolchain has no $program" >&2
        exit 1
    fi
    old=""
    if [ -e "$prefix" ]; then
        echo "Replacing the $name toolchain that was in $prefix"
        old=$($as_owner mktemp -d "$prefix.old.XXXXXX")
        $as_owner mv -T "$prefix" "$old"
    fi
    if ! $as_owner mv -T "$work" "$prefix"; then
        [ -z "$old" ] || $as_owner mv -T "$old" "$prefix"
        exit 1
    fi
    trap - EXIT
    [ -z "$old" ] || $as_owner rm -rf "$old"
}
# DJGPP's tarball holds one folder, the prefix under its own name; Open
# Watcom's holds the prefix's folders themselves.
[ -z "$djgpp" ] || install_prefix DJGPP "$djgpp_prefix" "$djgpp_program" "$djgpp" \
    "${PARVANE_DJGPP_TARBALL:-}" "${djgpp_sum:-}" 1
[ -z "$watcom" ] || install_prefix "Open Watcom" "$watcom_prefix" "$watcom_program" "$watcom" \
    "$PARVANE_WATCOM_TARBALL" "$watcom_sum" 0
