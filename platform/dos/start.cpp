// The checks before a program starts, over the attributes DOS keeps.
#include "platform/dos/start.h"

#include <cerrno>

#include "platform/dos/calls.h"
#include "platform/dos/names.h"

namespace msdos {

int ProgramError(const char* path) {
    unsigned attributes = 0;
    if (!GetAttributes(path, &attributes)) return errno;
    if ((attributes & Directory) != 0) return EACCES;
    return IsDosProgram(path) ? 0 : ENOEXEC;
}

}  // namespace msdos
