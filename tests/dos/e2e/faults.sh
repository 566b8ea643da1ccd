#!/usr/bin/env bash
# The real PARVANE.EXE where a DOS machine lets it down: each group of cases
# in one boot of its own, then checked.
#   faults.sh GROUP DIR
# Groups:
#   media      the script, and the settings, on a write-protected floppy B:
#              (in DOSBox, which has none, a read-only CD-ROM drive B:)
#   notready   the script, the bid sheet and the compiler on a drive with no
#              disk in it (QEMU only)
#   full       the script, and a store of the settings, on a full floppy B:;
#              a store into a read-only VORN.INI, and into a hidden and
#              system one (QEMU only: DOSBox 0.74 writes past the end of a
#              full floppy image, and keeps no attributes on its own drives)
#   ctrlc      Ctrl-C and Ctrl-Break typed on the keyboard at the menu and
#              during a translation, with BREAK ON and OFF (QEMU only)
#   powercut   the machine stopped during stores, then started again
#              (QEMU only)
#   lowmem     a machine of 1 MiB with nothing loaded first: the sample
#              translated, settings stored, and what Parvane holds of
#              conventional memory while the compiler runs; then with a
#              resident program that leaves 160 KB free, and with one that
#              leaves too little for a run (QEMU only)
# The machine is DOSBox (DOS_RUN is cmake/dosbox-run.sh), or a real DOS
# kernel in QEMU (DOS_RUN is the kernels' tools/qemu-run.sh and REALDOS_DIST
# the kernel's folder). Needs PARVANE_EXE, SCREEN_EXE, SETATTR_EXE, and for
# lowmem EATMEM_EXE and MEMFREE_EXE (the DOS programs), PARVANE_HOST (the POSIX program), DOS_RUN, KEYS_PY
# (tests/dos/e2e/keys.py) and mtools.
set -euo pipefail

fail() {
    echo "FAIL: $*" >&2
    failed=1
}
failed=0
group=$1
dir=$2
qemu=0
[[ -z "${REALDOS_DIST:-}" ]] || qemu=1
export MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1

settings() {  # settings INPUT OUTPUT YN COMPILER: a VORN.INI as the program writes it
    printf '[FilePaths]\r\n\rInputFile=%s\r\n\rOutputFile=%s\r\n\r[Compile]\r\n\rCompileYN=%s\r\n\rCompileFile=%s\r\n\r' \
        "$1" "$2" "$3" "$4"
}
bids() {  # bids LINES: a bid sheet
    local i
    for ((i = 1; i <= $1; i++)); do printf 'BID %06d 1250 JUNE LOT\r\n' "$i"; done
}

# shellcheck source=tests/dos/e2e/fsck_in_flight.sh
source "$(dirname "${BASH_SOURCE[0]}")/fsck_in_flight.sh"

# What DOS says of a disk that fails, by critical error code.
critical_reasons='Disk is write-protected|Unknown drive|Drive not ready|Unknown command to the drive|Data error \(CRC\)|Bad request to the drive|Seek error|Unknown disk format|Sector not found|Printer out of paper|Write fault|Read fault|General failure'

# The keys that switch the compile flag from the menus and leave: 2
# Configure, 3 the flag, Y switches it (a store that changes the file's
# length), 5 back, 4 Exit. A message screen that a failed store shows takes
# the 5 as its key and hands it on.
switch_keys='23y54'

rm -rf "$dir"
mkdir -p "$dir/c" "$dir/b"
c=$dir/c
cp "$PARVANE_EXE" "$c/PARVANE.EXE"
cp "$SCREEN_EXE" "$c/SCREEN.EXE"
cp "$SETATTR_EXE" "$c/SETATTR.EXE"
: > "$dir/LIST.TXT"

