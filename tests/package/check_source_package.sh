#!/bin/sh
# Builds the Debian source and binary packages with dpkg-buildpackage, twice,
# from two copies of the source in folders of different names and with one
# SOURCE_DATE_EPOCH, and checks them: the two .deb files are the same bytes;
# the program carries every hardening dpkg-buildflags gives (PIE, stack
# protector, _FORTIFY_SOURCE, relro, immediate binding); the package holds
# exactly its files, the sample as committed and its compiler executable;
# Depends names a package for every library the program loads; and
# lintian --pedantic reports nothing on the source and binary packages.
#   check_source_package.sh SOURCE_DIR VERSION
# The copies take the files of the working tree that git does not ignore,
# and examples/ as committed (cmake/committed-sample.cmake), as a build in
# the working tree would package them.
# Exits 77 (skipped) where a tool is missing (tools/install-deps.sh --package
# installs them).
set -u
source=$(cd "$1" && pwd)
version=$2
for tool in dpkg-buildpackage dh dpkg-deb dpkg-parsechangelog lintian hardening-check readelf cmake; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "no $tool here: the Debian source package is not built" >&2
        exit 77
    fi
done
if ! dpkg-checkbuilddeps "$source/debian/control" 2>/dev/null; then
    echo "the build dependencies are not installed: the Debian source package is not built" >&2
    dpkg-checkbuilddeps "$source/debian/control" >&2
    exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/parvane-dsc.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
    echo "$*" >&2
    failed=1
}
sample=BIDS.TXT,VORN.INI,aspcomp.sh
commit_sample() {  # commit_sample DIR: the committed sample into DIR
    cmake -DSOURCE="$source" -DOUT="$1" "-DFILES=$sample" -DEXECUTABLE=aspcomp.sh \
        -DGIT="$(command -v git || echo git-NOTFOUND)" -P "$source/cmake/committed-sample.cmake"
}

# copy_source DIR: the source as a package of it is built, into DIR.
copy_source() {
    mkdir -p "$1"
    if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        (cd "$source" && git ls-files -z --cached --others --exclude-standard | tar --null --ignore-failed-read -T - -cf -) | tar -xf - -C "$1"
    else
        tar -cf - -C "$source" --exclude=./build --exclude='./build-*' --exclude=./.git . | tar -xf - -C "$1"
    fi
    commit_sample "$1/examples"
}

arch=$(dpkg --print-architecture)
epoch=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Timestamp)
for copy in one/parvane-$version another-folder/parvane-$version; do
    copy_source "$work/$copy"
    if ! (cd "$work/$copy" && env SOURCE_DATE_EPOCH="$epoch" DEB_BUILD_OPTIONS=parallel=4 \
            dpkg-buildpackage -us -uc) >"$work/build.log" 2>&1; then
        grep -v "^/usr/bin/c++ " "$work/build.log" | tail -n 60 >&2
        echo "dpkg-buildpackage failed in $copy" >&2
        exit 1
    fi
done
one=$work/one
deb=$one/parvane_${version}_$arch.deb
for file in parvane_${version}.dsc parvane_${version}.tar.xz parvane_${version}_$arch.deb \
        parvane_${version}_$arch.changes; do
    [ -f "$one/$file" ] || fail "dpkg-buildpackage made no $file"
done
[ "$failed" = 0 ] || { ls "$one" >&2; exit 1; }

# Reproducible: the same bytes from either folder, the source package too.
for file in "$one"/*.deb "$one"/*.tar.xz "$one"/*.dsc; do
    name=$(basename "$file")
    cmp -s "$file" "$work/another-folder/$name" || fail "$name differs between the two builds"
done

# Hardened: every protection hardening-check knows.
dpkg-deb -x "$deb" "$work/root"
program=$work/root/usr/bin/parvane
# (Control-flow protection is not among the flags this dpkg-buildflags gives
# and is not asked for; stack clash protection hardening-check can't tell.)
if ! hardening-check --nocfprotection "$program" >"$work/hardening.log" 2>&1; then
    cat "$work/hardening.log" >&2
    fail "the program lacks some hardening"
fi
for feature in "Position Independent Executable" "Stack protected" "Fortify Source functions" \
        "Read-only relocations" "Immediate binding"; do
    grep -q "^ $feature: yes" "$work/hardening.log" ||
        { cat "$work/hardening.log" >&2; fail "hardening-check: $feature is not yes"; }
done

# The files, exactly these, the sample as committed.
expected="./usr/bin/parvane
./usr/share/doc/parvane/README.md.gz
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
[ "$("$program" --version | head -n 1)" = "parvane $version" ] || fail "the packaged program is not parvane $version"
doc=$work/root/usr/share/doc/parvane
commit_sample "$work/committed"
for name in BIDS.TXT VORN.INI aspcomp.sh; do
    cmp -s "$doc/examples/$name" "$work/committed/$name" || fail "examples/$name is not the committed one"
done
[ -x "$doc/examples/aspcomp.sh" ] || fail "examples/aspcomp.sh is not executable"
gzip -dc "$doc/README.md.gz" | cmp -s - "$source/README.md" || fail "README.md.gz is not README.md"
gzip -dc "$work/root/usr/share/man/man1/parvane.1.gz" | cmp -s - "$source/parvane.1" ||
    fail "the packaged manual page is not parvane.1"
cmp -s "$doc/copyright" "$source/debian/copyright" || fail "the copyright file is not debian/copyright"

# Depends covers every library the program loads.
depends=$(dpkg-deb -f "$deb" Depends)
for library in $(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    packages=$(dpkg -S "*/$library" 2>/dev/null | sed 's/: .*//; s/, /\n/g; s/:[^:]*$//' | sort -u)
    found=0
    for package in $packages; do
        case ", $depends" in *", $package "* | *", $package,"* | *", $package") found=1 ;; esac
    done
    [ "$found" = 1 ] || fail "Depends ($depends) names no package of $library ($packages)"
done

# lintian, pedantic: not a tag on the source or the binary package.
# Its standard error only says that it runs as root, when it does.
lintian --pedantic --display-info --tag-display-limit 0 "$one/parvane_${version}_$arch.changes" \
    >"$work/lintian.log" 2>"$work/lintian.err"
status=$?
if [ -s "$work/lintian.log" ] || [ "$status" != 0 ]; then
    cat "$work/lintian.log" "$work/lintian.err" >&2
    fail "lintian --pedantic reports tags (status $status)"
fi
exit $failed
