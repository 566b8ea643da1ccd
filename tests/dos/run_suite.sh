#!/bin/sh
# Runs one DOS unit suite in DOSBox or on a real DOS kernel (RUNNER), in a
# fresh folder with a TMP folder for the tests' scratch folders:
#   run_suite.sh RUNNER DPMI FOLDER PROGRAM.EXE [NAME=VALUE...]
# with the NAME=VALUE settings in the program's environment too.
# GoogleTest's report comes out on standard output when the suite ends, and
# the suite's status is this script's.
set -eu
runner=$1
dpmi=$2
folder=$3
program=$4
shift 4
# Each setting as the runner takes it: -e NAME=VALUE.
count=$#
for setting in "$@"; do set -- "$@" -e "$setting"; done
shift "$count"
rm -rf "$folder"
mkdir -p "$folder/TMP"
# Within the test's own limit, so that the runner reports a hung suite.
exec "$runner" -C "$folder" -p "$dpmi" -t 300 -e TMPDIR=C:/TMP "$@" "$program"
