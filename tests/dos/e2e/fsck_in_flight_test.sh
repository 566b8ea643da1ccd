#!/usr/bin/env bash
# fsck_in_flight (the power-cut test's reading of the disk a cut left) on
# FAT images spoilt by hand, the ways a cut spoils one and the ways it must
# not: each case's image, the verdict, and what it must name.
#   fsck_in_flight_test.sh DIR
# Needs mtools, dosfstools and python3.
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source=tests/dos/e2e/fsck_in_flight.sh
source "$here/fsck_in_flight.sh"
dir=$1
rm -rf "$dir"
mkdir -p "$dir"
export MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1
length=150000

# spoil IMAGE NAME HOW: the directory entry of NAME (8.3, padded: "VORN    INI")
# given a size of 0 or 64 KB more than its own (size0, size+), or marked deleted
# with its chain left allocated (orphan).
spoil() {
    python3 - "$@" << 'PY'
import struct, sys
image, name, how = sys.argv[1], sys.argv[2].encode(), sys.argv[3]
data = bytearray(open(image, "rb").read())
at = data.find(name)
assert at >= 0 and at % 32 == 0, "no directory entry " + sys.argv[2]
if how == "orphan":
    data[at] = 0xE5
else:
    size = 0 if how == "size0" else struct.unpack_from("<I", data, at + 28)[0] + 65536
    struct.pack_into("<I", data, at + 28, size)
open(image, "wb").write(data)
PY
}

head -c $length /dev/zero | tr '\0' 'N' > "$dir/VORN.INI"
head -c $((3 * length)) /dev/zero | tr '\0' 'B' > "$dir/BIDS.TXT"
failed=0
# name | file spoilt | how | passes | what it names
while IFS='|' read -r name file how passes names; do
    image=$dir/$name.img
    mkfs.fat -F 16 -C "$image" 16384 > /dev/null
    mmd -i "$image" ::/STORES
    mcopy -i "$image" "$dir/VORN.INI" "$dir/BIDS.TXT" ::/STORES/
    mcopy -i "$image" "$dir/VORN.INI" ::/STORES/~PARVANE.TMP
    mcopy -i "$image" "$dir/VORN.INI" ::/STORES/VORN.~IN
    [[ -z $file ]] || spoil "$image" "$file" "$how"
    verdict=pass
    found=$(fsck_in_flight "$image" $length) || verdict=fail
    if [[ $verdict != "$passes" || ! $found =~ ^$names$ ]]; then
        echo "FAIL: $name: $verdict, found '$found'; wanted $passes, '$names'" >&2
        cat "$image.fsck" >&2
        failed=1
    fi
done << 'CASES'
sound|||pass|
new-file-sized-0|~PARVANETMP|size0|pass|/STORES/~PARVANE.TMP
aside-file-too-long|VORN    ~IN|size+|pass|/STORES/VORN.~IN
new-file-no-entry|~PARVANETMP|orphan|pass|[0-9]+ clusters of no file
settings-sized-0|VORN    INI|size0|fail|/STORES/VORN.INI
settings-too-long|VORN    INI|size+|fail|/STORES/VORN.INI
bid-sheet-too-long|BIDS    TXT|size+|fail|/STORES/BIDS.TXT
three-files-of-no-entry|BIDS    TXT|orphan|fail|[0-9]+ clusters of no file
CASES
exit $failed
