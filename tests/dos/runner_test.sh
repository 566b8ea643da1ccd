#!/usr/bin/env bash
# Checks cmake/dosbox-run.sh with a small DOS program, EXITWITH.EXE:
#   runner_test.sh RUNNER DPMI FOLDER EXITWITH.EXE
# Statuses and arguments come back from one program, bytes pass through
# redirected standard input and output unchanged, a list reports each
# command's status, a program that never started and a DOSBox that ended
# before the list did are failures, and a program that hangs is stopped at
# the time limit.
set -uo pipefail
runner=$1
dpmi=$2
folder=$3
exitwith=$4
rm -rf "$folder"
mkdir -p "$folder/tmp"
cd "$folder" || exit 1
# The runner's own folders go here, where no other run puts any.
export TMPDIR=$PWD/tmp
programs=$(dirname "$exitwith")

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}
run() { "$runner" -p "$dpmi" "$@"; }

# Statuses, and arguments with a space and a percent sign.
for status in 0 3 255; do
    run "$exitwith" "$status" > /dev/null 2>&1
    got=$?
    [[ $got == "$status" ]] || fail "status $status came back as $got"
done
out=$(run "$exitwith" 7 "a b" 50% 2>&1)
got=$?
[[ $got == 7 ]] || fail "status 7 with arguments came back as $got"
[[ "$out" == $'[a b]\r\n[50%]\r' ]] || fail "arguments came out as: $out"

# Standard input and output from and into files, byte for byte.
printf 'one\r\ntwo\nthree\r\x1a\x00after\xff' > IN.TXT
run -i IN.TXT -o OUT.TXT "$exitwith" 5 - 2>&1
got=$?
[[ $got == 5 ]] || fail "status 5 with redirections came back as $got"
cmp -s IN.TXT OUT.TXT || fail "the bytes copied through DOS differ: $(od -c OUT.TXT 2>&1 | head -3)"

# A list: each status in order, a redirection in it, a missing program.
printf 'D:\\EXITWITH.EXE 0\r\nD:\\EXITWITH.EXE 4 x > LIST.TXT\r\nNOSUCH.EXE\r\nD:\\EXITWITH.EXE 0\r\n' > commands
run -D "$programs" -l commands -s statuses > /dev/null 2>&1
got=$?
[[ $got == 1 ]] || fail "a list with failures ended with $got"
[[ "$(cat statuses 2>&1)" == $'0\n4\n255\n0' ]] || fail "list statuses: $(cat statuses 2>&1)"
[[ "$(cat LIST.TXT 2>&1)" == $'[x]\r' ]] || fail "the list's redirection wrote: $(cat LIST.TXT 2>&1)"
printf 'D:\\EXITWITH.EXE 0\r\nD:\\EXITWITH.EXE 0\r\n' > commands
run -D "$programs" -l commands -s statuses > /dev/null 2>&1
got=$?
[[ $got == 0 ]] || fail "a list that passed ended with $got"

# DOSBox gone before the list's end: the rest have no status.
printf 'D:\\EXITWITH.EXE 0\r\nexit\r\nD:\\EXITWITH.EXE 0\r\n' > commands
run -D "$programs" -l commands -s statuses > /dev/null 2>&1
got=$?
[[ $got == 1 ]] || fail "a list that DOSBox left unfinished ended with $got"
[[ "$(cat statuses 2>&1)" == $'0\nnone\nnone' ]] || fail "unfinished list statuses: $(cat statuses 2>&1)"

# The time limit.
start=$(date +%s)
run -t 5 "$exitwith" HANG > /dev/null 2>&1
got=$?
took=$(($(date +%s) - start))
[[ $got == 124 ]] || fail "a hung program ended with $got, not 124"
((took < 30)) || fail "a hung program was stopped after ${took}s"

# The folders DOSBox ran in are gone.
[[ -z "$(ls -A tmp)" ]] || fail "the runner left behind: $(ls -A tmp)"

if ((failures > 0)); then
    echo "$failures of the runner's checks failed"
    exit 1
fi
echo "the runner's checks passed"
