// What the POSIX side of the platform layer shares: paths as POSIX names
// them (DOS backslashes become slashes), and the standard descriptors kept
// taken.
#pragma once

#include <cstddef>

#include "platform/paths/paths.h"

namespace posix {

// Writes the POSIX path for a DOS-style path: at most size - 1 characters
// and a terminator; false when it had to be cut.
bool NativePath(const char* path, char* out, std::size_t size);

// Copies a name that is the system's own spelling already (a real name, see
// files::ResolveLinks) into out; false when it doesn't fit.
using paths::CopyName;

// Gives each closed standard descriptor (input, output, error) the null
// device, so that no file opened later takes its place: keys would be read
// from that file, screens written into it. Runs once, before the first file
// is opened and when the console is set up, whichever comes first.
void GuardStandardDescriptors();

}  // namespace posix
