// DOS's own reasons for a failure, beyond the C library's errno values, the
// same under both DOS builds: the critical errors DOS reports through INT
// 24h (a write-protected disk, a drive with no disk in it, ...), and a name
// DOS would read as another one (names.h).
#pragma once

namespace msdos {

// errno for DOS's critical error codes 0 to 12 (0 write-protected, 2 drive
// not ready, ...): CriticalErrnoBase + the code.
const int CriticalErrnoBase = 64;
const int CriticalErrorCodes = 13;

// errno for a name that holds a character DOS does not keep.
const int BadCharacterErrno = CriticalErrnoBase + CriticalErrorCodes;

// The errno of a critical error code as INT 24h gives it (the low byte of
// DI); a code beyond the known ones is a general failure.
int CriticalErrno(unsigned code);

// DOS's words for one of the errno values above ("Drive not ready"); nullptr
// for any other.
const char* ErrorText(int error);

}  // namespace msdos
