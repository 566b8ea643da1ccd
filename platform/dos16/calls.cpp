// Calls of DOS through the registers, and the DOS calls of the shared DOS
// code (platform/dos/calls.h) made with them: each one INT 21h function of
// DOS 3.0 or later.
#include "platform/dos/calls.h"

#include <dos.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/errors.h"
#include "platform/dos16/dos16.h"

namespace dos16 {

Call::Call() {
    std::memset(&regs, 0, sizeof regs);
    segread(&segments);
    segments.es = segments.ds;
}

unsigned OffsetOf(const void* pointer) { return reinterpret_cast<unsigned>(pointer); }

// DOS's error codes (INT 21h, carry set) as errno. The codes 19 to 31 are
// the critical errors 0 to 12 as a call reports them when INT 24h failed it.
int ErrnoOfDosError(unsigned code) {
    switch (code) {
    case 1: return EINVAL;  // invalid function: no SHARE for a lock
    case 2:
    case 3:
    case 18: return ENOENT;  // file, path, no more files
    case 4: return EMFILE;
    case 5: return EACCES;
    case 6: return EBADF;
    case 8: return ENOMEM;
    case 15: return ENODEV;  // invalid drive
    case 17: return EXDEV;
    case 32:
    case 33: return EACCES;  // sharing, lock violation
    case 80: return EEXIST;
    default: break;
    }
    if (code >= 19 && code <= 31) return msdos::CriticalErrno(code - 19);
    return EIO;
}

bool Dos(Call& call) {
    unsigned critical = CriticalErrors();
    intdosx(&call.regs, &call.regs, &call.segments);
    if (call.regs.x.cflag == 0) return true;
    errno = ErrnoOfDosError(call.regs.x.ax);
    ExplainFailure(critical);
    return false;
}

}  // namespace dos16

namespace msdos {

using dos16::Call;
using dos16::Dos;
using dos16::OffsetOf;

// Function 43h asks a file's attributes, whatever they are.
bool GetAttributes(const char* path, unsigned* attributes) {
    Call call;
    call.regs.x.ax = 0x4300;
    call.regs.x.dx = OffsetOf(path);
    if (!Dos(call)) return false;
    *attributes = call.regs.x.cx;
    return true;
}

bool SetAttributes(const char* path, unsigned attributes) {
    Call call;
    call.regs.x.ax = 0x4301;
    call.regs.x.cx = attributes;
    call.regs.x.dx = OffsetOf(path);
    return Dos(call);
}

bool Rename(const char* from, const char* to) {
    Call call;
    call.regs.h.ah = 0x56;
    call.regs.x.dx = OffsetOf(from);
    call.regs.x.di = OffsetOf(to);
    return Dos(call);
}

bool Delete(const char* path) {
    Call call;
    call.regs.h.ah = 0x41;
    call.regs.x.dx = OffsetOf(path);
    return Dos(call);
}

// Function 60h ("true name") spells the name in full, the file there or
// not; the attributes say whether it is.
bool FullName(const char* path, char* name) {
    unsigned attributes = 0;
    if (path[0] == '\0' || !GetAttributes(path, &attributes)) return false;
    Call call;
    call.regs.h.ah = 0x60;
    call.regs.x.si = OffsetOf(path);
    call.regs.x.di = OffsetOf(name);
    return Dos(call);
}

int DeviceInformation(int handle) {
    Call call;
    call.regs.x.ax = 0x4400;
    call.regs.x.bx = static_cast<unsigned>(handle);
    return Dos(call) ? static_cast<int>(call.regs.x.dx & 0x7FFF) : -1;
}

bool LockRegion(int handle, std::uint32_t offset, std::uint32_t length, bool lock) {
    Call call;
    call.regs.h.ah = 0x5C;
    call.regs.h.al = lock ? 0 : 1;
    call.regs.x.bx = static_cast<unsigned>(handle);
    call.regs.x.cx = static_cast<unsigned>(offset >> 16);
    call.regs.x.dx = static_cast<unsigned>(offset & 0xFFFF);
    call.regs.x.si = static_cast<unsigned>(length >> 16);
    call.regs.x.di = static_cast<unsigned>(length & 0xFFFF);
    return Dos(call);
}

// Function 68h where DOS has it (3.3 and later); before that, a copy of
// the handle closed has DOS write out the file's buffers and directory
// entry as a close of the handle itself would.
bool Commit(int handle) {
    Call call;
    call.regs.h.ah = 0x68;
    call.regs.x.bx = static_cast<unsigned>(handle);
    if (Dos(call)) return true;
    if (errno != EINVAL) return false;
    Call copy;
    copy.regs.h.ah = 0x45;
    copy.regs.x.bx = static_cast<unsigned>(handle);
    if (!Dos(copy)) return false;
    Call close;
    close.regs.h.ah = 0x3E;
    close.regs.x.bx = copy.regs.x.ax;
    return Dos(close);
}

std::uint64_t NowMs() { return static_cast<std::uint64_t>(dos16::Ticks()) * 55; }

}  // namespace msdos