case_dir() {  # case_dir NAME COMMAND...: C:\NAME, whose RUN.BAT runs the commands there
    mkdir -p "$c/$1"
    local name=$1
    shift
    { printf '@echo off\r\ncd \\%s\r\n' "$name"; printf '%s\r\n' "$@"; } > "$c/$name/RUN.BAT"
    printf 'call %s\\RUN.BAT\r\n' "$name" >> "$dir/LIST.TXT"
}
# The screen read back once a case has run: standard error shows only there.
dump_after() {
    printf '@echo off\r\n\\SCREEN.EXE DUMP \\%s\\SCREEN.TXT\r\n' "$1" > "$c/$1/DUMP.BAT"
    printf 'call %s\\DUMP.BAT\r\n' "$1" >> "$dir/LIST.TXT"
}
# C:\SCRIPT: a batch run of a bid sheet of LINES lines whose script goes
# to B:\BIDS.ASP, with the screen read back after it.
script_on_b() {  # script_on_b LINES
    case_dir SCRIPT 'C:\PARVANE.EXE GO < NUL > LOG.TXT'
    settings BIDS.TXT 'B:\BIDS.ASP' FALSE X.EXE > "$c/SCRIPT/VORN.INI"
    bids "$1" > "$c/SCRIPT/BIDS.TXT"
    dump_after SCRIPT
}
status_of() {  # the status of the list's line that calls CASE\FILE
    local line
    line=$(grep -n -F "call $1\\$2" "$dir/LIST.TXT" | cut -d: -f1)
    sed -n "${line}p" "$dir/STATUS.TXT"
}
expect_status() {  # expect_status CASE STATUS
    local got
    got=$(status_of "$1" RUN.BAT)
    [[ $got == "$2" ]] || fail "$1: status ${got:-missing}, expected $2"
}
screen_line() {  # the rows of CASE's screen that name FILE
    tr -d '\r' < "$c/$1/SCREEN.TXT" 2> /dev/null | grep -a -F "$2" || true
}
shows() {  # shows CASE FILE TEXT: the case's screen shows a screen titled TEXT
    grep -a -q -F -- "$3" "$c/$1/$2" 2> /dev/null || fail "$1: $2 shows no $3"
}
floppy() {  # floppy IMAGE FILE...: a 1.44 MB floppy holding the files
    rm -f "$1"
    mformat -C -i "$1" -f 1440 ::
    local image=$1
    shift
    [[ $# -eq 0 ]] || mcopy -i "$image" "$@" ::/
}
fill_floppy() {  # fill_floppy IMAGE: a file takes all the room left
    local free
    free=$(mdir -i "$1" ::/ | sed -n 's/^ *\([0-9 ]*\) bytes free.*/\1/p' | tr -d ' ')
    head -c "$free" /dev/zero > "$dir/FILLER.DAT"
    mcopy -i "$1" "$dir/FILLER.DAT" ::/FILLER.DAT
    rm "$dir/FILLER.DAT"
}
posix_script() {  # posix_script SHEET: the POSIX build's script of the sheet, its path
    rm -rf "$dir/posix"
    mkdir "$dir/posix"
    cp "$1" "$dir/posix/BIDS.TXT"
    settings BIDS.TXT BIDS.ASP FALSE X.EXE > "$dir/posix/VORN.INI"
    (cd "$dir/posix" && "$PARVANE_HOST" go < /dev/null > /dev/null 2>&1) || fail "the POSIX build failed"
    echo "$dir/posix/BIDS.ASP"
}
on_floppy() {  # on_floppy IMAGE NAME: the file as the floppy holds it, on standard output
    mcopy -n -i "$1" "::/$2" - 2> /dev/null
}

# boot KIND MEDIUM [RUNNER OPTIONS...]: the list, in one start of the
# machine, with B: as KIND says: protected (MEDIUM a write-protected floppy
# image; in DOSBox a folder, a read-only drive), floppy (MEDIUM an image),
# empty (a drive without a disk), none (MEDIUM "").
boot() {
    local kind=$1 medium=$2
    shift 2
    local extra=()
    if ((qemu)); then
        case $kind in
        protected) export REALDOS_QEMU_EXTRA="-drive file=$medium,format=raw,if=floppy,index=1,readonly=on" ;;
        floppy) export REALDOS_QEMU_EXTRA="-drive file=$medium,format=raw,if=floppy,index=1" ;;
        empty) export REALDOS_QEMU_EXTRA="-drive if=floppy,index=1" ;;
        *) unset REALDOS_QEMU_EXTRA ;;
        esac
    else
        case $kind in
        protected) extra=(-B "$medium") ;;
        esac
    fi
    "$DOS_RUN" -C "$c" -l "$dir/LIST.TXT" -s "$dir/STATUS.TXT" -t 240 "${extra[@]}" "$@" \
        > "$dir/runner.log" 2>&1 || true
    [[ -f "$dir/STATUS.TXT" ]] || { cat "$dir/runner.log" >&2; fail "the machine left no statuses"; }
}

