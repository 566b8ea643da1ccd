// The system's side of the text streams on POSIX: descriptors, read and
// written whole, with interrupted calls retried.
#include "platform/dosfile/sysfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/posix/posix.h"

namespace dos::sys {

namespace {

int Descriptor(Handle file) { return static_cast<int>(file); }

}  // namespace

Handle Open(const char* path, unsigned flags) {
    posix::GuardStandardDescriptors();
    char native[PATH_MAX];
    if (!posix::NativePath(path, native, sizeof native)) {
        errno = ENAMETOOLONG;
        return NoHandle;
    }
    bool read = (flags & OpenRead) != 0;
    bool write = (flags & OpenWrite) != 0;
    int oflags = (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY) | O_CLOEXEC | O_NOCTTY;
    if (flags & OpenCreate) oflags |= O_CREAT;
    if (flags & OpenTruncate) oflags |= O_TRUNC;
    if (flags & OpenExclusive) oflags |= O_EXCL | O_NOFOLLOW;
    mode_t permissions = (flags & OpenExclusive) ? 0600 : 0666;
    // Opening a FIFO for reading must not wait for a writer: the open does
    // not block, the reads that follow do.
    int fd = ::open(native, write ? oflags : oflags | O_NONBLOCK, permissions);
    if (fd < 0) return NoHandle;
    if (!write) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    struct ::stat info;
    int error = ::fstat(fd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
    if (error) {
        ::close(fd);
        errno = error;
        return NoHandle;
    }
    return fd;
}

long Read(Handle file, void* buffer, std::size_t size) {
    for (;;) {
        ssize_t n = ::read(Descriptor(file), buffer, size);
        if (n >= 0 || errno != EINTR) return static_cast<long>(n);
    }
}

bool Write(Handle file, const void* buffer, std::size_t size) {
    auto bytes = static_cast<const unsigned char*>(buffer);
    while (size > 0) {
        ssize_t n = ::write(Descriptor(file), bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool Seek(Handle file, std::int64_t offset) {
    return ::lseek(Descriptor(file), static_cast<off_t>(offset), SEEK_SET) >= 0;
}

std::int64_t Size(Handle file) {
    struct ::stat info;
    if (::fstat(Descriptor(file), &info) != 0) return -1;
    return info.st_size;
}

bool Close(Handle file) { return ::close(Descriptor(file)) == 0; }

bool Remove(const char* path) {
    char native[PATH_MAX];
    if (!posix::NativePath(path, native, sizeof native)) {
        errno = ENAMETOOLONG;
        return false;
    }
    return ::unlink(native) == 0;
}

}  // namespace dos::sys
