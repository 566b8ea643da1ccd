#!/usr/bin/env bash
# The real PARVANE.EXE end to end in DOSBox or on a real DOS kernel in QEMU,
# checked against the POSIX build of the same source on the same files and
# keys:
#   e2e.sh run DIR           sets up every case in DIR, runs all of them in
#                            one start of the machine and the POSIX program
#                            beside it
#   e2e.sh check NAME DIR    checks one group of cases of that run
#   e2e.sh folder BUILD DIR  installs the DOS folder from BUILD into DIR,
#                            checks what it holds and runs the sample there
#                            as its README says
# Each case is a folder of DIR/dos (C:\ in DOS) and the same folder in
# DIR/posix. Needs PARVANE_EXE, SCREEN_EXE, ASPCOMP_EXE (the DOS programs,
# real-mode ones: no DPMI host is loaded), PARVANE_HOST (the POSIX
# program), DOS_RUN (cmake/dosbox-run.sh, or the real kernels' qemu-run.sh
# with REALDOS_DIST naming the kernel) and, for the folder, mtools.
set -euo pipefail

fail() {
    echo "FAIL: $*" >&2
    failed=1
}
failed=0

# ---------------------------------------------------------------- the cases

# 70 letters: behind "File Name: " the last one wraps to the next row.
long_name=$(printf 'LONGNAME%.0s' 1 2 3 4 5 6 7 8 9)
long_name=${long_name:0:70}

# Bytes DOS would act on, and others beyond ASCII: the first in the last
# column of the prompt's row.
glyph_name=${long_name:0:68}$'\x01Z\x07\x08\x09\x8e\xe1\x7fY'

settings() {  # settings INPUT OUTPUT YN COMPILER: a VORN.INI as the program writes it
    printf '[FilePaths]\r\n\rInputFile=%s\r\n\rOutputFile=%s\r\n\r[Compile]\r\n\rCompileYN=%s\r\n\rCompileFile=%s\r\n\r' \
        "$1" "$2" "$3" "$4"
}

# The sheets: NUL bytes, CRs alone and in CR LF, lines longer than the 299
# characters a bid line keeps, bytes above 127, quotes and carets.
nasty_lines() {
    printf 'A1 1250 JUNE\r\n'
    printf 'NUL\0INSIDE\0\r\n'
    printf 'CR\rIN\rTHE\rMIDDLE\n'
    printf '\r\n\n'
    printf 'QUOTE "X" CARET ^M TAB\tEND\n'
    printf '\x8e\xe1\xff\x7f\x01\n'
    printf '%0299d\n' 7
    printf '%0300d\r\n' 8
    printf '%0700d\n' 9
}

# ERRLINES runs the batch run once for each of these settings files in turn
# (V1.INI first), each naming something that fails: names holding bytes
# that DOSBox's console would act on (ANSI.SYS sequences that clear the
# screen and move the cursor, BEL, backspaces, a tab, a CSI byte) and a
# compiler path whose line is longer than a row; the last one's OutputFile
# is too long to be used.
errlines_files() {
    settings $'\x1b[2J\x1b[5;1HBIDS.TXT' BIDS.ASP FALSE ASPCOMP.EXE > V1.INI
    settings $'A\x07\x08\x08\x09B.TXT' BIDS.ASP FALSE ASPCOMP.EXE > V2.INI
    settings $'\x9b2J\x8e\xe1.TXT' BIDS.ASP FALSE ASPCOMP.EXE > V3.INI
    settings BIDS.TXT BIDS.ASP TRUE 'C:\PROCOMM\ASPECT\COMPILER\NOSUCH.EXE' > V4.INI
    settings BIDS.TXT "$(printf 'O%.0s' $(seq 150))" FALSE ASPCOMP.EXE > V5.INI
    cp V1.INI VORN.INI
}

