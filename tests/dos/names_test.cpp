// DOS names: the 8.3 rule part by part, the characters DOS does not keep,
// and what such a name does on a DOS without long names, where DOS itself
// would cut it to another file's; the other rules of DOS names; hidden and
// system files, which every DOS must find and keep so.
#include "platform/dos/calls.h"
#include "platform/dos/errors.h"
#include "platform/dos/names.h"

#include <fcntl.h>

#include <gtest/gtest.h>

// fcntl.h (for _use_lfn) has O_TEXT and O_BINARY of its own; the streams
// mean theirs.
#undef O_TEXT
#undef O_BINARY

#include <cerrno>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"
#include "support/workdir.h"

namespace {

using parvane::testing::Exists;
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
    for (const NameCase& c : cases) EXPECT_EQ(msdos::IsShortName(c.path), c.shortName) << c.path;
}

// What a DOS without long names makes of each name: the file itself, or
// another (too long: cut to 8.3; a character DOS drops or stops at). On a
// drive with long names, only what no name may hold is refused.
TEST(ShortNameTest, ANameDosWouldReadAsAnotherIsNamedForWhy) {
    const int Long = ENAMETOOLONG;
    const int Bad = msdos::BadCharacterErrno;
    struct Case {
        const char* path;
        int shortNames;  // the error without long names
        int longNames;   // and with them
    } cases[] = {
        {"BIDS.ASP", 0, 0},
        {"C:\\DATA\\B-2_#.ASP", 0, 0},
        {"B 2.ASP", Bad, 0},
        {"B2.ASP ", Long, 0},  // the blank makes four behind the dot
        {"C:\\MY DATA\\B.ASP", Bad, 0},
        {"A+B.ASP", Bad, 0},
        {"A,B.ASP", Bad, 0},
        {"A;B.ASP", Bad, 0},
        {"A=B.ASP", Bad, 0},
        {"A[1].ASP", Bad, 0},
        {"A\"B.ASP", Bad, Bad},
        {"A|B.ASP", Bad, Bad},
        {"A<B.ASP", Bad, Bad},
        {"A>B.ASP", Bad, Bad},
        {"*.ASP", Bad, Bad},
        {"BIDS?.ASP", Bad, Bad},
        {"JUNEBIDS99.TXT", Long, 0},
        {"JUNE BIDS99.TXT", Long, 0},  // too long first
        {"A\x8e\xe1\x01.TXT", 0, 0},   // bytes beyond ASCII and controls pass
    };
    for (const Case& c : cases) {
        EXPECT_EQ(msdos::NameError(c.path, false), c.shortNames) << c.path;
        EXPECT_EQ(msdos::NameError(c.path, true), c.longNames) << c.path << " (long names)";
    }
    EXPECT_STREQ(msdos::ErrorText(Bad), "Invalid character in file name");
}

TEST(DosNameTest, TheAsideNameKeepsTwoLettersOfTheExtension) {
    const struct {
        const char* path;
        const char* aside;
    } cases[] = {
        {"VORN.INI", "VORN.~IN"},
        {"C:\\WORK\\VORN.INI", "C:\\WORK\\VORN.~IN"},
        {"A.B", "A.~B"},
        {"VORN", "VORN.~"},
        {"C:\\DIR.X\\VORN", "C:\\DIR.X\\VORN.~"},  // the folder's dot
                                                   // is no extension
        {"B:VORN.INI", "B:VORN.~IN"},
    };
    for (const auto& c : cases) {
        char aside[32];
        ASSERT_TRUE(msdos::AsideName(c.path, aside, sizeof aside)) << c.path;
        EXPECT_STREQ(aside, c.aside) << c.path;
    }
    char small[8];
    EXPECT_FALSE(msdos::AsideName("VORN.INI", small, sizeof small));
}

TEST(DosNameTest, DosRunsExeComAndBatFilesByTheirExtension) {
    const struct {
        const char* path;
        bool runs;
    } cases[] = {
        {"ASPCOMP.EXE", true}, {"c:\\pcplus\\aspcomp.exe", true},
        {"X.COM", true},       {"MAKE.BAT", true},
        {"X.EX", false},       {"X.EXEC", false},
        {"X", false},          {"C:\\BIN.EXE\\X", false},
        {"X.TXT", false},
    };
    for (const auto& c : cases) EXPECT_EQ(msdos::IsDosProgram(c.path), c.runs) << c.path;
    EXPECT_TRUE(msdos::IsBatchFile("make.bat"));
    EXPECT_FALSE(msdos::IsBatchFile("MAKE.EXE"));
}

TEST(DosNameTest, FullNamesMatchButForCaseAndSeparators) {
    EXPECT_TRUE(msdos::SameName("C:\\WORK\\BIDS.TXT", "c:/work/bids.txt"));
    EXPECT_FALSE(msdos::SameName("C:\\WORK\\BIDS.TXT", "C:\\WORK\\BIDS.TX"));
    EXPECT_FALSE(msdos::SameName("C:\\WORK\\BIDS.TX", "C:\\WORK\\BIDS.TXT"));
}

