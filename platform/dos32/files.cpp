// Questions about files on DOS, answered by full names: DOS has no file
// numbers, but it spells every name one way (drive, folders from the root,
// short form), so two names are one file when their full names match. Then
// the lock, and the steps of replacing a file, as far as DOS has them.
#include "platform/files/files.h"

#include <dos.h>
#include <io.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dos32/msdos.h"
#include "platform/files/aside.h"
#include "platform/paths/paths.h"

namespace sys {

using dosfile::FILE;
using files::PathLimit;

namespace {

int Descriptor(FILE* stream) { return static_cast<int>(fileno(stream)); }

// Bit 7 of a handle's device information: a character device (CON, NUL,
// PRN, AUX, ...), not a file on a disk.
constexpr short CharacterDevice = 0x80;

}  // namespace

bool SameFile(FILE* stream, const char* path) {
    const char* open = dos32::OpenName(Descriptor(stream));
    char named[dos32::NameLimit];
    return open != nullptr && dos32::FullName(path, named) && dos32::SameName(open, named);
}

bool IsRegularFile(FILE* stream) {
    short info = ::_get_dev_info(Descriptor(stream));
    return info != -1 && (info & CharacterDevice) == 0;
}

bool SameFileName(const char* a, const char* b) {
    char first[dos32::NameLimit];
    char second[dos32::NameLimit];
    return dos32::FullName(a, first) && dos32::FullName(b, second) &&
           dos32::SameName(first, second);
}

}  // namespace sys

// ---------------------------------------------------------------- the lock
//
// DOS: a region lock where SHARE (or a network redirector) is loaded, of
// the region the Windows side locks too (files.h).

namespace sys {

namespace {

// DOS's answer when no SHARE is loaded: the function does not exist.
constexpr int NoShare = EINVAL;

}  // namespace

LockState::Type TryLock(FILE* stream) {
    int handle = Descriptor(stream);
    if (::lock(handle, files::LockOffset, files::LockLength) == 0) {
        dos32::RememberLock(handle);
        return LockState::Locked;
    }
    if (errno == NoShare) return LockState::Locked;  // no lock to take
    return errno == EACCES ? LockState::Busy : LockState::Failed;
}

}  // namespace sys

// ---------------------------------------------------------------- replacing a file
//
// DOS: the commit of a handle, the file attributes, and renames by way of a
// name aside (aside.h). DOS has no links, and its names need no
// conversion: a real name is the name as given.

namespace sys {

namespace {

// The attributes a replacing file takes over from the file it replaces.
// The archive bit is the new file's own: it has just been written.
constexpr unsigned KeptAttributes = _A_HIDDEN | _A_SYSTEM;

}  // namespace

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

namespace {

// A name of the aside protocol: a fixed buffer, as DOS names are short.
struct DosName {
    char text[PathLimit];
};

// The steps of the replace through a name aside. DOS renames only to a free
// name, and no other handle keeps a name busy: a step is done or failed.
struct Aside {
    using Name = DosName;
    static bool AsideName(const Name& name, Name& aside) {
        if (sys::AsideName(name.text, aside.text, sizeof aside.text)) return true;
        errno = ENAMETOOLONG;
        return false;
    }
    static bool Exists(const Name& name) { return ::__file_exists(name.text) != 0; }
    // DOS has no links: a leftover is a file that neither name nor a name
    // the user keeps spells (a directory or a device stays).
    static files::aside::Found::Type Look(const Name& asideName, const Name& name) {
        struct ::stat info;
        if (::stat(asideName.text, &info) != 0) return files::aside::Found::Nothing;
        const char* at = asideName.text;
        if (!S_ISREG(info.st_mode) || SameFileName(at, name.text) ||
            files::aside::IsKept([&](const char* kept) { return SameFileName(kept, at); }))
            return files::aside::Found::Other;
        return files::aside::Found::Leftover;
    }
    static files::aside::Step::Type Move(const Name& from, const Name& to) {
        return ::_rename(from.text, to.text) == 0 ? files::aside::Step::Done
                                                  : files::aside::Step::Failed;
    }
    static files::aside::Step::Type Remove(const Name& name) {
        return ::remove(name.text) == 0 || errno == ENOENT ? files::aside::Step::Done
                                                           : files::aside::Step::Failed;
    }
    static std::uint64_t NowMs() {
        return static_cast<std::uint64_t>(::uclock()) * 1000 / UCLOCKS_PER_SEC;
    }
    static void Pause() { ::delay(1); }
};

// The name as the aside protocol takes it; false (ENAMETOOLONG) when it
// doesn't fit.
bool NameOf(const char* path, DosName& name) {
    std::size_t length = std::strlen(path);
    if (length >= sizeof name.text) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(name.text, path, length + 1);
    return true;
}

}  // namespace

bool FlushToDisk(FILE* stream) { return fflush(stream) == 0 && ::fsync(Descriptor(stream)) == 0; }

// DOS keeps attributes, not permission bits.
bool CopyFileMode(FILE* made, FILE* model) {
    if (model == nullptr) return true;
    const char* from = dos32::OpenName(Descriptor(model));
    const char* to = dos32::OpenName(Descriptor(made));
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
    return paths::CopyName(path, real, size);
}

std::size_t DirectoryLength(const char* real) { return paths::DosDirectoryLength(real); }

bool IsNamed(const char* real, FILE* stream) { return SameFile(stream, real); }

// DOS has no file numbers; the settings file's temporary name needs none.
bool Identity(FILE*, std::uint64_t* identity) {
    *identity = 0;
    return true;
}

bool Replace(const char* from, const char* to) {
    DosName source, target;
    return NameOf(from, source) && NameOf(to, target) &&
           files::aside::Replace<Aside>(source, target);
}

// What a killed store left: a file, removed (read-only too: DOS removes
// none of those); anything else (a directory, a device) stays, and the
// caller hears so.
bool RemoveLeftover(const char* real) {
    struct ::stat info;
    if (::stat(real, &info) != 0) return errno == ENOENT;
    if (!S_ISREG(info.st_mode)) {
        errno = EEXIST;
        return false;
    }
    unsigned attributes = 0;
    if (::_dos_getfileattr(real, &attributes) == 0 && (attributes & _A_RDONLY) != 0)
        ::_dos_setfileattr(real, attributes & ~static_cast<unsigned>(_A_RDONLY));
    return ::remove(real) == 0 || errno == ENOENT;
}

FILE* OpenReplaceable(const char* real, const char* mode) {
    return files::aside::Open<Aside, FILE>([&] { return files::OpenReal(real, mode); },
                                           [&](DosName& name) { return NameOf(real, name); });
}

}  // namespace sys
