// Reading values from the settings file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/settings_file.h"
#include "parvane/settings/profile.h"
#include "support/workdir.h"

namespace parvane {
namespace {

using namespace parvane::testing;

struct ReadCase {
    const char* name;
    std::string file;  // contents of VORN.INI
    const char* section;
    const char* key;
    std::string expected;  // "<default>" stands for the default
    int size = 144;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class GetProfileTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(GetProfileTest, FindsTheValueOrGivesTheDefault) {
    WorkDir dir;
    const ReadCase& c = GetParam();
    WriteBytes("VORN.INI", c.file);
    char destination[200];
    std::memset(destination, '#', sizeof destination);
    GetPrivateProfileString(c.section, c.key, "<default>", destination, c.size, "VORN.INI");
    EXPECT_EQ(std::string(destination), c.expected);
    for (int i = c.size; i < static_cast<int>(sizeof destination); ++i)
        ASSERT_EQ(destination[i], '#') << "written past the destination at " << i;
}

const std::string Full = settings_file::Settings("C:\\DATA\\JUNE.TXT", "C:\\DATA\\JUNE.ASP", "TRUE",
                                                 "C:\\ASP\\ASPCOMP.EXE");

INSTANTIATE_TEST_SUITE_P(
    Files, GetProfileTest,
    ::testing::Values(
        ReadCase{"FirstKey", Full, "FilePaths", "InputFile", "C:\\DATA\\JUNE.TXT"},
        ReadCase{"SecondSection", Full, "Compile", "CompileFile", "C:\\ASP\\ASPCOMP.EXE"},
        ReadCase{"KeyOfAnotherSection", Full, "FilePaths", "CompileYN", "<default>"},
        ReadCase{"MissingSection", Full, "Other", "InputFile", "<default>"},
        ReadCase{"EmptyFile", "", "FilePaths", "InputFile", "<default>"},
        ReadCase{"EmptyValue", "[S]\r\nk=\r\n", "S", "k", ""},
        ReadCase{"NameAloneIsNoKeyLine", "[S]\r\nk\r\n", "S", "k", "<default>"},
        ReadCase{"ValueCutToSize", "[S]\r\nk=abcdef\r\n", "S", "k", "abc", 4},
        ReadCase{"HeaderOnLastLine", "[S]\r\n", "S", "k", "<default>"},
        ReadCase{"HeaderWithoutLineEnd", "[S]", "S", "k", "<default>"},
        ReadCase{"HeaderCase", "[s]\r\nk=v\r\n", "S", "k", "<default>"},
        ReadCase{"HeaderBlank", "[S ]\r\nk=v\r\n", "S", "k", "<default>"},
        ReadCase{"KeyWithBlankInFront", "[S]\r\n k=v\r\n", "S", "k", "<default>"},
        ReadCase{"BlankBeforeEquals", "[S]\r\nkey =v\r\n", "S", "key", "<default>"},
        ReadCase{"BlanksInValueKept", "[S]\r\nk= v \r\n", "S", "k", " v "},
        ReadCase{"LastCharacterOfKeyCompared", "[S]\r\nInputFilX=v\r\n", "S", "InputFile",
                 "<default>"},
        ReadCase{"LongerKeyNameIsAnotherKey", "[S]\r\nkk=1\r\nk=2\r\n", "S", "k", "2"},
        ReadCase{"EmptyLinesSkipped", "[S]\r\n\r\n\r\nk=v\r\n", "S", "k", "v"},
        ReadCase{"BracketLineEndsSection", "[S]\r\n[junk\r\nk=v\r\n", "S", "k", "<default>"},
        ReadCase{"FirstHeaderOnly", "[S]\r\na=1\r\n[S]\r\nk=2\r\n", "S", "k", "<default>"},
        ReadCase{"FirstKeyLineWins", "[S]\r\nk=1\r\nk=2\r\n", "S", "k", "1"},
        ReadCase{"EmptyKeyMatchesNothing", "[S]\r\n=v\r\n", "S", "", "<default>"},
        ReadCase{"PlainLineFeeds", "[S]\nk=v\n", "S", "k", "v"},
        ReadCase{"CarriageReturnsInside", "[S]\r\nk=a\rb\r\n", "S", "k", "ab"},
        ReadCase{"LinesBehindCtrlZUnseen", "[S]\r\n\x1ak=v\r\n", "S", "k", "<default>"},
        ReadCase{"KeyOnUnterminatedLastLine", "[S]\r\nk=v", "S", "k", "<default>"},
        ReadCase{"LongKeyLineCut", "[S]\r\nk=" + std::string(250, 'v') + "\r\n", "S", "k",
                 std::string(187, 'v'), 200}),
    [](const auto& info) { return info.param.name; });

TEST(GetProfileTest, MissingFileGivesTheDefaultCut) {
    WorkDir dir;
    char destination[4];
    GetPrivateProfileString("S", "k", "default", destination, sizeof destination, "VORN.INI");
    EXPECT_STREQ(destination, "def");
}

TEST(GetProfileTest, OverlongSectionNameIsNeverFound) {
    WorkDir dir;
    std::string name(98, 's');
    WriteBytes("VORN.INI", "[" + name + "]\r\nk=v\r\n");
    char destination[16];
    GetPrivateProfileString(name.c_str(), "k", "none", destination, sizeof destination, "VORN.INI");
    EXPECT_STREQ(destination, "none");
}

}  // namespace
}  // namespace parvane
