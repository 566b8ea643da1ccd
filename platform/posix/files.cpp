// Questions about files, answered by POSIX stat: a file is its device and
// inode number. Then the steps of replacing a file.
#include "platform/dosfile/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/posix/posix.h"

namespace dos::files {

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

}  // namespace dos::files

// ---------------------------------------------------------------- replacing a file
//
// POSIX: flock, fsync, fchown and fchmod, readlink, lstat and unlink, rename
// and a sync of the directory that holds the new name.

namespace dos::files {

namespace {

// Symbolic links followed before a name counts as a loop, as the system's
// own limit.
constexpr int MaxLinks = 40;

// The system's descriptor of the stream's file, whatever type fileno gives.
int Descriptor(FILE* stream) { return static_cast<int>(fileno(stream)); }

// The length of path's directory part, its last slash included; 0 when
// the name stands alone.
std::size_t DirectoryLength(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? static_cast<std::size_t>(slash - path + 1) : 0;
}

// Asks for the entries of the directory that holds path to reach the disk.
// Some file systems can't sync a directory; the rename stands all the same.
void SyncDirectory(const char* path) {
    char directory[PathLimit] = ".";
    std::size_t length = DirectoryLength(path);
    if (length > 0) {
        std::memcpy(directory, path, length);
        directory[length] = '\0';
    }
    int fd = ::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool Lock(FILE* stream) {
    int fd = Descriptor(stream);
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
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
        mode = info.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    return ::fchmod(fd, mode) == 0;
}

bool ResolveLinks(const char* path, char* real, std::size_t size) {
    char name[PathLimit];
    if (!posix::NativePath(path, name, sizeof name)) return false;
    for (int hop = 0; hop <= MaxLinks; ++hop) {
        char target[PathLimit];
        ssize_t length = ::readlink(name, target, sizeof target);
        if (length < 0) {
            // No link (or no such name): this is where the file lies.
            std::size_t used = std::strlen(name);
            if (used >= size) return false;
            std::memcpy(real, name, used + 1);
            return true;
        }
        if (static_cast<std::size_t>(length) >= sizeof target) return false;
        target[length] = '\0';
        std::size_t directory = target[0] == '/' ? 0 : DirectoryLength(name);
        if (directory + static_cast<std::size_t>(length) >= sizeof name) return false;
        std::memcpy(name + directory, target, static_cast<std::size_t>(length) + 1);
    }
    return false;
}

bool RemoveLeftover(const char* path) {
    char native[PathLimit];
    if (!posix::NativePath(path, native, sizeof native)) {
        errno = ENAMETOOLONG;
        return false;
    }
    struct ::stat info;
    if (::lstat(native, &info) != 0) return errno == ENOENT;
    if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
        errno = EEXIST;
        return false;
    }
    return ::unlink(native) == 0 || errno == ENOENT;
}

bool Replace(const char* from, const char* to) {
    char source[PathLimit];
    char destination[PathLimit];
    if (!posix::NativePath(from, source, sizeof source) ||
        !posix::NativePath(to, destination, sizeof destination)) {
        errno = ENAMETOOLONG;
        return false;
    }
    if (::rename(source, destination) != 0) return false;
    SyncDirectory(destination);
    return true;
}

// A rename is one step here: the name always leads to the old or the new file.
FILE* OpenReplaceable(const char* path, const char* mode) { return fopen(path, mode); }

}  // namespace dos::files
