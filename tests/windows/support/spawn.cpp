/*
 * Converts UTF-8 text to UTF-16 and uses that to start a child process on the caller's stream
 * handles, leaving the caller to close the process and thread handles it receives.
 */
#include "support/spawn.h"

#include <gtest/gtest.h>

namespace parvane::windows_testing {

// The tests' names are UTF-8 (support/scratch.h), whatever bytes the
// program reads its names in.
std::wstring Wide(const std::string& text) {
    // MultiByteToWideChar fails on a length of zero, so empty text is answered here.
    if (text.empty()) return std::wstring();
    int length = static_cast<int>(text.size());
    int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    EXPECT_GT(units, 0) << "no UTF-8: " << text;
    std::wstring wide(static_cast<std::size_t>(units > 0 ? units : 0), L'\0');
    if (units > 0)
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(), units);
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
    // CreateProcessW may write into its command line, so it needs this modifiable copy, not a
    // constant string.
    std::wstring wide_line = Wide(line);
    std::wstring wide_dir = Wide(dir);
    return CreateProcessW(Wide(program).c_str(), wide_line.data(), nullptr, nullptr, TRUE, 0,
                          nullptr, dir.empty() ? nullptr : wide_dir.c_str(), &startup,
                          process) != 0;
}

}  // namespace parvane::windows_testing
