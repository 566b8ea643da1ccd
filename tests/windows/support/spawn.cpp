#include "support/spawn.h"

#include <gtest/gtest.h>

#include "platform/windows/win32.h"

namespace parvane::windows_testing {

std::wstring Wide(const std::string& text) {
    std::wstring wide;
    EXPECT_TRUE(windows::Widen(text.c_str(), wide));
    return wide;
}

bool Spawn(const std::string& program, const std::string& line, const std::string& dir, HANDLE in,
           HANDLE out, PROCESS_INFORMATION* process, HANDLE err) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err != nullptr ? err : out;
    std::wstring wide_line = Wide(line);
    std::wstring wide_dir = Wide(dir);
    return CreateProcessW(Wide(program).c_str(), wide_line.data(), nullptr, nullptr, TRUE, 0,
                          nullptr, dir.empty() ? nullptr : wide_dir.c_str(), &startup,
                          process) != 0;
}

}  // namespace parvane::windows_testing
