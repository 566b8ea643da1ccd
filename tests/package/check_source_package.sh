#!/bin/sh
# Builds the Debian source and binary packages as tools/debian-package.sh
# does, twice, from two clones of this source in folders of different
# names (src-r1, src-r2) and with one SOURCE_DATE_EPOCH, the second with
# DEB_BUILD_OPTIONS=nocheck, and checks them: the source package is the
# same bytes from either clone, its tarball's top folder parvane-VERSION;
# the two .deb files are the same bytes; the first build ran the unit
# suite and the second none; the program carries every hardening
# hardening-check knows (PIE, stack protector, _FORTIFY_SOURCE, relro,
# immediate binding, and control-flow protection wherever the C library's
# start files allow it); the package holds exactly its files, the sample
# as committed and its compiler executable; Depends names a package for
# every library the program loads; and lintian --pedantic reports nothing
# on the source and binary packages.
#   check_source_package.sh SOURCE_DIR VERSION
# The clones take the files of the working tree that git does not ignore,
# and examples/ as committed (cmake/committed-sample.cmake), as a build in
# the working tree would package them.
# Exits 77 (skipped) where a tool or a build dependency is missing
# (tools/install-deps.sh --package installs them); in CI (CI=true), where
# every test runs, that is a failure.
set -u
source=$(cd "$1" && pwd)
version=$2
skip() {
    echo "$*: the Debian source package is not built" >&2
    [ "${CI:-}" != true ] || { echo "in CI every test runs: this one fails" >&2; exit 1; }
    exit 77
}
for tool in dpkg-buildpackage dh dpkg-deb dpkg-parsechangelog lintian hardening-check readelf \
        cmake git; do
    command -v "$tool" >/dev/null 2>&1 || skip "no $tool here"
done
if ! dpkg-checkbuilddeps "$source/debian/control" 2>/dev/null; then
    dpkg-checkbuilddeps "$source/debian/control" >&2
    skip "the build dependencies are not installed"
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

# clone DIR: a git repository of the source as a package of it is built, in DIR.
clone() {
    mkdir -p "$1"
    if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        (cd "$source" && git ls-files -z --cached --others --exclude-standard | tar --null --ignore-failed-read -T - -cf -) | tar -xf - -C "$1"
    else
        tar -cf - -C "$source" --exclude=./build --exclude='./build-*' --exclude=./.git . | tar -xf - -C "$1"
    fi
    commit_sample "$1/examples"
    git -C "$1" init -q && git -C "$1" add -A &&
        git -C "$1" -c user.name=test -c user.email=test@example.org commit -q -m clone ||
        { echo "could not make the clone $1" >&2; exit 1; }
}

arch=$(dpkg --print-architecture)
epoch=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Timestamp)
# Both at once, with six jobs between them.
for build in "src-r1 parallel=4" "src-r2 parallel=2 nocheck"; do
    copy=${build%% *}
    clone "$work/$copy"
    (env SOURCE_DATE_EPOCH="$epoch" DEB_BUILD_OPTIONS="${build#* }" \
        sh "$work/$copy/tools/debian-package.sh" -o "$work/$copy.out" >"$work/$copy.log" 2>&1 ||
        echo "$?" >"$work/$copy.failed") &
done
wait
for copy in src-r1 src-r2; do
    if [ -f "$work/$copy.failed" ]; then
        grep -v "^/usr/bin/c++ " "$work/$copy.log" | tail -n 60 >&2
        echo "tools/debian-package.sh failed in $copy" >&2
        exit 1
    fi
done
one=$work/src-r1.out
deb=$one/parvane_${version}_$arch.deb
for file in parvane_${version}.dsc parvane_${version}.tar.xz parvane_${version}_$arch.deb \
        parvane_${version}_$arch.changes; do
    [ -f "$one/$file" ] || fail "dpkg-buildpackage made no $file"
done
[ "$failed" = 0 ] || { ls "$one" >&2; exit 1; }

# Reproducible: the same bytes from either clone, the source package too,
# with or without the tests.
for file in "$one"/*.deb "$one"/*.tar.xz "$one"/*.dsc; do
    name=$(basename "$file")
    cmp -s "$file" "$work/src-r2.out/$name" || fail "$name differs between the two builds"
done
top=$(tar -tJf "$one/parvane_${version}.tar.xz" | cut -d/ -f1 | sort -u)
[ "$top" = "parvane-$version" ] || fail "the source tarball's top folders are $top, not parvane-$version"

# The unit suite ran in the first build, alone; nocheck left it out of the second.
labels=$(sed -n '/^Label Time Summary:/,/^$/p' "$work/src-r1.log" | sed '1d; /^$/d' | cut -d' ' -f1 | sort -u)
[ "$labels" = unit ] || fail "the package build ran the tests labelled '$labels', not the unit suite alone"
grep -q '^100% tests passed, 0 tests failed out of [1-9]' "$work/src-r1.log" ||
    fail "the package build's tests did not all pass"
! grep -q 'tests passed' "$work/src-r2.log" || fail "DEB_BUILD_OPTIONS=nocheck still ran tests"

# Hardened: every protection hardening-check knows. The control-flow
# protection (the IBT and SHSTK marks of x86) reaches a program only when
# every object linked into it has the marks: where the C library's start
# files lack them, no program linked on this system can have them, and
# marking it by force would claim what those files lack. Then that check
# alone is let go, and says why.
dpkg-deb -x "$deb" "$work/root"
program=$work/root/usr/bin/parvane
if ! hardening-check "$program" >"$work/hardening.log" 2>&1; then
    unmarked=""
    for file in Scrt1.o crti.o crtn.o; do
        path=$(cc -print-file-name=$file)
        readelf -n "$path" 2>/dev/null | grep -q 'x86 feature: IBT, SHSTK' || unmarked="$unmarked $path"
    done
    if [ -n "$unmarked" ] && [ "$(grep -c ': no\b' "$work/hardening.log")" = 1 ] &&
            grep -q '^ Control flow integrity: no' "$work/hardening.log"; then
        echo "note: hardening-check's control-flow check let go: the C library's start files$unmarked lack the IBT and SHSTK marks" >&2
    else
        cat "$work/hardening.log" >&2
        fail "the program lacks some hardening"
    fi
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
