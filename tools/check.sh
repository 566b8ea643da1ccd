#!/usr/bin/env bash
# A developer's check before a commit.
#   tools/check.sh --quick   builds the default preset and runs its unit tests
#                            (a few seconds once built)
#   tools/check.sh           everything CI runs: .ci/run
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-}" in
--quick)
    cmake --preset default >/dev/null
    cmake --build --preset default -j"$(nproc)"
    ctest --preset quick
    ;;
"") exec bash .ci/run ;;
*)
    echo "usage: $0 [--quick]" >&2
    exit 2
    ;;
esac
