// What the Windows side of the platform layer shares: names converted for
// the wide (UTF-16) calls, and errno set from the system's error codes.
// Only platform/windows and its tests include this.
#pragma once

#include <cstddef>
#include <string>

namespace windows {

// The longest name or command line the wide calls take, in UTF-16 units
// with the terminator.
constexpr std::size_t WideLimit = 32768;

// Every wide name below is a std::wstring of the calling function's own, so
// that no two calls (nor the console's reader thread) ever share a buffer.

// The UTF-16 form of a stored name into out, each byte read in the OEM
// code page: the console's, in which a DOS program under Windows named its
// files (what SetFileApisToOEM gives the ANSI calls), so that a byte means
// one character on the screen and in a name, and a VORN.INI written on DOS
// names the same files here. Backslashes and slashes stay as they are.
// False, out then empty, when it would not fit in WideLimit (errno
// ENAMETOOLONG) or the bytes are no text of that code page (EINVAL: a lead
// byte alone in a code page of two-byte characters).
bool Widen(const char* text, std::wstring& out);

// The full path of a name into out, as GetFullPathNameW gives it (trailing
// dots and spaces of the last part dropped). False (errno set) when the
// system can't give it.
bool FullPathName(const wchar_t* name, std::wstring& out);

// The bytes of UTF-16 text in the OEM code page, as Widen reads them back;
// empty when a character has no byte there.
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
// without POSIX renames (see files::Replace): beside it, under its name
// with AsideSuffix appended. Written to out; false when it would not fit in
// WideLimit.
constexpr wchar_t AsideSuffix[] = L".replaced~";
bool AsideName(const wchar_t* name, std::wstring& out);

}  // namespace windows