case_files() {  # case_files NAME: writes the case's files into the current folder
    case $1 in
    SCRIPT1)  # a 0x1A ends the data
        { nasty_lines; printf 'LAST\x1aHIDDEN\r\nMORE\r\n'; } > BIDS.TXT ;;
    SCRIPT2)  # no line end at the end
        { nasty_lines; printf 'TAIL WITHOUT LINE END'; } > BIDS.TXT ;;
    SCRIPT3)  # a sheet larger than a stream's buffer
        for i in $(seq 1 12000); do printf 'BID %05d %s\r\n' "$i" "${long_name:0:$((i % 60))}"; done > BIDS.TXT ;;
    *)
        { nasty_lines; printf 'A2 99 JULY\r\n'; } > BIDS.TXT ;;
    esac
    local output=BIDS.ASP yn=FALSE compiler=ASPCOMP.EXE input=BIDS.TXT
    case $1 in
    STATUS1) output= ;;
    STATUS2) input=NOSUCH.TXT ;;
    STATUS3) input=SUBDIR ;;  # DOS would open a directory as a file
    STATUS4) input=NUL ;;     # a device, no file
    NOCOMP) yn=TRUE compiler=NOSUCH.EXE ;;
    NOPROG) yn=TRUE compiler=PLAIN.TXT ;;  # a file, but no program
    COMPILE) yn=TRUE compiler='..\ASPCOMP.EXE' ;;
    SAME1) output='.\BIDS.TXT' ;;
    SAME2) output='C:\SAME2\bids.txt' ;;
    SAME3) output='..\SAME3\Bids.Txt' ;;
    SAME4) output='vorn.ini' ;;
    SAME5) output='BIDS.TX' ;;
    VIDEO) input=$long_name ;;
    GLYPHS) input=$glyph_name ;;
    LONGIN) input=JUNEBIDS99.TXT ;;  # DOS would cut it to JUNEBIDS.TXT
    LONGOUT) output=BIDSCRIPT.ASP ;; # ... and this to BIDSCRIP.ASP
    # Names DOS would read as others: B2.ASP or B.ASP, BIDS or BIDS1.TXT, ...
    BADOUT | BADMENU) output='B 2.ASP' ;;
    BADIN) input='BIDS+1.TXT' ;;
    BADCOMP) yn=TRUE compiler='ASP COMP.EXE' ;;
    BADPAT) output='B?.ASP' ;;
    esac
    settings "$input" "$output" "$yn" "$compiler" > VORN.INI
    # A store killed while the old settings stood aside.
    [[ $1 != ASIDE ]] || mv VORN.INI VORN.~IN
    # A directory where a store stands the old settings aside.
    [[ $1 != ASIDEDIR ]] || { mkdir VORN.~IN && mv VORN.INI VORN.~IN/VORN.INI; }
    printf 'OTHER\r\n' > OTHER.TXT
    [[ $1 != NOPROG ]] || printf 'NO PROGRAM\r\n' > PLAIN.TXT
    [[ $1 != STATUS3 ]] || mkdir SUBDIR
    [[ $1 != VIDEO ]] || printf 'X\r\n' > "$long_name"
    [[ $1 != ERRLINES ]] || errlines_files
    [[ $1 != LONGIN ]] || printf 'ANOTHER SHEET\r\n' > JUNEBIDS.TXT
    [[ $1 != LONGOUT ]] || printf 'ANOTHER FILE\r\n' > BIDSCRIP.ASP
    if [[ $1 == BAD* ]]; then
        local other
        for other in B.ASP B2.ASP BIDS BIDS1.TXT ASP.EXE ASPCOMP.EXE; do
            printf 'ANOTHER FILE\r\n' > "$other"
        done
    fi
    # The keys (a file on standard input; 8 is Backspace).
    case $1 in
    RESUMED) printf 'xy' ;;
    ABORT) printf 'n' ;;
    # The flag and the input file change length (a new file), the output
    # file keeps it (written in place).
    SETKEYS) printf '23qy1\b\b\b\b\b\b\b\bOTHER.TXT\r2\b\b\b\b\b\b\b\bNEWS.ASP\r5' ;;
    SCREENS) printf '3x2534' ;;
    VIDEO) printf '21ABC\b\b\b\b\bXY' ;;
    GLYPHS) printf '21' ;;
    BADMENU) printf '1 4' ;;  # translate, any key at the File Error screen, Exit
    esac > KEYS.TXT
}

# The cases, in the order they run (DOSBox reads a name such as PAUSE as
# its own command, so none is named like one).
cases=(SCRIPT1 SCRIPT2 SCRIPT3 STATUS1 STATUS2 STATUS3 STATUS4 RESUMED ABORT NOCOMP NOPROG COMPILE
    SAME1 SAME2 SAME3 SAME4 SAME5 SETKEYS ASIDE ASIDEDIR SCREENS VIDEO GLYPHS KBD CTRLC ERRLINES
    OPTHLEP OPTV OPTDASH SWITCHX SWITCHH WORDX USAGE LONGIN LONGOUT
    BADOUT BADIN BADCOMP BADPAT BADMENU)

# The first argument of the cases that try one: mistyped options, which are
# refused, switches and words, which run the batch, and the usage.
case_argument() {
    case $1 in
    OPTHLEP) echo --hlep ;;
    OPTV) echo -V ;;
    OPTDASH) echo - ;;
    SWITCHX) echo /X ;;
    SWITCHH) echo /H ;;
    WORDX) echo BATCH ;;
    USAGE) echo '/?' ;;
    esac
}

