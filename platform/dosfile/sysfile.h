// What each system's file side provides to the text streams (dosfile.cpp):
// files by handle, read and written as bytes, with no translation and no
// buffering of their own, each call one call of the system. posix/,
// windows/ and dos/sysfile.cpp implement it; the streams are the same on
// every system. What the program asks of files beyond streams (same file?
// lock, replace) is files.h. Failures set errno.
//
// Below the declarations: the one rule by which the streams take every
// system's answers, so that a failure reads the same everywhere.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace dos::sys {

// A POSIX or DJGPP descriptor, or a Windows HANDLE.
using Handle = std::intptr_t;
constexpr Handle NoHandle = -1;

// Open flags.
enum : unsigned {
    OpenRead = 1u << 0,
    OpenWrite = 1u << 1,
    OpenCreate = 1u << 2,     // create a missing file
    OpenTruncate = 1u << 3,   // empty an existing file
    OpenExclusive = 1u << 4,  // with OpenCreate: fail when the name exists (also as a link);
                              // the new file is the owner's alone
    OpenRealName = 1u << 5,   // the path is the system's own spelling (files::ResolveLinks)
};

// Opens path. Without OpenRealName it is a name as the user typed or
// stored it, in which DOS backslashes are separators; with it, it is used
// as it stands. A directory is refused (EISDIR); opening a FIFO for
// reading does not wait for a writer. A file that OpenExclusive created is
// removed again when a check after its creation fails. NoHandle on failure.
Handle Open(const char* path, unsigned flags);

// Reads up to size bytes at the file's offset: the count, 0 at the end,
// -1 on an error (EINTR when a signal interrupted it).
long Read(Handle file, void* buffer, std::size_t size);

// Writes up to size bytes at the file's offset: the count written, which
// may be fewer than size, even 0; -1 on an error.
long Write(Handle file, const void* buffer, std::size_t size);

// Moves the file's offset to an absolute byte offset.
bool Seek(Handle file, std::int64_t offset);

// The file's size in bytes; -1 on an error.
std::int64_t Size(Handle file);

bool Close(Handle file);

// Removes the file path names; with realName, path is the system's own
// spelling, as for OpenRealName.
bool Remove(const char* path, bool realName = false);

// Waits about that many milliseconds.
void Pause(unsigned milliseconds);

// ---------------------------------------------------------------- the rule

// An interrupted call is made again. A write that moves no bytes means the
// file takes no more: ENOSPC, as DOS tells a full disk in no other way.

// A read by call(buffer, size), made again while a signal interrupts it.
template <class Call>
long ReadBy(Call call, void* buffer, std::size_t size) {
    for (;;) {
        long got = call(buffer, size);
        if (got >= 0 || errno != EINTR) return got;
    }
}

// Writes all size bytes by calls of call(bytes, count), each of which
// writes some; false (errno set) when that failed.
template <class Call>
bool WriteAllBy(Call call, const void* buffer, std::size_t size) {
    auto bytes = static_cast<const unsigned char*>(buffer);
    while (size > 0) {
        long moved = call(bytes, size);
        if (moved < 0 && errno == EINTR) continue;
        if (moved <= 0) {
            if (moved == 0) errno = ENOSPC;
            return false;
        }
        bytes += moved;
        size -= static_cast<std::size_t>(moved);
    }
    return true;
}

inline long ReadAgainIfInterrupted(Handle file, void* buffer, std::size_t size) {
    return ReadBy([file](void* to, std::size_t n) { return Read(file, to, n); }, buffer, size);
}

inline bool WriteAll(Handle file, const void* buffer, std::size_t size) {
    return WriteAllBy([file](const void* from, std::size_t n) { return Write(file, from, n); },
                      buffer, size);
}

}  // namespace dos::sys
