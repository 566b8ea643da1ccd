// What both DOS sides ask before they start a program (the compile step).
#pragma once

namespace msdos {

// 0 when path names a file DOS runs by its extension (names.h); else the
// reason, as an errno value: ENOENT (no such file), EACCES (a directory),
// ENOEXEC (a file DOS does not run), or the critical error of a disk that
// failed (errors.h). Asked while the program's own critical error handler
// is in place, so that a drive with no disk in it fails as any other
// call, before DOS's own handler would ask the user or a DPMI host fall
// over.
int ProgramError(const char* path);

}  // namespace msdos
