#!/bin/sh
# The Debian package's own tests (debian/tests/control) run by autopkgtest
# on this very machine, its null testbed: the package is built afresh
# (tools/debian-package.sh, without the unit suite, which the source
# package check runs), installed here, tested as installed, and purged
# again unless it was installed before. It changes the system, so it is
# CI's step, run as root (tools/install-deps.sh --package installs
# autopkgtest); elsewhere run it in a machine or container kept for it.
#   run_autopkgtest.sh SOURCE_DIR
set -eu
source=$(cd "$1" && pwd)
if [ "$(id -u)" != 0 ]; then
    echo "$0: autopkgtest's null testbed installs the package here: run this as root" >&2
    exit 1
fi
command -v autopkgtest >/dev/null 2>&1 ||
    { echo "$0: no autopkgtest (tools/install-deps.sh --package)" >&2; exit 1; }
version=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)
arch=$(dpkg --print-architecture)

work=$(mktemp -d "${TMPDIR:-/tmp}/parvane-autopkgtest.XXXXXX")
installed_before=no
dpkg-query -W -f='${Status}' parvane 2>/dev/null | grep -q ' installed$' && installed_before=yes
cleanup() {
    [ "$installed_before" = yes ] || dpkg --purge parvane >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

DEB_BUILD_OPTIONS="nocheck parallel=4" "$source/tools/debian-package.sh" -o "$work/packages" \
    >"$work/build.log" 2>&1 || { tail -n 40 "$work/build.log" >&2; echo "$0: the package build failed" >&2; exit 1; }
# Its status: 0 when every test passed; a skipped test (2) fails here too.
status=0
autopkgtest --output-dir "$work/results" "$work/packages/parvane_${version}_$arch.deb" \
    "$work/packages/parvane_$version.dsc" -- null || status=$?
echo "autopkgtest's summary:"
cat "$work/results/summary" 2>/dev/null || true
[ "$status" = 0 ] || { echo "$0: autopkgtest ended with status $status" >&2; exit 1; }
