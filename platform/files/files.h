// The program's own file helpers, beyond what DOS offers: what a name or an
// open stream is (same file? regular file?), the lock a settings store
// holds, and the steps of replacing a file that must never be torn.
//
// Each system answers the questions in its own way (platform/system.h has
// what each side provides); what is the same everywhere is written once
// here: the lock's wait (files.cpp), and the replace through a name aside
// that Windows and DOS share (aside.h).
//
// They are always called with the qualifier (files::Lock, files::Replace,
// ...), so that a reader tells them apart from the DOS calls (fopen,
// unlink), the C library's and the system's own functions of similar names
// (LockFile, ReplaceFile).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dosfile/dosfile.h"
#include "platform/system.h"

namespace files {

using dosfile::FILE;

// Same file? Regular file? (platform/system.h)
using sys::IsRegularFile;
using sys::SameFile;
using sys::SameFileName;

}  // namespace files

// ---------------------------------------------------------------- the lock
//
// A writer that must not be mixed with another holds the file's lock. It
// keeps out other writers that ask for it, not readers, and ends when the
// stream is closed or the process ends, however it ends, so that no stale
// lock can remain.

namespace files {

namespace LockState = sys::LockState;

// Asks once for the lock, and never waits (platform/system.h).
using sys::TryLock;

// Waits about that many milliseconds: how a wait for the lock passes its
// time between two tries.
typedef void (*PauseFunction)(unsigned milliseconds);

// Asks for the lock until this process holds it or milliseconds have passed
// (Forever: without a limit), counted as the pauses between the tries add
// up. The pauses are the system's own, or those of the caller's clock: the
// settings writer waits on the console's, which tests move. Busy when the
// time ran out.
const unsigned Forever = ~0u;
LockState::Type Lock(FILE* stream, unsigned milliseconds, PauseFunction pause = sys::Pause);

// The byte range that the DOS and the Windows side lock, the same on both,
// so that a DOS copy and a Windows copy of the program storing into one
// settings file (a DOS box on Windows, a network drive) exclude each other.
// Both systems' locks keep readers out of what they cover, so it lies far
// beyond the end of any settings file, at an offset DOS's 32 bits can name.
const std::uint32_t LockOffset = 0x7FFFFFF0;
const std::uint32_t LockLength = 1;

}  // namespace files

// ---------------------------------------------------------------- replacing a file
//
// What a writer needs to change a file that must never be torn: it writes
// the whole new file under another name beside it, puts that on the disk and
// puts it in the old one's place in one step, while holding the lock. Every
// reader, and the disk after a crash, then sees the whole old file or the
// whole new one.
//
// These work on real names: where a file really lies, in the system's own
// spelling, as ResolveLinks gives it. A name the user typed or stored has
// DOS backslashes that separate folders; a real name is used as it stands,
// since on POSIX a link's target may hold a backslash as part of a name.

namespace files {

// The longest path these functions handle, terminator included.
const std::size_t PathLimit = 1024;

// fopen for a real name.
FILE* OpenReal(const char* real, const char* mode);

// Removes the file a real name names.
bool Remove(const char* real);

// The files the user keeps beside the one replaced (the paths the settings
// name, and the settings file), by the names they are stored under: a
// replace never removes, nor does an opener put back, a file at the name
// aside that one of them names. names holds count pointers to buffers that
// outlive every replace and may change between two; an empty name names
// nothing.
void KeepFiles(const char* const* names, std::size_t count);

// What each side provides (platform/system.h).
using sys::AsideName;
using sys::CopyFileMode;
using sys::DirectoryLength;
using sys::FlushToDisk;
using sys::Identity;
using sys::IsNamed;
using sys::OpenReplaceable;
using sys::RemoveLeftover;
using sys::Replace;
using sys::ResolveLinks;

}  // namespace files
