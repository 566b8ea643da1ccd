// Questions about files, answered by POSIX stat: a file is its device and
// inode number. Then the lock, and the steps of replacing a file.
#include "platform/files/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/limits.h>
#include <sys/xattr.h>
#endif

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

#include "platform/posix/posix.h"

namespace sys {

using dosfile::FILE;
using files::PathLimit;

namespace {

bool StatOpen(FILE* stream, struct ::stat* info) {
    return ::fstat(static_cast<int>(fileno(stream)), info) == 0;
}

bool StatName(const char* path, struct ::stat* info) {
    char native[PATH_MAX];
    return posix::NativePath(path, native, sizeof native) && ::stat(native, info) == 0;
}

bool SameInode(const struct ::stat& a, const struct ::stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool SameFile(FILE* stream, const char* path) {
    struct ::stat open;
    struct ::stat named;
    return StatOpen(stream, &open) && StatName(path, &named) && SameInode(open, named);
}

bool IsRegularFile(FILE* stream) {
    struct ::stat info;
    return StatOpen(stream, &info) && S_ISREG(info.st_mode);
}

bool SameFileName(const char* a, const char* b) {
    struct ::stat first;
    struct ::stat second;
    return StatName(a, &first) && StatName(b, &second) && SameInode(first, second);
}

}  // namespace sys

// ---------------------------------------------------------------- the lock
//
// POSIX has two kinds of locks that don't see each other on Linux: flock,
// which every copy of this program takes, and the record locks of fcntl
// and lockf, which other programs take, and so does the Windows build under
// wine (its LockFile of LockOffset is a record lock that wine's server
// holds). The lock is both, of the whole file, taken together or not at
// all, so that it waits for either kind and either kind waits for it. Both
// belong to the file's open description and go with its last descriptor,
// so also when the process dies, however it dies.
//
// The record lock is the open description's own (F_OFD_SETLK), which the
// system weighs against all other record locks. A classic record lock
// (F_SETLK) belongs to the process instead, and the process loses it unseen
// when it closes any descriptor of the file, as the settings reader does
// while a store holds the lock: this side never takes one. Where the system
// has no description's record lock (no F_OFD_SETLK, or a kernel before
// Linux 3.15) or the file system keeps no record locks, the lock is flock
// alone; where flock is itself a record lock of the whole file (FreeBSD),
// the two kinds exclude each other anyway.

namespace sys {

namespace {

// The state for a lock call that failed with error.
LockState::Type Refused(int error) {
    if (error == EWOULDBLOCK || error == EAGAIN || error == EACCES) return LockState::Busy;
    errno = error;
    return LockState::Failed;
}

LockState::Type TryFlock(int fd) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return LockState::Locked;
        if (errno != EINTR) return Refused(errno);
    }
}

#if defined(F_OFD_SETLK)
// True when a record lock failed only because the system or the file
// system keeps none of this kind.
bool NoRecordLocks(int error) { return error == EINVAL || error == ENOLCK || error == EOPNOTSUPP; }

// A write lock of the whole file, however far it grows, held by the open
// description of fd.
LockState::Type TryRecordLock(int fd) {
    struct ::flock whole;
    std::memset(&whole, 0, sizeof whole);  // l_pid must be 0
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    whole.l_start = 0;
    whole.l_len = 0;
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &whole) == 0) return LockState::Locked;
        if (errno == EINTR) continue;
        return NoRecordLocks(errno) ? LockState::Locked : Refused(errno);
    }
}
#else
LockState::Type TryRecordLock(int) { return LockState::Locked; }
#endif

}  // namespace

LockState::Type TryLock(FILE* stream) {
    int fd = static_cast<int>(fileno(stream));
    LockState::Type state = TryFlock(fd);
    if (state != LockState::Locked) return state;
    state = TryRecordLock(fd);
    if (state != LockState::Locked) {
        int error = errno;
        ::flock(fd, LOCK_UN);
        errno = error;
    }
    return state;
}

}  // namespace sys

// ---------------------------------------------------------------- replacing a file
//
// POSIX: fsync, fchown and fchmod, the extended attributes, readlink, lstat
// and unlink, rename and a sync of the directory that holds the new name.
// Real names are the system's own: no backslash in them is converted.

