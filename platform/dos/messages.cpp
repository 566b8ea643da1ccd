// How the program's messages on standard error look on DOS, the same under
// both DOS builds: they name the program in capitals, as DOS tools do, in
// rows that fit the 80-column screen, in ASCII.
#include "platform/system.h"

#include <cstring>

#include "platform/dos/errors.h"

namespace sys {

const char* ProgramName() { return "PARVANE"; }

int MessageColumns() { return 80; }

bool MessagesUtf8() { return false; }

// DOS's own reasons have their own words; the rest are the C library's.
const char* OwnErrorText(int error) {
    const char* own = msdos::ErrorText(error);
    return own != nullptr ? own : std::strerror(error);
}

}  // namespace sys
