// EATMEM.EXE KB, a helper of the DOS low-memory tests: stays resident with
// all the conventional memory it was started in but KB kilobytes, so that
// the programs after it find about that much free, as a machine full of
// drivers and resident programs leaves them. Ends with 2 when there is
// less than that.
#include <dos.h>
#include <i86.h>
#include <cstdlib>

namespace {

// The paragraphs of the largest free block (function 48h, asked for more
// than there is, says how much there is).
unsigned LargestFree() {
    union REGS regs;
    regs.h.ah = 0x48;
    regs.w.bx = 0xFFFF;
    intdos(&regs, &regs);
    return regs.w.bx;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 1;
    // The start-up code gave back what the program does not use: the block
    // it was loaded into is its own (its size in its memory control block,
    // in front of the PSP), that block's control block and the free block
    // behind them.
    unsigned own = *static_cast<unsigned __far*>(MK_FP(_psp - 1, 3));
    unsigned long block = static_cast<unsigned long>(own) + 1 + LargestFree();
    unsigned long left = std::strtoul(argv[1], nullptr, 10) * 64;  // paragraphs
    if (block <= left + 1 + own) return 2;
    unsigned keep = static_cast<unsigned>(block - left - 1);
    unsigned most = 0;
    if (_dos_setblock(keep, _psp, &most) != 0) return 2;
    _dos_keep(0, keep);
}
