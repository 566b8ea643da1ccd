// The line reader and the stream helpers on real files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parvane/streams/streams.h"
#include "support/dos_limits.h"
#include "support/workdir.h"

namespace parvane {
namespace {

using namespace parvane::testing;

const std::string OutOfFile = OutOfFileText;

struct LinesCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;  // what successive calls return
};

void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }

class ReadToEndOfLineTest : public ::testing::TestWithParam<LinesCase> {};

TEST_P(ReadToEndOfLineTest, ReturnsEachLineThenTheOutOfFileText) {
    WorkDir dir;
    const LinesCase& c = GetParam();
    WriteBytes("in.txt", c.bytes);
    FILE* f = fopen("in.txt", "r");
    ASSERT_NE(f, nullptr);
    for (const std::string& expected : c.lines) {
        long length = -1;
        char* line = ReadToEndOfLine(f, &length);
        EXPECT_EQ(std::string(line, static_cast<std::size_t>(length)), expected);
    }
    fclose(f);
}

const std::string Long299(299, 'x');
const std::string Long300 = Long299 + "y";

INSTANTIATE_TEST_SUITE_P(
    Files, ReadToEndOfLineTest,
    ::testing::Values(
        LinesCase{"TwoLines", "abc\r\ndef\r\n", {"abc", "def", OutOfFile, OutOfFile}},
        LinesCase{"LeadingEmptyLine", "\r\nxyz\r\n", {"", "xyz", OutOfFile}},
        LinesCase{"TwoEmptyLines", "\r\n\r\n", {"", "", OutOfFile}},
        LinesCase{"NoLineEnd", "abc", {OutOfFile}},
        LinesCase{"SettingsLineEnds", "a=1\r\n\rb=2\r\n\r", {"a=1", "b=2", OutOfFile}},
        LinesCase{"PlainLineFeeds", "abc\ndef\n", {"abc", "def", OutOfFile}},
        LinesCase{"CtrlZEndsTheData",
                  "abc\r\n\x1a"
                  "def\r\n",
                  {"abc", OutOfFile, OutOfFile}},
        LinesCase{"CarriageReturnInsideALine", "a\rb\r\n", {"ab", OutOfFile}},
        LinesCase{"NulBytesKept", std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
        LinesCase{"Line299Whole", Long299 + "\r\nnext\r\n", {Long299, "next"}},
        LinesCase{"LongerLineCutAndSkipped", Long300 + "zzzz\r\nnext\r\n", {Long299, "next"}},
        LinesCase{"LongLastLineWithoutEnd", "a\r\n" + Long300, {"a", OutOfFile}},
        LinesCase{"EmptyFile", "", {OutOfFile}}),
    [](const auto& info) { return info.param.name; });

TEST(LreadTest, CountsTheBytesThePositionMoved) {
    WorkDir dir;
    WriteBytes("in.txt", "a\r\nb");
    FILE* f = fopen("in.txt", "r");
    ASSERT_NE(f, nullptr);
    char c = 0;
    EXPECT_EQ(_lread(f, &c, 1), 1);
    EXPECT_EQ(c, 'a');
    EXPECT_EQ(_lread(f, &c, 1), 2);  // the dropped CR counts
    EXPECT_EQ(c, '\n');
    EXPECT_EQ(_lread(f, &c, 1), 1);
    EXPECT_EQ(c, 'b');
    c = '?';
    EXPECT_EQ(_lread(f, &c, 1), 0);
    EXPECT_EQ(c, '?');  // unchanged at the end of the data
    fclose(f);
}

TEST(LlseekTest, StepBackDeliversTheSameCharacterAgain) {
    WorkDir dir;
    WriteBytes("in.txt", "ab\r\nc");
    FILE* f = fopen("in.txt", "r");
    ASSERT_NE(f, nullptr);
    std::string seen;
    char c;
    while (_lread(f, &c, 1) >= 1) {
        long at = _llseek(f, -1, 1);
        char again = 0;
        ASSERT_GE(_lread(f, &again, 1), 1) << "after position " << at;
        EXPECT_EQ(again, c);
        seen += c;
    }
    EXPECT_EQ(seen, "ab\nc");
    EXPECT_EQ(_llseek(f, 0, 0), 0);
    EXPECT_EQ(_llseek(f, 0, 2), 5);
    fclose(f);
}

TEST(WriteToFileTest, StoresLineFeedsAsCrLfAndNothingMore) {
    WorkDir dir;
    FILE* f = fopen("out.txt", "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(WriteToFile(f, "A\nB"), 0);
    EXPECT_EQ(WriteToFile(f, "C\0D\n", 4), 0);
    EXPECT_EQ(fclose(f), 0);
    EXPECT_EQ(ReadBytes("out.txt"), std::string("A\r\nBC\0D\r\n", 9));
}

TEST(WriteToFileTest, ReportsAFullDevice) {
    SKIP_ON_DOS("no full device");
    FILE* f = fopen("/dev/full", "w");
    ASSERT_NE(f, nullptr);
    std::string block(1 << 20, 'x');
    int result = WriteToFile(f, block.c_str());
    EXPECT_TRUE(result == EOF || fclose(f) == EOF);
    if (result == EOF) fclose(f);
}

}  // namespace
}  // namespace parvane
