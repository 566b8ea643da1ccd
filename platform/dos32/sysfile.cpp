// The system's side of the text streams on DOS: DOS handles through DJGPP's
// POSIX-like calls, always opened binary (the streams keep their own CR, LF
// and Ctrl-Z rules), and the full name of every file opened
// (platform/dos/openfiles.h).
#include "platform/system.h"
// Before fcntl.h, whose O_TEXT and O_BINARY macros would hide the streams' own.
#include "platform/files/files.h"

#include <dos.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/calls.h"
#include "platform/dos/openfiles.h"
#include "platform/dos32/critical.h"
#include "platform/dos32/shortnames.h"

namespace sys {

namespace {

int Descriptor(Handle file) { return static_cast<int>(file); }

bool IsDirectory(const char* path) {
    unsigned attributes = 0;
    return msdos::GetAttributes(path, &attributes) && (attributes & msdos::Directory) != 0;
}

// DJGPP opens a file with DOS's extended open (6Ch) where DOS says it is
// version 7, and Enhanced DR-DOS refuses that for a hidden or system file:
// such a file is opened with the plain open (3Dh) instead. -1 (errno
// EACCES) for any other file.
int OpenHidden(const char* path, bool read, bool write) {
    unsigned attributes = 0;
    if (!msdos::GetAttributes(path, &attributes) ||
        (attributes & (msdos::Hidden | msdos::System)) == 0 || dos32::NameError(path) != 0) {
        errno = EACCES;
        return -1;
    }
    int handle = -1;
    if (::_dos_open(path, read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY, &handle) != 0)
        return -1;
    ::setmode(handle, O_BINARY);
    return handle;
}

}  // namespace

Handle Open(const char* path, unsigned flags) {
    unsigned critical = dos32::CriticalErrors();
    int refused = dos32::NameError(path);
    if (refused != 0) {
        errno = refused;
        return NoHandle;
    }
    // DOS opens a directory as if it were a file.
    if (IsDirectory(path)) {
        errno = EISDIR;
        return NoHandle;
    }
    bool read = (flags & OpenRead) != 0;
    bool write = (flags & OpenWrite) != 0;
    int oflags = (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY) | O_BINARY;
    if (flags & OpenCreate) oflags |= O_CREAT;
    if (flags & OpenTruncate) oflags |= O_TRUNC;
    if (flags & OpenExclusive) oflags |= O_EXCL;
    int fd = ::open(path, oflags, S_IRUSR | S_IWUSR);
    if (fd < 0 && errno == EACCES && (flags & OpenCreate) == 0) fd = OpenHidden(path, read, write);
    if (fd < 0) {
        dos32::ExplainFailure(critical);
        return NoHandle;
    }
    msdos::Opened(fd, path);
    return fd;
}

long Read(Handle file, void* buffer, std::size_t size) {
    unsigned critical = dos32::CriticalErrors();
    long count = ::read(Descriptor(file), buffer, size);
    if (count < 0) dos32::ExplainFailure(critical);
    return count;
}

// DOS tells a full disk only by writing fewer bytes than asked.
long Write(Handle file, const void* buffer, std::size_t size) {
    unsigned critical = dos32::CriticalErrors();
    long written = ::write(Descriptor(file), buffer, size);
    if (written < 0) dos32::ExplainFailure(critical);
    return written;
}

bool Seek(Handle file, std::int64_t offset) {
    if (offset < 0 || offset > 0x7FFFFFFFLL) {
        errno = EINVAL;
        return false;
    }
    return ::lseek(Descriptor(file), static_cast<off_t>(offset), SEEK_SET) >= 0;
}

std::int64_t Size(Handle file) { return ::filelength(Descriptor(file)); }

bool Close(Handle file) {
    msdos::Closing(Descriptor(file));
    bool closed = ::close(Descriptor(file)) == 0;
    return msdos::Closed(Descriptor(file)) && closed;
}

// DOS names need no conversion: real names and stored names are alike.
bool Remove(const char* path, bool) { return ::unlink(path) == 0; }

void Pause(unsigned milliseconds) { ::delay(milliseconds); }

}  // namespace sys
