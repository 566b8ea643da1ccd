// The system side of the text streams on Windows: files by HANDLE through
// the wide calls, as bytes (no C runtime and so no text mode in between).
// Files are shared for reading, writing and deleting, as POSIX files are, so
// another program may read a file this one writes and a file still open may
// be renamed over. A missing file is missing at once: only the opener of a
// file that files::Replace replaces waits for it (files::OpenReplaceable).
#include "platform/system.h"

#include <windows.h>

#include <cerrno>
#include <string>

#include "platform/windows/win32.h"

namespace sys {

namespace {

HANDLE AsHandle(Handle file) { return reinterpret_cast<HANDLE>(file); }

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

DWORD Disposition(unsigned flags) {
    bool create = flags & OpenCreate;
    bool truncate = flags & OpenTruncate;
    if (create && (flags & OpenExclusive)) return CREATE_NEW;
    if (create) return truncate ? CREATE_ALWAYS : OPEN_ALWAYS;
    return truncate ? TRUNCATE_EXISTING : OPEN_EXISTING;
}

HANDLE OpenName(const wchar_t* name, DWORD access, DWORD disposition) {
    return CreateFileW(name, access, ShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

bool IsDirectory(const wchar_t* name) {
    DWORD attributes = GetFileAttributesW(name);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

Handle Open(const char* path, unsigned flags) {
    if (path == nullptr || (flags & (OpenRead | OpenWrite)) == 0) {
        errno = EINVAL;
        return NoHandle;
    }
    std::wstring name;
    if (!windows::Widen(path, name)) return NoHandle;
    DWORD access = 0;
    if (flags & OpenRead) access |= GENERIC_READ;
    if (flags & OpenWrite) access |= GENERIC_WRITE;
    HANDLE file = OpenName(name.c_str(), access, Disposition(flags));
    if (file != INVALID_HANDLE_VALUE) {
        // Only a name with FILE_FLAG_BACKUP_SEMANTICS opens a directory, but
        // a device or share root may still answer; keep streams to files.
        BY_HANDLE_FILE_INFORMATION info{};
        if (GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
            (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            CloseHandle(file);
            errno = EISDIR;
            return NoHandle;
        }
        return reinterpret_cast<Handle>(file);
    }
    DWORD error = GetLastError();
    // A directory is refused with "access denied" by the system.
    if (error == ERROR_ACCESS_DENIED && IsDirectory(name.c_str())) {
        if ((flags & OpenCreate) && (flags & OpenExclusive))
            errno = EEXIST;
        else
            errno = EISDIR;
        return NoHandle;
    }
    windows::SetErrno(error);
    return NoHandle;
}

long Read(Handle file, void* buffer, std::size_t size) {
    DWORD want = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(size);
    DWORD got = 0;
    if (ReadFile(AsHandle(file), buffer, want, &got, nullptr)) return static_cast<long>(got);
    DWORD error = GetLastError();
    // The writer of a pipe has gone: the end of the data.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
    windows::SetErrno(error);
    return -1;
}

long Write(Handle file, const void* buffer, std::size_t size) {
    DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD done = 0;
    if (WriteFile(AsHandle(file), buffer, want, &done, nullptr)) return static_cast<long>(done);
    windows::SetErrnoFromLastError();
    return -1;
}

bool Seek(Handle file, std::int64_t offset) {
    if (offset < 0) {
        errno = EINVAL;
        return false;
    }
    LARGE_INTEGER to;
    to.QuadPart = offset;
    if (SetFilePointerEx(AsHandle(file), to, nullptr, FILE_BEGIN)) return true;
    windows::SetErrnoFromLastError();
    return false;
}

std::int64_t Size(Handle file) {
    LARGE_INTEGER size;
    if (GetFileSizeEx(AsHandle(file), &size)) return size.QuadPart;
    windows::SetErrnoFromLastError();
    return -1;
}

bool Close(Handle file) {
    if (CloseHandle(AsHandle(file))) return true;
    windows::SetErrnoFromLastError();
    return false;
}

// Windows names need no conversion: real names and stored names are alike.
bool Remove(const char* path, bool) {
    if (path == nullptr) {
        errno = EINVAL;
        return false;
    }
    std::wstring name;
    if (!windows::Widen(path, name)) return false;
    if (DeleteFileW(name.c_str())) return true;
    DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED && IsDirectory(name.c_str())) {
        errno = EISDIR;
        return false;
    }
    windows::SetErrno(error);
    return false;
}

void Pause(unsigned milliseconds) { Sleep(milliseconds); }

}  // namespace sys
