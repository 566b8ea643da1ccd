// What the Windows side of the platform layer shares: names converted for
// the wide (UTF-16) calls, and errno set from the system's error codes.
// Only platform/windows and its tests include this.
#pragma once

#include <cstddef>
#include <string>

namespace dos::win32 {

// The longest name or command line the wide calls take, in UTF-16 units
// with the terminator.
constexpr std::size_t WideLimit = 32768;

// The UTF-16 form of a stored name. Bytes that are valid UTF-8 are read as
// UTF-8; anything else as the system's ANSI code page, so that no byte is
// lost either way. Backslashes and slashes stay as they are. Writes at most
// size units with the terminator; false (errno ENAMETOOLONG) when cut.
bool Widen(const char* text, wchar_t* out, std::size_t size);

// The UTF-8 form of UTF-16 text.
std::string Narrow(const wchar_t* text, std::size_t length);

// Sets errno for a Windows error code (GetLastError()) and returns -1.
int SetErrno(unsigned long error);
int SetErrnoFromLastError();

// True when the last component of a name is a reserved device name (CON,
// PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, CONIN$, CONOUT$), with or
// without an extension and in any case: such a name opens the device in
// every directory.
bool IsDeviceName(const char* path);

// Where a file that is replaced while it is open stands for an instant
// without POSIX renames (see dos::files::Replace): beside it, under its name
// with AsideSuffix appended. Written to out (size units with the
// terminator); false when it doesn't fit.
constexpr wchar_t AsideSuffix[] = L".replaced~";
bool AsideName(const wchar_t* name, wchar_t* out, std::size_t size);

}  // namespace dos::win32
