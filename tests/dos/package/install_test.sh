#!/usr/bin/env bash
# The DOS package installed as a DOS user installs it, on a real DOS kernel
# in QEMU: a package manager (SvarDOS's PKG.EXE, which takes FreeDOS's
# layout) unpacks it under %DOSDIR% (C:\FDOS) with BIN on the PATH and
# nothing loaded first; the program then runs in folders of the user's own
# (the menus storing a setting, a batch run, the compile step) and the
# package manager finds every one of its files as it put them; in a second
# start of the machine it removes the package.
#   install_test.sh PACKAGE DIR
# DIR's folder c is C:. Needs DOS_RUN (the kernels' qemu-run.sh) with
# REALDOS_DIST, PKG_DIR (the folder of PKG.EXE and PKG.LNG), ASPCOMP_EXE
# (the compiler's stand-in) and PARVANE_HOST (the POSIX program, whose
# script of the sample the DOS program's must be). Without PKG.EXE the test
# is skipped (status 77), and fails in CI (CI=true), where every test runs.
set -euo pipefail
package=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
dir=$2

failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}
if [[ ! -f "${PKG_DIR:-}/PKG.EXE" ]]; then
    echo "no PKG.EXE in '${PKG_DIR:-}' (-DPARVANE_DOS_PKG=DIR): the package is not installed" >&2
    [[ "${CI:-}" != true ]] || { echo "in CI every test runs: this one fails" >&2; exit 1; }
    exit 77
fi

settings() {  # settings INPUT OUTPUT YN COMPILER: a VORN.INI as the program writes it
    printf '[FilePaths]\r\n\rInputFile=%s\r\n\rOutputFile=%s\r\n\r[Compile]\r\n\rCompileYN=%s\r\n\rCompileFile=%s\r\n\r' \
        "$1" "$2" "$3" "$4"
}

c=$dir/c
run=$dir/run
rm -rf "$dir"
mkdir -p "$c/FDOS/BIN" "$c/TOOLS" "$c/COMP" "$run"
cp "$package" "$c/PARVANE.ZIP"
cp "$PKG_DIR/PKG.EXE" "$c/FDOS/BIN/"
[[ ! -f "$PKG_DIR/PKG.LNG" ]] || cp "$PKG_DIR/PKG.LNG" "$c/FDOS/BIN/"
printf '# no DIR lines: every folder of a package goes under %%DOSDIR%%\r\n' > "$c/FDOS/PKG.CFG"
cp "$ASPCOMP_EXE" "$c/TOOLS/ASPCOMP.EXE"
settings BIDS.TXT BIDS.ASP TRUE 'C:\TOOLS\ASPCOMP.EXE' > "$c/COMP/VORN.INI"
# The menus: Configure, the script's name BIDS.ASP erased and MENUS.ASP
# typed (a value of another length, so the settings file is replaced), back,
# translate; the keys end at the main menu.
printf '22\b\b\b\b\b\b\b\bMENUS.ASP\r51' > "$c/KEYS.TXT"

# Each step a batch file in C:\, its last command the one whose status
# counts. USE copies the package's sample into a folder of the user's own.
step() {  # step LIST NAME COMMANDS...
    local list=$1 name=$2
    shift 2
    {
        printf '@echo off\r\nset DOSDIR=C:\\FDOS\r\nset PATH=C:\\FDOS\\BIN\r\n'
        printf '%s\r\n' "$@"
    } > "$c/$name.BAT"
    printf 'call %s.BAT\r\n' "$name" >> "$run/$list"
}
sample='copy C:\FDOS\DOC\PARVANE\BIDS.TXT . > NUL'
step USE.TXT INSTALL 'pkg install C:\PARVANE.ZIP > C:\INSTALL.TXT'
step USE.TXT MENUS 'md C:\BIDS' 'cd \BIDS' "$sample" 'copy C:\FDOS\DOC\PARVANE\VORN.INI . > NUL' \
    'PARVANE < C:\KEYS.TXT > MENUS.TXT'
step USE.TXT BATCH 'md C:\WORK' 'cd \WORK' "$sample" 'copy C:\FDOS\DOC\PARVANE\VORN.INI . > NUL' \
    'PARVANE GO < NUL > GO.TXT'
step USE.TXT COMPILE 'cd \COMP' "$sample" 'PARVANE GO < NUL > GO.TXT'
step USE.TXT CHECK 'pkg check parvane > C:\CHECK.TXT'
step REMOVE.TXT REMOVE 'pkg rm parvane > C:\REMOVE.TXT'

