// Temporary: the few POSIX calls of the stream layer, mapped onto the
// Windows side of the streams (sysfile.h), so that the stream layer builds
// for Windows as it stands. Included by dosfile.cpp alone, after every other
// header; the stream layer that calls sysfile.h itself replaces it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/dosfile/sysfile.h"

#ifndef O_RDONLY
#define O_RDONLY 0
#define O_WRONLY 1
#define O_RDWR 2
#endif
#ifndef O_ACCMODE
#define O_ACCMODE 3
#endif
#ifndef O_CREAT
#define O_CREAT 0x0100
#define O_TRUNC 0x0200
#define O_EXCL 0x0400
#endif
#define O_CLOEXEC 0
#define O_NOCTTY 0
#define O_NONBLOCK 0
#define O_NOFOLLOW 0
#define F_GETFL 3
#define F_SETFL 4

inline dos::sys::Handle ShimHandle(int fd) { return static_cast<dos::sys::Handle>(fd); }

inline int ShimOpen(const char* path, int flags, int) {
    unsigned mode = 0;
    int access = flags & O_ACCMODE;
    if (access != O_WRONLY) mode |= dos::sys::OpenRead;
    if (access != O_RDONLY) mode |= dos::sys::OpenWrite;
    if (flags & O_CREAT) mode |= dos::sys::OpenCreate;
    if (flags & O_TRUNC) mode |= dos::sys::OpenTruncate;
    if (flags & O_EXCL) mode |= dos::sys::OpenExclusive;
    dos::sys::Handle file = dos::sys::Open(path, mode);
    return file == dos::sys::NoHandle ? -1 : static_cast<int>(file);
}

inline int ShimClose(int fd) { return dos::sys::Close(ShimHandle(fd)) ? 0 : -1; }

inline ssize_t ShimRead(int fd, void* buffer, std::size_t size) {
    return dos::sys::Read(ShimHandle(fd), buffer, size);
}

inline ssize_t ShimWrite(int fd, const void* buffer, std::size_t size) {
    return dos::sys::Write(ShimHandle(fd), buffer, size) ? static_cast<ssize_t>(size) : -1;
}

// The stream layer seeks to absolute offsets only.
inline off_t ShimLseek(int fd, off_t offset, int origin) {
    if (origin != SEEK_SET) {
        errno = EINVAL;
        return -1;
    }
    return dos::sys::Seek(ShimHandle(fd), offset) ? offset : -1;
}

inline int ShimFstat(int fd, struct ::stat* info) {
    std::memset(info, 0, sizeof *info);
    std::int64_t size = dos::sys::Size(ShimHandle(fd));
    info->st_mode = size >= 0 ? S_IFREG : S_IFCHR;
    info->st_size = size >= 0 ? static_cast<decltype(info->st_size)>(size) : 0;
    return 0;
}

inline int ShimFcntl(int, int, ...) { return 0; }

inline int ShimFtruncate(int fd, off_t size) {
    return dos::sys::Truncate(ShimHandle(fd), size) ? 0 : -1;
}

inline int ShimUnlink(const char* path) { return dos::sys::Remove(path) ? 0 : -1; }

inline int ShimStat(const char* path, struct ::stat* info) {
    int fd = ShimOpen(path, O_RDONLY, 0);
    if (fd < 0) return -1;
    ShimFstat(fd, info);
    ShimClose(fd);
    return 0;
}

#define open(...) ShimOpen(__VA_ARGS__)
#define close(...) ShimClose(__VA_ARGS__)
#define read(...) ShimRead(__VA_ARGS__)
#define write(...) ShimWrite(__VA_ARGS__)
#define lseek(...) ShimLseek(__VA_ARGS__)
#define fstat(...) ShimFstat(__VA_ARGS__)
#define fcntl(...) ShimFcntl(__VA_ARGS__)
#define ftruncate(...) ShimFtruncate(__VA_ARGS__)
#define unlink(...) ShimUnlink(__VA_ARGS__)
#define stat(...) ShimStat(__VA_ARGS__)
