// The system's side of the text streams: files by handle, read and written
// as bytes, with no translation and no buffering of their own. The streams
// (dosfile.cpp) are the same on every system; each system implements this.
// Failures set errno.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dos::sys {

// A POSIX descriptor, or a Windows HANDLE.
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
};

// Opens path as the system names files (DOS backslashes are separators).
// A directory is refused (EISDIR); opening a FIFO for reading does not wait
// for a writer. NoHandle on failure.
Handle Open(const char* path, unsigned flags);

// Reads up to size bytes at the file's offset: the count, 0 at the end,
// -1 on an error. Interrupted reads are retried.
long Read(Handle file, void* buffer, std::size_t size);

// Writes all size bytes at the file's offset; false when that failed.
bool Write(Handle file, const void* buffer, std::size_t size);

// Moves the file's offset to an absolute byte offset.
bool Seek(Handle file, std::int64_t offset);

// The file's size in bytes; -1 on an error.
std::int64_t Size(Handle file);

bool Close(Handle file);

bool Remove(const char* path);

}  // namespace dos::sys
