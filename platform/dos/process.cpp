// The DOS side of the process. DJGPP's execv starts a program, waits for it
// and ends this program with its status (DOS can't replace a program), no
// search of PATH. Only a .EXE, .COM or .BAT is started: execv hands any
// other name to COMMAND.COM as a command, which would answer "Illegal
// command" with a status of its own. Messages name the program in capitals,
// as DOS tools do, in rows that fit the 80-column screen, in ASCII.
#include "platform/process/system.h"

#include <process.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/dos/critical.h"
#include "platform/dos/shortnames.h"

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

int SystemStart(const char* path, const char* const* arguments) {
    // DOS would start the program its 8.3 name cuts this one to.
    if (!msdos::NameFitsDrive(path)) return ENAMETOOLONG;
    if (!IsDosProgram(path)) return ::access(path, F_OK) == 0 ? ENOEXEC : ENOENT;
    // The compiler meets DOS's own Ctrl-C and critical error handling.
    msdos::ReleaseDosInterrupts();
    ::execv(path, const_cast<char* const*>(arguments));
    int failure = errno;
    msdos::CatchDosInterrupts();
    return failure;
}

const char* SystemProgramName() { return "PARVANE"; }

// DOS's critical errors have their own words; the rest are the C library's.
const char* SystemErrorText(int error) {
    const char* critical = msdos::CriticalErrorText(error);
    return critical != nullptr ? critical : std::strerror(error);
}

int SystemMessageColumns() { return 80; }

bool SystemMessagesUtf8() { return false; }

}  // namespace dos