# The DOS command lines of a case, run in its folder: a batch run unless
# the case says otherwise.
dos_command() {
    case $1 in
    SETKEYS | SCREENS | BADMENU) echo '..\PARVANE.EXE < KEYS.TXT > LOG.TXT' ;;
    BADOUT) printf '%s\n' CLS '..\PARVANE.EXE go < NUL > LOG.TXT' ;;  # standard error onto a cleared screen
    VIDEO | GLYPHS) echo '..\PARVANE.EXE < KEYS.TXT' ;;  # onto the screen
    KBD) printf '%s\r\n' '..\SCREEN.EXE TYPE 3x4' '..\PARVANE.EXE' ;;  # keys from the BIOS
    CTRLC) printf '%s\r\n' '..\SCREEN.EXE TYPE 2^C' '..\PARVANE.EXE' ;;
    SCRIPT2) echo '..\PARVANE.EXE go < NUL > LOG.TXT' ;;  # no keys from a device
    OPT* | SWITCH* | WORDX | USAGE) echo "..\\PARVANE.EXE $(case_argument "$1") < KEYS.TXT > LOG.TXT" ;;
    ERRLINES)  # standard error onto a cleared screen, one run after another
        printf '%s\n' CLS '..\PARVANE.EXE go < NUL > LOG.TXT'
        for n in 2 3 4 5; do printf '%s\n' "copy V$n.INI VORN.INI > NUL" '..\PARVANE.EXE go < NUL > LOG.TXT'; done ;;
    *) echo '..\PARVANE.EXE go < KEYS.TXT > LOG.TXT' ;;
    esac
}

run() {
    local dir=$1
    rm -rf "$dir"
    mkdir -p "$dir/dos" "$dir/posix" "$dir/setup"
    cp "$PARVANE_EXE" "$dir/dos/PARVANE.EXE"
    cp "$SCREEN_EXE" "$dir/dos/SCREEN.EXE"
    cp "$ASPCOMP_EXE" "$dir/dos/ASPCOMP.EXE"
    : > "$dir/LIST.TXT"
    local name
    for name in "${cases[@]}"; do
        mkdir "$dir/dos/$name"
        (cd "$dir/dos/$name" && case_files "$name")
        cp -r "$dir/dos/$name" "$dir/posix/$name"
        cp -r "$dir/dos/$name" "$dir/setup/$name"
        { printf '@echo off\r\ncd \\%s\r\n' "$name"; dos_command "$name" | sed 's/$/\r/'; } \
            > "$dir/dos/$name/RUN.BAT"
        echo "call $name\\RUN.BAT" >> "$dir/LIST.TXT"
        # What the program left on the screen, read back at once.
        if [[ $name == VIDEO || $name == GLYPHS || $name == KBD || $name == OPTHLEP || $name == ERRLINES ||
            $name == BADPAT ]]; then
            printf '@echo off\r\n\\SCREEN.EXE DUMP \\%s\\SCREEN.TXT\r\n' "$name" > "$dir/dos/$name/DUMP.BAT"
            echo "call $name\\DUMP.BAT" >> "$dir/LIST.TXT"
        fi
    done
    # One start of the machine for all; a command that left no status is
    # caught by the checks.
    "$DOS_RUN" -C "$dir/dos" -l "$dir/LIST.TXT" -s "$dir/STATUS.TXT" -t 240 || true
    # The POSIX program on the same files and keys. KBD's keys come from the
    # BIOS there, from KEYS.TXT here; here no store stands its file aside.
    mv "$dir/posix/ASIDE/VORN.~IN" "$dir/posix/ASIDE/VORN.INI"
    printf '3x4' > "$dir/posix/KBD/KEYS.TXT"
    for name in "${cases[@]}"; do
        [[ $name != CTRLC ]] || continue
        local argument=go
        [[ $name != SETKEYS && $name != SCREENS && $name != VIDEO && $name != GLYPHS && $name != KBD &&
            $name != BADMENU ]] || argument=!
        [[ -z $(case_argument "$name") ]] || argument=$(case_argument "$name")
        (cd "$dir/posix/$name" && set +e
            "$PARVANE_HOST" "$argument" < KEYS.TXT > LOG.TXT 2> /dev/null
            echo $? > STATUS.TXT)
    done
}

# ---------------------------------------------------------------- checks

dir=
dos_status() {  # the DOS status of a case's first command
    local line
    line=$(grep -n "^call $1\\\\RUN.BAT" "$dir/LIST.TXT" | cut -d: -f1)
    sed -n "${line}p" "$dir/STATUS.TXT"
}
posix_status() { cat "$dir/posix/$1/STATUS.TXT"; }

