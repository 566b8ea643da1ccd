// The Windows side of the streams: bytes pass unchanged, the open flags mean
// what they say, directories are refused, and names reach the file system as
// stored, each byte in the OEM code page and with either kind of slash.
#include <windows.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "platform/system.h"
#include "support/scratch.h"

namespace {

namespace sys = sys;
using namespace parvane::windows_testing;

// GoogleTest builds a new fixture object for each test, so each test has its own Scratch and no
// test relies on files another one left.
class SysFileTest : public ::testing::Test {
protected:
    Scratch scratch;
    std::string Name(const char* name) { return scratch.Name(name); }
};

TEST_F(SysFileTest, BytesPassUnchangedBothWays) {
    // The explicit length of 10 keeps the zero byte and the 0xFF after it; without it the string
    // would stop at "c" with 8 bytes. A text-mode stream would write the lone \n as \r\n and take
    // 0x1A for the end of the file on reading.
    const std::string bytes("a\r\nb\n\x1a\rc\0\xff", 10);
    sys::Handle file = sys::Open(Name("bytes.bin").c_str(), sys::OpenWrite | sys::OpenCreate);
    ASSERT_NE(file, sys::NoHandle);
    EXPECT_EQ(sys::Write(file, bytes.data(), bytes.size()), static_cast<long>(bytes.size()));
    EXPECT_TRUE(sys::Close(file));
    EXPECT_EQ(ReadBytes(Name("bytes.bin")), bytes);

    file = sys::Open(Name("bytes.bin").c_str(), sys::OpenRead);
    ASSERT_NE(file, sys::NoHandle);
    char buffer[32];
    // The buffer is larger than the file, so a short read has to report the 10 bytes it got.
    EXPECT_EQ(sys::Read(file, buffer, sizeof buffer), static_cast<long>(bytes.size()));
    EXPECT_EQ(std::string(buffer, bytes.size()), bytes);
    EXPECT_EQ(sys::Read(file, buffer, sizeof buffer), 0);  // the end
    EXPECT_TRUE(sys::Close(file));
}

// One row of the table below: the state before the open, the flags, and the outcome expected from
// them.
struct OpenCase {
    const char* name;
    bool exists;
    unsigned flags;
    int error;               // 0: opens
    const char* afterwards;  // the file's bytes then; nullptr: no file
};

TEST_F(SysFileTest, OpenFlagsCreateTruncateAndRefuseAsAsked) {
    const unsigned R = sys::OpenRead, W = sys::OpenWrite, C = sys::OpenCreate,
                   T = sys::OpenTruncate, X = sys::OpenExclusive;
    const OpenCase cases[] = {
        {"read a missing file", false, R, ENOENT, nullptr},
        {"read keeps the bytes", true, R, 0, "old"},
        {"write without create keeps a file", true, W, 0, "old"},
        {"write without create needs the file", false, W, ENOENT, nullptr},
        {"create keeps the bytes", true, W | C, 0, "old"},
        {"create makes an empty file", false, W | C, 0, ""},
        {"create and truncate empties", true, W | C | T, 0, ""},
        {"truncate alone needs the file", false, W | T, ENOENT, nullptr},
        {"exclusive refuses an existing name", true, W | C | X, EEXIST, "old"},
        {"exclusive creates", false, R | W | C | X, 0, ""},
    };
    for (const OpenCase& c : cases) {
        std::string name = Name("case.txt");
        // Every row uses the same name, so whatever the previous row left must go before this row
        // sets up "old" or no file.
        fs::remove(Utf8Path(name));
        if (c.exists) WriteBytes(name, "old");
        // Cleared because a successful call need not reset errno: an ENOENT left by an earlier row
        // could otherwise satisfy this one.
        errno = 0;
        sys::Handle file = sys::Open(name.c_str(), c.flags);
        if (c.error == 0) {
            EXPECT_NE(file, sys::NoHandle) << c.name;
            // EXPECT_NE lets the test go on after a failure, so this check keeps NoHandle away
            // from Close.
            if (file != sys::NoHandle) {
                EXPECT_TRUE(sys::Close(file)) << c.name;
            }
        } else {
            EXPECT_EQ(file, sys::NoHandle) << c.name;
            EXPECT_EQ(errno, c.error) << c.name;
        }
        // Refused opens are checked too: a failed exclusive create must leave "old" in place, and
        // a failed open of a missing name must not create it.
        if (c.afterwards == nullptr) {
            EXPECT_FALSE(Exists(name)) << c.name;
        } else {
            EXPECT_EQ(ReadBytes(name), c.afterwards) << c.name;
        }
    }
}

TEST_F(SysFileTest, DirectoriesAreRefused) {
    MakeDirectory(Name("sub"));
    // The braces give the elements one type, which the loop needs to deduce the list.
    for (unsigned flags : {unsigned{sys::OpenRead}, unsigned{sys::OpenWrite},
                           unsigned{sys::OpenWrite | sys::OpenCreate | sys::OpenTruncate}}) {
        errno = 0;
        EXPECT_EQ(sys::Open(Name("sub").c_str(), flags), sys::NoHandle) << flags;
        EXPECT_EQ(errno, EISDIR) << flags;
    }
    errno = 0;
    // With the exclusive flag the name being taken counts first, so the error is EEXIST even
    // though the name is a directory.
    EXPECT_EQ(sys::Open(Name("sub").c_str(), sys::OpenWrite | sys::OpenCreate | sys::OpenExclusive),
              sys::NoHandle);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_TRUE(fs::is_directory(Utf8Path(Name("sub"))));
}

TEST_F(SysFileTest, SeekAndSizeWorkOnByteOffsets) {
    sys::Handle file =
        sys::Open(Name("f.bin").c_str(), sys::OpenRead | sys::OpenWrite | sys::OpenCreate);
    ASSERT_NE(file, sys::NoHandle);
    ASSERT_EQ(sys::Write(file, "0123456789", 10), 10);
    EXPECT_EQ(sys::Size(file), 10);
    // A write past the end leaves a gap of zeros.
    ASSERT_TRUE(sys::Seek(file, 12));
    EXPECT_EQ(sys::Write(file, "X", 1), 1);
    // One byte written at offset 12 makes the size 13; offsets 10 and 11 are the gap.
    EXPECT_EQ(sys::Size(file), 13);
    ASSERT_TRUE(sys::Seek(file, 4));
    char buffer[16];
    // From offset 4 to the end at 13 there are 9 bytes: six digits, two zeros and the X.
    EXPECT_EQ(sys::Read(file, buffer, sizeof buffer), 9);
    EXPECT_EQ(std::string(buffer, 9), std::string("456789\0\0X", 9));
    errno = 0;
    EXPECT_FALSE(sys::Seek(file, -1));
    EXPECT_EQ(errno, EINVAL);
    EXPECT_TRUE(sys::Close(file));
}

// The UTF-8 name (as the tests' helpers take names) of the file whose
// stored name is bytes: each byte in the OEM code page.
std::string Utf8OfOem(const std::string& bytes) {
    // Input that is empty or needs more than 64 units makes the first conversion return 0; the
    // second then fails as well and the result is an empty string. 64 units take at most 192 bytes
    // of UTF-8, so utf8 is large enough.
    wchar_t wide[64] = {};
    int units =
        MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), static_cast<int>(bytes.size()), wide, 64);
    char utf8[256] = {};
    int length = WideCharToMultiByte(CP_UTF8, 0, wide, units, utf8, sizeof utf8, nullptr, nullptr);
    return std::string(utf8, static_cast<std::size_t>(length > 0 ? length : 0));
}

