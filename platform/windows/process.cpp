// Running another program "in place of" this one on Windows, which has no
// such thing: the program is started with CreateProcessW (its path as given,
// no search), gets the console in its normal mode, and is waited for; then
// this program ends with its exit status, as if it had been replaced.
#include "platform/process/system.h"

#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/conio/conio.h"
#include "platform/dosfile/dosfile.h"
#include "platform/windows/commandline.h"
#include "platform/windows/win32.h"

namespace dos {

void SystemExec(const char* path, const char* const* arguments) {
    std::string line;
    if (!win32::CommandLine(arguments, line)) {
        errno = EINVAL;
        return;
    }
    std::wstring program, wideLine;
    if (!win32::Widen(path, program)) return;
    if (!win32::Widen(line.c_str(), wideLine)) {
        errno = E2BIG;
        return;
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
    if (!CreateProcessW(program.c_str(), wideLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &started)) {
        win32::SetErrnoFromLastError();
        int failure = errno;
        ConsoleResume();
        errno = failure;
        return;
    }
    CloseHandle(started.hThread);
    WaitForSingleObject(started.hProcess, INFINITE);
    DWORD status = 1;
    if (!GetExitCodeProcess(started.hProcess, &status)) status = 1;
    CloseHandle(started.hProcess);
    std::exit(static_cast<int>(status));
}

}  // namespace dos
