#!/bin/sh
# Makes, afresh in $1, the Unix symbolic links the Windows tests follow:
# VORN.INI -> real/VORN.INI, linked -> real, dangling.ini -> gone.ini, and
# two projects whose settings lie in one folder: projA/VORN.INI ->
# ../store/a.ini, projB/VORN.INI -> ../store/b.ini, and links at temporary
# names to a read-only and a writable file: kept/~readonly.tmp ->
# readonly.txt, kept/~writable.tmp -> writable.txt. And links where a
# store stands the old settings aside: aside/near/VORN.INI.replaced~ ->
# BIDS.TXT, aside/far/VORN.INI.replaced~ -> ../elsewhere/kept.txt, and
# beside no VORN.INI aside/missing/VORN.INI.replaced~ -> other.ini. And
# greek/VORN.INI -> a name in Greek letters, which code page 437 lacks.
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
a="$1/aside"
mkdir -p "$a/near" "$a/far" "$a/elsewhere" "$a/missing"
printf 'A1\r\n' > "$a/near/BIDS.TXT"
ln -s BIDS.TXT "$a/near/VORN.INI.replaced~"
printf 'kept\r\n' > "$a/elsewhere/kept.txt"
ln -s ../elsewhere/kept.txt "$a/far/VORN.INI.replaced~"
printf '[FilePaths]\r\n\rInputFile=other.txt\r\n\r' > "$a/missing/other.ini"
ln -s other.ini "$a/missing/VORN.INI.replaced~"
mkdir -p "$1/greek"
printf '[FilePaths]\r\n\rInputFile=a.txt\r\n\r' > "$1/greek/$(printf '\316\261\316\262.ini')"
ln -s "$(printf '\316\261\316\262.ini')" "$1/greek/VORN.INI"
