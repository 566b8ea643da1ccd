// MEMFREE.EXE, a helper of the DOS low-memory tests: appends to
// MEMFREE.TXT (in the current directory) the bytes of the largest block of
// conventional memory that was free when it started, a line (CR LF), and
// ends with 0, whatever its arguments: what a compiler started at that
// moment finds.
#include <dos.h>
#include <i86.h>
#include <stdlib.h>

#include <cstdio>

int main() {
    // The start-up code gave back what the program does not use: the block
    // it was loaded into is its own (its size in its memory control block,
    // in front of the PSP), that block's control block and the free block
    // behind them, the largest now.
    unsigned own = *static_cast<unsigned __far*>(MK_FP(_psp - 1, 3));
    union REGS regs;
    regs.h.ah = 0x48;
    regs.w.bx = 0xFFFF;
    intdos(&regs, &regs);
    unsigned long paragraphs = static_cast<unsigned long>(own) + 1 + regs.w.bx;
    std::FILE* out = std::fopen("MEMFREE.TXT", "ab");
    if (out == nullptr) return 2;
    std::fprintf(out, "%lu\r\n", paragraphs * 16);
    return std::fclose(out) == 0 ? 0 : 2;
}
