// The DOS side of running another program in place of this one: DJGPP's
// execv starts it, waits for it and ends this program with its status (DOS
// can't replace a program), no shell, no search of PATH.
#include "platform/process/system.h"

#include <process.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/conio/conio.h"
#include "platform/dosfile/dosfile.h"

namespace dos {

void SystemExec(const char* path, const char* const* arguments) {
    flushall();
    ConsoleSuspend();
    ::execv(path, const_cast<char* const*>(arguments));
    int failure = errno;
    ConsoleResume();
    errno = failure;
}

}  // namespace dos
