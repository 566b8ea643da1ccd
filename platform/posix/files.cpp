// Questions about files, answered by POSIX stat: a file is its device and
// inode number.
#include "platform/dosfile/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dosfile/sysfile.h"

namespace dos {

bool SameFile(FILE* stream, const char* path) {
    struct ::stat open;
    struct ::stat named;
    return ::fstat(fileno(stream), &open) == 0 && dos::stat(path, &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool IsRegularFile(FILE* stream) {
    struct ::stat info;
    return ::fstat(fileno(stream), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace dos

namespace dos::sys {

void GuardStandardDescriptors() {
    static bool guarded = false;
    if (guarded) return;
    guarded = true;
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

}  // namespace dos::sys
