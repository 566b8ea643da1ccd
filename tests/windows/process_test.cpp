// Starting a program that can't be started: control comes back with -1 and
// the reason in errno, and no directory list is searched for a bare name. A
// batch file is not started with an argument cmd.exe would not leave whole.
#include <windows.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "platform/process/process.h"
#include "support/scratch.h"

namespace {

using namespace parvane::windows_testing;

TEST(Execl, AProgramThatCannotStartComesBackWithTheReason) {
    Scratch scratch;
    MakeDirectory(scratch.Name("sub dir"));
    WriteBytes(scratch.Name("sub dir\\not a program.exe"), "plain text\r\n");
    WriteBytes(scratch.Name("sub dir\\comp.bat"), "@exit /b 0\r\n");
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(fs::exists(Utf8Path(scratch.Dir())));
    std::error_code ignored;
    fs::current_path(Utf8Path(scratch.Dir()), ignored);
    struct Case {
        const char* path;
        int error;
        const char* argument = "out.asp";
    } cases[] = {
        {"no such dir\\compiler.exe", ENOENT},
        {"sub dir\\missing.exe", ENOENT},
        {"cmd.exe", ENOENT},  // on the search path, which is not searched
        {"sub dir\\not a program.exe", ENOEXEC},
        {"sub dir", 0},                    // a directory: Windows and wine give different reasons
        {"sub dir\\missing.bat", ENOENT},  // cmd.exe would search the search path
        {"sub dir\\comp.bat", EINVAL, "100%.asp"},
        {"sub dir\\COMP.BAT", EINVAL, "a\"&b.asp"},
    };
    for (const Case& c : cases) {
        errno = 0;
        EXPECT_EQ(process::execl(c.path, c.path, c.argument, static_cast<char*>(nullptr)), -1)
            << c.path;
        if (c.error != 0) {
            EXPECT_EQ(errno, c.error) << c.path;
        } else {
            EXPECT_NE(errno, 0) << c.path;
        }
    }
    SetCurrentDirectoryW(previous);
}

}  // namespace
