// What the DOS side of the platform layer shares: the full name of each file
// the program has open, as DOS spells it, for telling whether two names mean
// one file (DOS has no file numbers to compare).
#pragma once

#include <cstddef>

namespace dos32 {

// Room for a full name as DOS gives it, terminator included.
constexpr std::size_t NameLimit = 260;

// The full name of path: drive, folders from the root, "." and ".." taken
// out, in DOS's short form, so that ".\BIDS.TXT", "C:\WORK\bids.txt" and
// "BIDS.TXT" give one name. False when path names no file or directory.
bool FullName(const char* path, char* name);

// Two full names are one file when they match but for case.
bool SameName(const char* a, const char* b);

// The full name of the file open on handle, taken when it was opened;
// nullptr when it isn't known.
const char* OpenName(int handle);
void RememberName(int handle, const char* path);
void ForgetName(int handle);

// A lock taken on handle (files::LockOffset, LockLength), given back
// before the handle is closed: DOS leaves what happens to a lock at close
// undefined.
void RememberLock(int handle);
void ReleaseLock(int handle);

}  // namespace dos32
