// Whether a name means the file a stream has open, under the spellings a
// Windows user may type, and which streams are regular files.
#include <string>

#include <gtest/gtest.h>

#include "platform/dosfile/dosfile.h"
#include "platform/dosfile/files.h"
#include "platform/windows/win32.h"
#include "support/scratch.h"

namespace {

using namespace parvane::windows_testing;

TEST(SameFile, EverySpellingOfTheOpenFileIsIt) {
    Scratch scratch;
    fs::create_directory(Utf8Path(scratch.Name("sub")));
    WriteBytes(scratch.Name("BIDS.TXT"), "A1\r\n");
    WriteBytes(scratch.Name("OTHER.TXT"), "A1\r\n");
    dos::FILE* stream = dos::fopen(scratch.Name("BIDS.TXT").c_str(), "r");
    ASSERT_NE(stream, nullptr);
    std::string dir = scratch.Dir();
    std::string forward = dir;
    for (char& c : forward) {
        if (c == '\\') c = '/';
    }
    struct Case {
        std::string path;
        bool same;
    } cases[] = {
        {dir + "\\BIDS.TXT", true},
        {dir + "\\bids.txt", true},
        {dir + "\\Bids.Txt", true},
        {dir + "\\.\\BIDS.TXT", true},
        {dir + "\\sub\\..\\BIDS.TXT", true},
        {forward + "/bids.txt", true},
        {dir + "\\OTHER.TXT", false},
        {dir + "\\missing.txt", false},
        {dir + "\\sub", false},
        {"NUL", false},
        {dir + "\\nul.txt", false},
        {dir + "\\CON", false},
    };
    for (const Case& c : cases) EXPECT_EQ(dos::SameFile(stream, c.path.c_str()), c.same) << c.path;
    dos::fclose(stream);
}

TEST(IsRegularFile, FilesAreDevicesAreNot) {
    Scratch scratch;
    WriteBytes(scratch.Name("bids.txt"), "A1\r\n");
    struct Case {
        std::string path;
        bool regular;
    } cases[] = {
        {scratch.Name("bids.txt"), true},
        {"NUL", false},
        {scratch.Name("nul"), false},
        {scratch.Name("Com1.txt"), false},
    };
    for (const Case& c : cases) {
        dos::FILE* stream = dos::fopen(c.path.c_str(), "r");
        if (stream == nullptr) {
            // A device that can't be opened here is no regular file either.
            EXPECT_FALSE(c.regular) << c.path;
            continue;
        }
        EXPECT_EQ(dos::IsRegularFile(stream), c.regular) << c.path;
        dos::fclose(stream);
    }
}

TEST(DeviceName, ReservedNamesInAnyCaseAndWithAnyExtension) {
    struct Case {
        const char* path;
        bool device;
    } cases[] = {
        {"CON", true},        {"con.txt", true},    {"C:\\dir\\Nul", true}, {"dir/aux.asp", true},
        {"PRN ", true},       {"COM1", true},       {"lpt9.x", true},       {"CONIN$", true},
        {"COM0", false},      {"COM10", false},     {"CONSOLE", false},     {"nul\\bids.txt", false},
        {"bids.txt", false},  {"", false},          {"C:", false},          {"xcon", false},
    };
    for (const Case& c : cases) EXPECT_EQ(dos::win32::IsDeviceName(c.path), c.device) << c.path;
}

}  // namespace
