#!/bin/sh
# Builds the Debian package from a build folder and checks it: its name,
# its files and their contents, its control fields (Depends covering every
# library the program loads), lintian's verdict, and that cmake --install
# installs the same files.
#   check_deb.sh CMAKE CPACK BUILD_DIR SOURCE_DIR VERSION
# Exits 77 (skipped) when dpkg-dev or lintian is not installed
# (tools/install-deps.sh --package installs them).
set -u
cmake=$1
cpack=$2
build=$3
source=$4
version=$5
for tool in dpkg-deb dpkg-shlibdeps dpkg-parsechangelog lintian readelf; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "no $tool here: the Debian package is not checked" >&2
        exit 77
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/parvane-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
    echo "$*" >&2
    failed=1
}

if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    fail "cpack -G DEB failed"
    exit 1
fi
deb="$work/out/parvane_${version}_$(dpkg --print-architecture).deb"
if [ ! -f "$deb" ]; then
    ls "$work/out" >&2
    fail "no $deb"
    exit 1
fi

# The files, exactly these.
dpkg-deb -x "$deb" "$work/root"
expected="./usr/bin/parvane
./usr/share/doc/parvane/README.md
./usr/share/doc/parvane/changelog.gz
./usr/share/doc/parvane/copyright
./usr/share/doc/parvane/examples/BIDS.TXT
./usr/share/doc/parvane/examples/VORN.INI
./usr/share/doc/parvane/examples/aspcomp.sh
./usr/share/man/man1/parvane.1.gz"
files=$(cd "$work/root" && find . ! -type d | LC_ALL=C sort)
[ "$files" = "$expected" ] || fail "the package holds
$files
instead of
$expected"

# Their contents.
doc="$work/root/usr/share/doc/parvane"
[ "$("$work/root/usr/bin/parvane" --version | head -n 1)" = "parvane $version" ] ||
    fail "the packaged program is not parvane $version"
gzip -dc "$work/root/usr/share/man/man1/parvane.1.gz" | cmp -s - "$source/parvane.1" ||
    fail "the packaged manual page is not parvane.1"
for name in BIDS.TXT VORN.INI aspcomp.sh; do
    cmp -s "$doc/examples/$name" "$source/examples/$name" || fail "examples/$name differs from the source's"
done
cmp -s "$doc/README.md" "$source/README.md" || fail "README.md differs from the source's"
head -n 1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format"
grep -qx 'License: Expat' "$doc/copyright" || fail "the copyright file names no licence"
grep -q '^ THE SOFTWARE IS PROVIDED "AS IS"' "$doc/copyright" || fail "the copyright file lacks the licence's text"
gzip -dc "$doc/changelog.gz" >"$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version 2>&1)" = "$version" ] ||
    fail "the changelog's latest entry is not version $version"

# The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = parvane ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
field Maintainer | grep -Eq '^[^<]+ <[^@ ]+@[^> ]+>$' || fail "Maintainer: $(field Maintainer)"
[ "$(field Description | wc -l)" -ge 3 ] || fail "no long description: $(field Description)"
depends=$(field Depends)
for library in $(readelf -d "$work/root/usr/bin/parvane" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    packages=$(dpkg -S "*/$library" 2>/dev/null | sed 's/: .*//; s/, /\n/g; s/:[^:]*$//' | sort -u)
    found=0
    for package in $packages; do
        case ", $depends" in *", $package "* | *", $package,"* | *", $package") found=1 ;; esac
    done
    [ "$found" = 1 ] || fail "Depends ($depends) names no package of $library ($packages)"
done

# lintian: no errors (warnings and notes are printed, not failed).
lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>"$work/lintian.err"
status=$?
cat "$work/lintian.log"
if [ "$status" -ge 2 ] || grep -q '^E: ' "$work/lintian.log"; then
    cat "$work/lintian.err" >&2
    fail "lintian reports errors (status $status)"
fi

# cmake --install puts the same files there, byte for byte.
"$cmake" --install "$build" --prefix "$work/installed/usr" --strip >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; fail "cmake --install failed"; }
installed=$(cd "$work/installed" && find . ! -type d | LC_ALL=C sort)
[ "$installed" = "$files" ] || fail "cmake --install installs
$installed
but the package holds
$files"
for file in $files; do
    cmp -s "$work/root/$file" "$work/installed/$file" || fail "$file differs between the package and cmake --install"
done
exit $failed
