// The DOS text streams: translation both ways, positions as stored bytes,
// modes, step back inside the buffer, write errors and exit flushing.
#include "platform/dosfile/dosfile.h"
#include "platform/system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "common/scratch_dir.h"
#include "common/skip.h"
#include "common/text_oracle.h"
#ifndef __DJGPP__
#include "platform/posix/posix.h"
#endif
#include "support/dos_limits.h"
#include "support/stream.h"
#include "support/workdir.h"

// DJGPP's fcntl.h has O_TEXT and O_BINARY of its own; the tests mean the
// streams' modes. Its descriptors are never inherited.
#undef O_TEXT
#undef O_BINARY
#ifndef O_CLOEXEC
// Zero adds nothing when OR-ed into the flags of an open call, so the same expressions compile on
// both systems.
#define O_CLOEXEC 0
#endif

namespace {

using namespace std::string_literals;
using parvane::testing::OnDos;
using parvane::testing::ReadBytes;
using parvane::testing::Stream;
using parvane::testing::WriteBytes;

// Gives a test its own directory and names in it. OpenWith stores the test's bytes first and opens
// them second, so a test reads exactly the bytes it spelled out, with no translation on the way in
// by the streams under test.
class DosFileTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    // Writes the bytes to a file and opens it in the mode.
    Stream OpenWith(const std::string& bytes, const char* mode = "r") {
        // The file exists with these bytes before the mode takes effect, which lets the same
        // helper show that "w" empties a file and "r+" does not. The name is fixed, so a second
        // call in one test replaces the first call's file.
        WriteBytes(Path("data"), bytes);
        return Stream(dosfile::fopen(Path("data").c_str(), mode));
    }

    // Must stay declared above dir_: members are initialised in declaration order, and dir_ takes
    // its value from this object.
    scratch::ScratchDir scratch_{"dosfile"};
    const std::string dir_ = scratch_.Path();
};

// ---------------------------------------------------------------------------
// Reading

struct ReadCase {
    // Also becomes the last part of the test's name, where GoogleTest accepts letters, digits and
    // underscores and wants no two alike.
    const char* name;
    const char* mode;
    std::string bytes;
    std::string chars;        // characters delivered
    // Holds one entry for each character of chars, counted in stored bytes. A step of more than
    // one means that CR bytes were passed on the way to that character.
    std::vector<long> after;  // position after each character
    // May lie short of the file's size: CR bytes behind the last character, and a 0x1A with all
    // that follows it, are not counted as read.
    long end;                 // position once the data has ended
};

// In text mode a CR is dropped only on the way to a later character. For "a\rb\r\r\n", a ends at
// 1, b at 3 (one CR passed) and the line feed at 6 (two passed). In "a\r\r" nothing follows the
// CRs, so the position stays at 1. With "a\r\n" and then 0x1A it stops at 3, in front of the 0x1A.
// Binary mode delivers all of these bytes as they are.
const ReadCase ReadCases[] = {
    {"empty", "r", "", "", {}, 0},
    {"plain", "r", "ab", "ab", {1, 2}, 2},
    {"crlf_lines", "r", "a\r\nb\r\n", "a\nb\n", {1, 3, 4, 6}, 6},
    {"cr_inside_line", "r", "a\rb\r\r\n", "ab\n", {1, 3, 6}, 6},
    {"two_empty_lines", "r", "\r\n\r\n", "\n\n", {2, 4}, 4},
    {"lf_cr_line_ends", "r", "x\n\ry\n\r", "x\ny\n", {1, 2, 4, 5}, 5},
    {"trailing_crs_stay", "r", "a\r\r", "a", {1}, 1},
    {"ctrl_z_ends_data",
     "r",
     "a\r\n\x1a"
     "b\r\n",
     "a\n",
     {1, 3},
     3},
    {"crs_before_ctrl_z_stay", "r", "a\r\r\x1az", "a", {1}, 1},
    {"ctrl_z_first",
     "r",
     "\x1a"
     "abc",
     "",
     {},
     0},
    {"only_crs_and_ctrl_z", "r", "\r\r\x1a", "", {}, 0},
    {"nul_and_high_bytes", "r", "a\0b\xff"s, "a\0b\xff"s, {1, 2, 3, 4}, 4},
    {"binary_keeps_all",
     "rb",
     "a\r\n\x1a"
     "b",
     "a\r\n\x1a"
     "b",
     {1, 2, 3, 4, 5},
     5},
};

// GoogleTest finds this by argument type and shows the case's name in its messages; without it the
// struct would be printed as raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

// Each test of this suite runs once for each row of ReadCases, so one table holds the three ways
// of reading to the same characters and end position.
class TextRead : public DosFileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(TextRead, FgetcDeliversCharactersAndPositions) {
    const ReadCase& c = GetParam();
    Stream s = OpenWith(c.bytes, c.mode);
    ASSERT_TRUE(s);
    std::string chars;
    std::vector<long> after;
    // ch must be an int: the row with the byte 0xff would end the loop early if that byte, held in
    // a signed char, compared equal to EOF.
    for (int ch; (ch = dosfile::fgetc(s.get())) != EOF;) {
        chars += static_cast<char>(ch);
        after.push_back(dosfile::ftell(s.get()));
    }
    EXPECT_EQ(chars, c.chars);
    EXPECT_EQ(after, c.after);
    EXPECT_EQ(dosfile::ftell(s.get()), c.end);
    EXPECT_EQ(dosfile::ferror(s.get()), 0);
    // The end of the data stays put for every further read.
    EXPECT_EQ(dosfile::fgetc(s.get()), EOF);
    // The failed read must not creep over CRs or the 0x1A either, since a later write or skip
    // starts from this position.
    EXPECT_EQ(dosfile::ftell(s.get()), c.end);
}

TEST_P(TextRead, FreadOfOneCharacterAdvancesOverStoredBytes) {
    const ReadCase& c = GetParam();
    Stream s = OpenWith(c.bytes, c.mode);
    ASSERT_TRUE(s);
    std::string chars;
    std::vector<long> after;
    char ch = '?';
    // One item of one byte makes the count either 1 or 0, so the loop ends at the end of the data,
    // and the position can be compared after each character just as with fgetc.
    while (dosfile::fread(&ch, 1, 1, s.get()) == 1) {
        chars += ch;
        after.push_back(dosfile::ftell(s.get()));
    }
    EXPECT_EQ(chars, c.chars);
    EXPECT_EQ(after, c.after);
    EXPECT_EQ(dosfile::ftell(s.get()), c.end);
}