same_bytes() {  # same_bytes WHAT DOSFILE POSIXFILE
    if [[ ! -f $2 ]]; then fail "$1: DOS made no $(basename "$2")"; return; fi
    if [[ ! -f $3 ]]; then fail "$1: POSIX made no $(basename "$3")"; return; fi
    cmp -s "$2" "$3" || { fail "$1: $(basename "$2") differs from the POSIX build's"; cmp "$2" "$3" >&2 || true; }
}

# The screens' texts: the POSIX build's lines, ended CR LF as DOS standard
# output ends them.
same_log() {
    [[ -f "$dir/dos/$1/LOG.TXT" ]] || { fail "$1: no LOG.TXT"; return; }
    sed 's/$/\r/' "$dir/posix/$1/LOG.TXT" > "$dir/posix/$1/LOG.DOS"
    cmp -s "$dir/dos/$1/LOG.TXT" "$dir/posix/$1/LOG.DOS" ||
        { fail "$1: the screens' texts differ from the POSIX build's"; diff <(cat -A "$dir/dos/$1/LOG.TXT") <(cat -A "$dir/posix/$1/LOG.DOS") >&2 || true; }
}

expect_status() {  # expect_status CASE STATUS: DOS and POSIX
    local got
    got=$(dos_status "$1")
    [[ $got == "$2" ]] || fail "$1: DOS status ${got:-missing}, expected $2"
    if [[ $1 != COMPILE ]]; then
        got=$(posix_status "$1")
        [[ $got == "$2" ]] || fail "$1: POSIX status $got, expected $2"
    fi
}

untouched() {  # untouched CASE FILE: the file is as the case set it up
    cmp -s "$dir/setup/$1/$2" "$dir/dos/$1/$2" || fail "$1: $2 was changed"
}

check_script() {
    local name
    for name in SCRIPT1 SCRIPT2 SCRIPT3; do
        expect_status $name 0
        same_bytes $name "$dir/dos/$name/BIDS.ASP" "$dir/posix/$name/BIDS.ASP"
        same_log $name
    done
}

check_statuses() {
    expect_status STATUS1 1
    expect_status STATUS2 2
    expect_status STATUS3 2
    expect_status STATUS4 2
    expect_status NOCOMP 4
    expect_status NOPROG 4
    local name
    for name in STATUS1 STATUS2 STATUS3 STATUS4 NOCOMP NOPROG; do same_log $name; done
    same_bytes NOCOMP "$dir/dos/NOCOMP/BIDS.ASP" "$dir/posix/NOCOMP/BIDS.ASP"
}

check_compile() {
    # The compiler's own status comes back, and it got the script's path.
    expect_status COMPILE 7
    [[ "$(cat "$dir/dos/COMPILE/ARGS.TXT" 2> /dev/null)" == $'BIDS.ASP\r' ]] ||
        fail "COMPILE: the compiler got $(cat -A "$dir/dos/COMPILE/ARGS.TXT" 2> /dev/null || echo nothing)"
    # Here the compiler can't start: the script is the same all the same.
    same_bytes COMPILE "$dir/dos/COMPILE/BIDS.ASP" "$dir/posix/COMPILE/BIDS.ASP"
}

check_pause() {
    expect_status RESUMED 0
    expect_status ABORT 3
    local name
    for name in RESUMED ABORT; do
        same_bytes $name "$dir/dos/$name/BIDS.ASP" "$dir/posix/$name/BIDS.ASP"
        same_log $name
    done
    grep -q ENDPROC "$dir/dos/ABORT/BIDS.ASP" && fail "ABORT: the script has its footer"
    grep -q ENDPROC "$dir/dos/RESUMED/BIDS.ASP" || fail "RESUMED: the script has no footer"
}

check_samefile() {
    # The script's name spelled another way names the bid sheet or the
    # settings: refused, and nothing emptied.
    local name
    for name in SAME1 SAME2 SAME3 SAME4; do
        [[ $(dos_status $name) == 2 ]] || fail "$name: DOS status $(dos_status $name), expected 2"
        untouched $name BIDS.TXT
        untouched $name VORN.INI
    done
    # A name that only looks like the sheet's is another file.
    [[ $(dos_status SAME5) == 0 ]] || fail "SAME5: DOS status $(dos_status SAME5), expected 0"
    [[ -s "$dir/dos/SAME5/BIDS.TX" ]] || fail "SAME5: no script BIDS.TX"
    untouched SAME5 BIDS.TXT
}

