// The program's own file helpers, beyond what DOS offers: whether two names
// mean one file, what kind of file a stream has open, and the steps of
// replacing a file safely. Each system answers in its own way (POSIX by
// device and inode, Windows by volume and file index).
//
// They live in namespace dos::files and are always called with that
// qualifier (files::Lock, files::Replace, ...), so that a reader tells them
// apart from the DOS calls (fopen, unlink), the C library's and the
// system's own functions of similar names (LockFile, ReplaceFile).
#pragma once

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

// ---------------------------------------------------------------- replacing a file
//
// What a writer needs to change a file that must never be torn: it writes
// the whole new file under another name beside it, puts that on the disk and
// puts it in the old one's place in one step, while holding a lock that
// keeps other writers waiting. Every reader, and the disk after a crash,
// then sees the whole old file or the whole new one.

namespace dos::files {

// The longest path these functions handle, terminator included.
constexpr std::size_t PathLimit = 1024;

// Waits until this process holds the exclusive lock of the file that stream
// has open. The lock keeps out other writers that ask for it, not readers.
// It ends when the stream is closed or the process ends, however it ends, so
// no stale lock can remain. False when the system refuses it.
bool Lock(FILE* stream);

// Writes out what the stream holds and waits until the system has put the
// file's data on the disk. False when a write or the flush failed.
bool FlushToDisk(FILE* stream);

// Gives the file that made has open the permission bits of the file that
// model has open, and its owner and group where the system allows that (a
// change of owner that isn't allowed is no failure). Without a model
// (nullptr): the bits this process gives a file it creates. False when the
// bits could not be set.
bool CopyFileMode(FILE* made, FILE* model);

// The name under which the file that path names really lies: while the name
// is a symbolic link, its target, a relative target counting from the link's
// directory. The name found need not exist. Written to real (size
// characters, terminated); false when the links loop or a name doesn't fit.
bool ResolveLinks(const char* path, char* real, std::size_t size);

// Removes what a writer that was killed left at path: a file (also one it
// had made read-only), or a symbolic link (removed, never followed, nothing
// changed of what it leads to). True when nothing stands at path now;
// false when something else does (a directory, FIFO or device) or it could
// not be removed.
bool RemoveLeftover(const char* path);

// Puts the file named from in the place of the file named to, in one step:
// whoever opens to sees the one file or the other, never none and never a
// mix, and the file that to named before is gone from that name (its other
// links, if any, keep it). Both names lie in the same directory. The change
// is asked to reach the disk before the call returns. False (and nothing
// changed) when the system refuses it.
bool Replace(const char* from, const char* to);

// Opens the file that path names, as fopen(path, mode) does, for a caller
// that replaces that file with Replace and so may find it in the middle of
// a replace. Where a replace leaves the name without a file for an instant
// (Windows without one-step renames: the old file stands aside as
// NAME.replaced~), an open that finds no file there waits that instant out,
// and puts back an old file that a killed replace left aside. Only the
// opener of such a file may call it: every other open of a missing file
// fails at once and never touches a file beside it.
FILE* OpenReplaceable(const char* path, const char* mode);

}  // namespace dos::files