// A name with a blank or a character DOS drops is refused, on every drive:
// DOS would open another file than the one named (B 2.ASP: B2.ASP or
// B.ASP).
TEST(BadCharacterTest, ANameDosWouldChangeIsRefusedNotChanged) {
    WorkDir dir;
    WriteBytes("B.ASP", "KEEP\r\n");
    WriteBytes("B2.ASP", "KEEP\r\n");
    for (const char* mode : {"r", "w", "r+", "w+x"}) {
        errno = 0;
        EXPECT_EQ(parvane::fopen("B 2.ASP", mode), nullptr) << mode;
        EXPECT_EQ(errno, msdos::BadCharacterErrno) << mode;
    }
    EXPECT_EQ(ReadBytes("B.ASP"), "KEEP\r\n");
    EXPECT_EQ(ReadBytes("B2.ASP"), "KEEP\r\n");
    EXPECT_FALSE(Exists("B"));
    errno = 0;
    parvane::execl("ASP COMP.EXE", "ASP COMP.EXE", "BIDS.ASP", static_cast<char*>(nullptr));
    EXPECT_EQ(errno, msdos::BadCharacterErrno);
}

// A hidden or system file is found, read and opened for writing as any
// other; and the file that replaces it keeps those attributes, also where
// DOS (FreeDOS) puts back at the close what the file had when it was
// opened.
TEST(AttributeTest, HiddenAndSystemFilesAreReadAndKeptSo) {
    WorkDir dir;
    WriteBytes("VORN.INI", "[A]\r\nB=C\r\n");
    const unsigned HiddenSystem = msdos::Hidden | msdos::System;
    ASSERT_TRUE(msdos::SetAttributes("VORN.INI", HiddenSystem | msdos::Archive));
    unsigned attributes = 0;
    ASSERT_TRUE(msdos::GetAttributes("VORN.INI", &attributes));
    if ((attributes & HiddenSystem) == 0) GTEST_SKIP() << "this DOS keeps no attributes (DOSBox)";
    parvane::FILE* model = parvane::fopen("VORN.INI", "r+");
    ASSERT_NE(model, nullptr) << std::strerror(errno);
    char line[16];
    EXPECT_EQ(parvane::freadline(model, line, sizeof line), 4u);
    EXPECT_STREQ(line, "[A]\n");
    EXPECT_TRUE(files::SameFile(model, "vorn.ini"));

    parvane::FILE* made = parvane::fopen("~PARVANE.TMP", "w+bx");
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(files::CopyFileMode(made, model));
    EXPECT_EQ(parvane::fputs("[A]\r\nB=LONGER\r\n", made), 0);
    ASSERT_TRUE(files::FlushToDisk(made));
    EXPECT_EQ(parvane::fclose(made), 0);
    EXPECT_EQ(parvane::fclose(model), 0);
    ASSERT_TRUE(msdos::GetAttributes("~PARVANE.TMP", &attributes));
    EXPECT_EQ(attributes & HiddenSystem, HiddenSystem);

    ASSERT_TRUE(files::Replace("~PARVANE.TMP", "VORN.INI"));
    ASSERT_TRUE(msdos::GetAttributes("VORN.INI", &attributes));
    EXPECT_EQ(attributes & HiddenSystem, HiddenSystem);
    EXPECT_FALSE(msdos::GetAttributes("VORN.~IN", &attributes));
    // The C library's open, which the test reads with, is refused a hidden
    // file on Enhanced DR-DOS.
    ASSERT_TRUE(msdos::SetAttributes("VORN.INI", msdos::Archive));
    EXPECT_EQ(ReadBytes("VORN.INI"), "[A]\r\nB=LONGER\r\n");
}

// What stands at the aside name and is no file is no old settings file a
// replace left there: it is neither put back nor removed.
TEST(AttributeTest, ADirectoryAtTheAsideNameStays) {
    WorkDir dir;
    ASSERT_EQ(::mkdir("VORN.~IN", 0755), 0);
    errno = 0;
    EXPECT_EQ(files::OpenReplaceable("VORN.INI", "r"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    unsigned attributes = 0;
    ASSERT_TRUE(msdos::GetAttributes("VORN.~IN", &attributes));
    EXPECT_NE(attributes & msdos::Directory, 0u);
    EXPECT_FALSE(msdos::GetAttributes("VORN.INI", &attributes));
    WriteBytes("VORN.INI", "[A]\r\n");
    WriteBytes("NEW.INI", "[B]\r\n");
    EXPECT_FALSE(files::Replace("NEW.INI", "VORN.INI"));
    EXPECT_EQ(ReadBytes("VORN.INI"), "[A]\r\n");
    ASSERT_TRUE(msdos::GetAttributes("VORN.~IN", &attributes));
    EXPECT_NE(attributes & msdos::Directory, 0u);
    ASSERT_EQ(::rmdir("VORN.~IN"), 0);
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
