#!/usr/bin/env bash
# The real-mode PARVANE.EXE on the 8088 simulator (86sim), which stops on
# any instruction an 8088 lacks, checked against the POSIX build:
#   sim.sh version DIR   --version: the POSIX build's lines, then the
#                        runtime's notice
#   sim.sh sample DIR    a batch run of the sample: the same script and
#                        screens' texts as the POSIX build's, status 0
#   sim.sh i386 DIR      a program built for the 386 stops the simulator
#                        with its status for an instruction the 8088 lacks
# Needs SIM (the simulator), PARVANE_EXE, I386_EXE, PARVANE_HOST (the POSIX
# program) and SAMPLE (the folder of the committed sample).
set -euo pipefail

fail() {
    echo "FAIL: $*" >&2
    failed=1
}
failed=0
dir=$2
rm -rf "$dir"
mkdir -p "$dir/dos" "$dir/posix"
cd "$dir"

# The simulator's status for an instruction that is not the 8086's.
NotAnInstruction=126

case $1 in
version)
    (cd dos && "$SIM" "$PARVANE_EXE" --version > OUT.TXT) || fail "--version ended with $?"
    "$PARVANE_HOST" --version > posix/OUT.TXT
    lines=$(wc -l < posix/OUT.TXT)
    tr -d '\r' < dos/OUT.TXT | head -n "$lines" | cmp -s - posix/OUT.TXT ||
        fail "--version: $(cat -A dos/OUT.TXT)"
    tr -d '\r' < dos/OUT.TXT | tail -n +$((lines + 1)) | grep -q 'Open Watcom runtime code' ||
        fail "--version gives no notice of the Open Watcom runtime"
    ;;
sample)
    cp "$SAMPLE/BIDS.TXT" "$SAMPLE/VORN.INI" dos/
    cp "$SAMPLE/BIDS.TXT" "$SAMPLE/VORN.INI" posix/
    status=0
    (cd dos && "$SIM" -count "$PARVANE_EXE" GO < /dev/null > LOG.TXT 2> SIM.TXT) || status=$?
    [[ $status == 0 ]] || fail "the batch run ended with $status: $(cat dos/SIM.TXT)"
    (cd posix && "$PARVANE_HOST" GO < /dev/null > LOG.TXT 2> /dev/null) || fail "the POSIX build failed"
    cmp -s dos/BIDS.ASP posix/BIDS.ASP || fail "the script differs from the POSIX build's"
    sed 's/$/\r/' posix/LOG.TXT | cmp -s - dos/LOG.TXT || fail "the screens' texts differ from the POSIX build's"
    cat dos/SIM.TXT
    ;;
i386)
    status=0
    (cd dos && "$SIM" "$I386_EXE" > OUT.TXT 2> SIM.TXT) || status=$?
    [[ $status == "$NotAnInstruction" ]] ||
        fail "a 386 program ended the simulator with $status, not $NotAnInstruction: $(cat dos/SIM.TXT)"
    ;;
*)
    sed -n '2,10p' "$0" >&2
    exit 2
    ;;
esac
exit $failed
