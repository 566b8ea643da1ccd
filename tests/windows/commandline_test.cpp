// The compiler's command line: quoted so that Windows' own parser gives the
// arguments back unchanged, whatever blanks, quotes and backslashes they hold.
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/windows/commandline.h"
#include "platform/windows/win32.h"

namespace {

using windows::CommandLine;

std::string Quote(std::vector<const char*> arguments) {
    arguments.push_back(nullptr);
    std::string line;
    EXPECT_TRUE(CommandLine(arguments.data(), line));
    return line;
}

// What CommandLineToArgvW makes of a line, as UTF-8.
std::vector<std::string> Parse(const std::string& line) {
    std::wstring wide;
    EXPECT_TRUE(windows::Widen(line.c_str(), wide));
    int count = 0;
    LPWSTR* parsed = CommandLineToArgvW(wide.c_str(), &count);
    std::vector<std::string> arguments;
    for (int i = 0; parsed != nullptr && i < count; ++i)
        arguments.push_back(windows::Narrow(parsed[i], wcslen(parsed[i])));
    LocalFree(parsed);
    return arguments;
}

struct QuoteCase {
    const char* name;
    std::vector<const char*> arguments;
    std::string line;
};

TEST(CommandLine, QuotesOnlyWhatNeedsItAndParsesBack) {
    const QuoteCase cases[] = {
        {"plain", {"C:\\BIN\\ASPCOMP.EXE", "OUT.ASP"}, "C:\\BIN\\ASPCOMP.EXE OUT.ASP"},
        {"spaces in both",
         {"C:\\My Tools\\asp comp.exe", "D:\\my scripts\\bids.asp"},
         "\"C:\\My Tools\\asp comp.exe\" \"D:\\my scripts\\bids.asp\""},
        {"a tab", {"c.exe", "a\tb"}, "c.exe \"a\tb\""},
        {"an empty argument", {"c.exe", "", "x"}, "c.exe \"\" x"},
        {"an inner quote", {"c.exe", "say \"hi\""}, "c.exe \"say \\\"hi\\\"\""},
        {"backslashes before a quote", {"c.exe", "a\\\\\"b"}, "c.exe \"a\\\\\\\\\\\"b\""},
        {"a trailing backslash with a space",
         {"c.exe", "C:\\my dir\\"},
         "c.exe \"C:\\my dir\\\\\""},
        {"a trailing backslash alone needs nothing", {"c.exe", "C:\\dir\\"}, "c.exe C:\\dir\\"},
        {"backslashes inside stay single", {"c.exe", "a b\\\\c"}, "c.exe \"a b\\\\c\""},
        {"the program's name keeps its backslashes", {"C:\\a b\\", "x"}, "\"C:\\a b\\\" x"},
        {"UTF-8 passes",
         {"c.exe", "b\xc3\xaf"
                   "ds \xc3\xbc.asp"},
         "c.exe \"b\xc3\xaf"
         "ds \xc3\xbc.asp\""},
    };
    for (const QuoteCase& c : cases) {
        std::string line = Quote(c.arguments);
        EXPECT_EQ(line, c.line) << c.name;
        std::vector<std::string> expected(c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(Parse(line), expected) << c.name;
    }
}

TEST(CommandLine, ProgramNameWithAQuoteIsRefused) {
    const char* arguments[] = {"C:\\a\"b.exe", "x", nullptr};
    std::string line;
    EXPECT_FALSE(CommandLine(arguments, line));
}

}  // namespace
