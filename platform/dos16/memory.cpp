// The program's memory in real-mode DOS: one block from its PSP to the end
// of its data segment, whose near heap (the C library's own structures, the
// streams) grows inside that segment as the block grows. Whether the block
// can grow as far as a run will need is asked first of all, before the C
// library takes any of it, and before anything is read or written: without
// that memory the program ends at once, with the not-enough-memory status
// and one line on standard error that says so.
#include "platform/dos16/dos16.h"

#include <dos.h>
#include <i86.h>
#include <malloc.h>
#include <stdlib.h>

#include <cstring>

#include "platform/system.h"

namespace dos16 {

namespace {

// The status of a program that could not have the memory it needs (the
// statuses 0 to 5 are the program's own).
const int ExitNoMemory = 6;

// The heap a run may need at most: three streams at once (a translation's
// two, or a settings store's two and the reads beside them), each its
// buffer and a little more, and what the C library takes for itself (its
// file structures, the arguments and the environment, the buffer of
// standard output, the steps the heap grows by).
const unsigned long HeapReserve = 3 * (sys::StreamBufferSize + 256) + 8192;

// The paragraphs of the block the program holds: its memory control
// block, in front of the PSP, keeps its size.
unsigned HeldParagraphs() { return *static_cast<unsigned __far*>(MK_FP(_psp - 1, 3)); }

// Resizes the program's block (function 4Ah); false when DOS has not that
// much memory there.
bool ResizeBlock(unsigned paragraphs) {
    union REGS regs;
    struct SREGS segments;
    segread(&segments);
    regs.h.ah = 0x4A;
    regs.w.bx = paragraphs;
    segments.es = _psp;
    intdosx(&regs, &regs, &segments);
    return regs.w.cflag == 0;
}

// Writes a text to standard error with DOS, which needs no memory.
void SayOnStandardError(const char* text) {
    union REGS regs;
    struct SREGS segments;
    segread(&segments);
    regs.h.ah = 0x40;
    regs.w.bx = 2;
    regs.w.cx = std::strlen(text);
    regs.w.dx = reinterpret_cast<unsigned>(text);
    intdosx(&regs, &regs, &segments);
}

// The decimal digits of number, behind the text at line's end.
void AppendNumber(char* line, unsigned long number) {
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    char* end = line + std::strlen(line);
    while (count > 0) *end++ = digits[--count];
    *end = '\0';
}

// The block grows as far as the run will need, and back: the memory
// behind it is free now, and stays so, for no other program runs before
// the heap takes it.
void AskForMemory() {
    unsigned held = HeldParagraphs();
    unsigned long needed = held + (HeapReserve + 15) / 16;
    if (needed <= 0xFFFF && ResizeBlock(static_cast<unsigned>(needed))) {
        ResizeBlock(held);
        return;
    }
    char line[96] = "PARVANE: not enough memory: PARVANE needs ";
    AppendNumber(line, (needed * 16 + 1023) / 1024);
    std::strcat(line, " KB of conventional memory\r\n");
    SayOnStandardError(line);
    Leave(ExitNoMemory);
}

// Before the C library's own start-up work (at priority 10), which would
// end the program with a message of its own and status 1 when the heap
// can't grow.
#pragma initialize 5;
struct AtStart {
    AtStart() { AskForMemory(); }
} g_at_start;

}  // namespace

void ReturnMemory() { _nheapshrink(); }

void Leave(int status) {
    ReleaseDosInterrupts();
    union REGS regs;
    regs.h.ah = 0x4C;
    regs.h.al = static_cast<unsigned char>(status);
    intdos(&regs, &regs);
}

}  // namespace dos16
