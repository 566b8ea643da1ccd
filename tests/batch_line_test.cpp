// The command line that starts a Windows batch file through cmd.exe: every
// argument that holds anything cmd.exe could read as its own (& | < > ^ ( )
// ! blanks) is quoted whole, so the batch file's %~1 is the argument as it
// was; what no quoting protects from cmd.exe (%, a double quote, CR, LF) is
// refused. Plain text work, so it runs with every build's tests.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/windows/commandline.h"

namespace {

using windows::BatchCommandLine;
using windows::IsBatchName;

// Table-driven checks of two functions: BatchCommandLine, called through the Line helper, and
// IsBatchName. One table pairs a script and its arguments with the exact line expected, one lists
// input that must be turned down, and one sorts file names. Prefix is the fixed front of an
// accepted line. The quote it ends in is closed by the last quote of each expected line, so
// cmd.exe has an outer pair to strip around the already quoted script path.
const std::string Prefix = "cmd.exe /d /e:ON /v:OFF /c \"";

// Takes the vector by value, so the null that ends the argument list goes into a copy and the
// test's table stays as it was. With no arguments the callee still gets a valid array holding just
// that null.
bool Line(const char* script, std::vector<const char*> arguments, std::string& line) {
    arguments.push_back(nullptr);
    return BatchCommandLine(script, arguments.data(), line);
}

// For {"a b", "c"} the part behind the prefix is the quoted script, then "a b" in quotes, then a
// bare c, then the closing outer quote. An empty argument must still appear as a quoted pair, or
// the arguments after it would move up one place.
TEST(BatchCommandLine, QuotesEveryArgumentCmdCouldReadAsItsOwn) {
    struct Case {
        const char* name;
        const char* script;
        std::vector<const char*> arguments;
        std::string line;  // behind the prefix
    } cases[] = {
        {"a plain name stays bare",
         "C:\\T\\COMP.BAT",
         {"OUT.ASP"},
         "\"C:\\T\\COMP.BAT\" OUT.ASP\""},
        {"no argument", "C:\\T\\COMP.BAT", {}, "\"C:\\T\\COMP.BAT\"\""},
        {"the commands of the report",
         "C:\\T\\COMP.BAT",
         {"R&md PWNED&.ASP"},
         "\"C:\\T\\COMP.BAT\" \"R&md PWNED&.ASP\"\""},
        {"& without a blank",
         "C:\\T\\COMP.BAT",
         {"R&md&X&.ASP"},
         "\"C:\\T\\COMP.BAT\" \"R&md&X&.ASP\"\""},
        {"pipe and redirection", "C:\\T\\C.CMD", {"a|b<c>d"}, "\"C:\\T\\C.CMD\" \"a|b<c>d\"\""},
        {"caret, bang, brackets", "C:\\T\\C.BAT", {"c^d!e(f)"}, "\"C:\\T\\C.BAT\" \"c^d!e(f)\"\""},
        {"cmd's other separators",
         "C:\\T\\C.BAT",
         {"a,b;c=d\te"},
         "\"C:\\T\\C.BAT\" \"a,b;c=d\te\"\""},
        {"an empty argument", "C:\\T\\C.BAT", {""}, "\"C:\\T\\C.BAT\" \"\"\""},
        {"characters that are text anyway",
         "C:\\T\\C.BAT",
         {"C:\\a-b_c/d.e+f#g$h@i?j*k"},
         "\"C:\\T\\C.BAT\" C:\\a-b_c/d.e+f#g$h@i?j*k\""},
        {"a trailing backslash is kept as it is",
         "C:\\T\\C.BAT",
         {"C:\\my dir\\"},
         "\"C:\\T\\C.BAT\" \"C:\\my dir\\\"\""},
        {"UTF-8 passes bare",
         "C:\\T\\C.BAT",
         {"b\xc3\xaf"
          "d\xe2\x82\xac.asp"},
         "\"C:\\T\\C.BAT\" b\xc3\xaf"
         "d\xe2\x82\xac.asp\""},
        {"several arguments", "C:\\T\\C.BAT", {"a b", "c"}, "\"C:\\T\\C.BAT\" \"a b\" c\""},
        {"the script's own path is always quoted",
         "C:\\to & fro\\C^O M!P.BAT",
         {"x"},
         "\"C:\\to & fro\\C^O M!P.BAT\" x\""},
    };
    for (const Case& c : cases) {
        std::string line;
        EXPECT_TRUE(Line(c.script, c.arguments, line)) << c.name;
        EXPECT_EQ(line, Prefix + c.line) << c.name;
    }
}

// The bad text sits once in the script's path and once in an argument, as both end up on the same
// line.
TEST(BatchCommandLine, RefusesWhatNoQuotingProtects) {
    struct Case {
        const char* name;
        const char* script;
        const char* argument;
    } cases[] = {
        {"a variable", "C:\\T\\C.BAT", "a%PATH%b.asp"},
        {"a lone percent", "C:\\T\\C.BAT", "100%.asp"},
        {"a percent in the script's path", "C:\\100%\\C.BAT", "x"},
        {"a double quote", "C:\\T\\C.BAT", "a\" & md X & \".asp"},
        {"a double quote in the script's path", "C:\\T\\C\"&x.BAT", "x"},
        {"a line feed", "C:\\T\\C.BAT", "a\nmd X"},
        {"a carriage return", "C:\\T\\C.BAT", "a\rmd X"},
        {"no script", "", "x"},
    };
    for (const Case& c : cases) {
        // Starting from "old" shows that a refusal empties the string. The acceptable "fine" comes
        // first, so a half-built line must not be left behind either.
        std::string line = "old";
        EXPECT_FALSE(Line(c.script, {"fine", c.argument}, line)) << c.name;
        EXPECT_EQ(line, "") << c.name;
    }
}

// Only the last extension of the last path component counts: COMP.BAT.EXE and a folder called
// dir.bat don't make a batch file, while a bare ".bat" does.
TEST(IsBatchName, BatAndCmdInAnyCase) {
    struct Case {
        const char* name;
        bool batch;
    } cases[] = {
        {"COMP.BAT", true},
        {"c:\\t\\comp.bat", true},
        {"comp.Cmd", true},
        {"x.cmd", true},
        {"COMP.EXE", false},
        {"COMP.BAT.EXE", false},
        {"COMPBAT", false},
        {".bat", true},
        {"bat", false},
        {"", false},
        {"C:\\dir.bat\\comp.exe", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsBatchName(c.name), c.batch) << c.name;
}

}  // namespace