check_names() {
    # DOS here has 8.3 names only: a longer name is a File Error, not the
    # file DOS would cut it to, which is left as it was. (POSIX has no
    # JUNEBIDS99.TXT either, and writes BIDSCRIPT.ASP.)
    expect_status LONGIN 2
    same_log LONGIN
    untouched LONGIN JUNEBIDS.TXT
    [[ $(dos_status LONGOUT) == 2 ]] || fail "LONGOUT: DOS status $(dos_status LONGOUT), expected 2"
    untouched LONGOUT BIDSCRIP.ASP
    untouched LONGOUT BIDS.TXT
    # A blank, or a character DOS does not keep in a name, in any of the
    # three paths: refused for that reason, in a batch run (status 2, for
    # the compiler 4) and from the menu, and no file that DOS would have
    # taken for it is read or written. The four batch runs' lines stand on
    # one screen, cleared before the first. (POSIX takes these names as
    # they are.)
    local name other
    for name in BADOUT BADIN BADPAT; do
        [[ $(dos_status $name) == 2 ]] || fail "$name: DOS status $(dos_status $name), expected 2"
    done
    [[ $(dos_status BADCOMP) == 4 ]] || fail "BADCOMP: DOS status $(dos_status BADCOMP), expected 4"
    same_bytes BADCOMP "$dir/dos/BADCOMP/BIDS.ASP" "$dir/posix/BADCOMP/BIDS.ASP"
    [[ $(dos_status BADMENU) == 0 ]] || fail "BADMENU: DOS status $(dos_status BADMENU), expected 0"
    grep -q -F -- '-[File Error]-' "$dir/dos/BADMENU/LOG.TXT" 2> /dev/null ||
        fail "BADMENU: the menu's translation showed no File Error screen"
    for name in BADOUT BADIN BADCOMP BADPAT BADMENU; do
        for other in B.ASP B2.ASP BIDS BIDS1.TXT ASP.EXE ASPCOMP.EXE BIDS.TXT VORN.INI; do
            untouched $name $other
        done
        [[ $name == BADCOMP ]] || [[ ! -e "$dir/dos/$name/BIDS.ASP" ]] || fail "$name: a script BIDS.ASP was written"
        [[ ! -e "$dir/dos/$name/ARGS.TXT" ]] || fail "$name: a compiler ran"
    done
    [[ $(dump_status BADPAT) == 0 ]] || fail "BADPAT: the screen was not read"
    local expected
    expected=$(printf '%s\n' \
        'PARVANE: B 2.ASP: Invalid character in file name' \
        'PARVANE: BIDS+1.TXT: Invalid character in file name' \
        'PARVANE: the compiler ASP COMP.EXE could not be started: Invalid character in' \
        '  file name' \
        'PARVANE: B?.ASP: Invalid character in file name')
    [[ "$(screen_rows BADPAT)" == "$expected" ]] ||
        { fail "BADPAT: the screen shows"; screen_rows BADPAT | cat -A >&2; echo "expected:" >&2; printf '%s\n' "$expected" | cat -A >&2; }
}

check_settings() {
    expect_status SETKEYS 0
    same_bytes SETKEYS "$dir/dos/SETKEYS/VORN.INI" "$dir/posix/SETKEYS/VORN.INI"
    grep -q 'InputFile=OTHER.TXT' "$dir/dos/SETKEYS/VORN.INI" || fail "SETKEYS: the input file was not stored"
    grep -q 'OutputFile=NEWS.ASP' "$dir/dos/SETKEYS/VORN.INI" || fail "SETKEYS: the output file was not stored"
    grep -q 'CompileYN=TRUE' "$dir/dos/SETKEYS/VORN.INI" || fail "SETKEYS: the compile flag was not stored"
    local left
    left=$(cd "$dir/dos/SETKEYS" && ls | grep -i -v -x -E 'BIDS.TXT|OTHER.TXT|VORN.INI|KEYS.TXT|LOG.TXT|RUN.BAT' || true)
    [[ -z $left ]] || fail "SETKEYS: left behind: $left"
}

check_aside() {
    # Settings a killed store left aside are put back and read.
    [[ $(dos_status ASIDE) == 0 ]] || fail "ASIDE: DOS status $(dos_status ASIDE), expected 0"
    cmp -s "$dir/setup/ASIDE/VORN.~IN" "$dir/dos/ASIDE/VORN.INI" || fail "ASIDE: VORN.INI was not put back"
    [[ ! -e "$dir/dos/ASIDE/VORN.~IN" ]] || fail "ASIDE: VORN.~IN is still there"
    same_bytes ASIDE "$dir/dos/ASIDE/BIDS.ASP" "$dir/posix/ASIDE/BIDS.ASP"
    # A directory there is no settings file left aside: it stays as it is,
    # and the batch run finds no settings.
    expect_status ASIDEDIR 1
    same_log ASIDEDIR
    [[ -d "$dir/dos/ASIDEDIR/VORN.~IN" ]] || fail "ASIDEDIR: VORN.~IN is no directory now"
    [[ ! -e "$dir/dos/ASIDEDIR/VORN.INI" ]] || fail "ASIDEDIR: VORN.~IN was put back as VORN.INI"
    untouched ASIDEDIR 'VORN.~IN/VORN.INI'
}

