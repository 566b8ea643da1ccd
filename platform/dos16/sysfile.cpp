// The system's side of the text streams in real-mode DOS: DOS handles and
// INT 21h, always bytes as they are (the streams keep their own CR, LF and
// Ctrl-Z rules), and the full name of every file opened
// (platform/dos/openfiles.h). A name DOS would read as another one is
// refused before DOS sees it (platform/dos/names.h).
#include "platform/system.h"

#include <cerrno>

#include "platform/dos/calls.h"
#include "platform/dos/names.h"
#include "platform/dos/openfiles.h"
#include "platform/dos16/dos16.h"

namespace sys {

using dos16::Call;
using dos16::Dos;
using dos16::OffsetOf;

namespace {

// DOS's open modes (function 3Dh, AL).
const unsigned char ForReading = 0;
const unsigned char ForWriting = 1;
const unsigned char ForBoth = 2;

unsigned HandleOf(Handle file) { return static_cast<unsigned>(file); }

// Opens an existing file (3Dh).
Handle OpenExisting(const char* path, unsigned char mode) {
    Call call;
    call.regs.h.ah = 0x3D;
    call.regs.h.al = mode;
    call.regs.x.dx = OffsetOf(path);
    return Dos(call) ? static_cast<Handle>(call.regs.x.ax) : NoHandle;
}

// Makes a file, opened for reading and writing: an empty one in the place
// of any there (3Ch), or only where none is (5Bh).
Handle Create(const char* path, bool exclusive) {
    Call call;
    call.regs.h.ah = exclusive ? 0x5B : 0x3C;
    call.regs.x.cx = 0;  // no attributes
    call.regs.x.dx = OffsetOf(path);
    return Dos(call) ? static_cast<Handle>(call.regs.x.ax) : NoHandle;
}

// Moves a handle's offset (42h): from the start, the current offset or the
// end; the new offset, or -1.
long MoveOffset(Handle file, long offset, unsigned char from) {
    Call call;
    call.regs.h.ah = 0x42;
    call.regs.h.al = from;
    call.regs.x.bx = HandleOf(file);
    unsigned long bits = static_cast<unsigned long>(offset);
    call.regs.x.cx = static_cast<unsigned>(bits >> 16);
    call.regs.x.dx = static_cast<unsigned>(bits & 0xFFFF);
    if (!Dos(call)) return -1;
    return static_cast<long>(static_cast<unsigned long>(call.regs.x.dx) << 16 | call.regs.x.ax);
}

// Reads (3Fh) or writes (40h) up to size bytes at the buffer: the count
// moved, or -1.
long Move(unsigned char function, Handle file, const void* buffer, std::size_t size) {
    Call call;
    call.regs.h.ah = function;
    call.regs.x.bx = HandleOf(file);
    call.regs.x.cx = size;
    call.regs.x.dx = OffsetOf(buffer);
    return Dos(call) ? static_cast<long>(call.regs.x.ax) : -1;
}

}  // namespace

Handle Open(const char* path, unsigned flags) {
    int refused = msdos::NameError(path, false);
    if (refused != 0) {
        errno = refused;
        return NoHandle;
    }
    // DOS opens a directory as if it were a file.
    unsigned attributes = 0;
    bool exists = msdos::GetAttributes(path, &attributes);
    if (!exists && errno != ENOENT) return NoHandle;
    if (exists && (attributes & msdos::Directory) != 0) {
        errno = EISDIR;
        return NoHandle;
    }
    bool read = (flags & OpenRead) != 0;
    bool write = (flags & OpenWrite) != 0;
    unsigned char mode = read && write ? ForBoth : write ? ForWriting : ForReading;
    Handle file = NoHandle;
    if ((flags & OpenCreate) != 0 && (flags & OpenExclusive) != 0)
        file = Create(path, true);
    else if ((flags & OpenCreate) != 0 && ((flags & OpenTruncate) != 0 || !exists))
        file = Create(path, false);
    else if (!exists)
        errno = ENOENT;
    else
        file = OpenExisting(path, mode);
    if (file == NoHandle) return NoHandle;
    // An existing file opened to be emptied: a write of nothing cuts it.
    if ((flags & OpenTruncate) != 0 && (flags & OpenCreate) == 0 && Write(file, "", 0) < 0) {
        Close(file);
        return NoHandle;
    }
    msdos::Opened(static_cast<int>(file), path);
    return file;
}

long Read(Handle file, void* buffer, std::size_t size) { return Move(0x3F, file, buffer, size); }

// DOS tells a full disk only by writing fewer bytes than asked.
long Write(Handle file, const void* buffer, std::size_t size) {
    return Move(0x40, file, buffer, size);
}

bool Seek(Handle file, std::int64_t offset) {
    if (offset < 0 || offset > 0x7FFFFFFFLL) {
        errno = EINVAL;
        return false;
    }
    return MoveOffset(file, static_cast<long>(offset), 0) >= 0;
}

// DOS tells a file's size by a move to its end; the offset goes back after.
std::int64_t Size(Handle file) {
    long here = MoveOffset(file, 0, 1);
    if (here < 0) return -1;
    long end = MoveOffset(file, 0, 2);
    if (MoveOffset(file, here, 0) < 0 || end < 0) return -1;
    return end;
}

bool Close(Handle file) {
    int handle = static_cast<int>(file);
    msdos::Closing(handle);
    Call call;
    call.regs.h.ah = 0x3E;
    call.regs.x.bx = HandleOf(file);
    bool closed = Dos(call);
    return msdos::Closed(handle) && closed;
}

// DOS names need no conversion: real names and stored names are alike.
bool Remove(const char* path, bool) { return msdos::Delete(path); }

void Pause(unsigned milliseconds) { dos16::Wait(milliseconds); }

}  // namespace sys
