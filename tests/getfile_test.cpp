// The file-name prompt: key filter, length limit, backspace, Esc and the
// existence test.
#include "parvane/console/getfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/console_fixture.h"
#include "support/dos_limits.h"

namespace parvane {
namespace {

using namespace parvane::testing;

constexpr int Enter = 13;
constexpr int Esc = 27;
constexpr int Backspace = 8;

const std::string Erase = "\b \b";

// What a fresh prompt shows before any key.
std::string Prompt(const std::string& title, const std::string& stored) {
    return "\f-[" + title + "]-\nFile Name: " + stored;
}

class GetFileTest : public ConsoleInWorkDir {};

struct FilterCase {
    const char* what;
    std::vector<int> keys;
    const char* taken;  // what the keys add to the entry, echoed as typed
};

TEST_F(GetFileTest, TakesFileNameCharactersAndDropsEveryOtherKeySilently) {
    const FilterCase cases[] = {
        {"lower-case letters", {'a', 'm', 'z'}, "amz"},
        {"upper-case letters", {'A', 'M', 'Z'}, "AMZ"},
        {"colon, underscore, exclamation mark, full stop", {':', '_', '!', '.'}, ":_!."},
        {"backslash and slash", {'\\', '/'}, "\\/"},
        {"digits", {'0', '1', '5', '9'}, ""},
        {"space", {' '}, ""},
        {"brackets, caret, grave accent", {'[', ']', '^', '`'}, ""},
        {"neighbours of the letter ranges", {'@', '{', '~', 127}, ""},
        {"other punctuation", {'-', '*', '?', '"', ';', ',', '$', '|', '<', '>'}, ""},
        {"control codes and high codes", {0, 1, 9, 10, 200, 255}, ""},
        {"left cursor key passes code by code", {0, 75}, "K"},
        {"up cursor key passes code by code", {0, 72}, "H"},
        {"F1 sends a code that is no file-name character", {0, 59}, ""},
        {"mixed", {'c', '3', ':', ' ', '\\', '[', 'x'}, "c:\\x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedConsole local;
        for (int key : c.keys) local.Type({key});
        local.Type({Enter});
        std::string result = GetFile("Output File", "", 0);
        EXPECT_EQ(result, c.taken);
        EXPECT_EQ(local.Screen(), Prompt("Output File", "") + c.taken + "\n");
        EXPECT_EQ(local.Beeps(), 0);
        EXPECT_EQ(local.KeysLeft(), 0u);
    }
}

TEST_F(GetFileTest, ExtendsTheStoredValueIncludingCharactersThatCannotBeTyped) {
    console.Type("x.");
    console.Type({Enter});
    EXPECT_STREQ(GetFile("Input File", "JUNE95", 0), "JUNE95x.");
    EXPECT_EQ(console.Screen(), Prompt("Input File", "JUNE95") + "x.\n");
}

TEST_F(GetFileTest, StopsTakingCharactersAtTheLengthOfAPathSetting) {
    const std::string full(143, 'a');

    // Typed from empty: the 144th and later characters are neither taken nor shown.
    console.Type(full + "bbbbbbb");
    console.Type({Enter});
    EXPECT_EQ(std::string(GetFile("Output File", "", 0)), full);
    EXPECT_EQ(console.Screen(), Prompt("Output File", "") + full + "\n");

    // A stored value counts toward the limit.
    ScriptedConsole fromStored;
    const std::string stored(140, 's');
    fromStored.Type("abcdef");
    fromStored.Type({Enter});
    EXPECT_EQ(std::string(GetFile("Output File", stored.c_str(), 0)), stored + "abc");
    EXPECT_EQ(fromStored.Screen(), Prompt("Output File", stored) + "abc\n");

    // At the limit a backspace still works and makes room for one more.
    ScriptedConsole atLimit;
    atLimit.Type(full + "b");
    atLimit.Type({Backspace});
    atLimit.Type("cd");
    atLimit.Type({Enter});
    const std::string expected = full.substr(0, 142) + "c";
    EXPECT_EQ(std::string(GetFile("Output File", "", 0)), expected);
    EXPECT_EQ(atLimit.Screen(), Prompt("Output File", "") + full + Erase + "c\n");
}

TEST_F(GetFileTest, BackspaceErasesTheStoredValueAndStopsAtAnEmptyEntry) {
    console.Type({Backspace, Backspace, Backspace, Backspace, Backspace, 'q', Enter});
    EXPECT_STREQ(GetFile("Input File", "AB1", 0), "q");
    // Three characters erased; the two backspaces on the empty entry print nothing.
    EXPECT_EQ(console.Screen(), Prompt("Input File", "AB1") + Erase + Erase + Erase + "q\n");
}

TEST_F(GetFileTest, TwoLettersOneBackspaceGiveTheFirstLetter) {
    console.Type({'p', 'r', Backspace, Enter});
    EXPECT_STREQ(GetFile("Output File", "", 0), "p");
    EXPECT_EQ(console.Screen(), Prompt("Output File", "") + "pr" + Erase + "\n");
}

TEST_F(GetFileTest, BackspaceOnAnEmptyEntryPrintsNothing) {
    console.Type({Backspace, Backspace, Enter});
    EXPECT_STREQ(GetFile("Output File", "", 0), "");
    EXPECT_EQ(console.Screen(), Prompt("Output File", "") + "\n");
}

TEST_F(GetFileTest, EscGivesTheStoredValueBackUntested) {
    struct {
        const char* stored;
        int mustExist;
    } cases[] = {{"old.asp", 0}, {"missing.txt", 1}, {"", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ScriptedConsole local;
        local.Type({'x', 'y', Backspace, Backspace, Backspace, 'z', Esc});
        EXPECT_STREQ(GetFile("Input File", c.stored, c.mustExist), c.stored);
        std::string stored = c.stored;
        std::string edits = "xy" + Erase + Erase + (stored.empty() ? "" : Erase) + "z";
        // One prompt, no start-over, one line feed on the way out.
        EXPECT_EQ(local.Screen(), Prompt("Input File", c.stored) + edits + "\n");
    }
}

TEST_F(GetFileTest, EnterOnAnEmptyEntry) {
    // Nothing has to exist: the empty name comes back.
    console.Type({Enter});
    EXPECT_STREQ(GetFile("Output File", "", 0), "");
    EXPECT_EQ(console.Screen(), Prompt("Output File", "") + "\n");

    // The empty name opens nothing: the prompt starts over.
    ScriptedConsole mustExist;
    mustExist.Type({Enter, Esc});
    EXPECT_STREQ(GetFile("Input File", "", 1), "");
    EXPECT_EQ(mustExist.Screen(), Prompt("Input File", "") + Prompt("Input File", "") + "\n");
}

TEST_F(GetFileTest, StartsOverWithTheStoredValueOnANameThatCannotBeRead) {
    WriteBytes("bids.txt", "A1\r\n");
    ASSERT_EQ(mkdir("folder", 0755), 0);
    WriteBytes("locked.txt", "A1\r\n");
    ASSERT_EQ(chmod("locked.txt", 0), 0);

    std::vector<const char*> names = {"missing.txt", "folder", "folder/"};
    // Root reads it all the same, and DOS has no unreadable files.
    if (geteuid() != 0 && !OnDos) names.push_back("locked.txt");
    for (const char* name : names) {
        SCOPED_TRACE(name);
        ScriptedConsole local;
        // Erase the stored "bids.txt", type the name, Enter; then confirm
        // what the fresh prompt holds.
        for (int i = 0; i < 8; ++i) local.Type({Backspace});
        local.Type(name);
        local.Type({Enter, Enter});
        EXPECT_STREQ(GetFile("Input File", "bids.txt", 1), "bids.txt");
        std::string erased;
        for (int i = 0; i < 8; ++i) erased += Erase;
        EXPECT_EQ(local.Screen(), Prompt("Input File", "bids.txt") + erased + name +
                                      Prompt("Input File", "bids.txt") + "\n");
        EXPECT_EQ(local.Beeps(), 0);
    }
}

TEST_F(GetFileTest, WhatWasTypedIsLostWhenThePromptStartsOver) {
    SKIP_ON_DOS("bids.txtx is bids.txt in 8.3 names");
    WriteBytes("bids.txt", "A1\r\n");
    // "bids.txtx" does not exist; after the start-over Esc returns the stored value.
    console.Type({'x', Enter, 'y', Esc});
    EXPECT_STREQ(GetFile("Compiler Program", "bids.txt", 1), "bids.txt");
    EXPECT_EQ(console.Screen(), Prompt("Compiler Program", "bids.txt") + "x" +
                                    Prompt("Compiler Program", "bids.txt") + "y\n");
}

TEST_F(GetFileTest, AcceptsAnExistingFileByDosOrPosixPath) {
    ASSERT_EQ(mkdir("sub", 0755), 0);
    WriteBytes("sub/bids.txt", "A1\r\n");
    for (const char* name : {"sub\\bids.txt", "sub/bids.txt"}) {
        SCOPED_TRACE(name);
        ScriptedConsole local;
        local.Type(name);
        local.Type({Enter});
        EXPECT_STREQ(GetFile("Input File", "", 1), name);
        EXPECT_EQ(local.Screen(), Prompt("Input File", "") + name + "\n");
    }
}

TEST_F(GetFileTest, ANameThatNeedNotExistIsNotTested) {
    console.Type("new.asp");
    console.Type({Enter});
    EXPECT_STREQ(GetFile("Output File", "", 0), "new.asp");
    EXPECT_EQ(console.Screen(), Prompt("Output File", "") + "new.asp\n");
    EXPECT_FALSE(Exists("new.asp"));
}

}  // namespace
}  // namespace parvane
