#!/bin/sh
# Makes, afresh in $1, the Unix symbolic links the Windows tests follow:
# VORN.INI -> real/VORN.INI, linked -> real, dangling.ini -> gone.ini, and
# two projects whose settings lie in one folder: projA/VORN.INI ->
# ../store/a.ini, projB/VORN.INI -> ../store/b.ini, and links at temporary
# names to a read-only and a writable file: kept/~readonly.tmp ->
# readonly.txt, kept/~writable.tmp -> writable.txt.
set -eu
rm -rf "$1"
mkdir -p "$1/real"
printf '[FilePaths]\r\n\rInputFile=real.txt\r\n\r' > "$1/real/VORN.INI"
ln -s real/VORN.INI "$1/VORN.INI"
ln -s real "$1/linked"
ln -s gone.ini "$1/dangling.ini"
mkdir -p "$1/store" "$1/projA" "$1/projB"
ln -s ../store/a.ini "$1/projA/VORN.INI"
ln -s ../store/b.ini "$1/projB/VORN.INI"
mkdir -p "$1/kept"
printf 'kept\r\n' > "$1/kept/readonly.txt"
chmod a-w "$1/kept/readonly.txt"
ln -s readonly.txt "$1/kept/~readonly.tmp"
printf 'kept\r\n' > "$1/kept/writable.txt"
ln -s writable.txt "$1/kept/~writable.tmp"
