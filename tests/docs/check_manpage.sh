#!/bin/sh
# The manual page renders without a warning on every output device man
# chooses, in the C locale (plain ASCII) and in a UTF-8 one, keeps the
# sections a reader looks for, and is dated.
#   check_manpage.sh PAGE
# Exits 77 (skipped) when groff or man is not installed; in CI (CI=true),
# where every test runs, that is a failure.
set -u
page=$1
for tool in groff man; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "no $tool here: the manual page is not checked" >&2
        [ "${CI:-}" != true ] || { echo "in CI every test runs: this one fails" >&2; exit 1; }
        exit 77
    fi
done

failed=0
# quiet LABEL COMMAND...: COMMAND succeeds and writes nothing on standard error.
quiet() {
    label=$1
    shift
    if ! errors=$("$@" 2>&1 >/dev/null) || [ -n "$errors" ]; then
        echo "$label:" >&2
        printf '%s\n' "$errors" >&2
        failed=1
    fi
}
for device in ascii utf8; do
    quiet "groff -T$device" env LANG=C LC_ALL= groff -T"$device" -ww -z -man "$page"
done
for locale in C C.UTF-8; do
    quiet "man -l under LANG=$locale" env LANG=$locale LC_ALL= MANPAGER=cat PAGER=cat MANWIDTH=80 man -l "$page"
done

text=$(LANG=C LC_ALL= MANPAGER=cat MANWIDTH=80 man -l "$page" 2>/dev/null)
for section in NAME SYNOPSIS DESCRIPTION FILES ENVIRONMENT "EXIT STATUS" EXAMPLES "SEE ALSO"; do
    if ! printf '%s\n' "$text" | grep -qx "$section"; then
        echo "the section $section is missing" >&2
        failed=1
    fi
done
# The title line dates the page: .TH PARVANE 1 YYYY-MM-DD "Parvane VERSION".
if ! grep -Eq '^\.TH PARVANE 1 "?[0-9]{4}-[0-9]{2}-[0-9]{2}"? "Parvane [0-9.]+"' "$page"; then
    echo "the title line has no date and version: $(grep '^\.TH' "$page")" >&2
    failed=1
fi
exit $failed
