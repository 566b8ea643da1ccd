// Questions about files on DOS, answered by full names: DOS has no file
// numbers, but it spells every name one way (drive, folders from the root,
// short form), so two names are one file when their full names match. Then
// the steps of replacing a file, as far as DOS has them.
#include "platform/dosfile/files.h"

#include <dos.h>
#include <io.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/msdos.h"

namespace dos {

namespace {

int Descriptor(FILE* stream) { return static_cast<int>(fileno(stream)); }

// Bit 7 of a handle's device information: a character device (CON, NUL,
// PRN, AUX, ...), not a file on a disk.
constexpr short CharacterDevice = 0x80;

}  // namespace

bool SameFile(FILE* stream, const char* path) {
    const char* open = msdos::OpenName(Descriptor(stream));
    char named[msdos::NameLimit];
    return open != nullptr && msdos::FullName(path, named) && msdos::SameName(open, named);
}

bool IsRegularFile(FILE* stream) {
    short info = ::_get_dev_info(Descriptor(stream));
    return info != -1 && (info & CharacterDevice) == 0;
}

bool SameFileName(const char* a, const char* b) {
    char first[msdos::NameLimit];
    char second[msdos::NameLimit];
    return msdos::FullName(a, first) && msdos::FullName(b, second) && msdos::SameName(first, second);
}

}  // namespace dos

// ---------------------------------------------------------------- replacing a file
//
// DOS: a region lock where SHARE is loaded, the commit of a handle, the
// file attributes, and a rename after the old name is removed.

namespace dos {

namespace {

// How long LockFile waits between tries while another holds the lock (DOS
// locks don't wait), in milliseconds.
constexpr unsigned LockPause = 10;

// DOS's answer when no SHARE is loaded: the function does not exist.
constexpr int NoShare = EINVAL;

// The attributes a replacing file takes over from the file it replaces.
// The archive bit is the new file's own: it has just been written. A
// read-only file is never replaced: removing it is refused.
constexpr unsigned KeptAttributes = _A_HIDDEN | _A_SYSTEM;

}  // namespace

// Without SHARE there is no lock to take: one program runs at a time.
bool LockFile(FILE* stream) {
    int handle = Descriptor(stream);
    for (;;) {
        if (::lock(handle, msdos::LockOffset, msdos::LockLength) == 0) {
            msdos::RememberLock(handle);
            return true;
        }
        if (errno == NoShare) return true;
        if (errno != EACCES) return false;
        ::delay(LockPause);
    }
}

bool FlushToDisk(FILE* stream) { return fflush(stream) == 0 && ::fsync(Descriptor(stream)) == 0; }

// DOS keeps attributes, not permission bits.
bool CopyFileMode(FILE* made, FILE* model) {
    if (model == nullptr) return true;
    const char* from = msdos::OpenName(Descriptor(model));
    const char* to = msdos::OpenName(Descriptor(made));
    if (from == nullptr || to == nullptr) return false;
    unsigned attributes = 0;
    if (::_dos_getfileattr(from, &attributes) != 0) return false;
    unsigned kept = attributes & KeptAttributes;
    if (kept == 0) return true;
    unsigned own = 0;
    return ::_dos_getfileattr(to, &own) == 0 && ::_dos_setfileattr(to, own | kept) == 0;
}

// DOS has no links: every name is where its file lies.
bool ResolveLinks(const char* path, char* real, std::size_t size) {
    std::size_t length = std::strlen(path);
    if (length >= size) return false;
    std::memcpy(real, path, length + 1);
    return true;
}

// DOS renames only to a free name: the old file goes first, then the new
// one takes its name. Between the two there is no file of that name, and
// the new contents are complete under from.
bool ReplaceFile(const char* from, const char* to) {
    if (!::__file_exists(from)) {
        errno = ENOENT;
        return false;
    }
    if (::__file_exists(to) && ::remove(to) != 0) return false;
    return ::_rename(from, to) == 0;
}

}  // namespace dos
