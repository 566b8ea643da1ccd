#!/usr/bin/env bash
# Runs a Windows program under wine for the build and its tests:
#   cmake/wine-run.sh program.exe [arguments...]
#   cmake/wine-run.sh --stop    ends the prefix's wine server and its processes
# The wine prefix is PARVANE_WINEPREFIX, or one per user under TMPDIR,
# made on first use with no crash debugger (a crashing program then simply
# fails). The wine server and wine's own background processes are started
# with every standard stream on /dev/null: started by a test instead, they
# would hold its output pipe open and ctest would wait for them. Nor do they
# keep the lock that guards the prefix's set-up. Wine's own messages are
# off; PARVANE_WINEDEBUG sets WINEDEBUG instead (fixme-all: its errors).
set -euo pipefail

prefix="${PARVANE_WINEPREFIX:-${TMPDIR:-/tmp}/parvane-wine-$(id -u)}"
export WINEPREFIX="$prefix"
export WINEDEBUG="${PARVANE_WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

find_tool() {
    local name
    for name in "$@"; do
        if command -v "$name" >/dev/null 2>&1; then command -v "$name"; return; fi
        if [[ -x /usr/lib/wine/$name ]]; then echo "/usr/lib/wine/$name"; return; fi
    done
    echo "wine-run.sh: none of $* found (install wine64)" >&2
    exit 127
}
wine=$(find_tool wine64 wine)
wineserver=$(find_tool wineserver64 wineserver)

if [[ "${1:-}" == --stop ]]; then
    [[ -d "$prefix" ]] && "$wineserver" -k </dev/null >/dev/null 2>&1 || true
    exit 0
fi

mkdir -p "$(dirname "$prefix")"
{
    flock 9
    if [[ ! -f "$prefix/.parvane-ready" ]]; then
        mkdir -p "$prefix"
        "$wineserver" -p"${PARVANE_WINE_PERSIST:-30}" </dev/null >/dev/null 2>&1 9>&- || true
        "$wine" wineboot --init </dev/null >/dev/null 2>&1 9>&-
        "$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
            /v Debugger /t REG_SZ /d "" /f </dev/null >/dev/null 2>&1 9>&-
        "$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
            /v Auto /t REG_SZ /d 1 /f </dev/null >/dev/null 2>&1 9>&-
        touch "$prefix/.parvane-ready"
    elif "$wineserver" -p"${PARVANE_WINE_PERSIST:-30}" </dev/null >/dev/null 2>&1 9>&-; then
        # A fresh server: its background processes start with this one.
        "$wine" wineboot </dev/null >/dev/null 2>&1 9>&-
    fi
} 9>"$prefix.lock"

exec "$wine" "$@"