TEST_P(TextRead, FreadlineDeliversTheSameCharacters) {
    // The size given to freadline includes the closing NUL: a buffer of 2 takes one character at a
    // time, a buffer of 3 two, and 300 holds any line of the table whole.
    const ReadCase& c = GetParam();
    // A tiny buffer splits lines too; the characters must still all arrive.
    for (std::size_t size : {std::size_t{2}, std::size_t{3}, std::size_t{300}}) {
        SCOPED_TRACE(size);
        Stream s = OpenWith(c.bytes, c.mode);
        ASSERT_TRUE(s);
        std::string chars;
        char line[300];
        while (std::size_t n = dosfile::freadline(s.get(), line, size)) {
            ASSERT_LT(n, size);
            EXPECT_EQ(line[n], '\0');
            // Appends by the count returned, not as a C string, because a line may hold NUL
            // characters of its own.
            chars.append(line, n);
        }
        EXPECT_EQ(chars, c.chars);
        EXPECT_EQ(dosfile::ftell(s.get()), c.end);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TextRead, ::testing::ValuesIn(ReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// CR runs and 0x1A bytes where the stream's buffer must be refilled, and CR
// runs too long to be kept in the buffer while a read looks past them.
constexpr std::size_t Block = dosfile::StreamBufferSize;
// The stored bytes are prefix times 'a', then crs times CR, then tail. A prefix of 0 is a marker
// instead: BoundaryBytes then ignores the other two fields and generates lines.
struct BoundaryCase {
    const char* name;
    std::size_t prefix;  // count of 'a' in front
    std::size_t crs;     // count of CR behind them
    std::string tail;
};

// Block - 1 letters make the first CR byte number Block, so what follows it lies beyond one
// buffer's worth of bytes. In the long runs the text ends at Block - 500 and the CRs go on for
// Block / 2 + 8000 bytes more, so a reader must look well past the buffer's length to learn that
// no character follows.
const BoundaryCase BoundaryCases[] = {
    {"crs_at_end_after_a_buffer", Block - 1, 3, ""},
    {"cr_across_buffers", Block - 1, 1, "b\r\n"},
    {"ctrl_z_at_buffer_end", Block, 0,
     "\x1a"
     "zz"},
    {"long_cr_run_before_end", Block - 500, Block / 2 + 8000, ""},
    {"long_cr_run_before_ctrl_z", Block - 500, Block / 2 + 8000,
     "\x1a"
     "q"},
    {"cr_run_over_two_buffers", Block - 500, 2 * Block + 8000, "q"},
    {"lines_across_buffers", 0, 0, ""},  // generated by BoundaryBytes
};

std::string BoundaryBytes(const BoundaryCase& c) {
    if (c.prefix == 0) {
        std::string bytes;
        // Line lengths run from 0 to 96 and start again, so the line ends fall at shifting offsets
        // until three buffers are filled. The CR behind each line feed belongs to the next line's
        // first character; the last one has no character behind it and stays unread.
        for (int i = 0; bytes.size() < 3 * Block; ++i) bytes += std::string(i % 97, 'x') + "\r\n\r";
        return bytes;
    }
    return std::string(c.prefix, 'a') + std::string(c.crs, '\r') + c.tail;
}

void PrintTo(const BoundaryCase& c, std::ostream* os) { *os << c.name; }

class BufferBoundary : public DosFileTest, public ::testing::WithParamInterface<BoundaryCase> {};

// Reads the same stored bytes by line, by character and by block and holds each result to the
// oracle's decoding, rewinding in between. The rewinds also show that having met the end of the
// data does not keep a stream from reading again.
TEST_P(BufferBoundary, EveryReaderAgreesWithTheStoredBytes) {
    const std::string bytes = BoundaryBytes(GetParam());
    const oracle::Decoded decoded = oracle::Decode(bytes);
    const std::string& expected = decoded.text;
    // end is where the last character ends, data_end where the data itself stops. For 'a' times
    // Block - 500 followed by Block / 2 + 8000 CRs, end is Block - 500 and data_end lies Block / 2
    // + 8000 further on.
    const long end = decoded.End();
    const long data_end = decoded.data_end;

    Stream s = OpenWith(bytes);
    ASSERT_TRUE(s);
    std::string by_line;
    char line[300];
    while (std::size_t n = dosfile::freadline(s.get(), line, sizeof line)) by_line.append(line, n);
    EXPECT_EQ(by_line.size(), expected.size());
    // Comparing inside EXPECT_TRUE keeps a failure from printing several buffers' worth of text;
    // the size check above gives the first hint instead.
    EXPECT_TRUE(by_line == expected);
    EXPECT_EQ(dosfile::ftell(s.get()), end);
    // CRs alone are no data left. To find that out the stream may have to read far ahead, and the
    // next line checks that the position does not show it.
    EXPECT_EQ(dosfile::fdataleft(s.get()), 0);
    EXPECT_EQ(dosfile::ftell(s.get()), end);

    ASSERT_EQ(dosfile::fseek(s.get(), 0, SEEK_SET), 0);
    std::string by_char;
    for (int ch; (ch = dosfile::fgetc(s.get())) != EOF;) by_char += static_cast<char>(ch);
    EXPECT_TRUE(by_char == expected);
    EXPECT_EQ(dosfile::ftell(s.get()), end);

    ASSERT_EQ(dosfile::fseek(s.get(), 0, SEEK_SET), 0);
    std::string by_block;
    char block[4096];
    std::size_t n;
    while ((n = dosfile::fread(block, 1, sizeof block, s.get())) > 0) by_block.append(block, n);
    EXPECT_TRUE(by_block == expected);
    EXPECT_EQ(dosfile::ftell(s.get()), end);

    // Only CR bytes stand between the last character and the data's end.
    EXPECT_EQ(dosfile::fskipcr(s.get()), data_end);
    EXPECT_EQ(dosfile::fgetc(s.get()), EOF);
    EXPECT_EQ(dosfile::ftell(s.get()), data_end);
}

INSTANTIATE_TEST_SUITE_P(Cases, BufferBoundary, ::testing::ValuesIn(BoundaryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The generator's seed is fixed, and the standard fixes what mt19937 yields for a seed, so a
// failure comes back on the next run with the same bytes.
TEST_F(DosFileTest, RandomTextReadsLikeTheDecodedBytes) {
    std::mt19937 random(20240611);
    const char alphabet[] = {'a', 'b', '\r', '\r', '\n', '\0'};
    std::string bytes;
    while (bytes.size() < 2 * dosfile::StreamBufferSize) {
        // Picks 0 to 5 index the alphabet, where CR stands twice and so comes twice as often; pick
        // 6 adds a run of 0 to 299 CRs, long enough to cover whole scan windows.
        unsigned pick = random() % 7;
        if (pick == 6)
            bytes += std::string(random() % 300, '\r');
        else
            bytes += alphabet[pick];
    }
    // Nothing from here on may be delivered: the random part holds no 0x1A, so this is the one
    // place where the data ends.
    bytes += "\x1a"
             "tail\r\n";
    const oracle::Decoded decoded = oracle::Decode(bytes);
    const std::string& expected = decoded.text;
    const long end = decoded.End();

    // Line buffers smaller than a scan window, about one, and roomy.
    for (std::size_t size : {2u, 15u, 17u, 40u, 63u, 64u, 65u, 300u}) {
        Stream s = OpenWith(bytes);
        ASSERT_TRUE(s);
        std::string by_line;
        std::vector<char> line(size + 64);  // and a guard behind the buffer
        for (;;) {
            // Refilled before each call, so that bytes left by an earlier line can't pass for this
            // one's. '#' does not occur in the text, so any byte stored behind the limit lowers
            // the count of 64 below.
            std::fill(line.begin(), line.end(), '#');
            std::size_t n = dosfile::freadline(s.get(), line.data(), size);
            if (n == 0) break;
            ASSERT_LT(n, size);
            EXPECT_EQ(line[n], '\0');
            // Nothing is stored behind the buffer.
            ASSERT_EQ(std::count(line.begin() + static_cast<std::ptrdiff_t>(size), line.end(), '#'),
                      64);
            by_line.append(line.data(), n);
        }
        EXPECT_TRUE(by_line == expected) << "line buffer of " << size;
        EXPECT_EQ(dosfile::ftell(s.get()), end) << "line buffer of " << size;
    }
}

TEST_F(DosFileTest, FreadlineStopsAfterLineFeedOrAtTheLimit) {
    Stream s = OpenWith("abcdef\r\nx\0y\r\n\r\nlast"s);
    ASSERT_TRUE(s);
    char line[8];
    // A limit of 4 leaves room for three characters and the NUL, so the line is split and the next
    // call goes on at 'd'.
    ASSERT_EQ(dosfile::freadline(s.get(), line, 4), 3u);
    EXPECT_STREQ(line, "abc");
    ASSERT_EQ(dosfile::freadline(s.get(), line, sizeof line), 4u);
    EXPECT_STREQ(line, "def\n");
    // The eight stored bytes are "abcdef", the CR and the LF, although only seven characters were
    // delivered.
    EXPECT_EQ(dosfile::ftell(s.get()), 8);
    ASSERT_EQ(dosfile::freadline(s.get(), line, sizeof line), 4u);
    // Compared with its length, since a C string comparison would stop at the NUL inside the line.
    EXPECT_EQ(std::string(line, 4), "x\0y\n"s);
    ASSERT_EQ(dosfile::freadline(s.get(), line, sizeof line), 1u);
    EXPECT_STREQ(line, "\n");
    ASSERT_EQ(dosfile::freadline(s.get(), line, sizeof line), 4u);
    EXPECT_STREQ(line, "last");
    EXPECT_EQ(dosfile::freadline(s.get(), line, sizeof line), 0u);
    // At the end of the data the buffer still receives its NUL, so a caller that ignores the count
    // finds an empty string and not the previous line.
    EXPECT_STREQ(line, "");
}

TEST_F(DosFileTest, FreadCountsWholeItems) {
    Stream s = OpenWith("a\r\nbcd\x1a"
                        "ef");
    ASSERT_TRUE(s);
    char items[6] = {};
    // Five characters make two whole items of two, and the odd one is not counted. It is stored
    // and passed over all the same, as the next two checks show.
    EXPECT_EQ(dosfile::fread(items, 2, 3, s.get()), 2u);  // five characters: "a\nbcd"
    EXPECT_EQ(std::string(items, 5), "a\nbcd");
    // Six bytes: the five characters and the CR. The 0x1A at offset 6 has not been passed.
    EXPECT_EQ(dosfile::ftell(s.get()), 6);
}

// ---------------------------------------------------------------------------
// fskipcr and fdataleft

struct SkipCase {
    const char* name;
    const char* mode;
    // The stored bytes; start and skipped_to are offsets into them, not counts of characters.
    std::string bytes;
    long start;
    // Compared as zero or not zero: the test asks no particular value of fdataleft for "yes".
    int data_left;
    long skipped_to;
    int next;  // what fgetc delivers after fskipcr
};

// In "k=v\r\n\r[s]" offset 5 is the CR behind the line end; the skip passes it and lands on '[' at
// 6. In "ab\r\n\r" from 4 only a CR remains, so no data is left, yet the skip still moves to 5,
// the end of the file. In binary mode CR and 0x1A are characters, so the skip moves nothing.
const SkipCase SkipCases[] = {
    {"no_cr", "r", "abc", 0, 1, 0, 'a'},
    {"crs_before_lf", "r", "\r\r\nx", 0, 1, 2, '\n'},
    {"settings_line_end", "r", "k=v\r\n\r[s]", 5, 1, 6, '['},
    {"trailing_cr_after_last_line", "r", "ab\r\n\r", 4, 0, 5, EOF},
    {"crs_before_ctrl_z", "r",
     "\r\r\x1a"
     "x",
     0, 0, 2, EOF},
    {"ctrl_z", "r", "\x1a", 0, 0, 0, EOF},
    {"empty", "r", "", 0, 0, 0, EOF},
    {"binary_cr_is_data", "rb", "\r\n", 0, 1, 0, '\r'},
    {"binary_ctrl_z_is_data", "rb", "\x1a", 0, 1, 0, 0x1a},
};

void PrintTo(const SkipCase& c, std::ostream* os) { *os << c.name; }

class SkipCr : public DosFileTest, public ::testing::WithParamInterface<SkipCase> {};

// The order matters: fdataleft may read ahead, so the position is checked after it and before
// fskipcr, which is the call allowed to move.
TEST_P(SkipCr, DataLeftMovesNothingAndSkipLandsOnTheNextCharacter) {
    const SkipCase& c = GetParam();
    Stream s = OpenWith(c.bytes, c.mode);
    ASSERT_TRUE(s);
    ASSERT_EQ(dosfile::fseek(s.get(), c.start, SEEK_SET), 0);
    EXPECT_EQ(dosfile::fdataleft(s.get()) != 0, c.data_left != 0);
    EXPECT_EQ(dosfile::ftell(s.get()), c.start);
    EXPECT_EQ(dosfile::fskipcr(s.get()), c.skipped_to);
    EXPECT_EQ(dosfile::ftell(s.get()), c.skipped_to);
    EXPECT_EQ(dosfile::fgetc(s.get()), c.next);
}

// Leaves out the fdataleft of the test above. Here nothing has been read before the skip, so
// fskipcr itself has to fetch bytes from the file, where the other test could find them already
// buffered.
TEST_P(SkipCr, SkipOnAFreshStreamReadsTheFile) {
    const SkipCase& c = GetParam();
    Stream s = OpenWith(c.bytes, c.mode);
    ASSERT_TRUE(s);
    ASSERT_EQ(dosfile::fseek(s.get(), c.start, SEEK_SET), 0);
    EXPECT_EQ(dosfile::fskipcr(s.get()), c.skipped_to);
    EXPECT_EQ(dosfile::fgetc(s.get()), c.next);
}

INSTANTIATE_TEST_SUITE_P(Cases, SkipCr, ::testing::ValuesIn(SkipCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Positions and the step back

TEST_F(DosFileTest, StepBackDeliversTheSameCharacterAgain) {
    Stream s = OpenWith("ab\r\ncd");
    ASSERT_TRUE(s);
    // Each character is read, stepped back over by one byte, and read again.
    struct Step {
        char ch;
        long advance;
        long again;
    };
    // The line feed differs from the rest: the first read passes CR and LF, two bytes. One byte
    // back is the LF itself, behind the CR, so the second read delivers the same character for one
    // byte.
    const Step steps[] = {{'a', 1, 1}, {'b', 1, 1}, {'\n', 2, 1}, {'c', 1, 1}, {'d', 1, 1}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.ch);
        long before = dosfile::ftell(s.get());
        char ch = 0;
        ASSERT_EQ(dosfile::fread(&ch, 1, 1, s.get()), 1u);
        EXPECT_EQ(ch, step.ch);
        EXPECT_EQ(dosfile::ftell(s.get()) - before, step.advance);
        ASSERT_EQ(dosfile::fseek(s.get(), -1, SEEK_CUR), 0);
        before = dosfile::ftell(s.get());
        ASSERT_EQ(dosfile::fread(&ch, 1, 1, s.get()), 1u);
        EXPECT_EQ(ch, step.ch);
        EXPECT_EQ(dosfile::ftell(s.get()) - before, step.again);
    }
    char ch = 'z';
    EXPECT_EQ(dosfile::fread(&ch, 1, 1, s.get()), 0u);
    // A read that delivers nothing leaves the caller's byte as it was.
    EXPECT_EQ(ch, 'z');
    // Failing to read at the end moved nothing, so one byte back is still the last character.
    EXPECT_EQ(dosfile::fseek(s.get(), -1, SEEK_CUR), 0);
    EXPECT_EQ(dosfile::fgetc(s.get()), 'd');
}

// fpeekc gives the character that fgetc would deliver by passing one byte,
// and nothing else, and moves nothing.
TEST_F(DosFileTest, FpeekcGivesOnlyACharacterOneByteOn) {
    struct Case {
        const char* name;
        const char* mode;
        std::string bytes;
        int peeked;
    };
    // With "\r\nb" fgetc would deliver a line feed, but by passing two bytes, so the peek answers
    // EOF. EOF from fpeekc therefore does not mean that the data has ended: a caller has to fall
    // back on fgetc to find out.
    const Case cases[] = {
        {"plain", "r", "ab", 'a'},
        {"line feed", "r", "\nb", '\n'},
        {"NUL", "r", "\0b"s, 0},
        {"CR in front", "r", "\r\nb", EOF},
        {"ctrl z", "r",
         "\x1a"
         "b",
         EOF},
        {"binary CR", "rb", "\rb", '\r'},
        {"binary ctrl z", "rb",
         "\x1a"
         "b",
         0x1a},
        {"end of the data", "r", "", EOF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stream s = OpenWith(c.bytes, c.mode);
        ASSERT_TRUE(s);
        EXPECT_EQ(dosfile::fpeekc(s.get()), EOF);  // nothing is buffered before the first read
        // This read fills the buffer, and the seek back stays inside it, so the peek below has
        // bytes to look at. For the empty file it delivers EOF.
        int first = dosfile::fgetc(s.get());
        ASSERT_EQ(dosfile::fseek(s.get(), 0, SEEK_SET), 0);
        EXPECT_EQ(dosfile::fpeekc(s.get()), c.peeked);
        EXPECT_EQ(dosfile::ftell(s.get()), 0);
        // Cases that peek EOF are left out because fgetc may still deliver a character there, as
        // it does for the CR in front of a line feed.
        if (c.peeked != EOF) {
            EXPECT_EQ(dosfile::fgetc(s.get()), first);
        }
    }
}

// A seek inside the buffer must not read the file again: on a pipe, where
// the descriptor cannot seek at all, it still works.
TEST_F(DosFileTest, StepBackInsideTheBufferNeedsNoSystemCall) {
    SKIP_ON_DOS("no FIFOs");
    const std::string fifo = Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opened for both directions because opening a FIFO for writing alone waits for a reader. With
    // this end open, the stream's own open for reading does not wait either.
    int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const char bytes[] = "ab\r\nc";
    // All five bytes, without the literal's NUL, are in the pipe before the first read, so one
    // read can fetch the lot and the seeks below find everything in the buffer.
    ASSERT_EQ(::write(writer, bytes, 5), 5);
    Stream s(dosfile::fopen(fifo.c_str(), "r"));
    ASSERT_TRUE(s);
    EXPECT_EQ(dosfile::fgetc(s.get()), 'a');
    ASSERT_EQ(dosfile::fseek(s.get(), -1, SEEK_CUR), 0);
    EXPECT_EQ(dosfile::ftell(s.get()), 0);
    EXPECT_EQ(dosfile::fgetc(s.get()), 'a');
    EXPECT_EQ(dosfile::fgetc(s.get()), 'b');
    EXPECT_EQ(dosfile::fgetc(s.get()), '\n');
    ASSERT_EQ(dosfile::fseek(s.get(), -1, SEEK_CUR), 0);
    EXPECT_EQ(dosfile::fgetc(s.get()), '\n');
    ASSERT_EQ(dosfile::fseek(s.get(), 0, SEEK_SET), 0);
    EXPECT_EQ(dosfile::fgetc(s.get()), 'a');
    ASSERT_EQ(dosfile::fseek(s.get(), 4, SEEK_SET), 0);
    EXPECT_EQ(dosfile::fgetc(s.get()), 'c');
    ::close(writer);
    // With the writer closed, a read of the empty pipe reports the end of the file. Had it stayed
    // open, this read would wait for more bytes and the test would hang.
    EXPECT_EQ(dosfile::fgetc(s.get()), EOF);
    EXPECT_EQ(dosfile::ftell(s.get()), 5);
}

// The buffer is reused inside it and given up outside it: bytes changed
// behind the stream's back show only after a seek that leaves the buffer.
TEST_F(DosFileTest, SeekOutsideTheBufferReadsTheFileAgain) {
    // Lies 50000 bytes past a full buffer read from the start, so the first read can't have
    // fetched it; the file goes on for another 50000 behind it.
    const long far = static_cast<long>(dosfile::StreamBufferSize) + 50000;
    std::string bytes(static_cast<std::size_t>(far) + 50000, 'o');
    Stream s = OpenWith(bytes);
    ASSERT_TRUE(s);
    ASSERT_EQ(dosfile::fgetc(s.get()), 'o');
    int other = ::open(Path("data").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    // Written through a second descriptor, which the stream knows nothing of. Offset 0 is already
    // buffered as 'o', offset far is not.
    ASSERT_EQ(::pwrite(other, "N", 1, 0), 1);
    ASSERT_EQ(::pwrite(other, "F", 1, far), 1);
    ::close(other);

    ASSERT_EQ(dosfile::fseek(s.get(), -1, SEEK_CUR), 0);
    EXPECT_EQ(dosfile::fgetc(s.get()), 'o');  // still the buffered byte
    ASSERT_EQ(dosfile::fseek(s.get(), far, SEEK_SET), 0);
    EXPECT_EQ(dosfile::fgetc(s.get()), 'F');
    // Offset 0 was buffered once, but the read at far has taken its place, so going back fetches
    // the file's byte and shows the change.
    ASSERT_EQ(dosfile::fseek(s.get(), 0, SEEK_SET), 0);
    EXPECT_EQ(dosfile::fgetc(s.get()), 'N');
}

TEST_F(DosFileTest, SeekOriginsAndRefusals) {
    Stream s = OpenWith("abc");
    ASSERT_TRUE(s);
    ASSERT_EQ(dosfile::fseek(s.get(), -1, SEEK_END), 0);
    EXPECT_EQ(dosfile::ftell(s.get()), 2);
    EXPECT_EQ(dosfile::fgetc(s.get()), 'c');
    EXPECT_EQ(dosfile::fgetc(s.get()), EOF);
    ASSERT_EQ(dosfile::fseek(s.get(), 1, SEEK_SET), 0);
    errno = 0;
    // From position 1, two back would be -1, in front of the file. The refusal must leave the
    // position at 1, and so must the unknown origin 7 below; reading 'b' next proves both.
    EXPECT_EQ(dosfile::fseek(s.get(), -2, SEEK_CUR), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(dosfile::fseek(s.get(), 0, 7), -1);
    EXPECT_EQ(dosfile::ftell(s.get()), 1);
    EXPECT_EQ(dosfile::fgetc(s.get()), 'b');
    ASSERT_EQ(dosfile::fseek(s.get(), 0, SEEK_SET), 0);
    EXPECT_EQ(dosfile::fgetc(s.get()), 'a');
}

// ---------------------------------------------------------------------------
// Writing

struct WriteCase {
    const char* name;
    const char* mode;
    std::string text;
    std::string stored;
};

// The write side adds a CR to each line feed and leaves CRs alone: "x\r\n\r" is stored as
// "x\r\r\n\r", with the given CR and the added one side by side. Nor does 0x1A end anything when
// written.
const WriteCase WriteCases[] = {
    {"lf_becomes_crlf", "w", "A\nB", "A\r\nB"},         {"empty_lines", "w", "\n\n", "\r\n\r\n"},
    {"cr_kept_as_is", "w", "x\r\n\r", "x\r\r\n\r"},     {"ctrl_z_kept", "w", "\x1a\n", "\x1a\r\n"},
    {"binary_unchanged", "wb", "A\nB\r\n", "A\nB\r\n"},
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class TextWrite : public DosFileTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(TextWrite, StoresTheTranslatedBytes) {
    const WriteCase& c = GetParam();
    Stream s(dosfile::fopen(Path("out").c_str(), c.mode));
    ASSERT_TRUE(s);
    // fputs stops at a NUL, so the rows of WriteCases can't hold one;
    // FwriteTranslatesAcrossTheBuffer covers that byte.
    ASSERT_GE(dosfile::fputs(c.text.c_str(), s.get()), 0);
    // The position counts bytes as stored, the added CRs included: "A\nB" is three characters and
    // gives 4, asked before the stream is closed.
    EXPECT_EQ(dosfile::ftell(s.get()), static_cast<long>(c.stored.size()));
    ASSERT_EQ(dosfile::fclose(s.release()), 0);
    EXPECT_EQ(ReadBytes(Path("out")), c.stored);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextWrite, ::testing::ValuesIn(WriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DosFileTest, FprintfFormatsStringsCharactersAndPercent) {
    Stream s(dosfile::fopen(Path("out").c_str(), "w"));
    ASSERT_TRUE(s);
    // The result counts characters before translation: 3 + 1 + 5 + 2 = 11, although twelve bytes
    // reach the file.
    EXPECT_EQ(dosfile::fprintf(s.get(), "%s=%s\n\r", "Key", "Value"), 11);
    // A %c of 0 is a character as any other and counts: A, NUL, the bar, 100 and the percent sign
    // make 7.
    EXPECT_EQ(dosfile::fprintf(s.get(), "%c%c|100%%", 'A', 0), 7);
    EXPECT_EQ(dosfile::fprintf(s.get(), "plain"), 5);
    errno = 0;
    // A conversion that is not supported is refused with EINVAL. It stores nothing, as the file's
    // bytes show at the end, and the close still succeeds.
    EXPECT_EQ(dosfile::fprintf(s.get(), "%d", 5), EOF);
    EXPECT_EQ(errno, EINVAL);
    ASSERT_EQ(dosfile::fclose(s.release()), 0);
    EXPECT_EQ(ReadBytes(Path("out")), "Key=Value\r\n\rA\0|100%plain"s);
}

TEST_F(DosFileTest, FwriteTranslatesAcrossTheBuffer) {
    // Line feeds fall on every offset, the buffer's end among them.
    std::string text;
    for (int i = 0; text.size() < 2 * dosfile::StreamBufferSize; ++i)
        text += std::string(i % 13, 'w') + "\n";
    // The s suffix keeps the NUL in the string. The write below passes a size, so neither the NUL
    // nor the text behind it is lost.
    text += "\0end"s;
    Stream s(dosfile::fopen(Path("out").c_str(), "w"));
    ASSERT_TRUE(s);
    ASSERT_EQ(dosfile::fwrite(text.data(), 1, text.size(), s.get()), text.size());
    ASSERT_EQ(dosfile::fclose(s.release()), 0);
    std::string expected;
    for (char c : text) expected += c == '\n' ? "\r\n"s : std::string(1, c);
    std::string stored = ReadBytes(Path("out"));
    EXPECT_EQ(stored.size(), expected.size());
    EXPECT_TRUE(stored == expected);
}

TEST_F(DosFileTest, LinesOfEveryLengthStoreTheirLineFeedsAsCrLf) {
    // Texts of every length around a window of 64, ending in a line feed or
    // not, with another line feed first or in the middle, or a CR or 0x1A
    // in front of the end; written one after another past the buffer's end,
    // so that each falls at every distance from it.
    struct Shape {
        const char* name;
        // Needs n of at least 2: the third shape replaces at n - 2, which for n = 1 would wrap
        // around in size_t and make replace throw. A plain function pointer is enough, since the
        // lambdas capture nothing.
        std::string (*make)(std::size_t n);
    };
    const Shape shapes[] = {
        {"one line feed at the end", [](std::size_t n) { return std::string(n - 1, 'x') + "\n"; }},
        {"no line feed", [](std::size_t n) { return std::string(n, 'x'); }},
        {"line feed first and last",
         [](std::size_t n) { return "\n" + std::string(n - 1, 'x').replace(n - 2, 1, "\n"); }},
        {"line feed in the middle",
         [](std::size_t n) { return std::string(n, 'x').replace(n / 2, 1, "\n"); }},
        {"CR and 0x1A before the end",
         [](std::size_t n) {
             return std::string(n, '\r').replace(0, 1, "\x1a").replace(n - 1, 1, "\n");
         }},
    };
    for (const Shape& shape : shapes) {
        Stream s(dosfile::fopen(Path("out").c_str(), "w"));
        ASSERT_TRUE(s);
        std::string expected;
        for (std::size_t n = 2; expected.size() < dosfile::StreamBufferSize + 4096;
             n = n % 80 + 2) {
            std::string text = shape.make(n);
            // Guards the shapes themselves: a replace with a string of another length would change
            // the size and shift what the test claims to cover.
            ASSERT_EQ(text.size(), n);
            ASSERT_EQ(dosfile::fwrite(text.data(), 1, n, s.get()), n);
            expected += oracle::Encode(text);
        }
        ASSERT_EQ(dosfile::fclose(s.release()), 0);
        EXPECT_TRUE(ReadBytes(Path("out")) == expected) << shape.name;
    }
}

TEST_F(DosFileTest, RandomWritesStoreTheTranslatedBytes) {
    // Writes of every length up to a few chunks, line feeds anywhere in
    // them, together far more than the buffer holds.
    std::mt19937 random(20261222);
    const char alphabet[] = {'a', 'b', '\n', '\r', '\0'};
    Stream s(dosfile::fopen(Path("out").c_str(), "w"));
    ASSERT_TRUE(s);
    std::string expected;
    while (expected.size() < 2 * dosfile::StreamBufferSize) {
        std::string text(random() % 100, 'a');
        // Half of the draws choose among the first two letters and half among all five bytes, so
        // about one character in ten is a line feed and plain stretches stand between them.
        for (char& c : text) c = alphabet[random() % (random() % 2 ? 2 : 5)];
        ASSERT_EQ(dosfile::fwrite(text.data(), 1, text.size(), s.get()), text.size());
        for (char c : text) expected += c == '\n' ? "\r\n"s : std::string(1, c);
        // Asked after each write, so the position must come out right whether the bytes are still
        // buffered or already in the file.
        ASSERT_EQ(dosfile::ftell(s.get()), static_cast<long>(expected.size()));
    }
    ASSERT_EQ(dosfile::fclose(s.release()), 0);
    EXPECT_TRUE(ReadBytes(Path("out")) == expected);
}

TEST_F(DosFileTest, SetmodeSwitchesTranslationMidStream) {
    Stream out(dosfile::fopen(Path("out").c_str(), "w"));
    ASSERT_TRUE(out);
    dosfile::fputs("a\n", out.get());
    // setmode returns the mode it replaces. What was written before the switch keeps its
    // translation: "a\n" is stored with a CR, "b\n" without.
    EXPECT_EQ(dosfile::setmode(out.get(), dosfile::O_BINARY), dosfile::O_TEXT);
    dosfile::fputs("b\n", out.get());
    EXPECT_EQ(dosfile::setmode(out.get(), dosfile::O_TEXT), dosfile::O_BINARY);
    dosfile::fputs("c\n", out.get());
    errno = 0;
    EXPECT_EQ(dosfile::setmode(out.get(), 3), -1);
    EXPECT_EQ(errno, EINVAL);
    ASSERT_EQ(dosfile::fclose(out.release()), 0);
    EXPECT_EQ(ReadBytes(Path("out")), "a\r\nb\nc\r\n");

    Stream in(dosfile::fopen(Path("out").c_str(), "r"));
    ASSERT_TRUE(in);
    EXPECT_EQ(dosfile::fgetc(in.get()), 'a');
    // The switch also holds for bytes already buffered and not yet delivered: the CR behind 'a',
    // which text mode would drop, now comes out as a character, and back in text mode reading goes
    // on at the line feed.
    EXPECT_EQ(dosfile::setmode(in.get(), dosfile::O_BINARY), dosfile::O_TEXT);
    EXPECT_EQ(dosfile::fgetc(in.get()), '\r');
    EXPECT_EQ(dosfile::setmode(in.get(), dosfile::O_TEXT), dosfile::O_BINARY);
    EXPECT_EQ(dosfile::fgetc(in.get()), '\n');
    EXPECT_EQ(dosfile::fgetc(in.get()), 'b');
}

// ---------------------------------------------------------------------------
// Read and write on one stream

TEST_F(DosFileTest, ReadThenWriteWithoutSeekWritesAtTheLogicalPosition) {
    Stream s = OpenWith("abc\r\ndef\r\nghi\r\n", "r+");
    ASSERT_TRUE(s);
    char line[20];
    ASSERT_EQ(dosfile::freadline(s.get(), line, sizeof line), 4u);
    EXPECT_EQ(dosfile::ftell(s.get()), 5);
    ASSERT_GE(dosfile::fputs("XY", s.get()), 0);
    EXPECT_EQ(dosfile::ftell(s.get()), 7);
    EXPECT_EQ(dosfile::fgetc(s.get()), 'f');
    EXPECT_EQ(dosfile::fgetc(s.get()), '\n');
    ASSERT_GE(dosfile::fputs("G", s.get()), 0);
    ASSERT_EQ(dosfile::fclose(s.release()), 0);
    EXPECT_EQ(ReadBytes(Path("data")), "abc\r\nXYf\r\nGhi\r\n");
}

TEST_F(DosFileTest, WriteThenReadAndNeverShorten) {
    Stream s = OpenWith("0123456789", "r+");
    ASSERT_TRUE(s);
    ASSERT_GE(dosfile::fputs("ab", s.get()), 0);
    // "ab" covers 0 and 1 of the file, so the read right behind the write delivers '2' and leaves
    // the position at 3.
    EXPECT_EQ(dosfile::fgetc(s.get()), '2');
    EXPECT_EQ(dosfile::ftell(s.get()), 3);
    ASSERT_EQ(dosfile::fseek(s.get(), 0, SEEK_END), 0);
    ASSERT_GE(dosfile::fputs("\n", s.get()), 0);
    ASSERT_EQ(dosfile::fseek(s.get(), 0, SEEK_SET), 0);
    char line[20];
    // Ten characters and the line feed, which the seek to the end placed behind the old last byte;
    // its CR is not delivered.
    ASSERT_EQ(dosfile::freadline(s.get(), line, sizeof line), 11u);
    EXPECT_STREQ(line, "ab23456789\n");
    ASSERT_EQ(dosfile::fclose(s.release()), 0);
    EXPECT_EQ(ReadBytes(Path("data")), "ab23456789\r\n");
}

TEST_F(DosFileTest, WriteAfterTheEndOfDataAppends) {
    Stream s = OpenWith("abc\r", "r+");
    ASSERT_TRUE(s);
    while (dosfile::fgetc(s.get()) != EOF) {
    }
    // The loop stops at 3, in front of the CR. Without this skip the write would start there and
    // cover the CR, leaving "abc\r\n" and not "abc\r\r\n".
    EXPECT_EQ(dosfile::fskipcr(s.get()), 4);
    ASSERT_GE(dosfile::fputs("\n", s.get()), 0);
    ASSERT_EQ(dosfile::fclose(s.release()), 0);
    EXPECT_EQ(ReadBytes(Path("data")), "abc\r\r\n");
}

TEST_F(DosFileTest, WriteModesEmptyAnExistingFile) {
    for (const char* mode : {"w", "w+", "wb", "w+b"}) {
        SCOPED_TRACE(mode);
        Stream s = OpenWith("old content\r\n", mode);
        ASSERT_TRUE(s);
        struct ::stat info;
        ASSERT_EQ(::fstat(static_cast<int>(dosfile::fileno(s.get())), &info), 0);
        // Checked through the open descriptor before anything is written: the open itself empties
        // the file, not the first write or the close.
        EXPECT_EQ(info.st_size, 0);
        ASSERT_GE(dosfile::fputs("new", s.get()), 0);
        ASSERT_EQ(dosfile::fclose(s.release()), 0);
        EXPECT_EQ(ReadBytes(Path("data")), "new");
    }
}

TEST_F(DosFileTest, WPlusReadsBackWhatItWrote) {
    Stream s(dosfile::fopen(Path("tmp").c_str(), "w+"));
    ASSERT_TRUE(s);
    // Each call stores six bytes, for example "one", CR, LF, CR. The last CR is dropped when the
    // next line is read, so the lines come back as plain "one\n" and "two\n".
    ASSERT_GE(dosfile::fprintf(s.get(), "%s\n\r", "one"), 0);
    ASSERT_GE(dosfile::fprintf(s.get(), "%s\n\r", "two"), 0);
    ASSERT_EQ(dosfile::fseek(s.get(), 0, SEEK_SET), 0);
    char line[20];
    ASSERT_EQ(dosfile::freadline(s.get(), line, sizeof line), 4u);
    EXPECT_STREQ(line, "one\n");
    ASSERT_EQ(dosfile::freadline(s.get(), line, sizeof line), 4u);
    EXPECT_STREQ(line, "two\n");
    EXPECT_EQ(dosfile::fdataleft(s.get()), 0);
    // After the second line the position is 11 of 12 bytes. The CR left over is no data, and
    // skipping it reaches the file's end, where a further line could be appended.
    EXPECT_EQ(dosfile::fskipcr(s.get()), 12);
}

// ---------------------------------------------------------------------------
// Opening

TEST_F(DosFileTest, ModeStrings) {
    struct ModeCase {
        const char* mode;
        bool valid;
    };
    // The valid strings begin with r or w, followed by b, + and x in any order and at most once
    // each, x only with w.
    const ModeCase cases[] = {
        {"r", true},    {"rb", true},  {"r+", true},   {"r+b", true},  {"rb+", true},
        {"w", true},    {"wb", true},  {"w+", true},   {"w+b", true},  {"wx", true},
        {"w+x", true},  {"wbx", true}, {"wxb", true},  {"wb+x", true}, {"", false},
        {"a", false},   {"R", false},  {"+r", false},  {"rr", false},  {"r++", false},
        {"rbb", false}, {"rx", false}, {"r+x", false}, {"wxx", false}, {"rt", false},
        {"w+ ", false},
    };
    int n = 0;
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::string path = Path("m" + std::to_string(n++));
        WriteBytes(path, "x");
        // An exclusive open needs the name to be free, or it would fail with EEXIST. The wrong
        // modes with x, such as "rx", lose their file too and must still answer EINVAL, not
        // ENOENT.
        if (std::strchr(c.mode, 'x')) ::unlink(path.c_str());
        errno = 0;
        Stream s(dosfile::fopen(path.c_str(), c.mode));
        EXPECT_EQ(s != nullptr, c.valid);
        if (!c.valid) {
            EXPECT_EQ(errno, EINVAL);
        }
    }
}

TEST_F(DosFileTest, ReadModesNeedAnExistingFile) {
    for (const char* mode : {"r", "r+", "rb"}) {
        errno = 0;
        EXPECT_EQ(dosfile::fopen(Path("missing").c_str(), mode), nullptr);
        EXPECT_EQ(errno, ENOENT);
    }
    // A refused open for reading must not leave an empty file behind, "r+" included, although it
    // can write.
    EXPECT_FALSE(std::filesystem::exists(Path("missing")));
}

TEST_F(DosFileTest, CreationPermissions) {
    SKIP_ON_DOS("no permission bits");
    mode_t previous = umask(022);
    Stream plain(dosfile::fopen(Path("plain").c_str(), "w"));
    Stream exclusive(dosfile::fopen(Path("exclusive").c_str(), "w+x"));
    // The mask belongs to the whole process, so it is put back before the first ASSERT, which
    // would leave the test on failure and let later tests run with it. With 022 in force the plain
    // file gets 0644; the exclusive one gets 0600, nothing for group and others.
    umask(previous);
    ASSERT_TRUE(plain);
    ASSERT_TRUE(exclusive);
    struct ::stat info;
    ASSERT_EQ(::stat(Path("plain").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    ASSERT_EQ(::stat(Path("exclusive").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(DosFileTest, ExclusiveModeRefusesExistingNamesAndLinks) {
    WriteBytes(Path("target"), "precious\r\n");
    WriteBytes(Path("existing"), "kept");
    if (!OnDos) {  // DOS has no links
        ASSERT_EQ(::symlink(Path("target").c_str(), Path("link").c_str()), 0);
        // Points at a name that does not exist. The link itself takes the name, so an exclusive
        // open must answer EEXIST and not create the file behind it; the check on "nowhere" below
        // shows that it did not.
        ASSERT_EQ(::symlink(Path("nowhere").c_str(), Path("dangling").c_str()), 0);
    }
    for (const char* name : {"existing", "link", "dangling"}) {
        if (OnDos && std::string(name) != "existing") continue;
        for (const char* mode : {"wx", "w+x"}) {
            SCOPED_TRACE(std::string(name) + " " + mode);
            errno = 0;
            EXPECT_EQ(dosfile::fopen(Path(name).c_str(), mode), nullptr);
            EXPECT_EQ(errno, EEXIST);
        }
    }
    EXPECT_EQ(ReadBytes(Path("target")), "precious\r\n");
    EXPECT_EQ(ReadBytes(Path("existing")), "kept");
    EXPECT_FALSE(std::filesystem::exists(Path("nowhere")));

    // A plain "w" would go through the link and empty its target.
    Stream fresh(dosfile::fopen(Path("fresh").c_str(), "w+x"));
    ASSERT_TRUE(fresh);
    ASSERT_GE(dosfile::fputs("t\n", fresh.get()), 0);
    ASSERT_EQ(dosfile::fseek(fresh.get(), 0, SEEK_SET), 0);
    EXPECT_EQ(dosfile::fgetc(fresh.get()), 't');
}

// POSIX lets a directory be opened for reading, so for "r" and "rb" the refusal can't be left to
// the open call's own error; one errno holds for the five modes.
TEST_F(DosFileTest, DirectoriesAreRefused) {
    for (const char* mode : {"r", "rb", "r+", "w", "w+"}) {
        SCOPED_TRACE(mode);
        errno = 0;
        EXPECT_EQ(dosfile::fopen(dir_.c_str(), mode), nullptr);
        EXPECT_EQ(errno, EISDIR);
    }
}

TEST_F(DosFileTest, BackslashesSeparateDirectories) {
    ASSERT_EQ(::mkdir(Path("sub").c_str(), 0700), 0);
    const std::string dos_path = dir_ + "\\sub\\file.txt";
    Stream s(dosfile::fopen(dos_path.c_str(), "w"));
    ASSERT_TRUE(s);
    ASSERT_GE(dosfile::fputs("x\n", s.get()), 0);
    ASSERT_EQ(dosfile::fclose(s.release()), 0);
    // Read back under the name with slashes: on POSIX a backslash is an ordinary character, and an
    // unconverted name would have made one oddly named file in dir_.
    EXPECT_EQ(ReadBytes(Path("sub/file.txt")), "x\r\n");
    struct ::stat info;
    ASSERT_EQ(::stat(Path("sub/file.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 3);
    ASSERT_EQ(dosfile::unlink(dos_path.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(Path("sub/file.txt")));
}

#ifndef __DJGPP__  // the POSIX side's own conversion of names
TEST(DosFileNativePath, ConvertsAndReportsCutting) {
    // Room for seven characters and the NUL. "a\b\c.t" just fits; with one character more the
    // result is cut to the same seven and the return value is the one sign of it.
    char out[8];
    EXPECT_TRUE(posix::NativePath("a\\b\\c.t", out, sizeof out));
    EXPECT_STREQ(out, "a/b/c.t");
    EXPECT_FALSE(posix::NativePath("a\\b\\c.tx", out, sizeof out));
    EXPECT_STREQ(out, "a/b/c.t");
    EXPECT_FALSE(posix::NativePath("a", out, 1));
    EXPECT_STREQ(out, "");

    // PATH_MAX counts the closing NUL, so this many characters are one too many. Both calls must
    // refuse the name, as a cut one could mean another file.
    const std::string too_long(PATH_MAX, 'p');
    errno = 0;
    EXPECT_EQ(dosfile::fopen(too_long.c_str(), "w"), nullptr);
    EXPECT_EQ(errno, ENAMETOOLONG);
    errno = 0;
    EXPECT_EQ(dosfile::unlink(too_long.c_str()), -1);
    EXPECT_EQ(errno, ENAMETOOLONG);
}
#endif

// ---------------------------------------------------------------------------
// Failures, flushing and the end of the process

TEST_F(DosFileTest, WriteErrorsAreReportedToTheEnd) {
    if (::access("/dev/full", W_OK) != 0) PARVANE_SKIP("no /dev/full");
    {
        Stream s(dosfile::fopen("/dev/full", "w"));
        ASSERT_TRUE(s);
        ASSERT_GE(dosfile::fputs("line\n", s.get()), 0);  // still in the buffer
        EXPECT_EQ(dosfile::ferror(s.get()), 0);
        errno = 0;
        // /dev/full takes no byte, so the error appears when the buffer is written out and not at
        // the fputs that filled it.
        EXPECT_EQ(dosfile::fflush(s.get()), EOF);
        EXPECT_EQ(errno, ENOSPC);
        EXPECT_NE(dosfile::ferror(s.get()), 0);
        EXPECT_EQ(dosfile::fflush(s.get()), EOF);  // and again, with nothing pending
        EXPECT_EQ(dosfile::fputs("more", s.get()), EOF);
        EXPECT_EQ(dosfile::fprintf(s.get(), "%s", "more"), EOF);
        EXPECT_EQ(dosfile::fwrite("m", 1, 1, s.get()), 0u);
        // The seek succeeds without clearing the error. That is what lets a caller write on
        // unchecked and learn of the loss from fclose.
        ASSERT_EQ(dosfile::fseek(s.get(), 0, SEEK_SET), 0);
        EXPECT_NE(dosfile::ferror(s.get()), 0);
        EXPECT_EQ(dosfile::fclose(s.release()), EOF);
    }
    {
        Stream s(dosfile::fopen("/dev/full", "w"));
        ASSERT_TRUE(s);
        ASSERT_GE(dosfile::fputs("only buffered", s.get()), 0);
        errno = 0;
        // No flush comes before this, so the close is the first call to meet the full device and
        // must report it with its errno.
        EXPECT_EQ(dosfile::fclose(s.release()), EOF);
        EXPECT_EQ(errno, ENOSPC);
    }
    {
        Stream s(dosfile::fopen("/dev/full", "wb"));
        ASSERT_TRUE(s);
        // Twice the buffer can't be held back until the close, so the fwrite itself meets the
        // error and returns a short count.
        const std::string big(2 * dosfile::StreamBufferSize, 'b');
        EXPECT_LT(dosfile::fwrite(big.data(), 1, big.size(), s.get()), big.size());
        EXPECT_EQ(dosfile::fclose(s.release()), EOF);
    }
}

// Every system's answers are taken by one rule: an interrupted call is
// made again, a short write goes on with the rest, a write that moves no
// byte is ENOSPC (DOS tells a full disk no other way), and any other error
// keeps its errno. The calls here answer from a script: a count of bytes,
// or an errno as a negative number.
TEST(SystemCallRule, ReadsAndWritesTakeEverySystemsAnswersAlike) {
    struct Case {
        const char* name;
        // One answer for each call expected. The test also checks that all of them were used, so
        // giving up early fails even when the bytes happen to agree.
        std::vector<long> answers;
        bool whole;  // all six bytes written
        int error;   // errno when not
        const char* written;
    } cases[] = {
        {"at once", {6}, true, 0, "abcdef"},
        {"in short writes", {2, 3, 1}, true, 0, "abcdef"},
        {"interrupted before a byte", {-EINTR, -EINTR, 6}, true, 0, "abcdef"},
        {"interrupted after some", {2, -EINTR, 4}, true, 0, "abcdef"},
        {"no byte moved", {2, 0}, false, ENOSPC, "ab"},
        {"a full disk said so", {-ENOSPC}, false, ENOSPC, ""},
        {"another error", {3, -EIO}, false, EIO, "abc"},
    };
    for (const Case& c : cases) {
        std::size_t next = 0;
        std::string written;
        auto call = [&](const void* bytes, std::size_t size) -> long {
            // Past the end of the script the call fails with EFAULT, an errno no case expects, so
            // one call too many ends the loop with a failure.
            long answer = next < c.answers.size() ? c.answers[next++] : -EFAULT;
            if (answer < 0) {
                errno = static_cast<int>(-answer);
                return -1;
            }
            // Takes no more than was offered. For the answers 2, 3, 1 the rest shrinks from 6
            // bytes to 4 to 1, and the collected text is "abcdef" only if each call starts where
            // the last one stopped.
            std::size_t moved = std::min(static_cast<std::size_t>(answer), size);
            written.append(static_cast<const char*>(bytes), moved);
            return static_cast<long>(moved);
        };
        errno = 0;
        EXPECT_EQ(sys::WriteAllBy(call, "abcdef", 6), c.whole) << c.name;
        if (!c.whole) {
            EXPECT_EQ(errno, c.error) << c.name;
        }
        EXPECT_EQ(written, c.written) << c.name;
        EXPECT_EQ(next, c.answers.size()) << c.name << ": calls made";
    }

    // Hides the ReadCase of the table tests within this test. Reads differ from writes: a short
    // count is a full answer, so 4 of 8 bytes takes one call, and 0 is the end of the input and no
    // error. Only an interrupted call is repeated.
    struct ReadCase {
        std::vector<long> answers;
        long got;
        int error;
    } reads[] = {{{4}, 4, 0}, {{-EINTR, -EINTR, 4}, 4, 0}, {{0}, 0, 0}, {{-EIO}, -1, EIO}};
    for (const ReadCase& c : reads) {
        std::size_t next = 0;
        auto call = [&](void*, std::size_t) -> long {
            long answer = c.answers[next++];
            if (answer >= 0) return answer;
            errno = static_cast<int>(-answer);
            return -1;
        };
        char buffer[8];
        errno = 0;
        EXPECT_EQ(sys::ReadBy(call, buffer, sizeof buffer), c.got);
        if (c.got < 0) {
            EXPECT_EQ(errno, c.error);
        }
        EXPECT_EQ(next, c.answers.size());
    }
}

TEST_F(DosFileTest, WrongDirectionFails) {
    Stream in = OpenWith("abc");
    ASSERT_TRUE(in);
    EXPECT_EQ(dosfile::fputs("x", in.get()), EOF);
    EXPECT_NE(dosfile::ferror(in.get()), 0);
    // The refused write sets the error mark but spoils nothing: the stream still reads from the
    // start.
    EXPECT_EQ(dosfile::fgetc(in.get()), 'a');

    Stream out(dosfile::fopen(Path("out").c_str(), "w"));
    ASSERT_TRUE(out);
    EXPECT_EQ(dosfile::fgetc(out.get()), EOF);
    EXPECT_NE(dosfile::ferror(out.get()), 0);
    EXPECT_EQ(dosfile::fdataleft(out.get()), 0);
}

TEST_F(DosFileTest, FlushallWritesEveryOpenStream) {
    // DOSBox lets other handles see a file's new bytes only once the writer
    // closes it, whatever the writer flushes or commits.
    SKIP_ON_DOS("a second handle sees the bytes only after the close");
    Stream a(dosfile::fopen(Path("a").c_str(), "w"));
    Stream b(dosfile::fopen(Path("b").c_str(), "w"));
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    dosfile::fputs("first\n", a.get());
    dosfile::fputs("second", b.get());
    // Both texts are far shorter than the buffer, so nothing has reached the files yet; this makes
    // the checks after flushall prove that it did the writing.
    EXPECT_EQ(ReadBytes(Path("a")), "");
    int open = dosfile::flushall();
    // The result counts the open streams of the process, and others may be open besides these two.
    // The last check therefore compares with this count and expects exactly one less after a
    // close.
    EXPECT_GE(open, 2);
    EXPECT_EQ(ReadBytes(Path("a")), "first\r\n");
    EXPECT_EQ(ReadBytes(Path("b")), "second");
    ASSERT_EQ(dosfile::fclose(b.release()), 0);
    EXPECT_EQ(dosfile::flushall(), open - 1);
}

TEST_F(DosFileTest, ExitFlushesOpenStreams) {
    SKIP_ON_DOS("no child processes");
    const std::string path = Path("at-exit");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dosfile::FILE* s = dosfile::fopen(path.c_str(), "w");
        // _exit skips the exit handlers, so a failed open or write reports status 2 without any
        // flush. The exit below runs them, which is what is being tested.
        if (!s || dosfile::fputs("bye\n", s) == EOF) _exit(2);
        std::exit(0);  // never closed: the exit flush must write it
    }
    int status = 0;
    // The child must have ended before its status and the file mean anything, as the bytes are
    // written during its exit.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadBytes(path), "bye\r\n");
}

}  // namespace
