#!/usr/bin/env bash
# Benchmark of the batch run: times Parvane translating a generated bid sheet
# against GNU sed and mawk doing the same (their scripts are checked to be
# byte-identical), against cat copying a file of the script's size, and
# against the I/O floor: a program that only reads the sheet and writes as
# many bytes as the script has, against the same translation done as one
# fused loop with none of the program's per-line steps (what this machine
# allows any translator; its script is checked too, also on sheets made to
# break a translator), and Parvane again over an existing script; then the
# same on a sheet of long lines (80 to 200 characters), which take the
# streams' general read and write rather than their copy of a short line.
# Then peak memory, the batch run in a
# pseudo-terminal and the CPU an idle program uses. Other builds of the
# program (--also) are timed beside it in the same rounds, so that one run
# compares them on an equal footing.
#
#   bench/run.sh [--parvane PATH] [--also NAME=PATH]... [--dir DIR] [--lines N]
#                [--long-lines N] [--runs N] [--big] [--idle SECONDS]
#                [--callgrind] [--profile] [--keep]
#
#   --parvane PATH  the program to time (default: build/parvane)
#   --also NAME=PATH
#                   another build of it, timed, measured and counted beside it
#                   under NAME (a word), such as one made without the wide
#                   scans: cmake -B build-plain -DPARVANE_TESTS=OFF
#                   -DCMAKE_BUILD_TYPE=RelWithDebInfo
#                   -DCMAKE_CXX_FLAGS=-DPARVANE_PLAIN_SCANS
#   --dir DIR       where the bid sheets and scripts go: a new directory in
#                   DIR (default /tmp), removed at the end
#   --lines N       lines of the timed bid sheet (default 1000000, ~32 MB)
#   --long-lines N  lines of the sheet of long lines (default 300000, ~42 MB;
#                   0: none)
#   --runs N        timed runs of each command (default 10)
#   --big           also measure peak memory on a ~1 GB bid sheet (needs ~3 GB
#                   in DIR for a minute)
#   --idle SECONDS  length of each idle measurement (default 3)
#   --callgrind     count the instructions of each build's batch run and of
#                   the fused loop with valgrind's callgrind
#   --profile       record the batch run with perf and print the hot spots
#   --keep          leave DIR in place
#
# Nothing is installed; missing tools are named with their Debian packages.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
repo="$(dirname "$here")"

parvane="$repo/build/parvane"
also_names=() also_paths=()
dir=""
lines=1000000
long_lines=300000
runs=10
big=0
idle_seconds=3
profile=0
callgrind=0
keep=0

usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit "${1:-0}"; }

while (($#)); do
    case "$1" in
    --parvane) parvane="$2"; shift 2 ;;
    --also)
        if [[ "$2" != [a-z]*=* || "${2%%=*}" == *[^a-z0-9_]* ]]; then
            echo "run.sh: --also takes NAME=PATH, NAME a word in small letters" >&2; exit 2
        fi
        also_names+=("${2%%=*}"); also_paths+=("${2#*=}"); shift 2 ;;
    --dir) dir="$2"; shift 2 ;;
    --lines) lines="$2"; shift 2 ;;
    --long-lines) long_lines="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --big) big=1; shift ;;
    --idle) idle_seconds="$2"; shift 2 ;;
    --callgrind) callgrind=1; shift ;;
    --profile) profile=1; shift ;;
    --keep) keep=1; shift ;;
    -h | --help) usage ;;
    *) echo "run.sh: unknown option $1" >&2; usage 2 >&2 ;;
    esac
done

# ---------------------------------------------------------------- tools

