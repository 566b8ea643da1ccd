// Running another program in place of this one: the argument list is
// gathered and the console handed over here, once for every system; the
// system's side only starts the program.
#include "platform/process/process.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "platform/conio/conio.h"
#include "platform/dosfile/dosfile.h"
#include "platform/system.h"

namespace process {

namespace {

const int MaxArguments = 64;  // arg0 included

// Hands the process to the program: what this one wrote goes out first, the
// terminal is in its own modes for the program, and when the program could
// not be started the console is this one's again.
int HandOver(const char* path, const char* const* arguments) {
    dosfile::flushall();
    std::fflush(nullptr);
    conio::ConsoleSuspend();
    int failure = sys::Start(path, arguments);
    conio::ConsoleResume();
    errno = failure;
    return -1;
}

}  // namespace

int execl(const char* path, const char* arg0, ...) {
    if (path == nullptr) {
        errno = EFAULT;
        return -1;
    }
    const char* arguments[MaxArguments + 1];
    int count = 0;
    std::va_list more;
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
    return HandOver(path, arguments);
}

}  // namespace process