# ---------------------------------------------------------------- media

group_media() {
    # The script on B:, which can't be written: File Error, status 2, the
    # reason on standard error.
    script_on_b 20
    # The settings and the sheet on B:, the script on C:: the batch run
    # translates, a store from the menus says that it failed.
    mkdir -p "$dir/b"
    settings BIDS.TXT 'C:\SETTINGS\BIDS.ASP' FALSE X.EXE > "$dir/b/VORN.INI"
    bids 20 > "$dir/b/BIDS.TXT"
    case_dir SETTINGS 'B:' 'C:\PARVANE.EXE GO < NUL > C:\SETTINGS\LOG.TXT'
    case_dir SETSTORE 'B:' 'C:\PARVANE.EXE < C:\SETSTORE\KEYS.TXT > C:\SETSTORE\LOG.TXT'
    printf '%s' "$switch_keys" > "$c/SETSTORE/KEYS.TXT"
    if ((qemu)); then
        floppy "$dir/b.img" "$dir/b/VORN.INI" "$dir/b/BIDS.TXT"
        boot protected "$dir/b.img"
    else
        boot protected "$dir/b"
    fi

    expect_status SCRIPT 2
    shows SCRIPT LOG.TXT '-[File Error]-'
    local line
    line=$(screen_line SCRIPT 'B:\BIDS.ASP:')
    [[ -n $line ]] || fail "SCRIPT: no line on standard error names B:\\BIDS.ASP"
    # FreeDOS calls INT 24h for it; Enhanced DR-DOS's extended open answers
    # "file not found" without one, DOSBox's CD-ROM drive "access denied".
    if [[ ${REALDOS_DIST:-} == */fd2042 ]]; then
        [[ $line == *'B:\BIDS.ASP: Disk is write-protected' ]] || fail "SCRIPT: the reason given was: $line"
    fi
    expect_status SETTINGS 0
    cmp -s "$c/SETTINGS/BIDS.ASP" "$(posix_script "$dir/b/BIDS.TXT")" ||
        fail "SETTINGS: the script from settings on a read-only disk is not the POSIX build's"
    expect_status SETSTORE 0
    shows SETSTORE LOG.TXT 'Cannot '
    exit $failed
}

# ---------------------------------------------------------------- notready

group_notready() {
    ((qemu)) || { echo "only on a real DOS kernel"; exit 0; }
    script_on_b 20
    # The bid sheet there: File Error, status 2; the compiler there: the
    # script is written, the compiler can't be started, status 4. Neither
    # may bring up DOS's own handler (or, under a DPMI host, its crash).
    case_dir INPUT 'C:\PARVANE.EXE GO < NUL > LOG.TXT'
    settings 'B:\BIDS.TXT' BIDS.ASP FALSE X.EXE > "$c/INPUT/VORN.INI"
    dump_after INPUT
    case_dir COMPILE 'C:\PARVANE.EXE GO < NUL > LOG.TXT'
    settings BIDS.TXT BIDS.ASP TRUE 'B:\COMP.EXE' > "$c/COMPILE/VORN.INI"
    bids 20 > "$c/COMPILE/BIDS.TXT"
    dump_after COMPILE
    boot empty ""

    expect_status SCRIPT 2
    shows SCRIPT LOG.TXT '-[File Error]-'
    # What DOS says depends on what the BIOS says of the drive: QEMU's empty
    # drive is a "General failure" to both kernels here, a real one may be
    # "Drive not ready". Either is DOS's own reason, not the C library's.
    local line
    line=$(screen_line SCRIPT 'B:\BIDS.ASP:')
    [[ $line =~ B:\\BIDS\.ASP:\ ($critical_reasons)$ ]] || fail "SCRIPT: the reason given was: ${line:-none}"
    expect_status INPUT 2
    shows INPUT LOG.TXT '-[File Error]-'
    line=$(screen_line INPUT 'B:\BIDS.TXT:')
    [[ $line =~ B:\\BIDS\.TXT:\ ($critical_reasons)$ ]] || fail "INPUT: the reason given was: ${line:-none}"
    expect_status COMPILE 4
    cmp -s "$c/COMPILE/BIDS.ASP" "$(posix_script "$c/COMPILE/BIDS.TXT")" ||
        fail "COMPILE: the script is not the POSIX build's"
    # The message is broken at a word behind "could not be".
    line=$(tr -d '\r' < "$c/COMPILE/SCREEN.TXT" 2> /dev/null | tr '\n' ' ' | sed 's/  */ /g')
    [[ $line =~ "PARVANE: the compiler B:\\COMP.EXE could not be started: "($critical_reasons)" " ]] ||
        fail "COMPILE: the screen shows: ${line:-nothing}"
    exit $failed
}

