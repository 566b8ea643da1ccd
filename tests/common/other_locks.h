// The locks that other programs take of a file on POSIX, for the tests that
// a store waits for each of them and each of them waits for a store: flock,
// as every copy of this program takes it; the record locks of lockf and
// fcntl, of the whole file or of its first bytes; the record lock of one
// byte far beyond the end that wine's server takes for the Windows build's
// LockFile; and, on Linux, a record lock of an open file description.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>

namespace other_locks {

enum class Kind {
    Flock,
    LockfWholeFile,
    FirstBytes,
    WineByte,
#if defined(F_OFD_SETLK)
    OpenDescription,
#endif
};

struct KindCase {
    const char* name;
    Kind kind;
};

inline void PrintTo(const KindCase& c, std::ostream* out) { *out << c.name; }

// Every kind, for INSTANTIATE_TEST_SUITE_P's ValuesIn.
inline const KindCase Kinds[] = {
    {"Flock", Kind::Flock},
    {"LockfOfTheWholeFile", Kind::LockfWholeFile},
    {"FcntlOfTheFirstBytes", Kind::FirstBytes},
    {"WinesLockOfTheWindowsBuildsByte", Kind::WineByte},
#if defined(F_OFD_SETLK)
    {"OpenFileDescriptionLock", Kind::OpenDescription},
#endif
};

// The byte the Windows and the DOS build lock, 0x7FFFFFF0.
constexpr off_t WindowsByte = 0x7FFFFFF0;

enum class Took {
    Taken,
    Busy,    // another lock is in the way
    Failed,  // the call failed otherwise
};

inline Took Answer(int result) {
    if (result == 0) return Took::Taken;
    return errno == EWOULDBLOCK || errno == EAGAIN || errno == EACCES ? Took::Busy : Took::Failed;
}

// Asks with command (F_SETLK, F_OFD_SETLK) for a write lock of length bytes
// from start (0: to the end, however far the file grows).
inline Took TryWriteLock(int fd, int command, off_t start, off_t length) {
    struct ::flock range;
    std::memset(&range, 0, sizeof range);
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = start;
    range.l_len = length;
    return Answer(::fcntl(fd, command, &range));
}

// Asks once, without waiting, for the exclusive lock of that kind of the
// file fd has open. A record lock of the process (all but flock and the
// open description's) is held until the process closes any descriptor of
// the file or ends; the others until fd's description is closed.
inline Took TryTake(Kind kind, int fd) {
    switch (kind) {
    case Kind::Flock: return Answer(::flock(fd, LOCK_EX | LOCK_NB));
    case Kind::LockfWholeFile:
        return Answer(::lseek(fd, 0, SEEK_SET) == 0 ? ::lockf(fd, F_TLOCK, 0) : -1);
    case Kind::FirstBytes: return TryWriteLock(fd, F_SETLK, 0, 10);
    case Kind::WineByte: return TryWriteLock(fd, F_SETLK, WindowsByte, 1);
#if defined(F_OFD_SETLK)
    case Kind::OpenDescription: return TryWriteLock(fd, F_OFD_SETLK, 0, 0);
#endif
    }
    return Took::Failed;
}

}  // namespace other_locks
