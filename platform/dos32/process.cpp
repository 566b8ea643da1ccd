// The DOS side of the process. DJGPP's execv starts a program, waits for it
// and ends this program with its status (DOS can't replace a program), no
// search of PATH. Only a .EXE, .COM or .BAT is started: execv hands any
// other name to COMMAND.COM as a command, which would answer "Illegal
// command" with a status of its own. Messages name the program in capitals,
// as DOS tools do, in rows that fit the 80-column screen, in ASCII.
#include "platform/system.h"

#include <process.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/dos32/critical.h"
#include "platform/dos32/shortnames.h"

namespace sys {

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

int Start(const char* path, const char* const* arguments) {
    // DOS would start the program its 8.3 name cuts this one to.
    if (!dos32::NameFitsDrive(path)) return ENAMETOOLONG;
    if (!IsDosProgram(path)) return ::access(path, F_OK) == 0 ? ENOEXEC : ENOENT;
    // The compiler meets DOS's own Ctrl-C and critical error handling.
    dos32::ReleaseDosInterrupts();
    ::execv(path, const_cast<char* const*>(arguments));
    int failure = errno;
    dos32::CatchDosInterrupts();
    return failure;
}

// DOS can't start a program in this one's place: it stays in memory below it.
const char* CompileStepText() {
    return "When the compiler starts, parvane stays in memory while it runs and\n"
           "then ends with the compiler's exit status.\n";
}

const char* ProgramName() { return "PARVANE"; }

// DOS's critical errors have their own words; the rest are the C library's.
const char* OwnErrorText(int error) {
    const char* critical = dos32::CriticalErrorText(error);
    return critical != nullptr ? critical : std::strerror(error);
}

int MessageColumns() { return 80; }

bool MessagesUtf8() { return false; }

}  // namespace sys