# ---------------------------------------------------------------- full

group_full() {
    ((qemu)) || { echo "only on a real DOS kernel"; exit 0; }
    # The script on a full disk.
    script_on_b 200
    # A store into settings on the full disk: a change of length needs room
    # for the new file, and the old one stays as it was.
    settings BIDS.TXT BIDS.ASP FALSE X.EXE > "$dir/b/VORN.INI"
    case_dir STORE 'B:' 'C:\PARVANE.EXE < C:\STORE\KEYS.TXT > C:\STORE\LOG.TXT'
    printf '%s' "$switch_keys" > "$c/STORE/KEYS.TXT"
    # A read-only VORN.INI: read as ever, a store refused.
    case_dir RDONLY 'C:\SETATTR.EXE VORN.INI R' 'C:\PARVANE.EXE < KEYS.TXT > LOG.TXT'
    settings BIDS.TXT BIDS.ASP FALSE X.EXE > "$c/RDONLY/VORN.INI"
    cp "$c/RDONLY/VORN.INI" "$dir/RDONLY.INI"
    printf '%s' "$switch_keys" > "$c/RDONLY/KEYS.TXT"
    bids 20 > "$c/RDONLY/BIDS.TXT"
    printf '@echo off\r\ncd \\RDONLY\r\nC:\\PARVANE.EXE GO < NUL > LOG2.TXT\r\n' > "$c/RDONLY/READ.BAT"
    printf 'call RDONLY\\READ.BAT\r\n' >> "$dir/LIST.TXT"
    case_dir HIDDEN 'C:\SETATTR.EXE VORN.INI HS' 'C:\PARVANE.EXE GO < NUL > LOG.TXT'
    settings BIDS.TXT BIDS.ASP FALSE X.EXE > "$c/HIDDEN/VORN.INI"
    bids 20 > "$c/HIDDEN/BIDS.TXT"
    printf '%s' "$switch_keys" > "$c/HIDDEN/KEYS.TXT"
    printf '@echo off\r\ncd \\HIDDEN\r\nC:\\PARVANE.EXE < KEYS.TXT > LOG2.TXT\r\n' > "$c/HIDDEN/STORE.BAT"
    printf '@echo off\r\ncd \\HIDDEN\r\nC:\\SETATTR.EXE VORN.INI ? ATTR.TXT\r\n' > "$c/HIDDEN/ATTR.BAT"
    printf 'call HIDDEN\\STORE.BAT\r\ncall HIDDEN\\ATTR.BAT\r\n' >> "$dir/LIST.TXT"
    floppy "$dir/b.img" "$dir/b/VORN.INI"
    fill_floppy "$dir/b.img"
    boot floppy "$dir/b.img"

    expect_status SCRIPT 2
    shows SCRIPT LOG.TXT '-[File Error]-'
    local line
    line=$(screen_line SCRIPT 'B:\BIDS.ASP')
    [[ $line == *'writing B:\BIDS.ASP: No space left'* ]] || fail "SCRIPT: the reason given was: ${line:-none}"
    expect_status STORE 0
    shows STORE LOG.TXT 'Cannot '
    on_floppy "$dir/b.img" VORN.INI | cmp -s - "$dir/b/VORN.INI" || fail "STORE: VORN.INI on the full disk changed"
    local left
    left=$(mdir -b -i "$dir/b.img" ::/ 2> /dev/null | grep -v -i -E 'VORN\.INI|FILLER\.DAT|BIDS\.ASP' || true)
    [[ -z $left ]] || fail "STORE: left on the full disk: $left"
    expect_status RDONLY 0
    shows RDONLY LOG.TXT 'Cannot '
    cmp -s "$c/RDONLY/VORN.INI" "$dir/RDONLY.INI" || fail "RDONLY: the read-only VORN.INI changed"
    [[ $(status_of RDONLY READ.BAT) == 0 ]] ||
        fail "RDONLY: a batch run with a read-only VORN.INI ended with $(status_of RDONLY READ.BAT)"
    cmp -s "$c/RDONLY/BIDS.ASP" "$(posix_script "$c/RDONLY/BIDS.TXT")" ||
        fail "RDONLY: the script from a read-only VORN.INI is not the POSIX build's"
    left=$(cd "$c/RDONLY" && ls | grep -v -x -E 'VORN.INI|BIDS.TXT|BIDS.ASP|KEYS.TXT|LOG.TXT|LOG2.TXT|RUN.BAT|READ.BAT' || true)
    [[ -z $left ]] || fail "RDONLY: left behind: $left"
    # A hidden and system VORN.INI: read by a batch run, stored into (a
    # change of length: a new file in the old one's place), and the new
    # one hidden and system too.
    [[ $(status_of HIDDEN RUN.BAT) == 0 ]] ||
        fail "HIDDEN: a batch run with a hidden VORN.INI ended with $(status_of HIDDEN RUN.BAT)"
    cmp -s "$c/HIDDEN/BIDS.ASP" "$(posix_script "$c/HIDDEN/BIDS.TXT")" ||
        fail "HIDDEN: the script from a hidden VORN.INI is not the POSIX build's"
    [[ $(status_of HIDDEN STORE.BAT) == 0 ]] || fail "HIDDEN: the store ended with $(status_of HIDDEN STORE.BAT)"
    grep -a -q 'Cannot ' "$c/HIDDEN/LOG2.TXT" 2> /dev/null && fail "HIDDEN: the store failed"
    grep -a -q 'CompileYN=TRUE' "$c/HIDDEN/VORN.INI" 2> /dev/null || fail "HIDDEN: the compile flag was not stored"
    [[ $(status_of HIDDEN ATTR.BAT) == 0 && $(tr -d '\r' < "$c/HIDDEN/ATTR.TXT") == HSA ]] ||
        fail "HIDDEN: VORN.INI's attributes after the store: $(cat "$c/HIDDEN/ATTR.TXT" 2> /dev/null || echo none), not H S A"
    left=$(cd "$c/HIDDEN" && ls | grep -v -x -E 'VORN.INI|BIDS.TXT|BIDS.ASP|KEYS.TXT|LOG.TXT|LOG2.TXT|ATTR.TXT|(RUN|STORE|ATTR).BAT' || true)
    [[ -z $left ]] || fail "HIDDEN: left behind: $left"
    exit $failed
}