check_screens() {
    expect_status SCREENS 0
    same_log SCREENS
    same_log SETKEYS
}

# Text without the empty lines at its end.
trim_end() { sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'; }

# The screen as DOS shows it, read from video memory: rows of text.
screen_rows() { tr -d '\r' < "$dir/dos/$1/SCREEN.TXT" | trim_end; }

dump_status() {  # the status of the screen's read-back after CASE
    local line
    line=$(grep -n "^call $1\\\\DUMP.BAT" "$dir/LIST.TXT" | cut -d: -f1)
    sed -n "${line}p" "$dir/STATUS.TXT"
}

check_video() {
    # The prompt shows the 70-letter stored name behind "File Name: ", so its
    # last letter wraps to the next row. ABC is typed behind it, then five
    # Backspaces erase ABC, the wrapped letter and, back across the wrap,
    # the last letter of the row above; X takes that letter's place, Y
    # begins the next row again.
    expect_status VIDEO 0
    [[ $(dump_status VIDEO) == 0 ]] || fail "VIDEO: the screen was not read"
    local expected
    expected=$(printf '%s\n' '-[Input File]-' "File Name: ${long_name:0:68}X" Y)
    [[ "$(screen_rows VIDEO)" == "$expected" ]] ||
        { fail "VIDEO: the screen shows"; screen_rows VIDEO | cat -A >&2; }
}

check_arguments() {
    # A mistyped option is refused before anything is read or written:
    # status 5, no screen, no script; its line goes to standard error, which
    # on DOS is the screen.
    local name
    for name in OPTHLEP OPTV OPTDASH; do
        expect_status $name 5
        [[ -f "$dir/dos/$name/LOG.TXT" && ! -s "$dir/dos/$name/LOG.TXT" ]] ||
            fail "$name: standard output got $(cat -A "$dir/dos/$name/LOG.TXT" 2> /dev/null)"
        [[ ! -e "$dir/dos/$name/BIDS.ASP" ]] || fail "$name: a script was written"
        untouched $name VORN.INI
        untouched $name BIDS.TXT
    done
    [[ $(dump_status OPTHLEP) == 0 ]] || fail "OPTHLEP: the screen was not read"
    grep -q -F "PARVANE: unknown option '--hlep' (see parvane --help)" "$dir/dos/OPTHLEP/SCREEN.TXT" ||
        { fail "OPTHLEP: the screen shows no error line"; tr -d '\r' < "$dir/dos/OPTHLEP/SCREEN.TXT" | trim_end >&2; }
    # Switches other than /? and words run the batch, as the DOS program did.
    for name in SWITCHX SWITCHH WORDX; do
        expect_status $name 0
        same_bytes $name "$dir/dos/$name/BIDS.ASP" "$dir/posix/$name/BIDS.ASP"
        same_log $name
    done
    # /? answers with the usage of this system: its compile step and statuses.
    expect_status USAGE 0
    local usage
    usage=$(tr -d '\r' < "$dir/dos/USAGE/LOG.TXT")
    [[ $usage == "Usage: parvane"* ]] || fail "USAGE: standard output got $usage"
    local line
    for line in 'When the compiler starts, parvane stays in memory while it runs and' \
        '  5  usage error' 'described in README.TXT.'; do
        grep -q -F -- "$line" <<< "$usage" || fail "USAGE: the usage lacks '$line'"
    done
    [[ ! -e "$dir/dos/USAGE/BIDS.ASP" ]] || fail "USAGE: a script was written"
}

check_ctrlc() {
    # Ctrl-C typed at the configuration menu ends the program at once.
    local got
    got=$(dos_status CTRLC)
    [[ $got == 130 ]] || fail "CTRLC: DOS status ${got:-missing}, expected 130"
}

check_glyphs() {
    # A stored name's bytes show as the DOS screen's own glyphs, the
    # controls too, one column each: the first of them fills the row and Z
    # begins the next.
    expect_status GLYPHS 0
    [[ $(dump_status GLYPHS) == 0 ]] || fail "GLYPHS: the screen was not read"
    local expected
    expected=$(printf '%s\n' '-[Input File]-' "File Name: ${glyph_name:0:69}" "${glyph_name:69}")
    [[ "$(screen_rows GLYPHS)" == "$expected" ]] ||
        { fail "GLYPHS: the screen shows"; screen_rows GLYPHS | cat -A >&2; }
}

check_errlines() {
    # Each failure is one message behind PARVANE:, in the same words as on
    # the other systems; a name's bytes show as escapes and did nothing to
    # the screen; a message longer than a row is broken at a word. The last
    # run's OutputFile is too long: the settings-error status. (The first
    # name is longer than 8.3, which this DOS refuses.)
    [[ $(dos_status ERRLINES) == 1 ]] || fail "ERRLINES: DOS status $(dos_status ERRLINES), expected 1"
    [[ $(dump_status ERRLINES) == 0 ]] || fail "ERRLINES: the screen was not read"
    local expected
    expected=$(printf '%s\n' \
        'PARVANE: <1B>[2J<1B>[5;1HBIDS.TXT: File name too long' \
        'PARVANE: A<07><08><08><09>B.TXT: No such file or directory' \
        'PARVANE: <9B>2J<8E><E1>.TXT: No such file or directory' \
        'PARVANE: the compiler C:\PROCOMM\ASPECT\COMPILER\NOSUCH.EXE could not be' \
        '  started: No such file or directory' \
        'PARVANE: OutputFile in VORN.INI is longer than 143 characters')
    [[ "$(screen_rows ERRLINES)" == "$expected" ]] ||
        { fail "ERRLINES: the screen shows"; screen_rows ERRLINES | cat -A >&2; echo "expected:" >&2; printf '%s\n' "$expected" | cat -A >&2; }
    [[ ! -e "$dir/dos/ERRLINES/$(printf 'O%.0s' $(seq 143))" && ! -e "$dir/dos/ERRLINES/OOOOOOOO" ]] ||
        fail "ERRLINES: a script was written under the cut name"
}

check_keyboard() {
    # Keys typed into the BIOS: About, any key, Exit. The screen then shows
    # the last screen the POSIX build writes for the same keys.
    expect_status KBD 0
    [[ $(dump_status KBD) == 0 ]] || fail "KBD: the screen was not read"
    local expected
    expected=$(awk 'BEGIN { RS = "\f" } { last = $0 } END { printf "%s", last }' "$dir/posix/KBD/LOG.TXT" | trim_end)
    [[ "$(screen_rows KBD)" == "$expected" ]] ||
        { fail "KBD: the screen shows"; screen_rows KBD | cat -A >&2; echo "expected:" >&2; printf '%s\n' "$expected" | cat -A >&2; }
}

# The installed folder: DOS names, DOS line ends, the program alone with
# nothing it needs beside it, small enough for a 360 KB floppy, the runtime
# licence's notice everywhere it must be, and the sample translated. DIR's
# folder is C:, which holds the installed folder PARVANE beside others:
# WORK (the sample, run through the PATH), BARE (PARVANE.EXE alone), COMP
# (compiling on, the stand-in compiler).
folder() {
    local build=$1 dir=$2
    local root run
    root=$(dirname "$dir")
    run=$root.run
    rm -rf "$root" "$run"
    mkdir -p "$root" "$run"
    cmake --install "$build" --prefix "$dir" > /dev/null
    local name
    for name in "$dir"/*; do
        name=$(basename "$name")
        [[ $name =~ ^[A-Z0-9_~]{1,8}(\.[A-Z0-9_~]{1,3})?$ ]] || fail "folder: $name is no DOS name"
    done
    local listed
    listed=$(cd "$dir" && ls | tr '\n' ' ')
    [[ $listed == "BIDS.TXT LICENSE.TXT PARVANE.EXE README.TXT VORN.INI " ]] ||
        fail "folder: it holds $listed, not the program, README.TXT, LICENSE.TXT and the sample alone"
    local file
    for file in README.TXT LICENSE.TXT; do
        [[ -z $(tr -d '\r' < "$dir/$file" | cmp - "$dir/$file" 2>&1) ]] && fail "folder: $file has no CR LF"
        grep -q -v $'\r$' "$dir/$file" && fail "folder: a line of $file ends without CR"
        tr -d '\r' < "$dir/$file" | tr '\n' ' ' | grep -q 'Open Watcom.*Sybase Open Watcom Public License.*github.com/open-watcom/open-watcom-v2' ||
            fail "folder: $file does not say where the Open Watcom runtime's source is"
    done
    grep -a -q 'Sybase Open Watcom Public License' "$dir/PARVANE.EXE" ||
        fail "folder: PARVANE.EXE holds no notice of the Open Watcom runtime's licence"
    # No debugging information behind the program: its size is what its
    # header says (pages of 512 bytes, the last one's bytes).
    local size header
    size=$(stat -c %s "$dir/PARVANE.EXE")
    header=$(od -A n -t u2 -j 2 -N 4 "$dir/PARVANE.EXE" | awk '{ print ($2 - ($1 != 0)) * 512 + $1 }')
    [[ $size == "$header" ]] || fail "folder: PARVANE.EXE is $size bytes, its header says $header: debugging information?"
    ((size <= 96 * 1024)) || fail "folder: PARVANE.EXE is $size bytes, more than 96 KB"
    # The folder on a 360 KB floppy leaves room for a bid sheet and its
    # script.
    local floppy=$run/F360.IMG free
    mformat -C -i "$floppy" -f 360 :: && mcopy -i "$floppy" "$dir"/* ::/ ||
        fail "folder: it does not fit a 360 KB floppy"
    free=$(mdir -i "$floppy" ::/ | sed -n 's/^ *\([0-9 ]*\) bytes free.*/\1/p' | tr -d ' ')
    ((${free:-0} >= 128 * 1024)) || fail "folder: a 360 KB floppy has ${free:-no} bytes left beside it, less than 128 KB"

    mkdir "$root/WORK" "$root/BARE" "$root/COMP"
    cp "$dir/BIDS.TXT" "$dir/VORN.INI" "$root/WORK/"
    cp "$dir/PARVANE.EXE" "$root/BARE/"
    cp "$dir/BIDS.TXT" "$root/COMP/"
    cp "$ASPCOMP_EXE" "$root/COMP/ASPCOMP.EXE"
    settings BIDS.TXT BIDS.ASP TRUE 'C:\COMP\ASPCOMP.EXE' > "$root/COMP/VORN.INI"
    # Each step a batch file in C:\, its last command the one whose status
    # counts.
    step() {  # step NAME FOLDER PATH COMMAND
        printf '@echo off\r\ncd \\%s\r\nset PATH=%s\r\n%s\r\n' "$2" "$3" "$4" > "$root/$1.BAT"
        printf 'call %s.BAT\r\n' "$1" >> "$run/LIST.TXT"
    }
    step FOLDER PARVANE 'C:\NONE' 'PARVANE GO < NUL > LOG.TXT'
    step ONPATH WORK 'C:\PARVANE' 'PARVANE GO < NUL > LOG.TXT'
    step BARE BARE 'C:\NONE' 'PARVANE --version > VERSION.TXT'
    step COMPILE COMP 'C:\NONE' 'C:\PARVANE\PARVANE GO < NUL > LOG.TXT'
    "$DOS_RUN" -p none -C "$root" -l "$run/LIST.TXT" -s "$run/STATUS.TXT" -t 90 > "$run/runner.log" 2>&1 || true
    local statuses
    statuses=$(tr '\n' ' ' < "$run/STATUS.TXT" 2> /dev/null)
    [[ $statuses == "0 0 0 7 " ]] ||
        fail "folder: the statuses were $statuses, expected 0 0 0 7 (from the folder, through PATH, the program alone, compiling)"
    tr -d '\r' < "$root/BARE/VERSION.TXT" 2> /dev/null | tr '\n' ' ' |
        grep -q '^parvane .*Open Watcom runtime code.*Sybase Open Watcom Public License.*github.com/open-watcom/open-watcom-v2' ||
        fail "folder: --version said: $(cat "$root/BARE/VERSION.TXT" 2> /dev/null)"
    (cd "$run" && cp "$dir/BIDS.TXT" "$dir/VORN.INI" . && "$PARVANE_HOST" go < /dev/null > /dev/null 2>&1)
    local script
    for script in PARVANE/BIDS.ASP WORK/BIDS.ASP COMP/BIDS.ASP; do
        cmp -s "$root/$script" "$run/BIDS.ASP" || fail "folder: $script is not the POSIX build's script of the sample"
    done
    [[ "$(cat "$root/COMP/ARGS.TXT" 2> /dev/null)" == $'BIDS.ASP\r' ]] ||
        fail "folder: the compiler got $(cat -A "$root/COMP/ARGS.TXT" 2> /dev/null || echo nothing)"
    exit $failed
}

case ${1:-} in
run) run "$2" ;;
folder) folder "$2" "$3" ;;
check)
    dir=$3
    [[ -f "$dir/STATUS.TXT" ]] || { echo "FAIL: the machine left no statuses" >&2; exit 1; }
    "check_$2"
    exit $failed
    ;;
*)
    sed -n '2,9p' "$0" >&2
    exit 2
    ;;
esac
