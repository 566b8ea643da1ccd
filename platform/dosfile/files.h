// The program's own file helpers, beyond what DOS offers: what a name or an
// open stream is (same file? regular file?), the lock a settings store
// holds, and the steps of replacing a file that must never be torn. The
// streams' own system side is sysfile.h; these are the questions the
// program asks beyond streams.
//
// Each system answers in its own way (posix/, windows/ and dos/files.cpp):
// POSIX knows a file by device and inode, Windows by volume and file index,
// DOS by the full name it spells (drive, folders from the root, short
// form). What is the same everywhere is written once here: the lock's wait
// (files.cpp), and the replace through a name aside that Windows and DOS
// share (aside.h).
//
// They live in namespace dos::files and are always called with that
// qualifier (files::Lock, files::Replace, ...), so that a reader tells them
// apart from the DOS calls (fopen, unlink), the C library's and the
// system's own functions of similar names (LockFile, ReplaceFile).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dosfile/dosfile.h"

namespace dos::files {

// True when path names the very file that stream has open, under whatever
// name (a link, "./", "..", another spelling). False when path names no file.
bool SameFile(FILE* stream, const char* path);

// True when the stream's file is a regular file: not a directory, FIFO,
// socket or device.
bool IsRegularFile(FILE* stream);

// True when the two paths name one existing file, under whatever names (a
// link, "./", "..", backslashes). False when either names no file.
bool SameFileName(const char* a, const char* b);

}  // namespace dos::files

// ---------------------------------------------------------------- the lock
//
// A writer that must not be mixed with another holds the file's lock. It
// keeps out other writers that ask for it, not readers, and ends when the
// stream is closed or the process ends, however it ends, so that no stale
// lock can remain.

namespace dos::files {

enum class LockState {
    Locked,  // this process holds the lock
    Busy,    // another holds it
    Failed,  // the system refused it (errno set)
};

// Asks once for the exclusive lock of the file that stream has open, and
// never waits. Where the system has no locks (DOS without SHARE) it is
// Locked: one program runs at a time there.
LockState TryLock(FILE* stream);

// Asks for the lock until this process holds it or milliseconds have passed
// (Forever: without a limit). Busy when the time ran out.
constexpr unsigned Forever = ~0u;
LockState Lock(FILE* stream, unsigned milliseconds);

// The byte range that the DOS and the Windows side lock, the same on both,
// so that a DOS copy and a Windows copy of the program storing into one
// settings file (a DOS box on Windows, a network drive) exclude each other.
// Both systems' locks keep readers out of what they cover, so it lies far
// beyond the end of any settings file, at an offset DOS's 32 bits can name.
constexpr std::uint32_t LockOffset = 0x7FFFFFF0;
constexpr std::uint32_t LockLength = 1;

}  // namespace dos::files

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

namespace dos::files {

// The longest path these functions handle, terminator included.
constexpr std::size_t PathLimit = 1024;

// The real name under which the file that path (a name the user typed or
// stored) really lies: while the name is a symbolic link, its target, a
// relative target counting from the link's directory. The name found need
// not exist. Written to real (size characters, terminated); false when the
// links loop or a name doesn't fit (Windows: also in the code page that
// names are read in).
bool ResolveLinks(const char* path, char* real, std::size_t size);

// The length of a real name's directory part, its last separator included;
// 0 for a name alone.
std::size_t DirectoryLength(const char* real);

// fopen for a real name.
FILE* OpenReal(const char* real, const char* mode);

// Opens a real name, as OpenReal does, for a caller that replaces that file
// with Replace and so may find it in the middle of a replace. Where a
// replace leaves the name without a file for an instant (Windows without
// one-step renames, DOS: the old file stands aside, see aside.h), an open
// that finds no file there waits that instant out, and puts back an old
// file that a killed replace left aside. Only the opener of such a file may
// call it: every other open of a missing file fails at once and never
// touches a file beside it.
FILE* OpenReplaceable(const char* real, const char* mode);

// True when the real name leads to the file that stream has open.
bool IsNamed(const char* real, FILE* stream);

// A number that tells the file stream has open from every other file of its
// folder while it exists (POSIX: the inode, Windows: the file index), or 0
// where the system has none (DOS). False (errno set) when the system can't
// say.
bool Identity(FILE* stream, std::uint64_t* identity);

// Removes the file a real name names.
bool Remove(const char* real);

// Writes out what the stream holds and waits until the system has put the
// file's data on the disk. False when a write or the flush failed.
bool FlushToDisk(FILE* stream);

// Gives the file that made has open what the file that model has open
// keeps besides its bytes: its permission bits (Windows, DOS: its
// attributes), its owner and group where the system allows that (a change
// of owner that isn't allowed is no failure), and its extended attributes,
// access lists among them, where the file system has them. Without a model
// (nullptr): the bits this process gives a file it creates. False (errno
// set) when any of it could not be given.
bool CopyFileMode(FILE* made, FILE* model);

// Removes what a writer that was killed left at a real name: a file (also
// one it had made read-only), or a symbolic link (removed, never followed,
// nothing changed of what it leads to). True when nothing stands there now;
// false when something else does (a directory, FIFO or device) or it could
// not be removed.
bool RemoveLeftover(const char* real);

// Puts the file named from in the place of the file named to (both real
// names in one directory), in one step: whoever opens to sees the one file
// or the other, never a mix (and, but for the instant of a replace aside,
// never none), and the file that to named before is gone from that name (its
// other links, if any, keep it). The change is asked to reach the disk
// before the call returns. False (errno set, and nothing changed) when the
// system refuses it; EEXIST where something that no replace left stands
// at the name aside (AsideName), which stays as it is.
bool Replace(const char* from, const char* to);

// The name beside a real name under which Replace stands the old file for
// an instant, where the system needs one (Windows, DOS; see aside.h),
// written to aside (size characters, terminated). False where there is
// none (POSIX) or it doesn't fit.
bool AsideName(const char* real, char* aside, std::size_t size);

// The files the user keeps beside the one replaced (the paths the settings
// name, and the settings file), by the names they are stored under: a
// replace never removes, nor does an opener put back, a file at the name
// aside that one of them names. names holds count pointers to buffers that
// outlive every replace and may change between two; an empty name names
// nothing.
void KeepFiles(const char* const* names, std::size_t count);

}  // namespace dos::files
