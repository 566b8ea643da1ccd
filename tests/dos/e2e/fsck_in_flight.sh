# shellcheck shell=bash
# fsck_in_flight IMAGE LENGTH: the disk as a power cut left it, during
# stores of a VORN.INI of up to LENGTH bytes in \STORES. FAT keeps no
# journal, and the kernel writes a file's directory entry and its clusters'
# chain at different moments: a cut between them spoils the entry of a file
# being written (its size against its chain) or leaves the clusters of a
# file that no entry names any more. Only the store's own files in flight,
# the new one and the old one put aside, may be spoilt so, and the clusters
# of no file come to two such files at most; VORN.INI and every other file
# must be sound. Prints what fsck.fat -n found, and fails on anything else;
# its whole report is left in IMAGE.fsck. Sourced by faults.sh.
fsck_in_flight() {
    local image=$1 length=$2
    # Given the image's name without its folder, fsck.fat starts only the
    # lines that name a file with a slash.
    (cd "$(dirname "$image")" && fsck.fat -n "$(basename "$image")") > "$image.fsck" 2>&1 && return 0
    awk -v image="$(basename "$image")" -v length_max="$length" '
        function in_flight(path) { return path ~ /^\/STORES\/(~PARVANE\.TMP|VORN\.~IN)$/ }
        /^\// { path = $0; if (!in_flight(path)) bad = 1; found = found " " path; next }
        /^[ \t]/ { if (!in_flight(path)) bad = 1; next }
        /^Reclaimed [0-9]+ unused clusters \([0-9]+ bytes\)\.$/ {
            clusters = $2; size = substr($5, 2) / clusters
            if (clusters > 2 * int((length_max + size - 1) / size)) bad = 1
            found = found " " clusters " clusters of no file"
            next
        }
        /^fsck\.fat / || /^$/ || /^Leaving filesystem unchanged\.$/ || index($0, image ": ") == 1 { next }
        { bad = 1 }
        END { print substr(found, 2); exit bad }
    ' "$image.fsck"
}
