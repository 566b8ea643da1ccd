// Names on a DOS without long names. Such a DOS cuts every part of a
// longer name to 8.3 by itself (JUNEBIDS99.TXT opens JUNEBIDS.TXT, which
// may be another file), so the program refuses those names instead.
#pragma once

namespace dos32 {

// True when every part of path (the folders and the file, behind a drive
// letter) is a DOS name of at most 8 characters, a dot and 3 more.
bool IsShortName(const char* path);

// True when DOS takes path as it is: a short name, or any name on a drive
// that has long names (Windows 9x, DOSLFN).
bool NameFitsDrive(const char* path);

}  // namespace dos32
