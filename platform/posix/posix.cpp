// The helpers that the POSIX side of the platform layer shares (posix.h).
#include "platform/posix/posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace posix {

bool NativePath(const char* path, char* out, std::size_t size) {
    if (size == 0) return false;
    std::size_t i = 0;
    for (; path[i]; ++i) {
        if (i + 1 >= size) {
            out[i] = '\0';
            return false;
        }
        out[i] = path[i] == '\\' ? '/' : path[i];
    }
    out[i] = '\0';
    return true;
}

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

}  // namespace posix