# ---------------------------------------------------------------- ctrlc

# The machine in the background, keys.py typing into it: runs the list and
# the pairs of keys.py (TEXT ACTIONS...).
boot_typing() {
    local socket=$dir/monitor.sock
    REALDOS_MONITOR=$socket boot none "" &
    local machine=$!
    python3 "$KEYS_PY" "$socket" 200 "$@" > "$dir/keys.log" 2>&1 || fail "keys.py: $(cat "$dir/keys.log")"
    wait "$machine"
}

group_ctrlc() {
    ((qemu)) || { echo "only on a real DOS kernel"; exit 0; }
    mkdir -p "$c/MENU" "$c/RUN"
    settings BIDS.TXT BIDS.ASP FALSE X.EXE > "$c/MENU/VORN.INI"
    bids 10 > "$c/MENU/BIDS.TXT"
    settings BIDS.TXT BIDS.ASP FALSE X.EXE > "$c/RUN/VORN.INI"
    # Long enough to be still translating when the key comes.
    bids 100000 > "$c/RUN/BIDS.TXT"
    # Each step: BREAK as it says, a clear screen, then Parvane at the menu
    # (keys from the keyboard) or translating (GO, no keys: DOS looks for
    # Ctrl-C only on the console); then where it left the cursor.
    local keys=() name
    step() {  # step NAME ON|OFF MENU|RUN KEY
        mkdir -p "$c/$1"
        local command='C:\PARVANE.EXE' cue='-[Menu]-' folder=MENU
        if [[ $3 == RUN ]]; then command='C:\PARVANE.EXE GO < NUL' cue='-[Converting File...]-' folder=RUN; fi
        printf '@echo off\r\nbreak %s\r\ncls\r\ncd \\%s\r\n%s\r\n' "$2" "$folder" "$command" > "$c/$1/RUN.BAT"
        printf '@echo off\r\n\\SCREEN.EXE WHERE \\%s\\WHERE.TXT\r\n' "$1" > "$c/$1/WHERE.BAT"
        printf 'call %s\\RUN.BAT\r\ncall %s\\WHERE.BAT\r\n' "$1" "$1" >> "$dir/LIST.TXT"
        keys+=("$cue" "$4")
    }
    # The menu and a translation take turns, so that each step's cue is
    # another than the one before: keys.py waits for the one before to
    # leave the screen, which two menus one after the other, a start apart,
    # may not let it see.
    step ONMENU ON MENU ctrl-c
    step ONRUN ON RUN ctrl-c
    step ONBREAK ON MENU ctrl-pause
    step OFFRUN OFF RUN ctrl-c
    step OFFMENU OFF MENU ctrl-c
    step OFFBREAK OFF RUN ctrl-pause
    boot_typing "${keys[@]}"

    # Each ends with 130, and the batch file goes on (DOS's own Ctrl-C
    # would stop it and ask whether to end it); the cursor at the start of
    # a line.
    for name in ONMENU ONRUN ONBREAK OFFRUN OFFMENU OFFBREAK; do
        expect_status "$name" 130
        local where
        where=$(tr -d '\r' 2> /dev/null < "$c/$name/WHERE.TXT" || true)
        [[ $where =~ ^[0-9]+\ 1$ ]] || fail "$name: the cursor was left at ${where:-an unknown place}, not at a line's start"
    done
    [[ ! -f "$c/RUN/BIDS.ASP" ]] || ! grep -q ENDPROC "$c/RUN/BIDS.ASP" || fail "RUN: a translation ended by Ctrl-C has its footer"
    exit $failed
}

