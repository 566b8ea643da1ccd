// The system's side of the text streams on POSIX: descriptors, one system
// call each.
#include "platform/system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/posix/posix.h"

namespace sys {

namespace {

int Descriptor(Handle file) { return static_cast<int>(file); }

// The name the system is given for path: a real name as it stands, any
// other with its DOS backslashes turned into slashes.
bool SystemName(const char* path, bool realName, char* out, std::size_t size) {
    bool fits = realName ? posix::CopyName(path, out, size) : posix::NativePath(path, out, size);
    if (!fits) errno = ENAMETOOLONG;
    return fits;
}

}  // namespace

Handle Open(const char* path, unsigned flags) {
    posix::GuardStandardDescriptors();
    char native[PATH_MAX];
    if (!SystemName(path, (flags & OpenRealName) != 0, native, sizeof native)) return NoHandle;
    bool read = (flags & OpenRead) != 0;
    bool write = (flags & OpenWrite) != 0;
    bool exclusive = (flags & OpenCreate) && (flags & OpenExclusive);
    int oflags = (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY) | O_CLOEXEC | O_NOCTTY;
    if (flags & OpenCreate) oflags |= O_CREAT;
    if (flags & OpenTruncate) oflags |= O_TRUNC;
    if (exclusive) oflags |= O_EXCL | O_NOFOLLOW;
    mode_t permissions = exclusive ? 0600 : 0666;
    // Opening a FIFO for reading must not wait for a writer: the open does
    // not block, the reads that follow do.
    int fd = ::open(native, write ? oflags : oflags | O_NONBLOCK, permissions);
    if (fd < 0) return NoHandle;
    if (!write) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    struct ::stat info;
    int error = ::fstat(fd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
    if (error) {
        ::close(fd);
        // The name was free: what stands there now is the file just made.
        if (exclusive) ::unlink(native);
        errno = error;
        return NoHandle;
    }
    return fd;
}

long Read(Handle file, void* buffer, std::size_t size) {
    return static_cast<long>(::read(Descriptor(file), buffer, size));
}

long Write(Handle file, const void* buffer, std::size_t size) {
    return static_cast<long>(::write(Descriptor(file), buffer, size));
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

bool Remove(const char* path, bool realName) {
    char native[PATH_MAX];
    return SystemName(path, realName, native, sizeof native) && ::unlink(native) == 0;
}

void Pause(unsigned milliseconds) {
    struct ::timespec left {
        static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000
    };
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

}  // namespace sys
