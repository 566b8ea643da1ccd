// The POSIX side of the process: execv starts the program in place of this
// one, with no shell and no search of PATH; messages name the program in
// lower case and take UTF-8 where the locale does.
#include "platform/process/system.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/posix/posix.h"
#include "platform/posix/terminal.h"

namespace dos {

int SystemStart(const char* path, const char* const* arguments) {
    char native[PATH_MAX];
    if (!posix::NativePath(path, native, sizeof native)) return ENAMETOOLONG;
    execv(native, const_cast<char* const*>(arguments));
    return errno;
}

const char* SystemProgramName() { return "parvane"; }

const char* SystemErrorText(int error) { return std::strerror(error); }

int SystemMessageColumns() { return 0; }

bool SystemMessagesUtf8() { return terminal::LocaleIsUtf8(); }

}  // namespace dos
