#!/usr/bin/env bash
# Benchmark of the real-mode DOS program: PARVANE.EXE's size; the start-up
# of PARVANE --version on FreeDOS in QEMU, beside a trivial .COM program in
# the same run (and, given one, a DJGPP build beside it, with its DPMI host
# loaded by its stub and resident); the conventional memory Parvane holds
# while the compiler runs; and the 8088 simulator's instruction count for
# the batch run of a bid sheet of 1,000 lines, from which an 8088's time is
# estimated.
#
#   bench/dos.sh [--build DIR] [--runs N] [--djgpp EXE] [--keep]
#
#   --build DIR   the real-mode build (default: build-dos, as the dos
#                 preset makes it)
#   --runs N      starts of each program that one time is the mean of
#                 (default 100)
#   --djgpp EXE   a DJGPP build's PARVANE.EXE to time beside it, with
#                 HDPMI32.EXE from the DJGPP prefix
#   --keep        leave the work folder in place
#
# Needs the kernels and their runner (../shared/dos/kernels), the 8088
# simulator's source (../shared/dos/tools/86sim), Open Watcom (for the
# stopwatch, bench/dos/timeit.cpp) and a host C++ compiler.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
repo="$(dirname "$here")"
build="$repo/build-dos"
runs=100
djgpp=""
keep=0

usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit "${1:-0}"; }
while (($#)); do
    case "$1" in
    --build) build="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --djgpp) djgpp="$2"; shift 2 ;;
    --keep) keep=1; shift ;;
    -h | --help) usage ;;
    *) echo "dos.sh: unknown option $1" >&2; usage 2 >&2 ;;
    esac
done

shared="$repo/../shared/dos"
qemu_run="${PARVANE_DOS_KERNELS:-$shared/kernels}/tools/qemu-run.sh"
watcom="${PARVANE_WATCOM:-/opt/parvane-watcom}"
exe="$build/PARVANE.EXE"
memfree="$build/tests/dos/e2e/MEMFREE.EXE"
for need in "$exe" "$memfree" "$qemu_run" "$shared/tools/86sim/86sim.cpp" "$watcom/binl64/wcl"; do
    [[ -e $need ]] || { echo "dos.sh: no $need" >&2; exit 1; }
done
work=$(mktemp -d /tmp/parvane-bench-dos.XXXXXX)
((keep)) || trap 'rm -rf "$work"' EXIT
export WATCOM="$watcom" INCLUDE="$watcom/h" PATH="$watcom/binl64:$PATH"

# ---------------------------------------------------------------- size

size=$(stat -c %s "$exe")
echo "PARVANE.EXE: $size bytes ($(((size + 1023) / 1024)) KB)"

# ---------------------------------------------------------------- start-up

c=$work/c
mkdir -p "$c/DJ" "$c/COMP"
(cd "$work" && wcl -q -bt=dos -ms -0 -za0x -wx -we -xd "$here/dos/timeit.cpp" -fe=TIMEIT.EXE > /dev/null)
cp "$work/TIMEIT.EXE" "$exe" "$memfree" "$c/"
# The trivial program: mov ax,4C00h; int 21h.
printf '\xb8\x00\x4c\xcd\x21' > "$c/NOP.COM"
list=$work/LIST.TXT
time_it() { printf 'TIMEIT.EXE TIMES.TXT %s %s > NUL\r\n' "$runs" "$*" >> "$list"; }
: > "$list"
time_it 'C:\NOP.COM'
time_it 'C:\PARVANE.EXE --version'
if [[ -n $djgpp ]]; then
    cp "$djgpp" "$c/DJ/PARVANE.EXE"
    cp "${PARVANE_DJGPP:-/opt/parvane-djgpp}/dos/HDPMI32.EXE" "$c/DJ/"
    time_it 'C:\DJ\PARVANE.EXE --version'
    printf 'C:\\DJ\\HDPMI32.EXE -r > NUL\r\n' >> "$list"
    time_it 'C:\DJ\PARVANE.EXE --version'
fi
time_it 'C:\PARVANE.EXE --version'
time_it 'C:\NOP.COM'
# The memory the compiler finds, alone and with Parvane below it.
printf 'C:\\MEMFREE.EXE\r\n' >> "$list"
printf '[FilePaths]\r\n\rInputFile=BIDS.TXT\r\n\rOutputFile=BIDS.ASP\r\n\r[Compile]\r\n\rCompileYN=TRUE\r\n\rCompileFile=C:\\MEMFREE.EXE\r\n\r' \
    > "$c/COMP/VORN.INI"
awk -v lines=1000 -f "$here/gen_bids.awk" > "$c/COMP/BIDS.TXT"
printf 'cd \\COMP\r\n' > "$c/COMPILE.BAT"
printf 'C:\\PARVANE.EXE GO < NUL > NUL\r\n' >> "$c/COMPILE.BAT"
printf 'call C:\\COMPILE.BAT\r\n' >> "$list"
"$qemu_run" -p none -C "$c" -l "$list" -s "$work/STATUS.TXT" -t 600 > "$work/qemu.log" 2>&1 ||
    { cat "$work/qemu.log" >&2; exit 1; }
echo "start-up on FreeDOS 2042 in QEMU (TCG), mean of $runs starts each, in the order run:"
tr -d '\r' < "$c/TIMES.TXT" | sed 's/^/  /'
if [[ -n $djgpp ]]; then
    echo "  (the first DJGPP line: its stub loads HDPMI32.EXE; the second: HDPMI32 -r resident)"
fi
base=$(tr -d '\r' < "$c/MEMFREE.TXT")
compiling=$(tr -d '\r' < "$c/COMP/MEMFREE.TXT")
echo "largest free block: $base bytes alone, $compiling with Parvane running the compiler:" \
    "Parvane holds $((base - compiling)) bytes ($(((base - compiling + 1023) / 1024)) KB)"

# ---------------------------------------------------------------- the 8088

g++ -O2 -o "$work/86sim" "$shared/tools/86sim/86sim.cpp"
sim=$work/sim
mkdir -p "$sim"
cp "$exe" "$sim/PARVANE.EXE"
awk -v lines=1000 -f "$here/gen_bids.awk" > "$sim/BIDS.TXT"
printf '[FilePaths]\r\n\rInputFile=BIDS.TXT\r\n\rOutputFile=BIDS.ASP\r\n\r[Compile]\r\n\rCompileYN=FALSE\r\n\rCompileFile=X.EXE\r\n\r' \
    > "$sim/VORN.INI"
(cd "$sim" && "$work/86sim" -count PARVANE.EXE GO < /dev/null > /dev/null 2> SIM.TXT)
echo "the batch run of a 1,000-line bid sheet ($(stat -c %s "$sim/BIDS.TXT") bytes," \
    "script $(stat -c %s "$sim/BIDS.ASP") bytes) on the 8088 simulator:"
sed 's/^86sim: /  /' "$sim/SIM.TXT"
