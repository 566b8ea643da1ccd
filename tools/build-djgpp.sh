#!/usr/bin/env bash
# Builds the DJGPP (i586-pc-msdosdjgpp) C/C++ cross toolchain that the DOS
# build uses, GCC 12.2, from Debian's packages (binutils-djgpp,
# gcc-12-source) and a folder of DJGPP sources: the DJGPP C library and
# tools as djgpp-cvs-jwt27.tar.xz (a djgpp-cvs/ tree), gcc12-djgpp-target.patch
# for GCC's djgpp target, and HX.tar.xz, JWasm.tar.xz, jwlink.tar.xz for the
# DPMI host HDPMI32.EXE. The prefix it makes can be moved anywhere: GCC finds
# its parts relative to its driver. tools/install-deps.sh --dos runs it when
# PARVANE_DJGPP_SOURCES names such a folder.
#
# Usage: PARVANE_DJGPP_SOURCES=SOURCES P=PREFIX W=WORKDIR JOBS=N build-djgpp.sh [stage...]
#   stages (default: all but tarball, in this order):
#     unpack     unpack gcc-12 source and the DJGPP sources, apply target patches
#     hosttools  build stubify/stubedit/exe2coff/djasm for the build machine
#     prefix     copy binutils + djgpp headers + host tools into $P
#     gcc1       configure gcc (c,c++), make all-gcc, install-gcc (no libc yet)
#     libc       build djgpp libc.a, crt0.o etc. with the stage-1 gcc
#     gcc2       build libgcc + libstdc++ and install the full compiler
#     djlibs     build libm, libemu, dxe tools and install them
#     hdpmi      the DPMI host from source: JWasm, JWlink, JWlib built with gcc,
#                then HX's HDPMI32 -> $P/dos/HDPMI32.EXE (with its licence text),
#                made to end with code 0 when it goes resident (see the stage)
#     tarball    $W/djgpp-gcc12-prefix.tar.xz of $P
# Needs (Debian 12): binutils-djgpp gcc-12-source build-essential libgmp-dev
#   libmpfr-dev libmpc-dev flex bison texinfo xz-utils dos2unix python3
# Takes about 5 minutes on 10 cores, 18 on 2; the build tree needs ~3 GB.
set -euo pipefail

# Not exported: DJGPP's makefiles have a SRC of their own.
SRC=${PARVANE_DJGPP_SOURCES:?the folder of DJGPP sources}
W=${W:-$(mktemp -d /tmp/djgpp-build.XXXXXX)}   # work dir
P=${P:-$W/prefix}                               # install prefix
T=i586-pc-msdosdjgpp
JOBS=${JOBS:-$(nproc)}
GCCSRC=$W/src/gcc-12.2.0
DJ=$W/djgpp
export PATH=$P/bin:$PATH
unset COMSPEC || true
log() { echo "== $(date +%T) $*"; }

stage_unpack() {
  mkdir -p $W/src
  rm -rf $GCCSRC $DJ
  tar -xf /usr/src/gcc-12/gcc-12.2.0-dfsg.tar.xz -C $W/src
  tar -xJf $SRC/djgpp-cvs-jwt27.tar.xz -C $W && mv $W/djgpp-cvs $DJ
  # The target side of GCC's djgpp port (float.h include_next, ctype
  # toupper/tolower, errc values, the bss flag, gcov).
  (cd $GCCSRC && patch -p1 < $SRC/gcc12-djgpp-target.patch)
  # The Debian (DFSG) tarball has the GFDL texinfo stripped; Debian's own patch makes
  # the build stop regenerating tm.texi from it.
  (cd $GCCSRC && patch -p2 < /usr/src/gcc-12/patches/gcc-gfdl-build.diff)
  # COFF cannot align to 64 bytes
  sed -i 's|^    struct alignas(64) M : __gnu_cxx::__mutex { };|#ifdef __DJGPP__\n    struct M : __gnu_cxx::__mutex { };\n#else\n    struct alignas(64) M : __gnu_cxx::__mutex { };\n#endif|' \
      $GCCSRC/libstdc++-v3/src/c++11/shared_ptr.cc
}

stage_hosttools() {
  cd $DJ/src
  make misc.exe makemake.exe
  mkdir -p ../hostbin
  make -C djasm native
  make -C stub native
}

