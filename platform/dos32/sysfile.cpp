// The system's side of the text streams on DOS: DOS handles through DJGPP's
// POSIX-like calls, always opened binary (the streams keep their own CR, LF
// and Ctrl-Z rules), and the full name of every file opened.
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

#include "platform/dos32/critical.h"
#include "platform/dos32/msdos.h"
#include "platform/dos32/shortnames.h"

namespace dos32 {

namespace {

// Far more handles than the program ever has open at once.
constexpr int KnownHandles = 64;

struct OpenFile {
    char name[NameLimit];
    bool locked;
};
OpenFile g_open[KnownHandles];

bool Known(int handle) { return handle >= 0 && handle < KnownHandles; }

char Fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool FullName(const char* path, char* name) {
    if (path[0] == '\0' || !::__file_exists(path)) return false;
    return ::_truename_sfn(path, name) != nullptr || ::_truename(path, name) != nullptr;
}

bool SameName(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = *a == '\\' ? '/' : Fold(*a);
        char y = *b == '\\' ? '/' : Fold(*b);
        if (x != y) return false;
    }
    return *a == *b;
}

const char* OpenName(int handle) {
    return Known(handle) && g_open[handle].name[0] ? g_open[handle].name : nullptr;
}

void RememberName(int handle, const char* path) {
    if (!Known(handle) || !FullName(path, g_open[handle].name)) return;
    g_open[handle].locked = false;
}

void ForgetName(int handle) {
    if (Known(handle)) g_open[handle] = OpenFile{};
}

void RememberLock(int handle) {
    if (Known(handle)) g_open[handle].locked = true;
}

void ReleaseLock(int handle) {
    if (!Known(handle) || !g_open[handle].locked) return;
    ::unlock(handle, files::LockOffset, files::LockLength);
    g_open[handle].locked = false;
}

}  // namespace dos32

namespace sys {

namespace {

int Descriptor(Handle file) { return static_cast<int>(file); }

bool IsDirectory(const char* path) {
    struct ::stat info;
    return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

Handle Open(const char* path, unsigned flags) {
    if (!dos32::NameFitsDrive(path)) {
        errno = ENAMETOOLONG;
        return NoHandle;
    }
    unsigned critical = dos32::CriticalErrors();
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
    if (fd < 0) {
        dos32::ExplainFailure(critical);
        return NoHandle;
    }
    dos32::RememberName(fd, path);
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
    dos32::ReleaseLock(Descriptor(file));
    dos32::ForgetName(Descriptor(file));
    return ::close(Descriptor(file)) == 0;
}

// DOS names need no conversion: real names and stored names are alike.
bool Remove(const char* path, bool) { return ::unlink(path) == 0; }

void Pause(unsigned milliseconds) { ::delay(milliseconds); }

}  // namespace sys
