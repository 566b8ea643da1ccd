// Running another program in place of this one: the argument list is
// gathered here, the system's side starts the program.
#include "platform/process/process.h"

#include <cerrno>
#include <cstdarg>

#include "platform/process/system.h"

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
    SystemExec(path, arguments);
    return -1;
}

}  // namespace dos
