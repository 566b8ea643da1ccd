// The POSIX side of running another program in place of this one, with
// execv: no shell, no search of PATH.
#include "platform/process/system.h"

#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/conio/conio.h"
#include "platform/dosfile/dosfile.h"
#include "platform/posix/posix.h"

namespace dos {

void SystemExec(const char* path, const char* const* arguments) {
    char native[PATH_MAX];
    if (!posix::NativePath(path, native, sizeof native)) {
        errno = ENAMETOOLONG;
        return;
    }

    flushall();
    ConsoleSuspend();
    execv(native, const_cast<char* const*>(arguments));
    int failure = errno;
    ConsoleResume();
    errno = failure;
}

}  // namespace dos