stage_prefix() {
  mkdir -p $P/bin $P/$T/bin $P/$T/sys-include $P/$T/lib
  # binutils from Debian's binutils-djgpp (statically linked against bfd)
  for t in addr2line ar as c++filt elfedit gprof ld ld.bfd nm objcopy objdump ranlib readelf size strings strip; do
    cp -L /usr/bin/i386-pc-msdosdjgpp-$t $P/bin/$T-$t
  done
  for t in ar as ld ld.bfd nm objcopy objdump ranlib readelf strip; do
    ln -sf ../../bin/$T-$t $P/$T/bin/$t
  done
  cp -r /usr/i386-pc-msdosdjgpp/lib/ldscripts $P/$T/lib/
  cp -r $DJ/include/* $P/$T/sys-include/
  for t in stubify stubedit exe2coff djasm; do cp $DJ/hostbin/$t.exe $P/bin/$T-$t; done
  ln -sf $T-stubify $P/bin/stubify   # gcc runs 'stubify' by that name after linking
}

GCC_CONF=(
  --target=$T --prefix=$P
  --enable-languages=c,c++
  --with-native-system-header-dir=$P/$T/sys-include
  --disable-nls --disable-shared --enable-static --disable-multilib
  --disable-threads --disable-libstdcxx-pch --disable-lto --disable-libssp
  --disable-libgomp --disable-libquadmath --disable-libcc1 --disable-plugin
  --with-system-zlib --with-as=$P/bin/$T-as --with-ld=$P/bin/$T-ld
)

stage_gcc1() {
  rm -rf $W/build-gcc && mkdir -p $W/build-gcc && cd $W/build-gcc
  $GCCSRC/configure "${GCC_CONF[@]}"
  make -j$JOBS all-gcc
  make install-gcc
}

stage_libc() {
  cd $DJ/src
  sed -i 's/Werror/Wno-error/' makefile.cfg
  make config
  make -j$JOBS -C mkdoc
  make -j$JOBS -C libc
  cp -r $DJ/lib/* $P/$T/lib/
}

stage_gcc2() {
  cd $W/build-gcc
  make -j$JOBS
  make install-strip
}

stage_djlibs() {
  cd $DJ/src
  make -j$JOBS -C utils native || true
  make -j$JOBS -C dxe native || true
  make -j$JOBS -C libemu
  make -j$JOBS -C libm
  cp -r $DJ/lib/* $P/$T/lib/
  for t in dxegen dxe3res; do [ -x $DJ/hostbin/$t.exe ] && cp $DJ/hostbin/$t.exe $P/bin/$T-$t; done
  [ -x $DJ/hostbin/dxegen.exe ] && ln -sf $T-dxegen $P/bin/$T-dxe3gen || true
}

stage_tarball() {
  tar -C $(dirname $P) -cf - $(basename $P) | xz -T4 -9 > $W/djgpp-gcc12-prefix.tar.xz
  du -sh $P $W/djgpp-gcc12-prefix.tar.xz
}

stage_hdpmi() {
  local H=$W/hx
  rm -rf $H && mkdir -p $H/hb/o
  for s in JWasm jwlink HX; do tar -xJf $SRC/$s.tar.xz -C $H; done
  make -C $H/JWasm -f GccUnix.mak -j$JOBS
  make -C $H/jwlink -f GccUnix.mak -j$JOBS
  make -C $H/jwlink/JWlib -f GccUnix.mak -j$JOBS
  local J=$H/JWasm/build/GccUnixR/jwasm L=$H/jwlink/build/jwlibLR/jwlib K=$H/jwlink/build/jwlinkLR/jwlink
  cd $H/hb
  cp $H/HX/Src/HDPMI/*.ASM $H/HX/Src/HDPMI/*.INC $H/HX/Include/*.INC .
  # Going resident, HDPMI32 ends with code 1 under an XMS manager and 2 under VCPI, and
  # DJGPP's stub, which loads the host named by `stubedit dpmi=` when none is there, takes
  # only code 0 for "resident": PARVANE.EXE would say "no DPMI". So it ends with 0 in
  # every mode, and a program can load it by itself.
  python3 - INIT.ASM <<'EOF'
import sys
p = sys.argv[1]; s = open(p, 'rb').read()
old = b'\tpop ax\t\t\t\t;restore exit code\r\n\tmov ah,31h\r\n'
assert s.count(old) == 1, 'INIT.ASM: the exit code before "mov ah,31h" was not found'
s = s.replace(old, b'\tpop ax\t\t\t\t;restore exit code\r\n\tmov al,0\t\t\t;resident: code 0 in every mode\r\n\tmov ah,31h\r\n')
open(p, 'wb').write(s)
EOF
  for f in *; do l=$(echo $f | tr A-Z a-z); [ "$l" != "$f" ] && ln -sf $f $l; done   # DOS names are caseless
  for m in $(grep -o '[A-Z0-9]*\.ASM' $H/HX/Src/HDPMI/MODULES.INC); do
    $J -q -c -Cp -Sg -D?32BIT=1 -D?HSINEXTMEM=0 -I. -Fo o/${m%.ASM}.OBJ $m
  done
  cd o
  $L -q -b -n HDPMI32.LIB $(ls *.OBJ | grep -v '^HDPMI.OBJ$' | sed 's/^/+/')
  $K format DOS file HDPMI.OBJ name HDPMI32.EXE lib HDPMI32.LIB op q, map=HDPMI32.MAP, stack=0
  # HX's SETMZHDR: SP=200h, minalloc, and DOS loads only the 16-bit part (SS + header)
  python3 - HDPMI32.EXE <<'EOF'
import struct, sys
p = sys.argv[1]; b = bytearray(open(p, 'rb').read())
magic, cblp, cp, crlc, cparhdr, minalloc, maxalloc, ss, sp = struct.unpack_from('<9H', b, 0)
assert magic == 0x5A4D and ss != 0
sp = sp or 0x200
paras = ss + cparhdr
struct.pack_into('<H', b, 2, (paras & 0x1F) << 4)
struct.pack_into('<H', b, 4, (paras >> 5) + (1 if paras & 0x1F else 0))
struct.pack_into('<H', b, 10, (sp + 15) >> 4)
struct.pack_into('<H', b, 16, sp)
open(p, 'wb').write(b)
EOF
  mkdir -p $P/dos && cp HDPMI32.EXE $P/dos/
  awk '/^ *10\. License/{f=1;next} f' $H/HX/Src/HDPMI/HDPMI.TXT > $P/dos/HDPMI32.LIC
}

STAGES=${*:-unpack hosttools prefix gcc1 libc gcc2 djlibs hdpmi}
for s in $STAGES; do
  log "stage $s"; t0=$(date +%s)
  ( stage_$s )
  log "stage $s done in $(( $(date +%s) - t0 ))s"
done
