// The DOS side of the process. DJGPP's execv starts a program, waits for it
// and ends this program with its status (DOS can't replace a program), no
// search of PATH. Only a .EXE, .COM or .BAT is started (platform/dos/start.h):
// execv hands any other name to COMMAND.COM as a command, which would
// answer "Illegal command" with a status of its own.
#include "platform/system.h"

#include <process.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/start.h"
#include "platform/dos32/critical.h"
#include "platform/dos32/shortnames.h"

namespace sys {

int Start(const char* path, const char* const* arguments) {
    // DOS would start another program than the one named.
    int refused = dos32::NameError(path);
    if (refused == 0) refused = msdos::ProgramError(path);
    if (refused != 0) return refused;
    // The compiler meets DOS's own Ctrl-C and critical error handling.
    dos32::ReleaseDosInterrupts();
    ::execv(path, const_cast<char* const*>(arguments));
    int failure = errno;
    dos32::CatchDosInterrupts();
    return failure;
}

// No runtime linked into the program asks for a notice.
const char* VersionNotice() { return ""; }

}  // namespace sys
