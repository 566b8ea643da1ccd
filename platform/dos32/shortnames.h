// Names as this build takes them: DOS's rules (platform/dos/names.h), on a
// drive without long names or with them (Windows 9x, DOSLFN).
#pragma once

namespace dos32 {

// 0 when DOS takes path as it is on its drive; else the errno that says
// why not (msdos::NameError).
int NameError(const char* path);

}  // namespace dos32
