// The POSIX side of the process: execv starts the program in place of this
// one, with no shell and no search of PATH; messages name the program in
// lower case and take UTF-8 where the locale does.
#include "platform/system.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/posix/posix.h"
#include "platform/posix/terminal.h"

namespace sys {

int Start(const char* path, const char* const* arguments) {
    char native[PATH_MAX];
    if (!posix::NativePath(path, native, sizeof native)) return ENAMETOOLONG;
    execv(native, const_cast<char* const*>(arguments));
    return errno;
}

// The compiler runs in the program's place.
const char* CompileStepText() {
    return "When the compiler starts, it runs in place of parvane and its status is\n"
           "the run's.\n";
}

// No runtime linked into the program asks for a notice.
const char* VersionNotice() { return ""; }

const char* ProgramName() { return "parvane"; }

const char* OwnErrorText(int error) { return std::strerror(error); }

int MessageColumns() { return 0; }

bool MessagesUtf8() { return posix::LocaleIsUtf8(); }

}  // namespace sys
