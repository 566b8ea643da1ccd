// The DOS side of running another program in place of this one: DJGPP's
// execv starts it, waits for it and ends this program with its status (DOS
// can't replace a program), no search of PATH. Only a .EXE, .COM or .BAT
// is started: execv hands any other name to COMMAND.COM as a command, which
// would answer "Illegal command" with a status of its own.
#include "platform/process/system.h"

#include <process.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/conio/conio.h"
#include "platform/dos/critical.h"
#include "platform/dos/shortnames.h"
#include "platform/dosfile/dosfile.h"

namespace dos {

namespace {

// The extension DOS runs the file by: .EXE, .COM, or .BAT through COMMAND.COM.
bool IsDosProgram(const char* path) {
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
    const char* dot = std::strrchr(name, '.');
    if (dot == nullptr || std::strlen(dot) != 4) return false;
    char extension[4];
    for (int i = 0; i < 3; ++i)
        extension[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(dot[i + 1])));
    extension[3] = '\0';
    return std::strcmp(extension, "EXE") == 0 || std::strcmp(extension, "COM") == 0 ||
           std::strcmp(extension, "BAT") == 0;
}

}  // namespace

void SystemExec(const char* path, const char* const* arguments) {
    // DOS would start the program its 8.3 name cuts this one to.
    if (!msdos::NameFitsDrive(path)) {
        errno = ENAMETOOLONG;
        return;
    }
    if (!IsDosProgram(path)) {
        errno = ::access(path, F_OK) == 0 ? ENOEXEC : ENOENT;
        return;
    }
    flushall();
    ConsoleSuspend();
    // The compiler meets DOS's own Ctrl-C and critical error handling.
    msdos::ReleaseDosInterrupts();
    ::execv(path, const_cast<char* const*>(arguments));
    int failure = errno;
    msdos::CatchDosInterrupts();
    ConsoleResume();
    errno = failure;
}

}  // namespace dos
