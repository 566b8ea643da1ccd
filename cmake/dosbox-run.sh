#!/usr/bin/env bash
# Runs DOS programs in DOSBox, without a display, for the DOS build's tests:
#   cmake/dosbox-run.sh [options] PROGRAM [ARGUMENTS...]
#   cmake/dosbox-run.sh [options] -l LIST
# PROGRAM is a file on this side whose name is a DOS 8.3 name (STREAMS.EXE);
# its folder is D: unless it is the working folder. It runs in C:\,
# and the runner ends with its exit status. With -l, each line of the file
# LIST is a DOS command line (COMMAND.COM's own < and > redirections work)
# run in C:\ in the same DOSBox start, and each command's status is written
# to a line of the -s file; the runner ends with 0 if every command ran and
# ended with 0, else 1.
#
# Options:
#   -C DIR      the working folder, C: in DOSBox (default: the current one)
#   -D DIR      a folder for D: (default with PROGRAM: PROGRAM's folder)
#   -i NAME     PROGRAM's standard input from NAME, a file in DIR
#   -o NAME     PROGRAM's standard output into NAME in DIR; without -o it
#               goes to the runner's standard output when the run ends
#   -s FILE     with -l: each command's status, one a line, in LIST's order
#   -t SECONDS  the time limit for the whole DOSBox start (default 300, or
#               PARVANE_DOSBOX_TIMEOUT)
#   -e NAME=VALUE  sets a DOS environment variable first (more than one -e
#               may be given)
#   -p FILE     the DPMI host to load resident first (default: HDPMI32.EXE
#               from the DJGPP toolchain, or PARVANE_DOS_DPMI); -p none
#               loads none
#   -B DIR      DIR as drive B:, read-only (a CD-ROM drive, DOSBox's only
#               read-only medium: it has no write-protected floppy)
#
# DOSBox passes no exit status out, so a batch file turns ERRORLEVEL into a
# number with one IF ERRORLEVEL line per value, in ascending order (DOSBox's
# IF drops a redirection on the command it runs, so the lines set a variable
# that is written afterwards). COMMAND.COM leaves ERRORLEVEL as it was when
# a command is no program it can start, so ERRORLEVEL is set to 255 before
# each command: a program that never ran shows as status 255, not as the
# status of the one before. A command that leaves no status (DOSBox went
# down with a crash in protected mode, or ran out of time) is a failure:
# status 125 for a program, 124 when the time ran out. DOSBox's own messages
# are shown on any failure. Each run has its own folder for the
# configuration, the batch files, HOME (where DOSBox keeps its settings) and
# the statuses, so runs at the same time do not meet. Programs see no
# standard error of their own: COMMAND.COM cannot redirect it, and what a
# program writes there goes to DOSBox's screen, which nobody sees.
set -euo pipefail

usage() {
    sed -n '2,5p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

work=.
drive_d=
stdin_name=
stdout_name=
list=
status_out=
limit=${PARVANE_DOSBOX_TIMEOUT:-300}
dpmi=${PARVANE_DOS_DPMI:-}
environment=()
readonly_dir=
while getopts C:D:i:o:l:s:t:p:e:B: option; do
    case $option in
    C) work=$OPTARG ;;
    D) drive_d=$OPTARG ;;
    i) stdin_name=$OPTARG ;;
    o) stdout_name=$OPTARG ;;
    l) list=$OPTARG ;;
    s) status_out=$OPTARG ;;
    t) limit=$OPTARG ;;
    p) dpmi=$OPTARG ;;
    e) environment+=("$OPTARG") ;;
    B) readonly_dir=$OPTARG ;;
    *) usage ;;
    esac
