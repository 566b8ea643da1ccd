#!/bin/sh
# Builds the Debian source and binary packages with dpkg-buildpackage, as
# in the repository's root, but from a copy of the source in a folder named
# parvane-VERSION: dpkg-source names the source tarball's top folder after
# the folder it builds in, so built in place the source package would
# differ from one checkout's name to the next. The copy takes the files of
# the working tree that git does not ignore (outside a git checkout, all
# files but the build folders and .git) and the sample of examples/ as
# committed, as a build in the working tree packages it.
#   tools/debian-package.sh [-o FOLDER] [DPKG-BUILDPACKAGE OPTIONS...]
# The packages (.dsc, .tar.xz, .deb, .buildinfo, .changes) land in FOLDER,
# build-debian/ of the repository unless given; the options go to
# dpkg-buildpackage after -us -uc (-b for the binary packages alone, say).
# DEB_BUILD_OPTIONS=nocheck leaves out the unit suite the build runs.
set -eu
source=$(cd "$(dirname "$0")/.." && pwd)
out=$source/build-debian
if [ "${1:-}" = -o ]; then
    [ $# -ge 2 ] || { echo "usage: $0 [-o FOLDER] [DPKG-BUILDPACKAGE OPTIONS...]" >&2; exit 2; }
    out=$2
    shift 2
fi
version=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)
mkdir -p "$out"
out=$(cd "$out" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/parvane-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
copy=$work/parvane-$version
mkdir "$copy"
if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$source" && git ls-files -z --cached --others --exclude-standard |
        tar --null --ignore-failed-read -T - -cf -) | tar -xf - -C "$copy"
    git=$(command -v git)
else
    tar -cf - -C "$source" --exclude=./build --exclude='./build-*' --exclude=./.git . |
        tar -xf - -C "$copy"
    git="git-NOTFOUND"
fi
cmake -DSOURCE="$source" -DOUT="$copy/examples" -DFILES=BIDS.TXT,VORN.INI,aspcomp.sh \
    -DEXECUTABLE=aspcomp.sh -DGIT="$git" -P "$source/cmake/committed-sample.cmake"

(cd "$copy" && dpkg-buildpackage -us -uc "$@")
# Each file renamed into place, so that none is ever half there.
for file in "$work"/*; do
    [ -f "$file" ] || continue
    cp "$file" "$out/.$(basename "$file").new"
    mv "$out/.$(basename "$file").new" "$out/$(basename "$file")"
done
echo "$0: the packages are in $out"
