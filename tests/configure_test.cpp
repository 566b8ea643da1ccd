// The configuration menu: every item, what it writes to the settings file,
// and the compile-flag question.
#include "parvane/console/configure.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "parvane/console/menu.h"
#include "parvane/parvane.h"
#include "parvane/settings/settings.h"
#include "common/settings_file.h"
#include "support/console_fixture.h"

namespace parvane {
namespace {

using namespace parvane::testing;
using settings_file::Settings;
using settings_file::Written;

// Each test queues keys on a scripted console, runs the menu loop until a queued key leaves it,
// and then compares the screen text, the settings in memory and the bytes of VORN.INI. The queue
// must end with a key that leaves the loop. The screen is compared as one string holding
// everything printed, so each copy of Menu in an expected value stands for one drawing of the
// menu, and a redraw too many or too few fails the test. The settings are globals and the file
// stays in the work directory, so loops that need a fresh start reset both.
const std::string Menu =
    "\f-[Configuration]-\n1. Input File\n2. Output File\n3. Compile Flag\n4. Compiler\n"
    "5. Exit Configuration\n\nChoice: ";

// A flag of 0 gives "is to not compile", 1 gives "is to compile". The text shows the flag before
// the answer, so callers pass the old value.
std::string Question(int compile) {
    return std::string("The current setting is to ") + (compile ? "" : "not ") +
           "compile.  Do you want to change it [Y/N]? ";
}

// Resets on both sides because the settings are globals that outlive a test: one before must not
// leak in, and these must not leak out.
class ConfigureTest : public ConsoleInWorkDir {
protected:
    void SetUp() override { ResetSettings(); }
    void TearDown() override { ResetSettings(); }
};

TEST_F(ConfigureTest, FiveAndEscLeaveWhileEnterAndOtherKeysDoNothing) {
    for (int exitKey : {int('5'), 27}) {
        SCOPED_TRACE(exitKey);
        ScriptedConsole local;
        // Only the last key may leave; the others must be swallowed without a beep or a redraw.
        local.Type({13, '6', '0', 'a', ' ', 0, 75, exitKey});
        Configure();
        // Esc is echoed as 5 too, so both ways out give the same screen.
        EXPECT_EQ(local.Screen(), Menu + "5\n");
        EXPECT_EQ(local.Beeps(), 0);
        // An empty queue shows that none of the ignored keys ended the menu early.
        EXPECT_EQ(local.KeysLeft(), 0u);
    }
    EXPECT_FALSE(Exists("VORN.INI"));
}

TEST_F(ConfigureTest, EachPathItemStoresThePathInMemoryAndInTheSettingsFile) {
    // The input and compiler prompts accept only a file that can be opened, so both must exist
    // first. june.asp is left out on purpose.
    WriteBytes("bids.txt", "A1\r\n");
    WriteBytes("aspcomp", "#!/bin/sh\n");
    struct {
        char choice;
        const char* title;
        const char* typed;
        // Points at the global buffer itself, so the check after Configure() sees the new value.
        char* setting;
        std::string file;
    } cases[] = {
        {'1', "Input File", "bids.txt", InputFile, Written({"[FilePaths]", "InputFile=bids.txt"})},
        {'2', "Output File", "june.asp", OutputFile,
         Written({"[FilePaths]", "OutputFile=june.asp"})},
        {'4', "Compiler Program", "aspcomp", CompileFile,
         Written({"[Compile]", "CompileFile=aspcomp"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        ResetSettings();
        // Without this the line stored by the case before would still be in the file. The result
        // is ignored, as the first pass has nothing to remove.
        std::remove("VORN.INI");
        ScriptedConsole local;
        // The first case types "1bids.txt", Enter, then 5 to leave.
        local.Type(std::string(1, c.choice) + c.typed + "\r5");
        Configure();
        EXPECT_STREQ(c.setting, c.typed);
        EXPECT_EQ(ReadBytes("VORN.INI"), c.file);
        EXPECT_EQ(local.Screen(), Menu + c.choice + "\n\f-[" + c.title +
                                      "]-\nFile Name: " + c.typed + "\n" + Menu + "5\n");
    }
    EXPECT_FALSE(Exists("june.asp"));  // the output path is only stored
}

TEST_F(ConfigureTest, AllFourSettingsInMenuOrderGiveTheFullSettingsFile) {
    ASSERT_EQ(mkdir("data", 0755), 0);
    WriteBytes("data/june.txt", "A1\r\n");
    WriteBytes("data/aspcomp", "#!/bin/sh\n");
    // The files were made with a forward slash but are typed with a backslash, so the prompt's
    // existence test has to accept DOS paths on the host as well. The typed form is what gets
    // stored.
    console.Type("1data\\june.txt\r2data\\june.asp\r3y4data\\aspcomp\r\x1b");
    Configure();
    EXPECT_EQ(ReadBytes("VORN.INI"),
              Settings("data\\june.txt", "data\\june.asp", "TRUE", "data\\aspcomp"));
    EXPECT_STREQ(InputFile, "data\\june.txt");
    EXPECT_STREQ(OutputFile, "data\\june.asp");
    EXPECT_STREQ(CompileFile, "data\\aspcomp");
    EXPECT_EQ(CompileYN, 1);
    EXPECT_EQ(settings_file::TemporaryFilesIn("."), "");
}

TEST_F(ConfigureTest, EscAtThePromptStillWritesTheUnchangedValue) {
    ResetSettings({{InputFile, "old.txt"}});
    // The field opens holding old.txt; x and y are appended, the backspace rubs out the y, and Esc
    // drops the whole edit.
    console.Type({'1', 'x', 'y', 8, 27, '5'});
    Configure();
    EXPECT_STREQ(InputFile, "old.txt");
    EXPECT_EQ(ReadBytes("VORN.INI"), Written({"[FilePaths]", "InputFile=old.txt"}));
    // The prompt was shown once: Esc skips the existence test.
    EXPECT_EQ(console.Screen(),
              Menu + "1\n\f-[Input File]-\nFile Name: old.txtxy\b \b\n" + Menu + "5\n");
}

TEST_F(ConfigureTest, InputAndCompilerPathsMustNameAReadableFile) {
    ASSERT_EQ(mkdir("folder", 0755), 0);
    struct {
        char choice;
        const char* title;
        char* setting;
        std::string file;
    } cases[] = {
        {'1', "Input File", InputFile, Written({"[FilePaths]", "InputFile="})},
        {'4', "Compiler Program", CompileFile, Written({"[Compile]", "CompileFile="})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        ResetSettings();
        std::remove("VORN.INI");
        // The key string below is split before its 5 because "\x1b5" would be read as a single hex
        // escape.
        ScriptedConsole local;
        // A missing file, then a directory: each time the prompt starts over.
        local.Type(std::string(1, c.choice) + "missing\rfolder\r\x1b"
                                              "5");
        Configure();
        const std::string prompt = std::string("\f-[") + c.title + "]-\nFile Name: ";
        // A refused name gets neither a message nor a newline: the next prompt's form feed follows
        // it directly. Only Esc ends the entry with a newline.
        EXPECT_EQ(local.Screen(), Menu + c.choice + "\n" + prompt + "missing" + prompt + "folder" +
                                      prompt + "\n" + Menu + "5\n");
        EXPECT_STREQ(c.setting, "");
        EXPECT_EQ(ReadBytes("VORN.INI"), c.file);
    }
}

TEST_F(ConfigureTest, TheOutputPathCanBeEmptiedButTheInputPathCannot) {
    ResetSettings({{InputFile, "in.txt"}, {OutputFile, "out.asp"}});
    WriteBytes("VORN.INI", Written({"[FilePaths]", "InputFile=in.txt", "OutputFile=out.asp"}));
    // Output: seven backspaces and Enter store the empty path.
    console.Type("2\b\b\b\b\b\b\b\r");
    // Input: the empty entry opens nothing, so the prompt asks again; Esc keeps it.
    console.Type("1\b\b\b\b\b\b\r\x1b"
                 "5");
    Configure();
    EXPECT_STREQ(OutputFile, "");
    EXPECT_STREQ(InputFile, "in.txt");
    // The emptied setting keeps its key with nothing behind the equals sign; its line isn't
    // removed.
    EXPECT_EQ(ReadBytes("VORN.INI"), Written({"[FilePaths]", "InputFile=in.txt", "OutputFile="}));
}

// Y flips the flag whatever it was, so {1, 'y'} ends at 0 and writes FALSE. N leaves both flag and
// file alone.
TEST_F(ConfigureTest, CompileFlagQuestionAnswers) {
    struct {
        int before;
        char answer;
        int after;
        const char* written;  // nullptr: nothing written
    } cases[] = {
        {0, 'y', 1, "TRUE"},  {0, 'Y', 1, "TRUE"},  {1, 'y', 0, "FALSE"}, {1, 'Y', 0, "FALSE"},
        {0, 'n', 0, nullptr}, {0, 'N', 0, nullptr}, {1, 'n', 1, nullptr}, {1, 'N', 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.answer) + " with flag " + std::to_string(c.before));
        ResetSettings({}, c.before);
        // With no file to begin with, a missing VORN.INI afterwards proves that N wrote nothing.
        std::remove("VORN.INI");
        ScriptedConsole local;
        local.Type(std::string("3") + c.answer + "5");
        Configure();
        EXPECT_EQ(CompileYN, c.after);
        if (c.written)
            EXPECT_EQ(ReadBytes("VORN.INI"),
                      Written({"[Compile]", std::string("CompileYN=") + c.written}));
        else
            EXPECT_FALSE(Exists("VORN.INI"));
        // The answer is not echoed and the menu comes back at once.
        EXPECT_EQ(local.Screen(), Menu + "3\n" + Question(c.before) + Menu + "5\n");
        EXPECT_EQ(local.Beeps(), 0);
    }
}

TEST_F(ConfigureTest, EveryWrongKeyAtTheQuestionBeepsOnce) {
    // Eight codes lie between the 3 and the y, and 0 and 75 count as two, hence eight beeps. Esc
    // is a wrong key here and doesn't leave the question.
    console.Type({'3', 'x', '1', 13, 27, ' ', 'Z', 0, 75, 'y', '5'});
    Configure();
    EXPECT_EQ(console.Beeps(), 8);
    // The question is printed once; the beeps follow it, then the menu.
    EXPECT_EQ(console.Screen(), Menu + "3\n" + Question(0) + "\a\a\a\a\a\a\a\a" + Menu + "5\n");
    EXPECT_EQ(CompileYN, 1);
}

TEST_F(ConfigureTest, YesTwiceRestoresTheFlagAndTheFileHoldsTheLastValue) {
    ResetSettings({}, 1);
    // The flag goes 1, 0, 1, so the stored word grows from TRUE to FALSE and shrinks again. The
    // CompileFile line behind it has to come through both moves intact.
    WriteBytes("VORN.INI", Written({"[FilePaths]", "InputFile=in.txt", "[Compile]",
                                    "CompileYN=TRUE", "CompileFile=aspcomp"}));
    console.Type("3y");
    console.Type("3Y5");
    Configure();
    EXPECT_EQ(CompileYN, 1);
    EXPECT_EQ(ReadBytes("VORN.INI"), Written({"[FilePaths]", "InputFile=in.txt", "[Compile]",
                                              "CompileYN=TRUE", "CompileFile=aspcomp"}));
    EXPECT_EQ(console.Screen(),
              Menu + "3\n" + Question(1) + Menu + "3\n" + Question(0) + Menu + "5\n");
    EXPECT_EQ(settings_file::TemporaryFilesIn("."), "");
}

TEST_F(ConfigureTest, ANewCompilerPathLeavesTheFlagAlone) {
    WriteBytes("aspcomp", "#!/bin/sh\n");
    for (int flag : {0, 1}) {
        SCOPED_TRACE(flag);
        ResetSettings({}, flag);
        ScriptedConsole local;
        local.Type("4aspcomp\r5");
        Configure();
        EXPECT_STREQ(CompileFile, "aspcomp");
        EXPECT_EQ(CompileYN, flag);
    }
    // The absence of a CompileYN line shows that storing the path writes just its own key,
    // whichever value the flag has.
    EXPECT_EQ(ReadBytes("VORN.INI"), Written({"[Compile]", "CompileFile=aspcomp"}));
}

TEST_F(ConfigureTest, AKeyThatEndsAWriterMessageIsTheMenusNextChoice) {
    ResetSettings({}, 1);
    // CompileFile must stand behind CompileYN: FALSE is one character longer than TRUE, and only a
    // line behind it forces the move.
    const std::string before = Written({"[Compile]", "CompileYN=TRUE", "CompileFile=aspcomp"});
    WriteBytes("VORN.INI", before);
    // A longer value must move the line behind it through the temporary file,
    // which can't be created where a directory has its name. The directory
    // holds a file: DOSBox deletes an empty one by its name.
    const std::string temp = TemporaryNameOf("VORN.INI");
    ASSERT_EQ(mkdir(temp.c_str(), 0755), 0);
    WriteBytes(temp + "/keep", "");
    // The single 5 does two jobs: it dismisses the error message and is then taken as the menu's
    // choice. If the message swallowed it, the loop would have no key left to leave with.
    console.Type("3y5");
    Configure();
    EXPECT_EQ(ReadBytes("VORN.INI"), before);
    EXPECT_EQ(console.Screen(), Menu + "3\n" + Question(1) +
                                    "\f-[Internal Error]-\nCannot create temporary file!\n"
                                    "Press any key to continue... " +
                                    Menu + "5\n");
}

// The main menu's first item names compiling exactly while the flag is 1.
TEST_F(ConfigureTest, MainMenuFollowsTheFlag) {
    ResetSettings({}, 1);
    // In the main menu 2 opens the configuration, 3y flips the flag and 5 returns. Done twice,
    // that draws the main menu three times, with the flag at 1, 0 and 1; Esc then ends it.
    console.Type("23y5"
                 "23y5"
                 "\x1b");
    MainMenu();
    std::string screen = console.Screen();
    const std::string with = "1. Translate and Compile Bidsheet\n";
    const std::string without = "1. Translate Bidsheet\n";
    auto first = screen.find("-[Menu]-");
    auto second = screen.find("-[Menu]-", first + 1);
    auto third = screen.find("-[Menu]-", second + 1);
    ASSERT_NE(third, std::string::npos);
    // The title "-[Menu]-" is eight characters and a newline, so the first item starts 9 behind
    // it.
    EXPECT_EQ(screen.find(with, first), first + 9);
    EXPECT_EQ(screen.find(without, second), second + 9);
    // Searching from the second menu but landing in the third also proves that the second doesn't
    // offer compiling.
    EXPECT_EQ(screen.find(with, second), third + 9);
    EXPECT_EQ(screen.find("-[Menu]-", third + 1), std::string::npos);
    EXPECT_EQ(CompileYN, 1);
    EXPECT_EQ(ReadBytes("VORN.INI"), Written({"[Compile]", "CompileYN=TRUE"}));
}

// Configured from an empty directory, the settings are all there at the next
// start, the compile flag as it was last chosen.
TEST_F(ConfigureTest, ChoicesSurviveARestart) {
    WriteBytes("bids.txt", "A1\r\n");
    WriteBytes("aspcomp", "#!/bin/sh\n");
    char program[] = "parvane";
    std::vector<char*> argv = {program, nullptr};
    // The first 2 enters the configuration from the main menu. The two 3y pairs take the flag to 1
    // and back to 0, so FALSE is the last value stored.
    console.Type("21bids.txt\r2bids.asp\r4aspcomp\r3y3y5\x1b");
    EXPECT_EQ(ParvaneMain(1, argv.data()), ExitDone);
    EXPECT_EQ(console.KeysLeft(), 0u);

    // Clears the paths and sets the flag to 1, the opposite of what was stored, so the values
    // checked below can only have come from the file.
    ResetSettings({}, 1);
    ScriptedConsole restart;
    restart.Type("4");
    EXPECT_EQ(ParvaneMain(1, argv.data()), ExitDone);
    EXPECT_STREQ(InputFile, "bids.txt");
    EXPECT_STREQ(OutputFile, "bids.asp");
    EXPECT_STREQ(CompileFile, "aspcomp");
    EXPECT_EQ(CompileYN, 0);
    EXPECT_NE(restart.Screen().find("1. Translate Bidsheet\n"), std::string::npos);
}

}  // namespace
}  // namespace parvane
