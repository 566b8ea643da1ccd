// Questions about files on DOS, answered by full names: DOS has no file
// numbers, but it spells every name one way (drive, folders from the root,
// short form), so two names are one file when their full names match. Then
// the lock, and the steps of replacing a file, as far as DOS has them: the
// commit of a handle, the file attributes, and renames by way of a name
// aside (files/aside.h). DOS has no links, and its names need no
// conversion: a real name is the name as given. The same for both DOS
// builds, over the calls of calls.h.
#include "platform/files/files.h"

#include <cerrno>
#include <cstring>

#include "platform/dos/calls.h"
#include "platform/dos/names.h"
#include "platform/dos/openfiles.h"
#include "platform/files/aside.h"
#include "platform/paths/paths.h"

namespace sys {

using dosfile::FILE;
using files::PathLimit;

namespace {

int HandleOf(FILE* stream) { return static_cast<int>(dosfile::fileno(stream)); }

// Bit 7 of a handle's device information: a character device (CON, NUL,
// PRN, AUX, ...), not a file on a disk.
const int CharacterDevice = 0x80;

// The attributes a replacing file takes over from the file it replaces.
// The archive bit is the new file's own: it has just been written.
const unsigned KeptAttributes = msdos::Hidden | msdos::System;

}  // namespace

bool SameFile(FILE* stream, const char* path) {
    const char* open = msdos::OpenName(HandleOf(stream));
    char named[DosNameLimit];
    return open != nullptr && msdos::FullName(path, named) && msdos::SameName(open, named);
}

bool IsRegularFile(FILE* stream) {
    int information = msdos::DeviceInformation(HandleOf(stream));
    return information != -1 && (information & CharacterDevice) == 0;
}

bool SameFileName(const char* a, const char* b) {
    char first[DosNameLimit];
    char second[DosNameLimit];
    return msdos::FullName(a, first) && msdos::FullName(b, second) &&
           msdos::SameName(first, second);
}

// A region lock where SHARE (or a network redirector) is loaded, of the
// region the Windows side locks too (files.h); without SHARE there is no
// lock to take.
LockState::Type TryLock(FILE* stream) {
    int handle = HandleOf(stream);
    if (msdos::LockRegion(handle, files::LockOffset, files::LockLength, true)) {
        msdos::Locked(handle);
        return LockState::Locked;
    }
    if (errno == EINVAL) return LockState::Locked;
    return errno == EACCES ? LockState::Busy : LockState::Failed;
}

}  // namespace sys

// ---------------------------------------------------------------- replacing a file

namespace sys {

namespace {

// A name of the aside protocol: a fixed buffer, as DOS names are short.
struct DosName {
    char text[PathLimit];
};

// Whether the name a kept file is stored under spells the file at an aside
// name.
struct SpellsFile {
    explicit SpellsFile(const char* at) : at_(at) {}
    bool operator()(const char* kept) const { return SameFileName(kept, at_); }
    const char* at_;
};

// The steps of the replace through a name aside. DOS renames only to a free
// name, and no other handle keeps a name busy: a step is done or failed.
struct Aside {
    typedef DosName Name;
    static bool AsideName(const Name& name, Name& aside) {
        if (msdos::AsideName(name.text, aside.text, sizeof aside.text)) return true;
        errno = ENAMETOOLONG;
        return false;
    }
    static bool Exists(const Name& name) {
        unsigned attributes = 0;
        return msdos::GetAttributes(name.text, &attributes);
    }
    // DOS has no links: a leftover is a file that neither name nor a name
    // the user keeps spells (a directory or a device stays).
    static files::aside::Found::Type Look(const Name& asideName, const Name& name) {
        unsigned attributes = 0;
        const char* at = asideName.text;
        if (!msdos::GetAttributes(at, &attributes)) return files::aside::Found::Nothing;
        if ((attributes & msdos::Directory) != 0 || SameFileName(at, name.text) ||
            files::aside::IsKept(SpellsFile(at)))
            return files::aside::Found::Other;
        return files::aside::Found::Leftover;
    }
    static files::aside::Step::Type Move(const Name& from, const Name& to) {
        return msdos::Rename(from.text, to.text) ? files::aside::Step::Done
                                                 : files::aside::Step::Failed;
    }
    static files::aside::Step::Type Remove(const Name& name) {
        return msdos::Delete(name.text) || errno == ENOENT ? files::aside::Step::Done
                                                           : files::aside::Step::Failed;
    }
    static std::uint64_t NowMs() { return msdos::NowMs(); }
    static void Pause() { sys::Pause(1); }
};

// The name as the aside protocol takes it; false (ENAMETOOLONG) when it
// doesn't fit.
bool NameOf(const char* path, DosName& name) {
    if (paths::CopyName(path, name.text, sizeof name.text)) return true;
    errno = ENAMETOOLONG;
    return false;
}

// The opener and the namer of a file a replace may have aside.
struct OpenByName {
    OpenByName(const char* real, const char* mode) : real_(real), mode_(mode) {}
    FILE* operator()() const { return files::OpenReal(real_, mode_); }
    const char* real_;
    const char* mode_;
};

struct NameByName {
    explicit NameByName(const char* real) : real_(real) {}
    bool operator()(DosName& name) const { return NameOf(real_, name); }
    const char* real_;
};

}  // namespace

bool FlushToDisk(FILE* stream) {
    return dosfile::fflush(stream) == 0 && msdos::Commit(HandleOf(stream));
}

// DOS keeps attributes, not permission bits: the hidden and system bits
// come over, now and again after the close.
bool CopyFileMode(FILE* made, FILE* model) {
    if (model == nullptr) return true;
    const char* from = msdos::OpenName(HandleOf(model));
    const char* to = msdos::OpenName(HandleOf(made));
    if (from == nullptr || to == nullptr) return false;
    unsigned attributes = 0;
    if (!msdos::GetAttributes(from, &attributes)) return false;
    unsigned kept = attributes & KeptAttributes;
    if (kept == 0) return true;
    unsigned own = 0;
    if (!msdos::GetAttributes(to, &own) || !msdos::SetAttributes(to, own | kept)) return false;
    msdos::GiveAtClose(HandleOf(made), own | kept);
    return true;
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

bool AsideName(const char* real, char* aside, std::size_t size) {
    return msdos::AsideName(real, aside, size);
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
    unsigned attributes = 0;
    if (!msdos::GetAttributes(real, &attributes)) return errno == ENOENT;
    if ((attributes & msdos::Directory) != 0) {
        errno = EEXIST;
        return false;
    }
    if ((attributes & msdos::ReadOnly) != 0)
        msdos::SetAttributes(real, attributes & ~static_cast<unsigned>(msdos::ReadOnly));
    return msdos::Delete(real) || errno == ENOENT;
}

FILE* OpenReplaceable(const char* real, const char* mode) {
    return files::aside::Open<Aside, FILE>(OpenByName(real, mode), NameByName(real));
}

}  // namespace sys
