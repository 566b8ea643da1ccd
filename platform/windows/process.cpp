// Running another program "in place of" this one on Windows, which has no
// such thing: the program is started with CreateProcessW (its path as given,
// no search), gets the console in its normal mode, and is waited for; then
// this program ends with its exit status, as if it had been replaced.
#include "platform/process/process.h"

#include <windows.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <string>

#include "platform/conio/conio.h"
#include "platform/dosfile/dosfile.h"
#include "platform/windows/commandline.h"
#include "platform/windows/win32.h"

namespace dos {

namespace {

constexpr int MaxArguments = 64;  // arg0 included

wchar_t g_path[win32::WideLimit];
wchar_t g_line[win32::WideLimit];

}  // namespace

int execl(const char* path, const char* arg0, ...) {
    if (path == nullptr) {
        errno = EFAULT;
        return -1;
    }
    const char* arguments[MaxArguments + 1];
    int count = 0;
    va_list more;
    va_start(more, arg0);
    for (const char* argument = arg0; argument != nullptr; argument = va_arg(more, const char*)) {
        if (count == MaxArguments) {
            va_end(more);
            errno = E2BIG;
            return -1;
        }
        arguments[count++] = argument;
    }
    va_end(more);
    arguments[count] = nullptr;

    std::string line;
    if (!win32::CommandLine(arguments, line)) {
        errno = EINVAL;
        return -1;
    }
    if (!win32::Widen(path, g_path, win32::WideLimit)) return -1;
    if (!win32::Widen(line.c_str(), g_line, win32::WideLimit)) {
        errno = E2BIG;
        return -1;
    }

    flushall();
    ConsoleSuspend();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(g_path, g_line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &started)) {
        win32::SetErrnoFromLastError();
        int failure = errno;
        ConsoleResume();
        errno = failure;
        return -1;
    }
    CloseHandle(started.hThread);
    WaitForSingleObject(started.hProcess, INFINITE);
    DWORD status = 1;
    if (!GetExitCodeProcess(started.hProcess, &status)) status = 1;
    CloseHandle(started.hProcess);
    std::exit(static_cast<int>(status));
}

}  // namespace dos