namespace sys {

namespace {

// Symbolic links followed before a name counts as a loop, as the system's
// own limit.
constexpr int MaxLinks = 40;

// The system's descriptor of the stream's file, whatever type fileno gives.
int Descriptor(FILE* stream) { return static_cast<int>(fileno(stream)); }

// Asks for the entries of the directory that holds real to reach the disk.
// Some file systems can't sync a directory; the rename stands all the same.
void SyncDirectory(const char* real) {
    char directory[PathLimit] = ".";
    std::size_t length = DirectoryLength(real);
    if (length > 0) {
        std::memcpy(directory, real, length);
        directory[length] = '\0';
    }
    int fd = ::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A real name that fits the system's limit, or false with ENAMETOOLONG.
bool Fits(const char* real) {
    if (std::strlen(real) < PathLimit) return true;
    errno = ENAMETOOLONG;
    return false;
}

#if defined(__linux__)
// The room an attribute's name list and an attribute's value may take.
constexpr std::size_t AttributeRoom = XATTR_SIZE_MAX;

// True when the file to holds the attribute name with exactly value.
bool HasAttribute(int to, const char* name, const char* value, std::size_t size, char* room) {
    ssize_t got = ::fgetxattr(to, name, room, AttributeRoom);
    return got == static_cast<ssize_t>(size) && std::memcmp(room, value, size) == 0;
}

// Gives the file to every extended attribute of the file from: user
// attributes, access lists (system.posix_acl_access), security labels. One
// that the system won't set is no failure when the file has it already, as
// a label the folder gives every new file. A file system without extended
// attributes has none to give.
bool CopyAttributes(int from, int to) {
    ssize_t listed = ::flistxattr(from, nullptr, 0);
    if (listed < 0) return errno == ENOTSUP;
    if (listed == 0) return true;
    // Names, one value, and the new file's value of a name to compare.
    std::unique_ptr<char[]> room(new (std::nothrow) char[3 * AttributeRoom]);
    if (!room) {
        errno = ENOMEM;
        return false;
    }
    char* names = room.get();
    char* value = names + AttributeRoom;
    listed = ::flistxattr(from, names, AttributeRoom);
    if (listed < 0) return false;
    for (const char* name = names; name < names + listed; name += std::strlen(name) + 1) {
        ssize_t size = ::fgetxattr(from, name, value, AttributeRoom);
        if (size < 0) {
            if (errno == ENODATA) continue;  // removed meanwhile
            return false;
        }
        std::size_t length = static_cast<std::size_t>(size);
        if (::fsetxattr(to, name, value, length, 0) != 0) {
            int error = errno;
            if (!HasAttribute(to, name, value, length, value + AttributeRoom)) {
                errno = error;
                return false;
            }
        }
    }
    return true;
}
#else
// Other systems spell the calls of extended attributes each in their own
// way; the store keeps the mode, owner and group there.
bool CopyAttributes(int, int) { return true; }
#endif

}  // namespace

std::size_t DirectoryLength(const char* real) {
    const char* slash = std::strrchr(real, '/');
    return slash ? static_cast<std::size_t>(slash - real + 1) : 0;
}

bool FlushToDisk(FILE* stream) { return fflush(stream) == 0 && ::fsync(Descriptor(stream)) == 0; }

bool CopyFileMode(FILE* made, FILE* model) {
    int fd = Descriptor(made);
    mode_t mode = 0;
    if (model) {
        struct ::stat info;
        if (::fstat(Descriptor(model), &info) != 0) return false;
        // The owner first: a change of owner clears the set-ID bits. Where
        // the owner may not be given away, the group may still be one of
        // this user's.
        if (::fchown(fd, info.st_uid, info.st_gid) != 0 &&
            ::fchown(fd, static_cast<uid_t>(-1), info.st_gid) != 0) {
            // The new file stays this user's.
        }
        // Then the attributes: an access list sets the group's bits, which
        // the mode, last, sets as the old file has them.
        if (!CopyAttributes(Descriptor(model), fd)) return false;
        mode = info.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    return ::fchmod(fd, mode) == 0;
}

// Only the name's own links are followed, its last part again and again;
// the folders on the way are the system's to follow. A link's target is a
// name of this system, used as it stands.
bool ResolveLinks(const char* path, char* real, std::size_t size) {
    char name[PathLimit];
    if (!posix::NativePath(path, name, sizeof name)) return false;
    for (int hop = 0; hop <= MaxLinks; ++hop) {
        char target[PathLimit];
        ssize_t length = ::readlink(name, target, sizeof target);
        if (length < 0) {
            // No link (or no such name): this is where the file lies.
            return posix::CopyName(name, real, size);
        }
        if (static_cast<std::size_t>(length) >= sizeof target) return false;
        target[length] = '\0';
        std::size_t directory = target[0] == '/' ? 0 : DirectoryLength(name);
        if (directory + static_cast<std::size_t>(length) >= sizeof name) return false;
        std::memcpy(name + directory, target, static_cast<std::size_t>(length) + 1);
    }
    return false;
}

// A rename is one step here: the name always leads to the old or the new file.
FILE* OpenReplaceable(const char* real, const char* mode) { return files::OpenReal(real, mode); }

bool IsNamed(const char* real, FILE* stream) {
    struct ::stat open;
    struct ::stat named;
    return Fits(real) && StatOpen(stream, &open) && ::stat(real, &named) == 0 &&
           SameInode(open, named);
}

bool Identity(FILE* stream, std::uint64_t* identity) {
    struct ::stat info;
    if (!StatOpen(stream, &info)) return false;
    *identity = static_cast<std::uint64_t>(info.st_ino);
    return true;
}

bool RemoveLeftover(const char* real) {
    if (!Fits(real)) return false;
    struct ::stat info;
    if (::lstat(real, &info) != 0) return errno == ENOENT;
    if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
        errno = EEXIST;
        return false;
    }
    return ::unlink(real) == 0 || errno == ENOENT;
}

bool Replace(const char* from, const char* to) {
    if (!Fits(from) || !Fits(to) || ::rename(from, to) != 0) return false;
    SyncDirectory(to);
    return true;
}

// A replace here stands no file aside.
bool AsideName(const char*, char*, std::size_t) { return false; }

}  // namespace sys
