// DOS names: the 8.3 rule part by part, and what a longer name does on a
// DOS without long names, where DOS itself would cut it to another file's.
#include "platform/dos32/shortnames.h"

#include <fcntl.h>

#include <gtest/gtest.h>

// fcntl.h (for _use_lfn) has O_TEXT and O_BINARY of its own; the streams
// mean theirs.
#undef O_TEXT
#undef O_BINARY

#include <cerrno>
#include <string>

#include "platform/platform.h"
#include "support/workdir.h"

namespace {

using parvane::testing::ReadBytes;
using parvane::testing::WorkDir;
using parvane::testing::WriteBytes;

struct NameCase {
    const char* path;
    bool shortName;
};

TEST(ShortNameTest, EveryPartIsEightDotThree) {
    const NameCase cases[] = {
        {"BIDS.TXT", true},
        {"JUNEBIDS.TXT", true},
        {"VORN", true},
        {"A.B", true},
        {"bids.txt", true},
        {"C:\\DATA\\JUNE.ASP", true},
        {"C:/DATA/JUNE.ASP", true},
        {"C:JUNE.ASP", true},
        {"..\\WORK\\.\\BIDS.TXT", true},
        {"\\\\DATA\\\\BIDS.TXT", true},
        {"~PARVANE.TMP", true},
        {"VORN.~IN", true},
        {"C:\\", true},
        {"JUNEBIDS9.TXT", false},  // nine before the dot
        {"JUNEBIDS99.TXT", false},
        {"BIDS.TEXT", false},  // four behind it
        {"BIDS.TXTX", false},
        {"BIDS.OLD.TXT", false},              // two dots
        {"C:\\LONGFOLDER\\BIDS.TXT", false},  // a folder's name counts too
        {"C:\\DATA\\JUNE99\\X.TXT\\", true},
        {".HIDDEN", false},  // nothing in front of the dot
        {"...", false},
    };
    for (const NameCase& c : cases) EXPECT_EQ(dos32::IsShortName(c.path), c.shortName) << c.path;
}

// Where DOS has long names nothing is refused, and these cases don't apply.
class LongNameTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::_use_lfn(".") != 0) GTEST_SKIP() << "this DOS has long names";
    }
    WorkDir dir_;
};

// DOS would open JUNEBIDS.TXT for JUNEBIDS99.TXT: reading it would take
// another sheet, writing it would empty another file.
TEST_F(LongNameTest, ALongNameIsRefusedNotCut) {
    WriteBytes("JUNEBIDS.TXT", "KEEP\r\n");
    errno = 0;
    EXPECT_EQ(parvane::fopen("JUNEBIDS99.TXT", "r"), nullptr);
    EXPECT_EQ(errno, ENAMETOOLONG);
    errno = 0;
    EXPECT_EQ(parvane::fopen("JUNEBIDS99.TXT", "w"), nullptr);
    EXPECT_EQ(errno, ENAMETOOLONG);
    EXPECT_EQ(ReadBytes("JUNEBIDS.TXT"), "KEEP\r\n");
    // The name DOS would have cut it to is a file as any other.
    parvane::FILE* file = parvane::fopen("JUNEBIDS.TXT", "r");
    ASSERT_NE(file, nullptr);
    parvane::fclose(file);
}

// A compiler named with a long name would start the program of the cut
// name (here none: DOS would say it is missing).
TEST_F(LongNameTest, ALongCompilerNameIsNotStarted) {
    errno = 0;
    parvane::execl("ASPCOMPILER.EXE", "ASPCOMPILER.EXE", "BIDS.ASP", static_cast<char*>(nullptr));
    EXPECT_EQ(errno, ENAMETOOLONG);
}

}  // namespace
