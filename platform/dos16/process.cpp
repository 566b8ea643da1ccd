// The real-mode DOS side of the process. DOS can't replace a program: the
// compiler runs as a child (INT 21h function 4Bh) while this program stays
// in memory below it, with as little of it as it can, and this program
// then ends with the child's status. No search of PATH. Only a .EXE, .COM
// or .BAT is started (platform/dos/start.h); a batch file through the
// command interpreter (COMSPEC).
#include "platform/system.h"

#include <dos.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/dos/names.h"
#include "platform/dos/start.h"
#include "platform/dos16/dos16.h"

namespace dos16 {

namespace {

// A DOS command tail: a count, at most 126 characters behind a blank, and a
// CR.
const std::size_t TailLimit = 126;
struct CommandTail {
    unsigned char length;
    char text[TailLimit + 2];
};

// Appends " word" to the tail; false when it doesn't fit.
bool AddWord(CommandTail& tail, const char* word) {
    std::size_t length = std::strlen(word);
    if (tail.length + 1 + length > TailLimit) return false;
    tail.text[tail.length] = ' ';
    std::memcpy(tail.text + tail.length + 1, word, length);
    tail.length = static_cast<unsigned char>(tail.length + 1 + length);
    tail.text[tail.length] = '\r';
    return true;
}

// What function 4Bh takes beside the program's name: the environment (0:
// a copy of this one's), the command tail and two file control blocks,
// here both empty.
#pragma pack(push, 1)
struct ExecBlock {
    unsigned environment;
    void __far* tail;
    void __far* first;
    void __far* second;
};
#pragma pack(pop)

unsigned char g_blank_fcb[16] = {0, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

// Runs program with the tail and waits for it; its status, or -1 (errno set)
// when DOS could not start it.
int RunChild(const char* program, CommandTail& tail) {
    ExecBlock block;
    block.environment = 0;
    block.tail = &tail;
    block.first = g_blank_fcb;
    block.second = g_blank_fcb;
    Call call;
    call.regs.x.ax = 0x4B00;
    call.regs.x.dx = OffsetOf(program);
    call.regs.x.bx = OffsetOf(&block);
    if (!Dos(call)) return -1;
    Call status;
    status.regs.h.ah = 0x4D;
    intdos(&status.regs, &status.regs);
    return status.regs.h.al;
}

}  // namespace

}  // namespace dos16

namespace sys {

int Start(const char* path, const char* const* arguments) {
    // DOS would start another program than the one named.
    int refused = msdos::NameError(path, false);
    if (refused == 0) refused = msdos::ProgramError(path);
    if (refused != 0) return refused;
    dos16::CommandTail tail;
    tail.length = 0;
    tail.text[0] = '\r';
    const char* program = path;
    if (msdos::IsBatchFile(path)) {
        program = std::getenv("COMSPEC");
        if (program == nullptr || !dos16::AddWord(tail, "/C") || !dos16::AddWord(tail, path))
            return program == nullptr ? ENOENT : E2BIG;
    }
    for (int i = 1; arguments[i] != nullptr; ++i)
        if (!dos16::AddWord(tail, arguments[i])) return E2BIG;
    // The compiler meets DOS's own Ctrl-C and critical error handling, and
    // finds as much memory as this program can leave it.
    dos16::ReleaseDosInterrupts();
    dos16::ReturnMemory();
    int status = dos16::RunChild(program, tail);
    if (status >= 0) dos16::Leave(status);
    int failure = errno;
    dos16::CatchDosInterrupts();
    return failure;
}

// The notice the Open Watcom runtime linked into the program asks for
// (its licence, section 2.2 d), in the program and in its documentation.
const char* VersionNotice() {
    return "This program contains Open Watcom runtime code; its source is available\n"
           "under the Sybase Open Watcom Public License from the open-watcom-v2\n"
           "project: https://github.com/open-watcom/open-watcom-v2\n";
}

}  // namespace sys