# DOS's and PKG's names are 8.3 in capitals on the disk; find them so.
installed() {  # installed: the files under C:\FDOS, as paths below it
    (cd "$c/FDOS" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
}
"$DOS_RUN" -p none -C "$c" -l "$run/USE.TXT" -s "$run/USE.STATUS" -t 240 > "$run/use.log" 2>&1 || true
statuses=$(tr '\n' ' ' < "$run/USE.STATUS" 2> /dev/null || true)
[[ $statuses == "0 0 0 7 0 " ]] ||
    fail "the statuses were $statuses, expected 0 0 0 7 0 (install, the menus, a batch run, compiling, the package's check): $(cat "$run/use.log")"
for log in INSTALL CHECK; do
    echo "== pkg's $log.TXT" >&2
    tr -d '\r' < "$c/$log.TXT" >&2 2> /dev/null || true
done

# The package's files as it holds them, under C:\FDOS, byte for byte, and
# nothing else there but PKG's own files and its list of what it installed.
mkdir "$run/package"
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' \
    "$package" "$run/package"
expected=$( (cd "$run/package" && find . -type f | sed 's|^\./||'; printf '%s\n' BIN/PKG.EXE PKG.CFG
    [[ ! -f "$PKG_DIR/PKG.LNG" ]] || echo BIN/PKG.LNG) | LC_ALL=C sort)
[[ "$(installed)" == "$expected" ]] ||
    fail "C:\\FDOS holds$(printf '\n%s' "$(installed)")
instead of$(printf '\n%s' "$expected")"
while IFS= read -r name; do
    [[ $name == APPINFO/PARVANE.LSM ]] && continue
    cmp -s "$run/package/$name" "$c/FDOS/$name" || fail "C:\\FDOS\\${name//\//\\} is not the package's"
done < <(cd "$run/package" && find . -type f | sed 's|^\./||')
# The installed description: the package's, with PKG's list of files after it.
cmp -s "$run/package/APPINFO/PARVANE.LSM" <(head -c "$(stat -c %s "$run/package/APPINFO/PARVANE.LSM")" \
    "$c/FDOS/APPINFO/PARVANE.LSM" 2> /dev/null) || fail "the installed PARVANE.LSM does not begin with the package's"

# The user's folders: the settings stored there, the script the POSIX
# build makes of the sample, and the compiler started with it.
mkdir "$run/posix"
(cd "$run/posix" && cp "$run/package/DOC/PARVANE/BIDS.TXT" "$run/package/DOC/PARVANE/VORN.INI" . &&
    "$PARVANE_HOST" go < /dev/null > /dev/null 2>&1) || fail "the POSIX build did not translate the sample"
[[ "$(cat "$c/BIDS/VORN.INI" 2> /dev/null)" == "$(settings BIDS.TXT MENUS.ASP FALSE ASPCOMP.EXE)" ]] ||
    fail "the menus did not store MENUS.ASP in C:\\BIDS\\VORN.INI: $(cat -A "$c/BIDS/VORN.INI" 2> /dev/null)"
for script in BIDS/MENUS.ASP WORK/BIDS.ASP COMP/BIDS.ASP; do
    cmp -s "$c/$script" "$run/posix/BIDS.ASP" || fail "C:\\${script/\//\\} is not the POSIX build's script of the sample"
done
[[ "$(cat "$c/COMP/ARGS.TXT" 2> /dev/null)" == $'BIDS.ASP\r' ]] ||
    fail "the compiler got $(cat -A "$c/COMP/ARGS.TXT" 2> /dev/null || echo nothing)"
[[ $failed == 0 ]] || exit 1

# Removed: nothing of the package is left, the user's files are.
"$DOS_RUN" -p none -C "$c" -l "$run/REMOVE.TXT" -s "$run/REMOVE.STATUS" -t 120 > "$run/remove.log" 2>&1 || true
[[ "$(cat "$run/REMOVE.STATUS" 2> /dev/null)" == 0 ]] ||
    fail "pkg rm ended with $(cat "$run/REMOVE.STATUS" 2> /dev/null): $(tr -d '\r' < "$c/REMOVE.TXT" 2> /dev/null)"
expected=$(printf '%s\n' BIN/PKG.EXE PKG.CFG; [[ ! -f "$PKG_DIR/PKG.LNG" ]] || echo BIN/PKG.LNG)
expected=$(LC_ALL=C sort <<< "$expected")
[[ "$(installed)" == "$expected" ]] || fail "after pkg rm C:\\FDOS still holds$(printf '\n%s' "$(installed)")"
for name in DOC SOURCE; do
    [[ ! -e "$c/FDOS/$name" ]] || fail "pkg rm left C:\\FDOS\\$name"
done
for script in BIDS/MENUS.ASP BIDS/VORN.INI WORK/BIDS.ASP COMP/BIDS.ASP; do
    [[ -f "$c/$script" ]] || fail "pkg rm took the user's C:\\$script"
done
exit $failed
