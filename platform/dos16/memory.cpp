// The program's memory in real-mode DOS: one block from its PSP to the end
// of its data segment, whose near heap (the streams) grows inside that
// segment. What the program will need is asked for at the start, before
// anything is read or written; without it the program ends at once with
// the not-enough-memory status and one line that says so.
#include "platform/dos16/dos16.h"

#include <dos.h>
#include <i86.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/system.h"

namespace dos16 {

namespace {

// The status of a program that could not have the memory it needs (the
// statuses 0 to 5 are the program's own).
const int ExitNoMemory = 6;

// The heap the program may need at once: three streams (a translation's
// two, or a settings store's two and a third at its end), and room for the
// C library's buffers of standard output and error.
const std::size_t HeapReserve = 3 * (sys::StreamBufferSize + 128) + 3072;

// Writes a text to standard error with DOS, which needs no memory.
void SayOnStandardError(const char* text) {
    Call call;
    call.regs.h.ah = 0x40;
    call.regs.x.bx = 2;
    call.regs.x.cx = std::strlen(text);
    call.regs.x.dx = OffsetOf(text);
    intdosx(&call.regs, &call.regs, &call.segments);
}

// The paragraphs of the block the program holds (its memory control
// block, in front of the PSP, keeps its size).
unsigned long HeldBytes() {
    unsigned __far* size = static_cast<unsigned __far*>(MK_FP(_psp - 1, 3));
    return static_cast<unsigned long>(*size) * 16;
}

void AskForMemory() {
    void* reserve = std::malloc(HeapReserve);
    if (reserve != 0) {
        // The heap keeps the memory it grew by for the streams to come.
        std::free(reserve);
        return;
    }
    unsigned long needed = HeldBytes() + HeapReserve;
    char line[96];
    std::sprintf(line, "PARVANE: not enough memory: PARVANE needs %lu KB of conventional memory\r\n",
                 (needed + 1023) / 1024);
    SayOnStandardError(line);
    Leave(ExitNoMemory);
}

struct AtStart {
    AtStart() { AskForMemory(); }
} g_at_start;

}  // namespace

void ReturnMemory() { _nheapshrink(); }

void Leave(int status) {
    ReleaseDosInterrupts();
    Call call;
    call.regs.h.ah = 0x4C;
    call.regs.h.al = static_cast<unsigned char>(status);
    intdos(&call.regs, &call.regs);
}

}  // namespace dos16
