// Questions about files, answered by the file system: a file is its
// volume's serial number and its index on that volume, whatever the name
// (another case, "." or "..", a short name or a link) it was reached by.
#include "platform/dosfile/files.h"

#include <windows.h>

#include "platform/windows/win32.h"

namespace dos {

namespace {

HANDLE StreamHandle(FILE* stream) {
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fileno(stream)));
}

bool Identify(HANDLE file, BY_HANDLE_FILE_INFORMATION& info) {
    return GetFileInformationByHandle(file, &info) != 0;
}

wchar_t g_name[win32::WideLimit];

}  // namespace

bool SameFile(FILE* stream, const char* path) {
    // A device name opens the device, never a file on disk.
    if (win32::IsDeviceName(path) || !win32::Widen(path, g_name, win32::WideLimit)) return false;
    BY_HANDLE_FILE_INFORMATION open{};
    if (!Identify(StreamHandle(stream), open)) return false;
    // No access asked: the name is only looked up, whoever has it open.
    HANDLE named = CreateFileW(g_name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION other{};
    bool known = Identify(named, other);
    CloseHandle(named);
    return known && open.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
           open.nFileIndexHigh == other.nFileIndexHigh && open.nFileIndexLow == other.nFileIndexLow;
}

bool IsRegularFile(FILE* stream) {
    HANDLE file = StreamHandle(stream);
    if (GetFileType(file) != FILE_TYPE_DISK) return false;  // a device, pipe or console
    BY_HANDLE_FILE_INFORMATION info{};
    return Identify(file, info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace dos
