// Keys from a file on DOS: standard input redirected to a file gives the
// file's bytes as keys, a line feed as Enter, up to its end, which is the
// end of input; how much is left is told by the file's length and the
// position DOS gives, asked once, and the keys read since.
#include "platform/dos/console.h"

#include <fcntl.h>
#include <io.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/conio/keys.h"
#include "support/workdir.h"

namespace {

using conio::keys::KeyRead;
using parvane::testing::WorkDir;
using parvane::testing::WriteBytes;

constexpr int StandardInput = 0;

// Standard input reads path, as bytes, for as long as the object lives.
class InputFrom {
public:
    explicit InputFrom(const char* path) : saved_(::dup(StandardInput)) {
        int file = ::open(path, O_RDONLY | O_BINARY);
        EXPECT_GE(file, 0) << path;
        EXPECT_EQ(::dup2(file, StandardInput), StandardInput);
        ::close(file);
        ::setmode(StandardInput, O_BINARY);
    }
    ~InputFrom() {
        ::dup2(saved_, StandardInput);
        ::close(saved_);
    }
    InputFrom(const InputFrom&) = delete;
    InputFrom& operator=(const InputFrom&) = delete;

private:
    int saved_;
};

// What the file holds as keys: every byte is one, a line feed is Enter, and
// Ctrl-Z is a key as any other, not the end of text.
TEST(KeyFileTest, GivesEachByteAsAKeyUntilTheEnd) {
    WorkDir dir;
    WriteBytes("KEYS.TXT", std::string("a\n\x1b\x1a", 4));
    InputFrom input("KEYS.TXT");
    msdos::KeyFile keys;
    const std::vector<unsigned char> expected = {'a', conio::keys::Enter, 27, 0x1A};
    for (unsigned char code : expected) {
        EXPECT_TRUE(keys.Waiting()) << int(code);
        EXPECT_FALSE(keys.AtEnd()) << int(code);
        EXPECT_EQ(keys.Read(), KeyRead::Key(code));
    }
    EXPECT_FALSE(keys.Waiting());
    EXPECT_TRUE(keys.AtEnd());
    EXPECT_EQ(keys.Read(), KeyRead::Ended());
    EXPECT_EQ(keys.Read(), KeyRead::Ended());
}

// The position is DOS's where the count begins: keys read before the first
// question, and a file that stands past its start, count as read.
TEST(KeyFileTest, CountsFromWhereTheFileStands) {
    WorkDir dir;
    WriteBytes("KEYS.TXT", "wxyz");
    InputFrom input("KEYS.TXT");
    ASSERT_EQ(::lseek(StandardInput, 1, SEEK_SET), 1);
    msdos::KeyFile keys;
    EXPECT_EQ(keys.Read(), KeyRead::Key('x'));
    EXPECT_TRUE(keys.Waiting());
    EXPECT_EQ(keys.Read(), KeyRead::Key('y'));
    EXPECT_TRUE(keys.Waiting());
    EXPECT_FALSE(keys.AtEnd());
    EXPECT_EQ(keys.Read(), KeyRead::Key('z'));
    EXPECT_FALSE(keys.Waiting());
    EXPECT_TRUE(keys.AtEnd());
}

// An empty file and the NUL device hold no key: input has ended at once.
// (A read of DOSBox's NUL gives a byte, where DOS's gives none: only the
// file's read is checked.)
TEST(KeyFileTest, AnEmptyFileAndNulHoldNone) {
    WorkDir dir;
    WriteBytes("EMPTY.TXT", "");
    for (const char* path : {"EMPTY.TXT", "NUL"}) {
        InputFrom input(path);
        msdos::KeyFile keys;
        EXPECT_FALSE(keys.Waiting()) << path;
        EXPECT_TRUE(keys.AtEnd()) << path;
    }
    InputFrom input("EMPTY.TXT");
    msdos::KeyFile keys;
    EXPECT_EQ(keys.Read(), KeyRead::Ended());
}

}  // namespace
