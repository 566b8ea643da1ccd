// A second process for the files tests, through the same platform layer:
//   file_helper lock NAME
//       opens NAME, takes its lock, says "locked" on standard output and
//       holds the lock until it is killed;
//   file_helper trylock NAME
//       opens NAME, asks once for its lock and says "locked" or "busy";
//   file_helper doslock NAME
//       the same with the lock a DOS copy of the program takes: LockFile of
//       the byte that the DOS build locks by INT 21h function 5Ch, as a DOS
//       box on Windows or a network redirector hands that on;
//   file_helper read NAME OLD NEW
//       reads NAME again and again, opened as the settings reader opens it,
//       until standard input ends, and says on
//       standard output how often it found the bytes of the file OLD, of the
//       file NEW, something else, or no file: "old N new N torn N missing N".
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dosfile/dosfile.h"
#include "platform/files/files.h"
#include "platform/windows/win32.h"

namespace {

void Say(const std::string& text) {
    DWORD done = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &done,
              nullptr);
}

// The whole file, in binary; false when it can't be opened. With replaced,
// opened as a file that is being replaced.
bool ReadAll(const char* name, std::string& bytes, bool replaced = false) {
    dosfile::FILE* stream =
        replaced ? files::OpenReplaceable(name, "rb") : dosfile::fopen(name, "rb");
    if (stream == nullptr) return false;
    bytes.clear();
    char chunk[4096];
    std::size_t got = 0;
    while ((got = dosfile::fread(chunk, 1, sizeof chunk, stream)) > 0) bytes.append(chunk, got);
    dosfile::fclose(stream);
    return true;
}

int Lock(const char* name) {
    dosfile::FILE* stream = dosfile::fopen(name, "r+");
    if (stream == nullptr || files::Lock(stream, files::Forever) != files::LockState::Locked)
        return 2;
    Say("locked\n");
    Sleep(INFINITE);
    return 0;
}

int TryLock(const char* name) {
    dosfile::FILE* stream = dosfile::fopen(name, "r+");
    if (stream == nullptr) return 2;
    files::LockState::Type state = files::TryLock(stream);
    if (state == files::LockState::Failed) return 2;
    Say(state == files::LockState::Locked ? "locked\n" : "busy\n");
    dosfile::fclose(stream);
    return 0;
}

// The DOS build asks for offset 0x7FFFFFF0 and one byte, in CX:DX and SI:DI.
int DosLock(const char* name) {
    std::wstring wide;
    if (!windows::Widen(name, wide)) return 2;
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE || !LockFile(file, 0x7FFFFFF0, 0, 1, 0)) return 2;
    Say("locked\n");
    Sleep(INFINITE);
    return 0;
}

// Standard input is a pipe that the test closes when it is done.
bool InputEnded() {
    DWORD waiting = 0;
    return !PeekNamedPipe(GetStdHandle(STD_INPUT_HANDLE), nullptr, 0, nullptr, &waiting, nullptr);
}

int Read(const char* name, const char* old_name, const char* new_name) {
    std::string old_bytes, new_bytes, now;
    if (!ReadAll(old_name, old_bytes) || !ReadAll(new_name, new_bytes)) return 2;
    long old_seen = 0, new_seen = 0, torn = 0, missing = 0;
    Say("reading\n");
    while (!InputEnded()) {
        if (!ReadAll(name, now, true))
            ++missing;
        else if (now == old_bytes)
            ++old_seen;
        else if (now == new_bytes)
            ++new_seen;
        else
            ++torn;
    }
    Say("old " + std::to_string(old_seen) + " new " + std::to_string(new_seen) + " torn " +
        std::to_string(torn) + " missing " + std::to_string(missing) + "\n");
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc == 3 && std::strcmp(argv[1], "lock") == 0) return Lock(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "trylock") == 0) return TryLock(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "doslock") == 0) return DosLock(argv[2]);
    if (argc == 5 && std::strcmp(argv[1], "read") == 0) return Read(argv[2], argv[3], argv[4]);
    return 2;
}
