#!/usr/bin/env bash
# Checks how tools/install-deps.sh --dos installs the DJGPP toolchain and
# Open Watcom from tarballs into prefixes of their own (PARVANE_DJGPP,
# PARVANE_WATCOM), with small stand-in tarballs:
#   install_deps_test.sh INSTALL-DEPS FOLDER
# A new prefix is installed and keeps the tarball's sha256; the same tarball
# again leaves it as it is; another tarball, or a prefix that knows no
# tarball, is replaced whole; a tarball that fails its .sha256 or holds no
# compiler leaves the old prefix in place. Nothing may be asked of apt-get
# or sudo: stand-ins that fail take their place, and dpkg-query answers that
# every package is there.
set -uo pipefail
install_deps=$1
folder=$2
rm -rf "$folder"
mkdir -p "$folder/fake" "$folder/opt"
cd "$folder" || exit 1

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

for tool in apt-get sudo; do
    printf '#!/bin/sh\necho "%s was called: $*" >&2\nexit 99\n' "$tool" > "fake/$tool"
done
printf '#!/bin/sh\necho "install ok installed"\n' > fake/dpkg-query
chmod +x fake/*

# tarball NAME [nocompiler]: NAME.tar.xz, a DJGPP prefix whose HDPMI32.EXE
# says NAME (one folder, the prefix), and W-NAME.tar.xz, an Open Watcom one
# whose h/stdio.h says so (the prefix's folders themselves).
tarball() {
    rm -rf pack
    mkdir -p pack/djgpp-gcc12/bin pack/djgpp-gcc12/dos pack/watcom/binl64 pack/watcom/h
    if [[ ${2:-} != nocompiler ]]; then
        printf '#!/bin/sh\necho %s\n' "$1" > pack/djgpp-gcc12/bin/i586-pc-msdosdjgpp-g++
        printf '#!/bin/sh\necho %s\n' "$1" > pack/watcom/binl64/wpp
    fi
    chmod +x pack/djgpp-gcc12/bin/* pack/watcom/binl64/* 2> /dev/null
    echo "$1" > pack/djgpp-gcc12/dos/HDPMI32.EXE
    echo "$1" > pack/watcom/h/stdio.h
    tar -C pack -cJf "$1.tar.xz" djgpp-gcc12
    tar -C pack/watcom -cJf "W-$1.tar.xz" binl64 h
    sha256sum "$1.tar.xz" > "$1.tar.xz.sha256"
    sha256sum "W-$1.tar.xz" > "W-$1.tar.xz.sha256"
}
prefix=$PWD/opt/djgpp
watcom=$PWD/opt/watcom
install() {  # install NAME: both toolchains from NAME's tarballs
    PATH="$PWD/fake:$PATH" PARVANE_DJGPP=$prefix PARVANE_DJGPP_TARBALL=$PWD/$1.tar.xz \
        PARVANE_WATCOM=$watcom PARVANE_WATCOM_TARBALL=$PWD/W-$1.tar.xz \
        "$install_deps" --dos > "install-$1.log" 2>&1
}
holds() {  # holds NAME: both prefixes are NAME's, and say so
    [[ "$(cat "$prefix/dos/HDPMI32.EXE" 2> /dev/null)" == "$1" ]] &&
        [[ "$(cat "$prefix/parvane-tarball.sha256" 2> /dev/null)" == "$(cut -d' ' -f1 < "$1.tar.xz.sha256")" ]] &&
        [[ "$(cat "$watcom/h/stdio.h" 2> /dev/null)" == "$1" ]] &&
        [[ "$(cat "$watcom/parvane-tarball.sha256" 2> /dev/null)" == "$(cut -d' ' -f1 < "W-$1.tar.xz.sha256")" ]]
}
nothing_beside() {  # no half-made or old prefix is left beside them
    local left
    left=$(cd opt && ls -A | grep -v -x -E 'djgpp|watcom')
    [[ -z $left ]] || fail "$1: left beside the prefixes: $left"
}

tarball ONE
tarball TWO
install ONE || fail "installing ONE into a new prefix failed: $(cat install-ONE.log)"
holds ONE || fail "the new prefix does not hold ONE"
nothing_beside "a new prefix"

# The same tarball: the prefix stays, with what was added to it.
touch "$prefix/added" "$watcom/added"
install ONE || fail "installing ONE again failed: $(cat install-ONE.log)"
[[ -e "$prefix/added" && -e "$watcom/added" ]] || fail "installing the same tarball again replaced a prefix"
grep -q Installing install-ONE.log && fail "installing the same tarball again installed: $(cat install-ONE.log)"

# Another tarball replaces it whole.
install TWO || fail "installing TWO over ONE failed: $(cat install-TWO.log)"
holds TWO || fail "the prefix does not hold TWO after TWO was installed over ONE"
[[ ! -e "$prefix/added" && ! -e "$watcom/added" ]] || fail "TWO was installed into an old prefix, not in its place"
nothing_beside "a prefix replaced"

# A prefix that knows no tarball (as one installed before it kept the
# record) is as good as old.
rm "$prefix/parvane-tarball.sha256" "$watcom/parvane-tarball.sha256"
install TWO || fail "installing TWO over a prefix without a record failed: $(cat install-TWO.log)"
holds TWO || fail "a prefix without a record was not replaced"

# A tarball that does not match its .sha256, or holds no compiler: the
# prefix stays as it was.
tarball BAD
echo "0000000000000000000000000000000000000000000000000000000000000000  BAD.tar.xz" > BAD.tar.xz.sha256
install BAD && fail "a tarball that fails its .sha256 was installed"
grep -q 'does not match' install-BAD.log || fail "a tarball that fails its .sha256: $(cat install-BAD.log)"
holds TWO || fail "a tarball that fails its .sha256 changed the prefix"
cp TWO.tar.xz BAD.tar.xz
sha256sum BAD.tar.xz > BAD.tar.xz.sha256
echo "0000000000000000000000000000000000000000000000000000000000000000  W-BAD.tar.xz" > W-BAD.tar.xz.sha256
install BAD && fail "an Open Watcom tarball that fails its .sha256 was installed"
grep -q 'W-BAD.tar.xz does not match' install-BAD.log || fail "an Open Watcom tarball that fails its .sha256: $(cat install-BAD.log)"
holds TWO || fail "an Open Watcom tarball that fails its .sha256 changed a prefix"
tarball EMPTY nocompiler
install EMPTY && fail "a tarball without a compiler was installed"
holds TWO || fail "a tarball without a compiler changed the prefix"
nothing_beside "a failed install"

if ((failures > 0)); then
    echo "$failures of the install checks failed"
    exit 1
fi
echo "the install checks passed"
