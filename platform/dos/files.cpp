// Questions about files on DOS, answered by full names: DOS has no file
// numbers, but it spells every name one way (drive, folders from the root,
// short form), so two names are one file when their full names match. Then
// the steps of replacing a file, as far as DOS has them.
#include "platform/dosfile/files.h"

#include <dos.h>
#include <io.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dos/msdos.h"

namespace dos::files {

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
    return msdos::FullName(a, first) && msdos::FullName(b, second) &&
           msdos::SameName(first, second);
}

}  // namespace dos::files

// ---------------------------------------------------------------- replacing a file
//
// DOS: a region lock where SHARE is loaded, the commit of a handle, the
// file attributes, and renames by way of a name aside.

namespace dos::files {

namespace {

// How long Lock waits between tries while another holds the lock (DOS
// locks don't wait), in milliseconds.
constexpr unsigned LockPause = 10;

// DOS's answer when no SHARE is loaded: the function does not exist.
constexpr int NoShare = EINVAL;

// The attributes a replacing file takes over from the file it replaces.
// The archive bit is the new file's own: it has just been written.
constexpr unsigned KeptAttributes = _A_HIDDEN | _A_SYSTEM;

}  // namespace

// Without SHARE there is no lock to take: one program runs at a time.
bool Lock(FILE* stream) {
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

namespace {

// Where the old file stands aside while the new one takes its name: the
// same name with the extension "~" and the first two letters of its own
// (VORN.INI: VORN.~IN), still an 8.3 name. False when it doesn't fit.
bool AsideName(const char* path, char* aside, std::size_t size) {
    std::size_t length = std::strlen(path);
    std::size_t base = length;
    for (std::size_t i = length; i > 0; --i) {
        char c = path[i - 1];
        if (c == '\\' || c == '/' || c == ':') break;
        if (c == '.') {
            base = i - 1;
            break;
        }
    }
    std::size_t kept = length - base > 1 ? std::min<std::size_t>(length - base - 1, 2) : 0;
    if (base + 2 + kept >= size) return false;
    std::memcpy(aside, path, base);
    aside[base] = '.';
    aside[base + 1] = '~';
    std::memcpy(aside + base + 2, path + base + 1, kept);
    aside[base + 2 + kept] = '\0';
    return true;
}

}  // namespace

// DOS renames only to a free name: the old file stands aside first, the
// new one takes its name, then the old one goes. A crash between the steps
// leaves the old file aside, and the next OpenReplaceable puts it back.
bool Replace(const char* from, const char* to) {
    char aside[PathLimit];
    if (!AsideName(to, aside, sizeof aside)) {
        errno = ENAMETOOLONG;
        return false;
    }
    if (!::__file_exists(from)) {
        errno = ENOENT;
        return false;
    }
    // One left by a killed replace is older than the file at to.
    if (::__file_exists(aside) && ::remove(aside) != 0) return false;
    bool had_old = ::__file_exists(to);
    if (had_old && ::_rename(to, aside) != 0) return false;
    if (::_rename(from, to) != 0) {
        int failure = errno;
        if (had_old) ::_rename(aside, to);
        errno = failure;
        return false;
    }
    if (had_old) ::remove(aside);
    return true;
}

// What a killed store left: a file, removed (read-only too: DOS removes
// none of those); anything else (a directory, a device) stays, and the
// caller hears so.
bool RemoveLeftover(const char* path) {
    struct ::stat info;
    if (::stat(path, &info) != 0) return errno == ENOENT;
    if (!S_ISREG(info.st_mode)) {
        errno = EEXIST;
        return false;
    }
    unsigned attributes = 0;
    if (::_dos_getfileattr(path, &attributes) == 0 && (attributes & _A_RDONLY) != 0)
        ::_dos_setfileattr(path, attributes & ~static_cast<unsigned>(_A_RDONLY));
    return ::remove(path) == 0 || errno == ENOENT;
}

FILE* OpenReplaceable(const char* path, const char* mode) {
    FILE* stream = fopen(path, mode);
    char aside[PathLimit];
    if (stream != nullptr || errno != ENOENT || !AsideName(path, aside, sizeof aside))
        return stream;
    if (!::__file_exists(aside) || ::_rename(aside, path) != 0) {
        errno = ENOENT;
        return nullptr;
    }
    return fopen(path, mode);
}

}  // namespace dos::files