done
shift $((OPTIND - 1))
[[ -n "$list" || $# -gt 0 ]] || usage
[[ -z "$list" || $# -eq 0 ]] || usage

fail() {
    echo "dosbox-run.sh: $*" >&2
    exit 125
}

command -v dosbox >/dev/null 2>&1 || fail "no dosbox (tools/install-deps.sh --dos installs it)"
[[ -d "$work" ]] || fail "no folder $work"
work=$(cd "$work" && pwd)
[[ -z "$readonly_dir" || -d "$readonly_dir" ]] || fail "no folder $readonly_dir"

# The DPMI host: HDPMI32.EXE in the toolchain's dos/ folder.
find_dpmi() {
    local compiler prefix
    for prefix in "${PARVANE_DJGPP:-}" /opt/parvane-djgpp; do
        if [[ -n "$prefix" && -f "$prefix/dos/HDPMI32.EXE" ]]; then
            echo "$prefix/dos/HDPMI32.EXE"
            return
        fi
    done
    if compiler=$(command -v i586-pc-msdosdjgpp-g++ 2>/dev/null); then
        prefix=$(dirname "$(dirname "$(readlink -f "$compiler")")")
        if [[ -f "$prefix/dos/HDPMI32.EXE" ]]; then
            echo "$prefix/dos/HDPMI32.EXE"
            return
        fi
    fi
    fail "no DPMI host: give -p FILE, or set PARVANE_DJGPP to the DJGPP prefix"
}
[[ -n "$dpmi" ]] || dpmi=$(find_dpmi)
[[ "$dpmi" == none || -f "$dpmi" ]] || fail "no DPMI host $dpmi"

# A DOS name is at most 8 characters, a dot and 3 more, with none of the
# characters COMMAND.COM reads itself.
check_dos_name() {
    [[ "$1" =~ ^[A-Za-z0-9_~!#\$\&\'\(\)@^{}-]{1,8}(\.[A-Za-z0-9_~!#\$\&\'\(\)@^{}-]{0,3})?$ ]] ||
        fail "'$1' is no DOS 8.3 name"
}

run=$(mktemp -d "${TMPDIR:-/tmp}/parvane-dosbox.XXXXXX")
trap 'rm -rf "$run"' EXIT
mkdir "$run/home"

# The batch file that appends ERRORLEVEL to R:\STATUS.TXT.
{
    printf '@echo off\r\nset S=\r\n'
    for ((level = 0; level < 256; level++)); do printf 'if errorlevel %d set S=%d\r\n' $level $level; done
    printf 'echo %%S%%>> R:\\STATUS.TXT\r\nset S=\r\n'
} > "$run/STATUS.BAT"

# A command line as COMMAND.COM takes it: % doubled in a batch file, and
# DJGPP's start-up code reads the quotes around an argument with spaces.
commands=()
if [[ -n "$list" ]]; then
    [[ -f "$list" ]] || fail "no list $list"
    while IFS= read -r line || [[ -n "$line" ]]; do
        line=${line%$'\r'}
        [[ -n "$line" ]] && commands+=("${line//%/%%}")
    done < "$list"
    [[ ${#commands[@]} -gt 0 ]] || fail "no commands in $list"
else
    program=$1
    shift
    [[ -f "$program" ]] || fail "no program $program"
    program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
    check_dos_name "$(basename "$program")"
    folder=$(dirname "$program")
    if [[ "$folder" == "$work" ]]; then
        dos_program=C:\\$(basename "$program")
    elif [[ -z "$drive_d" || "$(cd "$drive_d" && pwd)" == "$folder" ]]; then
        drive_d=$folder
        dos_program=D:\\$(basename "$program")
    else
        fail "$program is neither in $work nor in the folder for D:"
    fi
    tail=
    for argument in "$@"; do
        [[ "$argument" != *[\<\>\|\"]* ]] || fail "argument '$argument' holds < > | or a quote"
        if [[ "$argument" == *" "* || -z "$argument" ]]; then argument="\"$argument\""; fi
        tail+=" $argument"
    done
    # A DOS program gets at most 126 characters after its name.
    [[ ${#tail} -le 126 ]] || fail "the arguments are too long for DOS:$tail"
    line=$dos_program${tail//%/%%}
    if [[ -n "$stdin_name" ]]; then
        check_dos_name "$stdin_name"
        [[ -f "$work/$stdin_name" ]] || fail "no input file $stdin_name in $work"
        line+=" < $stdin_name"
    fi
    if [[ -n "$stdout_name" ]]; then
        check_dos_name "$stdout_name"
        line+=" > $stdout_name"
    else
        line+=" > R:\\STDOUT.TXT"
    fi
    commands=("$line")
fi

# FAIL.COM ends with status 255: mov ax,4CFFh; int 21h.
printf '\xb8\xff\x4c\xcd\x21' > "$run/FAIL.COM"
{
    printf '@echo off\r\n'
    for setting in "${environment[@]}"; do
        [[ "$setting" =~ ^[A-Za-z_][A-Za-z0-9_]*=[^%\<\>\|]*$ ]] || fail "-e $setting is no NAME=VALUE"
        printf 'set %s\r\n' "$setting"
    done
    if [[ "$dpmi" != none ]]; then
        ln -s "$(readlink -f "$dpmi")" "$run/DPMI.EXE"
        printf 'R:\\DPMI.EXE -r > R:\\DPMI.TXT\r\n'
    fi
    for line in "${commands[@]}"; do
        printf 'C:\r\ncd \\\r\nR:\\FAIL.COM\r\n%s\r\ncall R:\\STATUS.BAT\r\n' "$line"
    done
} > "$run/RUN.BAT"

# The machine: fast, silent, with no devices the tests do not need. A
# memory size above 31 MB makes DOSBox warn.
mount_d=
[[ -z "$drive_d" ]] || mount_d="mount d \"$(cd "$drive_d" && pwd)\""
mount_b=
[[ -z "$readonly_dir" ]] || mount_b="mount b \"$(cd "$readonly_dir" && pwd)\" -t cdrom"
cat > "$run/dosbox.conf" <<EOF
[sdl]
fullscreen=false
output=surface
[dosbox]
machine=svga_s3
memsize=31
[render]
frameskip=10
[cpu]
core=dynamic
cputype=auto
cycles=max
[mixer]
nosound=true
[midi]
mpu401=none
mididevice=none
[sblaster]
sbtype=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
disney=false
[joystick]
joysticktype=none
[serial]
serial1=disabled
serial2=disabled
serial3=disabled
serial4=disabled
[dos]
xms=true
ems=false
umb=true
keyboardlayout=none
[ipx]
ipx=false
[autoexec]
mount c "$work"
$mount_d
$mount_b
mount r "$run"
call R:\\RUN.BAT
exit
EOF

# DOSBox runs in the background so that a runner stopped from outside (a
# test's time limit) stops it too and still removes its folder.
HOME="$run/home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    timeout -k 10 "$limit" dosbox -conf "$run/dosbox.conf" < /dev/null > "$run/dosbox.log" 2>&1 &
dosbox_pid=$!
trap 'kill -TERM "$dosbox_pid" 2>/dev/null; wait "$dosbox_pid"; exit 143' TERM INT HUP
dosbox_status=0
wait "$dosbox_pid" || dosbox_status=$?
trap - TERM INT HUP

show_log() {
    echo "dosbox-run.sh: $1; DOSBox said:" >&2
    sed 's/^/    /' "$run/dosbox.log" >&2
}

statuses=()
if [[ -f "$run/STATUS.TXT" ]]; then
    mapfile -t statuses < <(tr -d '\r' < "$run/STATUS.TXT")
fi
[[ -z "$list" && -f "$run/STDOUT.TXT" ]] && cat "$run/STDOUT.TXT"

if [[ -n "$list" ]]; then
    result=0
    [[ -z "$status_out" ]] || : > "$status_out"
    for ((i = 0; i < ${#commands[@]}; i++)); do
        status=${statuses[i]:-}
        [[ "$status" =~ ^[0-9]+$ ]] || status=none
        [[ -z "$status_out" ]] || echo "$status" >> "$status_out"
        if [[ "$status" != 0 ]]; then
            echo "dosbox-run.sh: status $status: ${commands[i]//%%/%}" >&2
            result=1
        fi
    done
    if [[ ${#statuses[@]} -lt ${#commands[@]} ]]; then
        if [[ $dosbox_status == 124 || $dosbox_status == 137 ]]; then
            show_log "out of time after ${limit}s"
        else
            show_log "DOSBox ended (status $dosbox_status) before every command had run"
        fi
    fi
    exit $result
fi

status=${statuses[0]:-}
if [[ ! "$status" =~ ^[0-9]+$ ]]; then
    if [[ $dosbox_status == 124 || $dosbox_status == 137 ]]; then
        show_log "out of time after ${limit}s"
        exit 124
    fi
    show_log "no exit status from ${commands[0]//%%/%} (DOSBox ended with $dosbox_status)"
    exit 125
fi
exit "$status"