// Bytes above 127 name the file of the characters they are in the OEM code
// page (in 437 and 850 0x8B is i diaeresis, 0x9C the pound sign);
// the UTF-8 form of those characters names another.
TEST_F(SysFileTest, NamesReachTheFileSystemAsStored) {
    // The literal is split because a hex escape takes every hex digit that follows: unsplit, the
    // "d" of "ds" would become part of \x8b.
    const std::string file_name = "d\x8br\\b\x8b"
                                  "ds \x9c.txt";
    // The directory is made under its converted name, so the opens below must reach it from the
    // raw byte 0x8B.
    MakeDirectory(Name(Utf8OfOem("d\x8br").c_str()));
    const char* spellings[] = {"d\x8br\\b\x8b"
                               "ds \x9c.txt",
                               "d\x8br/b\x8b"
                               "ds \x9c.txt"};
    for (const char* spelling : spellings) {
        std::string name = Name(spelling);
        sys::Handle file =
            sys::Open(name.c_str(), sys::OpenWrite | sys::OpenCreate | sys::OpenTruncate);
        ASSERT_NE(file, sys::NoHandle) << spelling;
        EXPECT_EQ(sys::Write(file, spelling, 3), 3);
        EXPECT_TRUE(sys::Close(file));
        // Both spellings are read back through the one backslash name, which shows that either
        // slash leads to the same file.
        EXPECT_EQ(ReadBytes(Name(Utf8OfOem(file_name).c_str())), std::string(spelling, 3));
    }
    const std::string utf8 = Utf8OfOem(file_name);
    // Where the OEM code page is itself UTF-8 the two readings of a name are one, so there is
    // nothing to tell apart.
    if (GetOEMCP() != CP_UTF8) {
        EXPECT_EQ(sys::Open(Name(utf8.c_str()).c_str(), sys::OpenRead), sys::NoHandle)
            << "a UTF-8 name read as UTF-8";
    }
    EXPECT_TRUE(sys::Remove(Name("d\x8br/b\x8b"
                                 "ds \x9c.txt")
                                .c_str()));
    EXPECT_FALSE(Exists(Name(utf8.c_str())));
    errno = 0;
    // The directory still exists here, so only the last part of the name is missing.
    EXPECT_FALSE(sys::Remove(Name("d\x8br\\gone.txt").c_str()));
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(SysFileTest, AFileStillOpenCanBeRemoved) {
    WriteBytes(Name("open.txt"), "x");
    sys::Handle file = sys::Open(Name("open.txt").c_str(), sys::OpenRead);
    ASSERT_NE(file, sys::NoHandle);
    // Windows refuses to delete a file while a handle is open that does not share deletion, so
    // this depends on how Open shares the file.
    EXPECT_TRUE(sys::Remove(Name("open.txt").c_str()));
    EXPECT_TRUE(sys::Close(file));
    // Checked only after Close, since Windows may keep the name of a deleted file until its last
    // handle is closed.
    EXPECT_FALSE(Exists(Name("open.txt")));
}

}  // namespace
