// Opening a file that dos::files::Replace may be replacing. Without one-step
// renames a replace moves the old file aside to NAME.replaced~ and the new
// one to NAME, so for an instant the name leads to no file. The opener of
// such a file waits that instant out; when the new file doesn't come, the
// replace was killed between its two renames, and the old file, whole, is
// put back. Nothing else ever looks at the aside name: a missing bid sheet
// is missing at once, whatever lies beside it.
#include "platform/dosfile/files.h"

#include <windows.h>

#include <cerrno>
#include <string>

#include "platform/windows/win32.h"

namespace dos::files {

namespace {

// How long an open waits for a file that is being replaced, in
// milliseconds, and how often it looks.
constexpr ULONGLONG ReplacedWait = 1000;
constexpr DWORD ReplacedPause = 1;

}  // namespace

FILE* OpenReplaceable(const char* path, const char* mode) {
    FILE* stream = fopen(path, mode);
    if (stream != nullptr || errno != ENOENT) return stream;
    std::wstring name, aside;
    if (!win32::Widen(path, name) || !win32::AsideName(name.c_str(), aside) ||
        GetFileAttributesW(aside.c_str()) == INVALID_FILE_ATTRIBUTES) {
        errno = ENOENT;
        return nullptr;
    }
    for (ULONGLONG until = GetTickCount64() + ReplacedWait; GetTickCount64() < until;) {
        Sleep(ReplacedPause);
        stream = fopen(path, mode);
        if (stream != nullptr || errno != ENOENT) return stream;
    }
    // Fails, and changes nothing, when a new file has taken the name by now.
    MoveFileExW(aside.c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH);
    return fopen(path, mode);
}

}  // namespace dos::files
