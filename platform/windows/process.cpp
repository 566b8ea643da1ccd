// The Windows side of the process. Windows can't run a program "in place
// of" this one: the program is started with CreateProcessW (its path as
// given, no search), gets the console in its normal mode, and is waited for;
// then this program ends with its exit status, as if it had been replaced. A
// batch file is started as Windows would start it, through cmd.exe, but with
// a command line quoted for cmd.exe, so that no part of an argument runs.
// Messages name the program in lower case, in ASCII.
#include "platform/system.h"

#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/windows/commandline.h"
#include "platform/windows/win32.h"

namespace sys {

namespace {

// The program to start and its command line, as the wide call takes them.
struct Launch {
    std::wstring program;
    std::wstring line;
};

// cmd.exe of the system's own folder, never one found on the search path.
bool CommandProcessor(std::wstring& path) {
    UINT length = GetSystemDirectoryW(nullptr, 0);  // with the terminator
    if (length == 0) return windows::SetErrnoFromLastError(), false;
    path.resize(length);
    length = GetSystemDirectoryW(path.data(), length);
    if (length == 0 || length >= path.size()) return windows::SetErrnoFromLastError(), false;
    path.resize(length);
    path += L"\\cmd.exe";
    return true;
}

// True when a full path ends in ".bat" or ".cmd", in any case, whatever
// characters come before (also those no byte of the code page means).
bool IsBatchPath(const std::wstring& full) {
    constexpr std::size_t Extension = 4;
    if (full.size() < Extension) return false;
    char tail[Extension + 1] = {};
    for (std::size_t i = 0; i < Extension; ++i) {
        wchar_t c = full[full.size() - Extension + i];
        tail[i] = c < 0x80 ? static_cast<char>(c) : '?';
    }
    return windows::IsBatchName(tail);
}

// A full path as bytes of the code page names are read in; where one of
// its characters has none there (a folder named in another script), its
// short form, whose names are ASCII where the volume keeps short names.
// Empty when neither can be spelled.
std::string PathBytes(const std::wstring& full) {
    std::string bytes = windows::Narrow(full.c_str(), full.size());
    if (!bytes.empty()) return bytes;
    DWORD size = GetShortPathNameW(full.c_str(), nullptr, 0);  // with the terminator
    if (size == 0 || size > windows::WideLimit) return bytes;
    std::wstring brief(size, L'\0');
    DWORD length = GetShortPathNameW(full.c_str(), brief.data(), size);
    if (length == 0 || length >= size) return bytes;
    return windows::Narrow(brief.c_str(), length);
}

// A batch file, run by cmd.exe. Its full path goes on the command line, as
// cmd.exe would search the search path for a bare name; one that names no
// file is a program that can't be started, and so is one whose full path
// can't be spelled in bytes (EINVAL).
bool BatchStart(const std::wstring& full, const char* const* arguments, Launch& start) {
    DWORD attributes = GetFileAttributesW(full.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return windows::SetErrnoFromLastError(), false;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        errno = EACCES;
        return false;
    }
    // The batch file's own name is its path; the arguments behind it follow.
    const char* const* behind = arguments[0] != nullptr ? arguments + 1 : arguments;
    std::string line;
    if (!windows::BatchCommandLine(PathBytes(full).c_str(), behind, line)) {
        errno = EINVAL;
        return false;
    }
    return CommandProcessor(start.program) && windows::Widen(line.c_str(), start.line);
}

// Any other program, started by its path with the arguments quoted for
// CommandLineToArgvW.
bool ProgramStart(const std::wstring& path, const char* const* arguments, Launch& start) {
    std::string line;
    if (!windows::CommandLine(arguments, line)) {
        errno = EINVAL;
        return false;
    }
    start.program = path;
    if (windows::Widen(line.c_str(), start.line)) return true;
    errno = E2BIG;
    return false;
}

}  // namespace

int Start(const char* path, const char* const* arguments) {
    std::wstring program;
    if (!windows::Widen(path, program)) return errno;
    // Windows looks at the name as the file system keeps it: without the
    // dots and blanks that end it.
    std::wstring full;
    bool batch = windows::FullPathName(program.c_str(), full) && IsBatchPath(full);
    Launch start;
    if (!(batch ? BatchStart(full, arguments, start) : ProgramStart(program, arguments, start)))
        return errno;

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(start.program.c_str(), start.line.data(), nullptr, nullptr, TRUE, 0,
                        nullptr, nullptr, &startup, &started)) {
        windows::SetErrnoFromLastError();
        return errno;
    }
    CloseHandle(started.hThread);
    WaitForSingleObject(started.hProcess, INFINITE);
    DWORD status = 1;
    if (!GetExitCodeProcess(started.hProcess, &status)) status = 1;
    CloseHandle(started.hProcess);
    std::exit(static_cast<int>(status));
}

// Windows can't start a program in this one's place: it waits for it.
const char* CompileStepText() {
    return "When the compiler starts, parvane waits for it and then ends with the\n"
           "compiler's exit code.\n";
}

// No runtime linked into the program asks for a notice.
const char* VersionNotice() { return ""; }

const char* ProgramName() { return "parvane"; }

const char* OwnErrorText(int error) { return std::strerror(error); }

int MessageColumns() { return 0; }

bool MessagesUtf8() { return false; }

}  // namespace sys
