#!/usr/bin/env bash
# Every instruction linked into the real-mode PARVANE.EXE is one the 8086
# has, the runtime's as well as the program's: the build's objects, and
# each module of Open Watcom's libraries that the linker's map says it
# took, are disassembled, and no instruction may begin with a byte that
# only the 80186 or later give a meaning (PUSHA, POPA, BOUND, PUSH and IMUL
# with an immediate, INS, OUTS, shifts by an immediate, ENTER, LEAVE, the
# 0Fh two-byte opcodes of the 286 and later, the 386's operand, address
# and FS, GS prefixes). The simulator sees only the paths a run takes; this
# sees them all.
#   only8086.sh MAP OBJECTS_DIR WATCOM_PREFIX WORK BAD_OBJECT
# BAD_OBJECT, built for the 386, must be found out, or the check would
# count for nothing.
set -euo pipefail
map=$1 objects=$2 watcom=$3 work=$4 bad_object=$5
export WATCOM=$watcom PATH=$watcom/binl64:$PATH
rm -rf "$work"
mkdir -p "$work"
failed=0
count=0

# check OBJECT NAME: its instructions, by the first byte of each. wdis
# writes an instruction as its offset, its bytes and, behind a tab, its
# mnemonic, in a code segment (NAME_TEXT); data as bytes and characters,
# and a jump table in a code segment as DW lines.
check() {
    count=$((count + 1))
    local bad
    bad=$(wdis "$1" 2> /dev/null |
        awk '/^Segment: / { code = $2 ~ /_TEXT$/ } code && /\t/ && !/[ \t]D[BWD]\t/' |
        grep -P '^[0-9A-F]{4}  (6[0-9A-F]|C[01]|C[89]|0F)[ \t]' || true)
    if [[ -n $bad ]]; then
        echo "FAIL: $2 holds instructions the 8086 lacks:" >&2
        head -5 <<< "$bad" >&2
        failed=1
    fi
}

# The program's own objects, all of them.
while IFS= read -r object; do check "$object" "${object#"$objects"/}"; done \
    < <(find "$objects" -name '*.obj' -path '*parvane*' | sort)

# The library modules the map names, each library taken apart once (wlib
# writes a module NAME.c as NAME.o).
while IFS= read -r module; do
    library=${module%%(*}
    member=${module#*(}
    member=${member%)}
    folder=$work/$(basename "$library" .lib)
    if [[ ! -d $folder ]]; then
        mkdir -p "$folder"
        (cd "$folder" && wlib -q -x "$library" > /dev/null 2>&1) || true
    fi
    object=$folder/${member%.*}.o
    if [[ ! -f $object ]]; then
        echo "FAIL: no module $member in $library" >&2
        failed=1
        continue
    fi
    check "$object" "$(basename "$library")($member)"
done < <(sed -n "s|^Module: \\($watcom/[^(]*\\.lib\\)(\\(.*\\))\$|\\1(\\2)|p" "$map" | sort -u)

echo "$count objects and modules looked at"
((count > 0)) || failed=1
program_failed=$failed
failed=0
check "$bad_object" "the 386 program" 2> /dev/null
((failed)) || { echo "FAIL: the 386 program's instructions were not found out" >&2; program_failed=1; }
exit $program_failed
