// The names of files as the system sides share them: a name copied whole or
// not at all, and the folder part of a DOS or Windows name.
#include "platform/paths/paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(Paths, ANameIsCopiedWholeOrNotAtAll) {
    char out[8];
    ASSERT_TRUE(paths::CopyName("A:\\B.TX", out, sizeof out)) << "seven and the terminator fit";
    EXPECT_STREQ(out, "A:\\B.TX");
    std::memcpy(out, "kept", 5);
    EXPECT_FALSE(paths::CopyName("A:\\B.TXT", out, sizeof out));
    EXPECT_STREQ(out, "kept") << "a name that doesn't fit leaves nothing of itself";
    EXPECT_FALSE(paths::CopyName("", out, 0));
    ASSERT_TRUE(paths::CopyName("", out, 1));
    EXPECT_STREQ(out, "");
}

TEST(Paths, TheFolderOfADosNameEndsAtItsLastSeparator) {
    const struct {
        const char* name;
        const char* folder;
    } cases[] = {
        {"BIDS.TXT", ""},
        {"", ""},
        {"C:BIDS.TXT", "C:"},
        {"C:\\BIDS.TXT", "C:\\"},
        {"C:\\JUNE\\BIDS.TXT", "C:\\JUNE\\"},
        {"june/95/bids.txt", "june/95/"},
        {"JUNE\\95/BIDS.TXT", "JUNE\\95/"},
        {"\\\\HOST\\SHARE\\BIDS.TXT", "\\\\HOST\\SHARE\\"},
        {"C:\\JUNE\\", "C:\\JUNE\\"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(c.name, paths::DosDirectoryLength(c.name)), c.folder) << c.name;
}

}  // namespace
