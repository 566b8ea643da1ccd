// Names for the wide calls and errno for Windows errors.
#include "platform/windows/win32.h"

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <cwchar>

namespace windows {

bool Widen(const char* text, std::wstring& out) {
    out.clear();
    std::size_t bytes = std::strlen(text);
    if (bytes >= WideLimit) {
        errno = ENAMETOOLONG;
        return false;
    }
    if (bytes == 0) return true;
    int length = static_cast<int>(bytes);
    int units = MultiByteToWideChar(CP_OEMCP, MB_ERR_INVALID_CHARS, text, length, nullptr, 0);
    if (units <= 0 || static_cast<std::size_t>(units) >= WideLimit) {
        errno = units <= 0 ? EINVAL : ENAMETOOLONG;
        return false;
    }
    out.resize(static_cast<std::size_t>(units));
    if (MultiByteToWideChar(CP_OEMCP, MB_ERR_INVALID_CHARS, text, length, out.data(), units) !=
        units) {
        out.clear();
        errno = EINVAL;
        return false;
    }
    return true;
}

bool FullPathName(const wchar_t* name, std::wstring& out) {
    out.clear();
    // The size asked for counts the terminator; the length given back not.
    DWORD size = GetFullPathNameW(name, 0, nullptr, nullptr);
    if (size == 0) return SetErrnoFromLastError(), false;
    if (size > WideLimit) return SetErrno(ERROR_FILENAME_EXCED_RANGE), false;
    out.resize(size);
    DWORD length = GetFullPathNameW(name, size, out.data(), nullptr);
    if (length == 0 || length >= size) {
        out.clear();
        return SetErrno(length == 0 ? GetLastError() : ERROR_FILENAME_EXCED_RANGE), false;
    }
    out.resize(length);
    return true;
}

std::string Narrow(const wchar_t* text, std::size_t length) {
    std::string narrow;
    if (length == 0 || length > 0x7FFFFFF) return narrow;
    int units = static_cast<int>(length);
    // No near character in the place of one the code page lacks: that
    // would name another file.
    BOOL lacking = FALSE;
    int bytes = WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, text, units, nullptr, 0,
                                    nullptr, &lacking);
    if (bytes <= 0 || lacking) return narrow;
    narrow.resize(static_cast<std::size_t>(bytes));
    if (WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, text, units, narrow.data(), bytes,
                            nullptr, &lacking) != bytes ||
        lacking)
        narrow.clear();
    return narrow;
}

int SetErrno(unsigned long error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY: errno = ENOENT; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_CANNOT_MAKE: errno = EACCES; break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: errno = EEXIST; break;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW: errno = ENAMETOOLONG; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: errno = ENOMEM; break;
    case ERROR_INVALID_HANDLE: errno = EBADF; break;
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH: errno = ENOEXEC; break;
    case ERROR_TOO_MANY_OPEN_FILES: errno = EMFILE; break;
    case ERROR_NEGATIVE_SEEK:
    case ERROR_INVALID_PARAMETER: errno = EINVAL; break;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: errno = EPIPE; break;
    default: errno = EIO; break;
    }
    return -1;
}

int SetErrnoFromLastError() { return SetErrno(GetLastError()); }

bool IsDeviceName(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
    }
    // The name up to its first dot or its end, with trailing spaces dropped.
    std::size_t length = 0;
    while (name[length] && name[length] != '.') ++length;
    while (length > 0 && name[length - 1] == ' ') --length;
    char upper[8];
    if (length == 0 || length >= sizeof upper) return false;
    for (std::size_t i = 0; i < length; ++i) {
        char c = name[i];
        upper[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    upper[length] = '\0';
    static const char* const Plain[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* device : Plain) {
        if (std::strcmp(upper, device) == 0) return true;
    }
    if (length == 4 && (std::strncmp(upper, "COM", 3) == 0 || std::strncmp(upper, "LPT", 3) == 0))
        return upper[3] >= '1' && upper[3] <= '9';
    return false;
}

bool AsideName(const wchar_t* name, std::wstring& out) {
    std::size_t length = std::wcslen(name);
    std::size_t suffix = sizeof AsideSuffix / sizeof AsideSuffix[0];  // with the terminator
    if (length + suffix > WideLimit) return false;
    out.assign(name, length);
    out += AsideSuffix;
    return true;
}

}  // namespace windows
