#!/usr/bin/env bash
# Checks how tools/install-deps.sh --dos installs the DJGPP toolchain from a
# tarball into a prefix of its own (PARVANE_DJGPP), with small stand-in
# tarballs:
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

# tarball NAME [nocompiler]: NAME.tar.xz, a prefix whose HDPMI32.EXE says NAME.
tarball() {
    rm -rf pack
    mkdir -p pack/djgpp-gcc12/bin pack/djgpp-gcc12/dos
    [[ ${2:-} == nocompiler ]] || printf '#!/bin/sh\necho %s\n' "$1" > pack/djgpp-gcc12/bin/i586-pc-msdosdjgpp-g++
    chmod +x pack/djgpp-gcc12/bin/* 2> /dev/null
    echo "$1" > pack/djgpp-gcc12/dos/HDPMI32.EXE
    tar -C pack -cJf "$1.tar.xz" djgpp-gcc12
    sha256sum "$1.tar.xz" > "$1.tar.xz.sha256"
}
prefix=$PWD/opt/djgpp
install() {
    PATH="$PWD/fake:$PATH" PARVANE_DJGPP=$prefix PARVANE_DJGPP_TARBALL=$PWD/$1.tar.xz \
        "$install_deps" --dos > "install-$1.log" 2>&1
}
holds() {  # holds NAME: the prefix is NAME's, and says so
    [[ "$(cat "$prefix/dos/HDPMI32.EXE" 2> /dev/null)" == "$1" ]] &&
        [[ "$(cat "$prefix/parvane-tarball.sha256" 2> /dev/null)" == "$(cut -d' ' -f1 < "$1.tar.xz.sha256")" ]]
}
nothing_beside() {  # no half-made or old prefix is left beside it
    local left
    left=$(cd opt && ls -A | grep -v -x djgpp)
    [[ -z $left ]] || fail "$1: left beside the prefix: $left"
}

tarball ONE
tarball TWO
install ONE || fail "installing ONE into a new prefix failed: $(cat install-ONE.log)"
holds ONE || fail "the new prefix does not hold ONE"
nothing_beside "a new prefix"

# The same tarball: the prefix stays, with what was added to it.
touch "$prefix/added"
install ONE || fail "installing ONE again failed: $(cat install-ONE.log)"
[[ -e "$prefix/added" ]] || fail "installing the same tarball again replaced the prefix"
grep -q Installing install-ONE.log && fail "installing the same tarball again installed: $(cat install-ONE.log)"

# Another tarball replaces it whole.
install TWO || fail "installing TWO over ONE failed: $(cat install-TWO.log)"
holds TWO || fail "the prefix does not hold TWO after TWO was installed over ONE"
[[ ! -e "$prefix/added" ]] || fail "TWO was installed into the old prefix, not in its place"
nothing_beside "a prefix replaced"

# A prefix that knows no tarball (as one installed before it kept the
# record) is as good as old.
rm "$prefix/parvane-tarball.sha256"
install TWO || fail "installing TWO over a prefix without a record failed: $(cat install-TWO.log)"
holds TWO || fail "a prefix without a record was not replaced"

# A tarball that does not match its .sha256, or holds no compiler: the
# prefix stays as it was.
tarball BAD
echo "0000000000000000000000000000000000000000000000000000000000000000  BAD.tar.xz" > BAD.tar.xz.sha256
install BAD && fail "a tarball that fails its .sha256 was installed"
grep -q 'does not match' install-BAD.log || fail "a tarball that fails its .sha256: $(cat install-BAD.log)"
holds TWO || fail "a tarball that fails its .sha256 changed the prefix"
tarball EMPTY nocompiler
install EMPTY && fail "a tarball without a compiler was installed"
holds TWO || fail "a tarball without a compiler changed the prefix"
nothing_beside "a failed install"

if ((failures > 0)); then
    echo "$failures of the install checks failed"
    exit 1
fi
echo "the install checks passed"
