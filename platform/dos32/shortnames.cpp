// DJGPP's word on whether a drive has long names, asked only for a name
// that needs them.
#include "platform/dos32/shortnames.h"

#include <fcntl.h>

#include "platform/dos/names.h"

namespace dos32 {

int NameError(const char* path) {
    int error = msdos::NameError(path, false);
    return error != 0 && ::_use_lfn(path) != 0 ? msdos::NameError(path, true) : error;
}

}  // namespace dos32
