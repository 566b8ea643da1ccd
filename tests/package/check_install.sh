#!/bin/sh
# cmake --install from a build folder lays the program out as the Debian
# package does (debian/ packages the same files): exactly these files, the
# manual page, README and changelog compressed, the copyright file with the
# licence's own words, and the sample as committed with its compiler
# executable.
#   check_install.sh CMAKE BUILD_DIR SOURCE_DIR VERSION
# Exits 77 (skipped) without dpkg-parsechangelog (dpkg-dev); in CI (CI=true),
# where every test runs, that is a failure.
set -u
cmake=$1
build=$2
source=$3
version=$4
if ! command -v dpkg-parsechangelog >/dev/null 2>&1; then
    echo "no dpkg-parsechangelog here: the installed files are not checked" >&2
    [ "${CI:-}" != true ] || { echo "in CI every test runs: this one fails" >&2; exit 1; }
    exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/parvane-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
    echo "$*" >&2
    failed=1
}

"$cmake" --install "$build" --prefix "$work/root/usr" --strip >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; echo "cmake --install failed" >&2; exit 1; }
expected="./usr/bin/parvane
./usr/share/doc/parvane/README.md.gz
./usr/share/doc/parvane/changelog.gz
./usr/share/doc/parvane/copyright
./usr/share/doc/parvane/examples/BIDS.TXT
./usr/share/doc/parvane/examples/VORN.INI
./usr/share/doc/parvane/examples/aspcomp.sh
./usr/share/man/man1/parvane.1.gz"
files=$(cd "$work/root" && find . ! -type d | LC_ALL=C sort)
[ "$files" = "$expected" ] || fail "cmake --install installs
$files
instead of
$expected"

doc=$work/root/usr/share/doc/parvane
[ "$("$work/root/usr/bin/parvane" --version | head -n 1)" = "parvane $version" ] ||
    fail "the installed program is not parvane $version"
gzip -dc "$work/root/usr/share/man/man1/parvane.1.gz" | cmp -s - "$source/parvane.1" ||
    fail "the installed manual page is not parvane.1"
gzip -dc "$doc/README.md.gz" | cmp -s - "$source/README.md" || fail "README.md.gz is not README.md"
for name in BIDS.TXT VORN.INI aspcomp.sh; do
    cmp -s "$doc/examples/$name" "$build/sample/$name" || fail "examples/$name is not the build's sample"
done
[ -x "$doc/examples/aspcomp.sh" ] || fail "examples/aspcomp.sh is not executable"
for name in README.md.gz changelog.gz copyright examples/BIDS.TXT examples/VORN.INI; do
    [ ! -x "$doc/$name" ] || fail "$name is executable"
done

# The copyright file: machine-readable, and its licence text is LICENSE's
# permission text as the format indents it.
cmp -s "$doc/copyright" "$source/debian/copyright" || fail "the copyright file is not debian/copyright"
head -n 1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format"
grep -qx 'License: Expat' "$doc/copyright" || fail "the copyright file names no licence"
sed '1,/^License: Expat$/d; s/^ //; s/^\.$//' "$doc/copyright" >"$work/permission"
sed '1,/^Copyright/d' "$source/LICENSE" | sed '1{/^$/d}' >"$work/licence"
cmp -s "$work/permission" "$work/licence" ||
    { diff "$work/licence" "$work/permission" >&2; fail "the copyright file's licence text is not LICENSE's"; }

gzip -dc "$doc/changelog.gz" >"$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version 2>&1)" = "$version" ] ||
    fail "the changelog's latest entry is not version $version"
exit $failed
