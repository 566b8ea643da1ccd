#!/bin/sh
# README's first command runs the program in examples/, whose menus then
# rewrite examples/VORN.INI. This checks that such edits never reach a build:
# in a git repository made from this source, the program changes every
# setting of examples/VORN.INI through its menus, and BIDS.TXT and
# aspcomp.sh are changed by hand too; a build of that repository still
# gets the committed sample (sample/ of the build folder, which the tests
# use), installs it, the compiler executable, and its batch run
# translates it.
#   check_sample.sh SOURCE_DIR PROGRAM
# Exits 77 (skipped) without git; in CI (CI=true), where every test runs,
# that is a failure.
set -u
source=$(cd "$1" && pwd)
program=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
if ! command -v git >/dev/null 2>&1 || ! git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "no git or no git checkout here: the sample is not checked" >&2
    [ "${CI:-}" != true ] || { echo "in CI every test runs: this one fails" >&2; exit 1; }
    exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/parvane-sample.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
    echo "$*" >&2
    failed=1
}
sample="BIDS.TXT VORN.INI aspcomp.sh"

# A repository of this source: the working tree's files, examples/ as
# committed, all committed.
repo=$work/repo
mkdir -p "$repo"
(cd "$source" && git ls-files -z --cached --others --exclude-standard | tar --null --ignore-failed-read -T - -cf -) |
    tar -xf - -C "$repo"
for name in $sample; do
    git -C "$source" show "HEAD:./examples/$name" >"$repo/examples/$name" || fail "examples/$name is not committed"
done
git -C "$repo" init -q && git -C "$repo" add -A &&
    git -C "$repo" -c user.name=test -c user.email=test@example.org commit -q -m sample ||
    { echo "could not make the repository" >&2; exit 1; }

# README's first command, then every setting changed in the menus: the
# input file, the output file, the compile flag and the compiler.
erase=$(printf '\b\b\b\b\b\b\b\b\b\b')
printf '21%saspcomp.sh\r2%sOTHER.ASP\r3y4%sBIDS.TXT\r54' "$erase" "$erase" "$erase" |
    (cd "$repo/examples" && "$program") >/dev/null 2>&1
status=$?
[ "$status" = 0 ] || fail "the menus ended with status $status"
printf 'EDITED BY HAND\r\n' >>"$repo/examples/BIDS.TXT"
printf 'exit 9\n' >>"$repo/examples/aspcomp.sh"
chmod -x "$repo/examples/aspcomp.sh"
for setting in InputFile=aspcomp.sh OutputFile=OTHER.ASP CompileYN=TRUE CompileFile=BIDS.TXT; do
    grep -q "$setting" "$repo/examples/VORN.INI" || fail "the menus did not store $setting"
done
[ "$failed" = 0 ] || { cat -A "$repo/examples/VORN.INI" >&2; exit 1; }

# A build of it: its sample, what it installs, and a batch run on it.
build=$work/build
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPARVANE_TESTS=OFF >"$work/build.log" 2>&1 &&
    cmake --build "$build" -j4 >>"$work/build.log" 2>&1 &&
    cmake --install "$build" --prefix "$work/installed" >>"$work/build.log" 2>&1 ||
    { cat "$work/build.log" >&2; echo "the build failed" >&2; exit 1; }
examples=$work/installed/share/doc/parvane/examples
for name in $sample; do
    git -C "$repo" show "HEAD:./examples/$name" >"$work/$name.committed"
    cmp -s "$build/sample/$name" "$work/$name.committed" || fail "the build's sample/$name is the edited one"
    cmp -s "$examples/$name" "$work/$name.committed" || fail "the installed examples/$name is the edited one"
done
[ -x "$build/sample/aspcomp.sh" ] || fail "the build's sample/aspcomp.sh is not executable"
[ -x "$examples/aspcomp.sh" ] || fail "the installed examples/aspcomp.sh is not executable"
mkdir "$work/run" && cp "$build/sample/BIDS.TXT" "$build/sample/VORN.INI" "$work/run/"
(cd "$work/run" && "$build/parvane" go </dev/null >/dev/null 2>&1) || fail "the batch run on the sample failed"
grep -q '^TRANSMIT "A1 1250 JUNE^M"' "$work/run/BIDS.ASP" 2>/dev/null || fail "the sample's script is not made"
exit $failed
