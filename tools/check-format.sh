#!/bin/sh
# Checks that every C++ source and header git tracks is as clang-format
# (the house style in .clang-format) writes it; names the files that are not.
# tools/check-format.sh --fix formats them in place.
set -eu
cd "$(dirname "$0")/.."

files=$(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --fix ]; then
    # shellcheck disable=SC2086
    clang-format -i $files
    exit 0
fi
bad=""
for file in $files; do
    clang-format --dry-run --Werror "$file" >/dev/null 2>&1 || bad="$bad $file"
done
[ -z "$bad" ] && exit 0
echo "not in the house style (tools/check-format.sh --fix formats them):$bad" >&2
exit 1
