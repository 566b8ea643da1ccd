// Running another program in place of this one, with execv: no shell, no
// search of PATH.
#include "platform/process/process.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>

#include "platform/conio/conio.h"
#include "platform/dosfile/dosfile.h"
#include "platform/posix/posix.h"

namespace dos {

namespace {

constexpr int MaxArguments = 64;  // arg0 included

}  // namespace

int execl(const char* path, const char* arg0, ...) {
    if (path == nullptr) {
        errno = EFAULT;
        return -1;
    }
    const char* arguments[MaxArguments + 1];
    int count = 0;
    va_list more;
    va_start(more, arg0);
    for (const char* argument = arg0; argument != nullptr; argument = va_arg(more, const char*)) {
        if (count == MaxArguments) {
            va_end(more);
            errno = E2BIG;
            return -1;
        }
        arguments[count++] = argument;
    }
    va_end(more);
    arguments[count] = nullptr;

    char native[PATH_MAX];
    if (!posix::NativePath(path, native, sizeof native)) {
        errno = ENAMETOOLONG;
        return -1;
    }

    flushall();
    ConsoleSuspend();
    execv(native, const_cast<char* const*>(arguments));
    int failure = errno;
    ConsoleResume();
    errno = failure;
    return -1;
}

}  // namespace dos