# ---------------------------------------------------------------- powercut

# Stores that switch the compile flag back and forth, each one a new file
# renamed into place (the length changes), and the machine stopped at once
# after a while (=quit: QEMU ends without a word to DOS). VORN.INI carries
# a section of notes, 150 KB, so that most of the time goes into writing new
# files and a cut most likely comes in the middle of a store. The disk is
# then checked as the cut left it (sound but for the files a store had in
# flight), and VORN.INI after the next start of the program must be one of
# its two states, whole.
group_powercut() {
    ((qemu)) || { echo "only on a real DOS kernel"; exit 0; }
    local cuts=(0.5 1.3 2.1) cut
    local keys
    keys=2$(printf '3y%.0s' $(seq 1 100))54
    local notes
    notes=$(awk 'BEGIN { for (i = 1; i <= 3000; i++) printf "Note%04d=%040d\r\n\r", i, 0 }')
    local off on
    off=$(settings BIDS.TXT BIDS.ASP FALSE X.EXE; printf '[Notes]\r\n\r%s' "$notes")
    on=$(settings BIDS.TXT BIDS.ASP TRUE X.EXE; printf '[Notes]\r\n\r%s' "$notes")
    for cut in "${cuts[@]}"; do
        rm -rf "$c/STORES" "$dir/kept"
        mkdir -p "$c/STORES"
        printf '%s' "$off" > "$c/STORES/VORN.INI"
        bids 10 > "$c/STORES/BIDS.TXT"
        printf '%s' "$keys" > "$c/STORES/KEYS.TXT"
        printf '@echo off\r\ncd \\STORES\r\nC:\\PARVANE.EXE < KEYS.TXT\r\n' > "$c/STORES/RUN.BAT"
        printf 'call STORES\\RUN.BAT\r\n' > "$dir/LIST.TXT"
        local socket=$dir/monitor.sock
        REALDOS_MONITOR=$socket boot none "" -K "$dir/kept" &
        local machine=$!
        python3 "$KEYS_PY" "$socket" 200 '-[Configuration]-' "+$cut =quit" > "$dir/keys.log" 2>&1 ||
            fail "cut at ${cut}s: keys.py: $(cat "$dir/keys.log")"
        wait "$machine"
        dd if="$dir/kept/c.img" of="$dir/part.img" bs=512 skip=63 status=none
        local spoilt
        spoilt=$(fsck_in_flight "$dir/part.img" ${#on}) ||
            fail "cut at ${cut}s: fsck.fat -n: $(cat "$dir/part.img.fsck")"
        [[ -z $spoilt ]] || echo "cut at ${cut}s: the store's files in flight spoilt: $spoilt"
        echo "cut at ${cut}s left:" $(mdir -b -i "$dir/part.img" ::/STORES | grep -v -E 'BAT|TXT')
        # The next start: a batch run reads the settings (and puts back
        # what a cut left aside), then a store from the menus (which
        # removes what a cut left beside it).
        printf '@echo off\r\ncd \\STORES\r\nC:\\PARVANE.EXE GO < NUL > LOG.TXT\r\n' > "$c/STORES/RUN.BAT"
        printf '@echo off\r\ncd \\STORES\r\ncopy VORN.INI READ.INI > NUL\r\nC:\\PARVANE.EXE < KEYS2.TXT > LOG2.TXT\r\n' > "$c/STORES/STORE.BAT"
        printf '%s' "$switch_keys" > "$c/STORES/KEYS2.TXT"
        printf 'call STORES\\RUN.BAT\r\ncall STORES\\STORE.BAT\r\n' > "$dir/LIST.TXT"
        rm -f "$dir/STATUS.TXT"
        boot none ""
        # As the next start read it: whole, one state or the other
        # (compiling on, the compiler X.EXE isn't there: status 4).
        local read expected=none
        read=$(cat "$c/STORES/READ.INI" 2> /dev/null || true)
        [[ $read != "$off" ]] || expected=0
        [[ $read != "$on" ]] || expected=4
        [[ $expected != none ]] ||
            fail "cut at ${cut}s: VORN.INI is neither state: $(head -c 300 "$c/STORES/READ.INI" 2> /dev/null | cat -A || echo missing)"
        [[ $(sed -n 1p "$dir/STATUS.TXT") == "$expected" ]] ||
            fail "cut at ${cut}s: the next start ended with $(sed -n 1p "$dir/STATUS.TXT"), not $expected"
        # After a store, the other state, and nothing left beside it.
        local stored
        stored=$(cat "$c/STORES/VORN.INI" 2> /dev/null || true)
        if [[ $expected == 0 && $stored != "$on" || $expected == 4 && $stored != "$off" ]]; then
            fail "cut at ${cut}s: the store after the next start did not switch the flag"
        fi
        [[ ! -e "$c/STORES/VORN.~IN" && ! -e "$c/STORES/~PARVANE.TMP" ]] ||
            fail "cut at ${cut}s: left after a store: $(cd "$c/STORES" && ls -d VORN.~IN ~PARVANE.TMP 2> /dev/null | tr '\n' ' ')"
    done
    exit $failed
}

# ---------------------------------------------------------------- lowmem

# What Parvane may hold of conventional memory while the compiler runs:
# the compiler finds at most this much less than without Parvane.
held_limit=$((128 * 1024))

group_lowmem() {
    ((qemu)) || { echo "only on a real DOS kernel"; exit 0; }
    cp "$EATMEM_EXE" "$c/EATMEM.EXE"
    cp "$MEMFREE_EXE" "$c/MEMFREE.EXE"
    # A folder with the sample that a batch run translates, one a store
    # switches the compile flag in.
    sample_case() {  # sample_case NAME
        case_dir "$1" 'C:\PARVANE.EXE GO < NUL > LOG.TXT'
        settings BIDS.TXT BIDS.ASP FALSE X.EXE > "$c/$1/VORN.INI"
        bids 50 > "$c/$1/BIDS.TXT"
    }
    store_case() {  # store_case NAME
        case_dir "$1" 'C:\PARVANE.EXE < KEYS.TXT > LOG.TXT'
        settings BIDS.TXT BIDS.ASP FALSE X.EXE > "$c/$1/VORN.INI"
        printf '%s' "$switch_keys" > "$c/$1/KEYS.TXT"
    }
    # The largest free block alone, and as the compiler finds it.
    case_dir BASE 'C:\MEMFREE.EXE'
    case_dir COMPILE 'C:\PARVANE.EXE GO < NUL > LOG.TXT'
    settings BIDS.TXT BIDS.ASP TRUE 'C:\MEMFREE.EXE' > "$c/COMPILE/VORN.INI"
    bids 50 > "$c/COMPILE/BIDS.TXT"
    sample_case SAMPLE
    store_case STORE
    # A resident program leaves 160 KB.
    case_dir EAT160 'C:\EATMEM.EXE 160'
    case_dir FREE160 'C:\MEMFREE.EXE'
    sample_case SAMPLE2
    store_case STORE2
    # Another leaves room to load PARVANE.EXE (its image, what its header
    # asks for beyond it, its PSP and a little), not for a run.
    local image minimum loaded
    image=$(stat -c %s "$c/PARVANE.EXE")
    minimum=$(od -A n -t u2 -j 8 -N 4 "$c/PARVANE.EXE" | awk '{ print $1 * 16 }')  # header paragraphs
    minimum=$((image - minimum + $(od -A n -t u2 -j 10 -N 2 "$c/PARVANE.EXE") * 16))
    loaded=$(((minimum + 256 + 1023) / 1024 + 3))
    case_dir EATMORE "C:\EATMEM.EXE $loaded"
    sample_case NOMEM
    dump_after NOMEM
    cp "$c/NOMEM/VORN.INI" "$dir/NOMEM.INI"
    REALDOS_MEM=1 boot none ""

    local name base compiling
    for name in BASE SAMPLE STORE EAT160 FREE160 SAMPLE2 STORE2 EATMORE; do expect_status $name 0; done
    for name in SAMPLE SAMPLE2; do
        cmp -s "$c/$name/BIDS.ASP" "$(posix_script "$c/$name/BIDS.TXT")" ||
            fail "$name: the script is not the POSIX build's"
    done
    for name in STORE STORE2; do
        grep -q 'CompileYN=TRUE' "$c/$name/VORN.INI" || fail "$name: the compile flag was not stored"
    done
    # MEMFREE.EXE is the compiler, and its status comes back.
    expect_status COMPILE 0
    base=$(tr -d '\r' < "$c/BASE/MEMFREE.TXT" 2> /dev/null)
    compiling=$(tr -d '\r' < "$c/COMPILE/MEMFREE.TXT" 2> /dev/null)
    if [[ -z $base || -z $compiling ]]; then
        fail "COMPILE: no free memory was told"
    else
        echo "largest free block: $base bytes alone, $compiling while Parvane runs the compiler:" \
            "Parvane holds $((base - compiling)) bytes ($(((base - compiling + 1023) / 1024)) KB)"
        ((base - compiling <= held_limit)) ||
            fail "COMPILE: Parvane holds $((base - compiling)) bytes while the compiler runs, more than $held_limit"
    fi
    local free
    free=$(tr -d '\r' < "$c/FREE160/MEMFREE.TXT" 2> /dev/null)
    ((${free:-0} >= 150 * 1024 && ${free:-0} <= 170 * 1024)) ||
        fail "FREE160: the resident program left ${free:-no} bytes free, not about 160 KB"
    echo "with a resident program: $free bytes free for the sample and a store"
    # Too little: one line, status 6, nothing read or written.
    expect_status NOMEM 6
    local line
    line=$(screen_line NOMEM 'PARVANE:')
    [[ $line =~ ^PARVANE:\ not\ enough\ memory:\ PARVANE\ needs\ [0-9]+\ KB\ of\ conventional\ memory$ ]] ||
        fail "NOMEM: standard error said: ${line:-nothing}"
    echo "with ${loaded} KB free: $line"
    [[ ! -e "$c/NOMEM/BIDS.ASP" ]] || fail "NOMEM: a script was written"
    [[ ! -s "$c/NOMEM/LOG.TXT" ]] || fail "NOMEM: standard output got $(cat -A "$c/NOMEM/LOG.TXT")"
    cmp -s "$c/NOMEM/VORN.INI" "$dir/NOMEM.INI" || fail "NOMEM: VORN.INI was changed"
    exit $failed
}

case $group in
media | notready | full | ctrlc | powercut | lowmem) "group_$group" ;;
*)
    sed -n '2,18p' "$0" >&2
    exit 2
    ;;
esac
