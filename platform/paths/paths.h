// What the system sides do alike with the names of files: a name copied
// whole or not at all, and the folder part of a name as DOS and Windows
// spell it.
#pragma once

#include <cstddef>

namespace paths {

// Copies name as it stands into out (size characters, the terminator
// included); false, and out untouched, when it doesn't fit.
bool CopyName(const char* name, char* out, std::size_t size);

// The length of the folder part of a DOS or Windows name, its last
// separator included: a backslash, a slash, or the colon after a drive
// letter ("C:NAME" is NAME in the drive's current folder); 0 for a name
// alone.
std::size_t DosDirectoryLength(const char* name);

}  // namespace paths
