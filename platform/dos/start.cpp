// The checks before a program starts, over the attributes DOS keeps, and
// what the program says of the compile step.
#include "platform/dos/start.h"

#include <cerrno>

#include "platform/dos/calls.h"
#include "platform/dos/names.h"
#include "platform/system.h"

namespace msdos {

int ProgramError(const char* path) {
    unsigned attributes = 0;
    if (!GetAttributes(path, &attributes)) return errno;
    if ((attributes & Directory) != 0) return EACCES;
    return IsDosProgram(path) ? 0 : ENOEXEC;
}

}  // namespace msdos

namespace sys {

// DOS can't start a program in this one's place: it stays in memory below it.
const char* CompileStepText() {
    return "When the compiler starts, parvane stays in memory while it runs and\n"
           "then ends with the compiler's exit status.\n";
}

}  // namespace sys
