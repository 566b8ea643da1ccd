// Copying a plain line from one text stream's buffer straight into
// another's: which lines it takes, what it stores, where it leaves both
// streams, and that every line it leaves to the general read and write
// comes out the same. Where the side has no wide scans it takes none.
#include "platform/dosfile/dosfile.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/text_oracle.h"
#include "common/skip.h"
#include "support/stream.h"
#include "support/workdir.h"

namespace {

using namespace std::string_literals;
using parvane::testing::ReadBytes;
using parvane::testing::Stream;
using parvane::testing::WorkDir;
using parvane::testing::WriteBytes;

constexpr char Before[] = "TRANSMIT \"";
constexpr char After[] = "^M\"\n";
constexpr char Then[] = "WAITFOR \"FOS >\"\n";
constexpr std::size_t Block = dosfile::StreamBufferSize;

#if defined(PARVANE_WIDE_SCANS)
constexpr bool Copies = true;
#else
constexpr bool Copies = false;  // fcopyline declines every line
#endif

// The texts around a line as a text stream stores them, each in the block
// fcopyline moves whole; the slack behind them must never reach the file.
struct Blocks {
    unsigned char front[dosfile::CopyFrontBlock];
    unsigned char back[dosfile::CopyBackBlock];
    std::size_t front_size;
    std::size_t back_size;
};

Blocks StoredTexts() {
    Blocks b;
    std::fill(std::begin(b.front), std::end(b.front), '#');
    std::fill(std::begin(b.back), std::end(b.back), '#');
    const std::string front = oracle::Encode(Before);
    const std::string back = oracle::Encode(std::string(After) + Then);
    std::copy(front.begin(), front.end(), b.front);
    std::copy(back.begin(), back.end(), b.back);
    b.front_size = front.size();
    b.back_size = back.size();
    return b;
}

const Blocks Frame = StoredTexts();

bool CopyFramed(dosfile::FILE* from, dosfile::FILE* to) {
    return dosfile::fcopyline(from, to, Frame.front, Frame.front_size, Frame.back, Frame.back_size);
}

// What the frame stores around a line.
std::string Framed(const std::string& line) { return oracle::Encode(Before + line + After + Then); }

// A script stream that has begun writing, as the translator's has when the
// first bid line comes; the header is stored in 11 bytes.
const std::string Header = "PROC MAIN\n";
Stream OpenScript(const char* path) {
    Stream out(dosfile::fopen(path, "w"));
    if (out) {
        EXPECT_EQ(dosfile::fputs(Header.c_str(), out.get()), 0);
    }
    return out;
}

// The bytes at the start of a sheet, and, when the line there is copied,
// its characters and where the sheet then stands. The sheet goes on with
// more than a window of plain text behind them.
struct LineCase {
    const char* name;
    std::string bytes;
    bool copied;
    std::string line;
    long next;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

const std::string X62(62, 'x');
const std::string X63(63, 'x');
const std::string X64(64, 'x');

const LineCase LineCases[] = {
    {"CrLf", "abc\r\n", true, "abc", 5},
    {"LineFeedAlone", "abc\n", true, "abc", 4},
    {"EmptyWithCrLf", "\r\n", true, "", 2},
    {"EmptyWithLineFeed", "\n", true, "", 1},
    {"LfThenCrStaysForTheNextRead", "ab\n\rcd\r\n", true, "ab", 3},
    {"NulTabAndHighBytes", "a\0b\t\xff\x7f\r\n"s, true, "a\0b\t\xff\x7f"s, 8},
    {"QuotesAndCaretsUnchanged", "say \"hi\" ^M\r\n", true, "say \"hi\" ^M", 13},
    {"Chars62AndCrLfFillTheWindow", X62 + "\r\n", true, X62, 64},
    {"Chars63AndLineFeedFillTheWindow", X63 + "\n", true, X63, 64},
    {"Chars63AndCrLfEndOutsideTheWindow", X63 + "\r\n", false, "", 0},
    {"Chars64", X64 + "\n", false, "", 0},
    {"StrayCr", "a\rb\r\n", false, "", 0},
    {"CrFirst", "\rab\r\n", false, "", 0},
    {"TwoCrsBeforeTheLineFeed", "ab\r\r\n", false, "", 0},
    {"CtrlZInTheLine",
     "a\x1a"
     "b\r\n",
     false, "", 0},
    {"CtrlZBeforeTheLineFeed", "ab\x1a\n", false, "", 0},
    {"CtrlZBeforeCrLf", "ab\x1a\r\n", false, "", 0},
};

class CopyLine : public ::testing::TestWithParam<LineCase> {
protected:
    WorkDir dir;
};

TEST_P(CopyLine, CopiesOnlyAPlainLineWholeInTheWindow) {
    const LineCase& c = GetParam();
    const std::string rest(100, 'r');
    WriteBytes("in.txt", c.bytes + rest);
    Stream in(dosfile::fopen("in.txt", "r"));
    Stream out = OpenScript("out.txt");
    ASSERT_TRUE(in && out);
    ASSERT_NE(dosfile::fgetc(in.get()), EOF);  // the buffer is filled, as in a run
    ASSERT_EQ(dosfile::fseek(in.get(), 0, SEEK_SET), 0);
    const bool copied = c.copied && Copies;
    EXPECT_EQ(CopyFramed(in.get(), out.get()), copied);
    EXPECT_EQ(dosfile::ftell(in.get()), copied ? c.next : 0);
    const std::string script = oracle::Encode(Header) + (copied ? Framed(c.line) : "");
    EXPECT_EQ(dosfile::ftell(out.get()), static_cast<long>(script.size()));
    ASSERT_EQ(dosfile::fclose(out.release()), 0);
    EXPECT_EQ(ReadBytes("out.txt"), script);
}

INSTANTIATE_TEST_SUITE_P(Lines, CopyLine, ::testing::ValuesIn(LineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each stream must be in text mode and going its own way, with the buffers'
// ends far enough off: a window of the sheet behind the line, room for the
// longest framed line in the script's buffer.
TEST(CopyLineStreams, TakesNothingFromStreamsThatCannotBeUsed) {
    WorkDir dir;
    WriteBytes("in.txt", "A1\r\n" + std::string(100, 'r'));
    struct Case {
        const char* name;
        const char* in_mode;
        const char* out_mode;
        std::size_t written;  // bytes in the script's buffer already
        bool copied;
    };
    const Case cases[] = {
        {"text streams", "r", "w", 1, true},
        {"binary sheet", "rb", "w", 1, false},
        {"binary script", "r", "wb", 1, false},
        {"script not writable", "r", "r", 0, false},
        {"script not written yet", "r", "w", 0, false},
        {"room for the longest line", "r", "w", Block - 128, true},
        {"less room than that", "r", "w", Block - 127, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes("out.txt", "");
        Stream in(dosfile::fopen("in.txt", c.in_mode));
        Stream out(dosfile::fopen("out.txt", c.out_mode));
        ASSERT_TRUE(in && out);
        ASSERT_NE(dosfile::fgetc(in.get()), EOF);
        ASSERT_EQ(dosfile::fseek(in.get(), 0, SEEK_SET), 0);
        const std::string padding(c.written, 'p');
        ASSERT_EQ(dosfile::fwrite(padding.data(), 1, padding.size(), out.get()), padding.size());
        const bool copied = c.copied && Copies;
        EXPECT_EQ(CopyFramed(in.get(), out.get()), copied);
        EXPECT_EQ(dosfile::ftell(in.get()), copied ? 4 : 0);
        EXPECT_EQ(dosfile::ftell(out.get()),
                  static_cast<long>(c.written + (copied ? Framed("A1").size() : 0)));
    }
}

TEST(CopyLineStreams, AFailedScriptTakesNothingAndStaysFailed) {
    if (::access("/dev/full", W_OK) != 0) PARVANE_SKIP("no /dev/full");
    WorkDir dir;
    WriteBytes("in.txt", "A1\r\n" + std::string(100, 'r'));
    Stream in(dosfile::fopen("in.txt", "r"));
    Stream out(dosfile::fopen("/dev/full", "w"));
    ASSERT_TRUE(in && out);
    ASSERT_EQ(dosfile::fgetc(in.get()), 'A');
    ASSERT_EQ(dosfile::fseek(in.get(), 0, SEEK_SET), 0);
    ASSERT_GE(dosfile::fputs("line\n", out.get()), 0);
    ASSERT_EQ(dosfile::fflush(out.get()), EOF);
    EXPECT_FALSE(CopyFramed(in.get(), out.get()));
    EXPECT_EQ(dosfile::ftell(in.get()), 0);
    EXPECT_NE(dosfile::ferror(out.get()), 0);
    EXPECT_EQ(dosfile::fclose(out.release()), EOF);
}

// A line is copied only while a whole window of the sheet is in the buffer:
// one that begins 64 bytes before the buffer's end is, one that begins 63
// bytes before it, or straddles the end, is left to the general read. When
// that read has refilled the buffer, the line behind it is copied again.
TEST(CopyLineStreams, ALineNearTheBufferEndIsLeftToTheGeneralRead) {
    WorkDir dir;
    struct Case {
        std::size_t left;  // bytes of the buffer from the line's start
        bool copied;
        bool next_copied;
    };
    for (Case c : {Case{64, true, false}, Case{63, false, false}, Case{30, false, true},
                   Case{8, false, true}}) {
        c.copied = c.copied && Copies;
        c.next_copied = c.next_copied && Copies;
        SCOPED_TRACE(c.left);
        std::string sheet;
        const std::size_t start = Block - c.left;
        while (sheet.size() + 200 < start) sheet += std::string(198, 'p') + "\r\n";
        sheet += std::string(start - sheet.size() - 2, 'q') + "\r\n";
        const std::string line = "12345 AB0001 1 @ 100.00 NEAR THE END";  // 36 characters
        sheet += line + "\r\nnext\r\n" + std::string(100, 'r');
        WriteBytes("in.txt", sheet);
        Stream in(dosfile::fopen("in.txt", "r"));
        Stream out = OpenScript("out.txt");
        ASSERT_TRUE(in && out);
        char buffer[300];
        while (dosfile::ftell(in.get()) < static_cast<long>(start)) {
            if (!CopyFramed(in.get(), out.get())) {
                ASSERT_GT(dosfile::freadline(in.get(), buffer, sizeof buffer), 0u);
            }
        }
        ASSERT_EQ(dosfile::ftell(in.get()), static_cast<long>(start));
        const long script_before = dosfile::ftell(out.get());
        EXPECT_EQ(CopyFramed(in.get(), out.get()), c.copied);
        if (!c.copied) {
            EXPECT_EQ(dosfile::ftell(in.get()), static_cast<long>(start));
            EXPECT_EQ(dosfile::ftell(out.get()), script_before);
            ASSERT_EQ(dosfile::freadline(in.get(), buffer, sizeof buffer), line.size() + 1);
            EXPECT_EQ(std::string(buffer), line + "\n");
        }
        EXPECT_EQ(dosfile::ftell(in.get()), static_cast<long>(start + line.size() + 2));
        EXPECT_EQ(CopyFramed(in.get(), out.get()), c.next_copied);
        EXPECT_EQ(dosfile::ftell(in.get()),
                  static_cast<long>(start + line.size() + (c.next_copied ? 8 : 2)));
        ASSERT_EQ(dosfile::fclose(out.release()), 0);
        const std::string script = ReadBytes("out.txt");
        EXPECT_EQ(script.substr(static_cast<std::size_t>(script_before)),
                  (c.copied ? Framed(line) : "") + (c.next_copied ? Framed("next") : ""));
    }
}

// Lines of every length around the window, with every kind of line end and
// the bytes that must not be copied, over several buffers of both streams:
// copied where it can, read and written the general way where not, the
// script is the one the lines give.
TEST(CopyLineStreams, CopiedAndGeneralLinesMakeTheSameScriptAcrossBuffers) {
    WorkDir dir;
    const char* const ends[] = {"\r\n", "\n", "\r\r\n", "\n\r", "\r\n\r"};
    std::string sheet;
    for (std::size_t i = 0; sheet.size() < 3 * Block; ++i) {
        std::string line(i % 70, static_cast<char>('a' + i % 26));
        if (i % 17 == 5 && !line.empty()) line[line.size() / 2] = '\r';
        if (i % 23 == 7 && !line.empty()) line[0] = '\0';
        sheet += line + (i % 1000 == 999 ? ends[i / 1000 % 5] : ends[i % 2]);
        if (i % 4099 == 0) sheet += std::string(300 + i % 50, 'L') + "\r\n";
    }
    sheet += "\x1a"
             "behind the end\r\n";
    const std::vector<std::string> lines = oracle::Lines(sheet, 299, "OUT OF FILE");
    std::string expected = oracle::Encode(Header);
    for (const std::string& line : lines) expected += Framed(line);

    WriteBytes("in.txt", sheet);
    Stream in(dosfile::fopen("in.txt", "r"));
    Stream out = OpenScript("out.txt");
    ASSERT_TRUE(in && out);
    std::size_t copied = 0;
    char line[301];
    for (std::size_t n = 0; n < lines.size(); ++n) {
        if (CopyFramed(in.get(), out.get())) {
            ++copied;
            continue;
        }
        std::size_t got = dosfile::freadline(in.get(), line, 300);
        ASSERT_GT(got, 0u) << "line " << n;
        std::string text(line, got);
        if (text.back() == '\n') text.pop_back();
        while (got == 299 && line[got - 1] != '\n')
            got = dosfile::freadline(in.get(), line, 300);  // the rest of a cut line
        text = Before + text + After + Then;
        ASSERT_EQ(dosfile::fwrite(text.data(), 1, text.size(), out.get()), text.size());
    }
    EXPECT_EQ(dosfile::fdataleft(in.get()), 0);
    ASSERT_EQ(dosfile::fclose(out.release()), 0);
    EXPECT_TRUE(ReadBytes("out.txt") == expected);
    // Most lines are plain and short.
    if (Copies) {
        EXPECT_GT(copied, lines.size() / 2);
    } else {
        EXPECT_EQ(copied, 0u);
    }
}

}  // namespace