missing=()
need() {  # need COMMAND PACKAGE
    command -v "$1" >/dev/null 2>&1 || missing+=("$1 (package $2)")
}
need mawk mawk
need sed sed
need cmp diffutils
need cat coreutils
need c++ g++
if ((${#missing[@]})); then
    echo "run.sh: missing: ${missing[*]}" >&2
    exit 2
fi
if ! sed --version 2>/dev/null | grep -q 'GNU sed'; then
    echo "run.sh: sed is not GNU sed (package sed)" >&2
    exit 2
fi
if [[ ! -x "$parvane" ]]; then
    echo "run.sh: no program at $parvane; build it first:" >&2
    echo "  cmake --preset default && cmake --build --preset default" >&2
    exit 2
fi
parvane="$(cd "$(dirname "$parvane")" && pwd)/$(basename "$parvane")"
for i in "${!also_paths[@]}"; do
    case "${also_names[$i]}" in
    parvane | sed | mawk | cat | floor | fused | over)
        echo "run.sh: --also ${also_names[$i]}: the name of another command here" >&2; exit 2 ;;
    esac
    if [[ ! -x "${also_paths[$i]}" ]]; then
        echo "run.sh: no program at ${also_paths[$i]} (--also ${also_names[$i]})" >&2
        exit 2
    fi
    also_paths[$i]="$(cd "$(dirname "${also_paths[$i]}")" && pwd)/$(basename "${also_paths[$i]}")"
done
# Every build by name: the program first, then the others.
builds=(parvane "${also_names[@]}")
declare -A build_path=([parvane]="$parvane")
for i in "${!also_names[@]}"; do build_path[${also_names[$i]}]="${also_paths[$i]}"; done

optional=()
have_hyperfine=1; command -v hyperfine >/dev/null || { have_hyperfine=0; optional+=("hyperfine (package hyperfine): using repeated runs and their median instead"); }
have_time=1; [[ -x /usr/bin/time ]] || { have_time=0; optional+=("/usr/bin/time (package time): no peak memory"); }
have_python=1; command -v python3 >/dev/null || { have_python=0; optional+=("python3 (package python3): no pseudo-terminal measurements"); }
have_perf=1; command -v perf >/dev/null || { have_perf=0; }
if ((profile && !have_perf)); then optional+=("perf (package linux-perf): no profile"); fi
have_valgrind=1; command -v valgrind >/dev/null || { have_valgrind=0; }
if ((callgrind && !have_valgrind)); then optional+=("valgrind (package valgrind): no instruction counts"); fi
for note in "${optional[@]}"; do echo "run.sh: missing $note" >&2; done

# ---------------------------------------------------------------- work place

# A directory of its own, inside --dir when one is given.
mkdir -p "${dir:-/tmp}"
dir="$(mktemp -d "$(cd "${dir:-/tmp}" && pwd)/parvane-bench.XXXXXX")"
cleanup() {
    if ((keep)); then
        echo "files kept in $dir"
    else
        rm -rf "$dir"
    fi
}
trap cleanup EXIT
cd "$dir"

settings() {  # settings FILE -- a VORN.INI that translates FILE.TXT into FILE.ASP
    printf '[FilePaths]\r\nInputFile=%s.TXT\r\nOutputFile=%s.ASP\r\n[Compile]\r\nCompileYN=FALSE\r\nCompileFile=none\r\n' "$1" "$1" > VORN.INI
}

# The same translation as the batch run's, for bid sheets whose every line
# ends in CR LF and holds no other CR and no 0x1A: as sed and as mawk
# programs would do it, in the C locale, their fastest.
cat > bids.sed <<'EOF'
s/\r$//
s/.*/TRANSMIT "&^M"\r\nWAITFOR "FOS >"\r/
1i PROC MAIN\r\nTRANSMIT "5^M"\r\nWAITFOR "FOS >"\r
$a TRANSMIT "X^M"\r\nWAITFOR "FOS"\r\nTRANSMIT "9^M"\r\nWAITFOR "FOS >"\r\nTRANSMIT "C"\r\nENDPROC\r
EOF
cat > bids.awk <<'EOF'
BEGIN { RS = "\r\n"; ORS = "\r\n"
        print "PROC MAIN"; print "TRANSMIT \"5^M\""; print "WAITFOR \"FOS >\"" }
      { print "TRANSMIT \"" $0 "^M\"\r\nWAITFOR \"FOS >\"" }
END   { print "TRANSMIT \"X^M\""; print "WAITFOR \"FOS\""; print "TRANSMIT \"9^M\""
        print "WAITFOR \"FOS >\""; print "TRANSMIT \"C\""; print "ENDPROC" }
EOF

batch_run() { "${1:-$parvane}" go < /dev/null > /dev/null; }

# ---------------------------------------------------------------- the sheet

echo "== bid sheet: $lines lines"
mawk -v lines="$lines" -f "$here/gen_bids.awk" > BIDS.TXT
sheet_bytes=$(stat -c %s BIDS.TXT)
settings BIDS
batch_run
script_lines=$(wc -l < BIDS.ASP)
if ((script_lines != 2 * lines + 9)); then
    echo "run.sh: the script has $script_lines lines, not $((2 * lines + 9))" >&2
    exit 1
fi
script_bytes=$(stat -c %s BIDS.ASP)
LC_ALL=C sed -f bids.sed BIDS.TXT > sed.ASP
LC_ALL=C mawk -f bids.awk BIDS.TXT > mawk.ASP
cmp sed.ASP BIDS.ASP
cmp mawk.ASP BIDS.ASP
cp BIDS.ASP copy.ASP  # what cat copies: a file of the script's size
for name in "${also_names[@]}"; do
    batch_run "${build_path[$name]}"
    cmp copy.ASP BIDS.ASP
done
echo "sheet $sheet_bytes bytes, script $script_bytes bytes; sed and mawk write the same bytes${also_names[*]:+, and so do ${also_names[*]}}"

# ---------------------------------------------------------------- timing

# The floor: reading the sheet and writing the script's size, nothing else.
c++ -O2 -o io_floor "$here/io_floor.cpp"
# The bound: the translation as one loop, checked like sed and mawk, and on
# sheets made to break a translator, which sed's and mawk's programs don't
# know. It is written for x86-64 (SSE2); elsewhere it is left out.
have_fused=0
if c++ -O2 -std=c++20 -o fused "$here/fused.cpp" 2> /dev/null; then
    have_fused=1
    ./fused BIDS.TXT fused.ASP
    cmp fused.ASP BIDS.ASP
    mkdir nasty
    nasty=$(cd nasty && LC_ALL=C mawk -f "$here/gen_nasty.awk")
    for name in $nasty; do
        for build in "${builds[@]}"; do
            if ! (cd nasty && settings "${name%.TXT}" && batch_run "${build_path[$build]}" &&
                    ../fused "$name" fused.ASP && cmp fused.ASP "${name%.TXT}.ASP"); then
                echo "run.sh: the fused loop's script for $name is not that of $build" >&2
                exit 1
            fi
        done
    done
    rm -rf nasty
    echo "the fused loop writes the same bytes, also on $(wc -w <<< "$nasty") sheets made to break a translator"
else
    echo "run.sh: bench/fused.cpp does not build here (it needs x86-64): no fused loop" >&2
fi

# The sheet of long lines, in a folder of its own with its own settings.
if ((long_lines > 0)); then
    mkdir long
    (cd long && mawk -v lines="$long_lines" -v shortest=80 -v longest=200 \
        -f "$here/gen_bids.awk" > LONG.TXT && settings LONG)
    for build in "${builds[@]}"; do
        (cd long && batch_run "${build_path[$build]}" && mv LONG.ASP "$build.ASP")
    done
    for build in "${builds[@]}"; do cmp long/parvane.ASP "long/$build.ASP"; done
    if ((have_fused)); then
        ./fused long/LONG.TXT long/fused.ASP
        cmp long/fused.ASP long/parvane.ASP
    fi
    rm -f long/*.ASP
    echo "long lines: sheet $(stat -c %s long/LONG.TXT) bytes; every build writes the same script$( ((have_fused)) && echo ", and so does the fused loop")"
fi

# Every run starts with no output files and nothing waiting to be written
# back: truncating the last run's 62 MB while the kernel still writes them
# out, or ext4 flushing a file rewritten after a truncation as it is closed,
# would time the disk rather than the command. The last command, "over", is
# the batch run again with last run's script in place, written back: what
# truncating an existing script adds.
fresh="rm -f BIDS.ASP sed.ASP mawk.ASP cat.ASP floor.ASP fused.ASP long/*.ASP; sync"
names=() prepares=() commands=()
timed() { names+=("$1"); prepares+=("$2"); commands+=("$3"); }  # timed NAME PREPARE COMMAND
for build in "${builds[@]}"; do
    timed "$build" "$fresh" "${build_path[$build]} go < /dev/null > /dev/null"
done
timed sed "$fresh" "LC_ALL=C sed -f bids.sed BIDS.TXT > sed.ASP"
timed mawk "$fresh" "LC_ALL=C mawk -f bids.awk BIDS.TXT > mawk.ASP"
timed cat "$fresh" "cat copy.ASP > cat.ASP"
timed floor "$fresh" "./io_floor BIDS.TXT floor.ASP $script_bytes"
if ((have_fused)); then timed fused "$fresh" "./fused BIDS.TXT fused.ASP"; fi
timed over "$fresh; cp copy.ASP BIDS.ASP; sync" "$parvane go < /dev/null > /dev/null"
if ((long_lines > 0)); then
    for build in "${builds[@]}"; do
        timed "$build-long" "$fresh" "cd long && ${build_path[$build]} go < /dev/null > /dev/null"
    done
    if ((have_fused)); then timed fused-long "$fresh" "./fused long/LONG.TXT long/fused.ASP"; fi
fi
declare -A median

median_of() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# The middle half of the runs, in milliseconds: how much a busy machine spread them.
spread_of() {
    sort -g | awk '{ v[NR] = $1 } END { printf "%.1f-%.1f ms", v[int((NR + 3) / 4)] * 1000, v[int((3 * NR + 3) / 4)] * 1000 }'
}

# Rounds of one run of every command each, so that a shared machine's busy
# and quiet spells fall on all of them alike; the first round warms up.
time_once() {  # time_once INDEX -- seconds of one run of commands[INDEX]
    if ((have_hyperfine)); then
        # Columns: command,mean,stddev,median,user,system,min,max.
        hyperfine --style none --runs 1 --prepare "${prepares[$1]}" --export-csv once.csv \
            "${commands[$1]}" > /dev/null
        awk -F, 'NR == 2 { print $2 }' once.csv
    else
        bash -c "${prepares[$1]}"
        local start end
        start=$(date +%s%N)
        bash -c "${commands[$1]}"
        end=$(date +%s%N)
        echo "$(((end - start) / 1000))e-6"
    fi
}

for n in "${names[@]}"; do : > "times.$n"; done
for ((r = 0; r < runs + 1; r++)); do
    for i in "${!names[@]}"; do
        t=$(time_once "$i")
        ((r > 0)) && echo "$t" >> "times.${names[$i]}"
    done
done
for n in "${names[@]}"; do median[$n]=$(median_of < "times.$n"); done

ms() { awk -v s="$1" 'BEGIN { printf "%.1f ms", s * 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo
echo "== medians of $runs rounds, standard input /dev/null"
for n in "${names[@]}"; do
    printf '%-14s %-10s (middle half %s)\n' "$n" "$(ms "${median[$n]}")" "$(spread_of < "times.$n")"
done
for build in "${builds[@]}"; do
    p=${median[$build]}
    echo "mawk / $build = $(ratio "${median[mawk]}" "$p")   (target at least 5)"
    echo "sed / $build  = $(ratio "${median[sed]}" "$p")"
    echo "$build / cat  = $(ratio "$p" "${median[cat]}")"
    echo "$build / floor = $(ratio "$p" "${median[floor]}")"
    if ((have_fused)); then
        echo "$build / fused = $(ratio "$p" "${median[fused]}")   (what the program's per-line steps cost; target at most 1.10)"
    fi
done
p=${median[parvane]}
echo "mawk / floor   = $(ratio "${median[mawk]}" "${median[floor]}")   (no translator can beat the floor)"
if ((have_fused)); then
    echo "fused / floor  = $(ratio "${median[fused]}" "${median[floor]}")   (the one-loop translation: the best this machine allows)"
fi
echo "over - parvane = $(awk -v a="${median[over]}" -v b="$p" 'BEGIN { printf "%.1f ms", (a - b) * 1000 }')   (truncating the existing script)"
if ((long_lines > 0 && have_fused)); then
    for build in "${builds[@]}"; do
        echo "$build-long / fused-long = $(ratio "${median[$build-long]}" "${median[fused-long]}")   (long lines: the fused loop takes them byte by byte)"
    done
fi

# ---------------------------------------------------------------- terminal

if ((have_python)); then
    read -r null_wall _ null_cpu < <(python3 "$here/pty_probe.py" nullbatch "$parvane" "$dir" "$runs")
    read -r pty_wall _ pty_cpu < <(python3 "$here/pty_probe.py" batch "$parvane" "$dir" "$runs")
    echo
    echo "== batch run with a pseudo-terminal as standard input (medians of $runs runs)"
    printf '%-12s %s wall, %s CPU\n' "/dev/null" "$(ms "$null_wall")" "$(ms "$null_cpu")"
    printf '%-12s %s wall, %s CPU\n' "terminal" "$(ms "$pty_wall")" "$(ms "$pty_cpu")"
    echo "terminal / /dev/null = $(ratio "$pty_wall" "$null_wall") wall, $(ratio "$pty_cpu" "$null_cpu") CPU"
fi

# ---------------------------------------------------------------- memory

peak_kb() {  # peak_kb NAME PROGRAM -- translates NAME.TXT, prints the peak RSS in kB
    settings "$1"
    /usr/bin/time -v "$2" go < /dev/null 2> "time.$1" > /dev/null
    awk -F': ' '/Maximum resident set size/ { print $2 }' "time.$1"
}

peaks() {  # peaks NAME -- the peak RSS of every build translating NAME.TXT
    local build line=""
    for build in "${builds[@]}"; do line+="${line:+, }$build $(peak_kb "$1" "${build_path[$build]}") kB"; done
    echo "$line"
}

if ((have_time)); then
    echo
    echo "== peak memory (maximum resident set size)"
    mawk -v lines=32768 -f "$here/gen_bids.awk" > SMALL.TXT
    echo "$(stat -c %s SMALL.TXT)-byte sheet: $(peaks SMALL)"
    echo "$sheet_bytes-byte sheet: $(peaks BIDS)"
    if ((big)); then
        : > BIG.TXT
        while (($(stat -c %s BIG.TXT) < 1000000000)); do cat BIDS.TXT >> BIG.TXT; done
        echo "$(stat -c %s BIG.TXT)-byte sheet: $(peaks BIG)"
        rm -f BIG.TXT BIG.ASP
    fi
    settings BIDS
fi

# ---------------------------------------------------------------- instructions

instructions() {  # instructions COMMAND... -- what callgrind counts for it
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" < /dev/null 2>&1 > /dev/null |
        awk '/Collected :/ { print $NF }'
}

if ((callgrind && have_valgrind)); then
    echo
    echo "== instructions (callgrind), the $lines-line sheet"
    for build in "${builds[@]}"; do
        printf '%-8s %s\n' "$build" "$(instructions "${build_path[$build]}" go)"
    done
    if ((have_fused)); then printf '%-8s %s\n' fused "$(instructions ./fused BIDS.TXT fused.ASP)"; fi
    if ((long_lines > 0)); then
        echo "== instructions (callgrind), the $long_lines-line sheet of long lines"
        for build in "${builds[@]}"; do
            printf '%-8s %s\n' "$build" "$(cd long && instructions "${build_path[$build]}" go)"
        done
        if ((have_fused)); then
            printf '%-8s %s\n' fused "$(instructions ./fused long/LONG.TXT long/fused.ASP)"
        fi
    fi
fi

# ---------------------------------------------------------------- idle

if ((have_python)); then
    mkdir -p unconfigured
    echo
    echo "== CPU time while waiting for a key in a pseudo-terminal"
    python3 "$here/pty_probe.py" idle "$parvane" "$dir" "$dir/unconfigured" "$idle_seconds" |
        while read -r screen cpu seconds; do
            printf '%-22s %s ms of CPU in %s s\n' "$screen" "$cpu" "$seconds"
        done
fi

# ---------------------------------------------------------------- profile

if ((profile && have_perf)); then
    echo
    echo "== where the batch run spends its time (perf)"
    perf record -q -F 10000 -o perf.data "$parvane" go < /dev/null > /dev/null 2> /dev/null
    perf report -i perf.data --stdio --no-children --sort dso,symbol > perf.txt 2> /dev/null
    grep -v -e '^#' -e '^$' perf.txt | sed -n '1,25p'
fi
