// Start-up, the main menu, its screens and the batch run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parvane/console/menu.h"
#include "parvane/parvane.h"
#include "parvane/settings/settings.h"
#include "common/modem_script.h"
#include "support/console_fixture.h"

namespace parvane {
namespace {

using namespace parvane::testing;

// The form feed at the start clears the screen. The text stops after "Choice: " because the
// program then echoes the chosen digit and a line feed, which each test appends itself, as in Menu
// + "4\n".
const std::string Menu =
    "\fParvane for DOS\nBy Halvery\n\n-[Menu]-\n1. Translate Bidsheet\n2. Configure\n"
    "3. About\n4. Exit\n\nChoice: ";
// Differs from Menu only in item 1, which names compiling while CompileYN is on.
const std::string MenuCompiling =
    "\fParvane for DOS\nBy Halvery\n\n-[Menu]-\n1. Translate and Compile Bidsheet\n"
    "2. Configure\n3. About\n4. Exit\n\nChoice: ";
const std::string Farewell = "Bye!  Have a day filled with joy, sunshine, and happy thoughts!\n\n";
const std::string SettingsErrorScreen =
    "\f-[Settings Error]-\nProgram Not Fully Configured.  Please Adjust Settings Or Import A "
    "Quendle 1.0 File If You Have Quendle 1.0 For DOS.\nPress any key to continue... ";
// Not SettingsErrorScreen reused: a batch run prints no form feed, breaks the line after "Import"
// and adds a line feed once the key is taken.
const std::string BatchSettingsError =
    "-[Settings Error]-\nProgram Not Fully Configured.  Please Adjust Settings Or Import\n A "
    "Quendle 1.0 File If You Have Quendle 1.0 For DOS.\nPress any key to continue... \n";

// Calls ParvaneMain as a C runtime would: the program name first, then the arguments, then a null
// pointer that is not counted. For {"!"} argv holds three entries and argc is 2. The strings are
// taken by value because argv needs writable char pointers, and they outlive the call.
int RunParvane(std::vector<std::string> args) {
    std::vector<char*> argv;
    std::string program = "parvane";
    argv.push_back(program.data());
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return ParvaneMain(static_cast<int>(argv.size() - 1), argv.data());
}

// All four settings, in a file edited by hand (CR LF ends).
const std::string Configured =
    "[FilePaths]\r\nInputFile=in.txt\r\nOutputFile=out.asp\r\n[Compile]\r\n"
    "CompileYN=FALSE\r\nCompileFile=none\r\n";

class MainMenuTest : public ConsoleInWorkDir {};

TEST_F(MainMenuTest, ExitPrintsTheFarewellUnderTheMenu) {
    console.Type("4");
    EXPECT_EQ(RunParvane({}), ExitDone);
    EXPECT_EQ(console.Screen(), Menu + "4\n" + Farewell);
}

// Six codes are dropped before Esc (27) acts as item 4. Both codes of the left cursor key, 0 and
// 75, go unechoed here, whereas the file-name prompt takes 75 as "K". The single "!" still leads
// to the menu; "!!" starts a batch run.
TEST_F(MainMenuTest, EscEchoesFourAndOtherKeysAreDroppedSilently) {
    console.Type({'5', 'a', ' ', 0, 75, 8, 27});
    EXPECT_EQ(RunParvane({"!"}), ExitDone);
    EXPECT_EQ(console.Screen(), Menu + "4\n" + Farewell);
    EXPECT_EQ(console.Beeps(), 0);
}

// The first "4" only ends the About screen: it is consumed and not echoed. The menu is drawn again
// and the second "4" leaves. Had About left its key waiting, one key would remain at the end.
TEST_F(MainMenuTest, AboutTakesOneKeyThatIsNoChoice) {
    console.Type("3"
                 "4"
                 "4");
    RunParvane({});
    std::string about =
        "\f-[About]-\n" + std::string(Credits) + "\nPress any key to continue... \n";
    EXPECT_EQ(console.Screen(), Menu + "3\n" + about + Menu + "4\n" + Farewell);
    EXPECT_EQ(console.KeysLeft(), 0u);
}

TEST_F(MainMenuTest, CreditsNameTheAuthorAddressAndYear) {
    std::string credits = Credits;
    // Accepts 320 to 400 characters, so small changes of wording pass.
    EXPECT_NEAR(static_cast<double>(credits.size()), 360.0, 40.0);
    EXPECT_EQ(credits.find('\n'), std::string::npos);
    EXPECT_NE(credits.find("\"halvery@example.com\""), std::string::npos);
    EXPECT_NE(credits.find("freeware"), std::string::npos);
    EXPECT_NE(credits.find("1995"), std::string::npos);
}

// Unlike About, this screen waits for a key without consuming it, so two keys are enough for the
// whole run. The menu echoes Enter as "1".
TEST_F(MainMenuTest, SettingsErrorLeavesItsKeyForTheRedrawnMenu) {
    // Enter starts item 1; the key ending the message screen is the next choice.
    console.Type({13, '4'});
    RunParvane({});
    EXPECT_EQ(console.Screen(), Menu + "1\n" + SettingsErrorScreen + Menu + "4\n" + Farewell);
}

TEST_F(MainMenuTest, EmptyCompilerPathIsNotConfiguredEvenWithoutCompiling) {
    // CompileFile is the one setting left out. With in.txt present, a missing bid sheet cannot be
    // what stops the run. Configured says CompileFile=none for the same reason.
    WriteBytes("VORN.INI", "[FilePaths]\r\nInputFile=in.txt\r\nOutputFile=out.asp\r\n[Compile]\r\n"
                           "CompileYN=FALSE\r\n");
    WriteBytes("in.txt", "A1\r\n");
    console.Type("1"
                 "4");
    RunParvane({});
    EXPECT_NE(console.Screen().find("-[Settings Error]-"), std::string::npos);
    EXPECT_FALSE(Exists("out.asp"));
}

struct CompileFlagCase {
    const char* name;
    const char* compileLines;  // lines of the [Compile] section
    bool compiling;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Failures then show the case name instead of raw bytes.
void PrintTo(const CompileFlagCase& c, std::ostream* os) { *os << c.name; }

class CompileFlagAtStartTest : public ConsoleInWorkDirWithParam<CompileFlagCase> {};

TEST_P(CompileFlagAtStartTest, MenuNamesCompilingExactlyWhileTheFlagIsOn) {
    WriteBytes("VORN.INI", std::string("[Compile]\r\n") + GetParam().compileLines);
    console.Type("4");
    RunParvane({});
    EXPECT_EQ(CompileYN, GetParam().compiling ? 1 : 0);
    EXPECT_EQ(console.Screen(), (GetParam().compiling ? MenuCompiling : Menu) + "4\n" + Farewell);
}

// Just the exact words TRUE and FALSE count as a stored choice. With a missing entry or other
// text, such as "yes" or "false", the flag is on if a compiler path is set and off if not. A
// stored TRUE holds even without a compiler.
INSTANTIATE_TEST_SUITE_P(
    StoredChoice, CompileFlagAtStartTest,
    ::testing::Values(
        CompileFlagCase{"TrueWithCompiler", "CompileYN=TRUE\r\nCompileFile=c.sh\r\n", true},
        CompileFlagCase{"FalseWithCompiler", "CompileYN=FALSE\r\nCompileFile=c.sh\r\n", false},
        CompileFlagCase{"TrueWithoutCompiler", "CompileYN=TRUE\r\n", true},
        CompileFlagCase{"MissingFollowsCompiler", "CompileFile=c.sh\r\n", true},
        CompileFlagCase{"MissingNoCompiler", "", false},
        CompileFlagCase{"OtherTextFollowsCompiler", "CompileYN=yes\r\nCompileFile=c.sh\r\n", true},
        CompileFlagCase{"LowerCaseIsNoChoice", "CompileYN=false\r\nCompileFile=c.sh\r\n", true}),
    [](const auto& info) { return info.param.name; });

TEST_F(MainMenuTest, SettingsAreLoadedFromTheFileAtStart) {
    // Each line end is followed by a stray CR, so the keys after it start with "\r". The loader
    // has to skip that character and still find them.
    WriteBytes("VORN.INI",
               "[FilePaths]\r\n\rInputFile=C:\\DATA\\JUNE.TXT\r\n\rOutputFile=june.asp\r\n\r"
               "[Compile]\r\n\rCompileFile=comp\r\n\r");
    console.Type("4");
    RunParvane({});
    EXPECT_STREQ(InputFile, "C:\\DATA\\JUNE.TXT");
    EXPECT_STREQ(OutputFile, "june.asp");
    EXPECT_STREQ(CompileFile, "comp");
}

struct BatchCase {
    const char* name;
    const char* argument;
};

void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

class BatchRunTest : public ConsoleInWorkDirWithParam<BatchCase> {};

// OutputFile and the compiler path are missing. The "x" ends the message and is consumed, leaving
// "y", while the same error reached from the menu leaves its key. Arguments after the first have
// no effect.
TEST_P(BatchRunTest, NotConfiguredPrintsWithoutClearingAndConsumesTheKey) {
    WriteBytes("VORN.INI", "[FilePaths]\r\nInputFile=in.txt\r\n");
    console.Type("xy");
    EXPECT_EQ(RunParvane({GetParam().argument, "ignored"}), ExitNotConfigured);
    EXPECT_EQ(console.Screen(), BatchSettingsError);
    EXPECT_EQ(console.KeysLeft(), 1u);
}

// "/b" counts as a plain argument and starts the batch run; "-b" is refused as an unknown option.
INSTANTIATE_TEST_SUITE_P(Arguments, BatchRunTest,
                         ::testing::Values(BatchCase{"TwoBangs", "!!"}, BatchCase{"Name", "go"},
                                           BatchCase{"Switch", "/b"}),
                         [](const auto& info) { return info.param.name; });

// A mistyped option ends at once: no screen, no key read, and the settings
// are not even loaded.
TEST_F(MainMenuTest, UnknownOptionEndsWithoutLoadingTheSettings) {
    WriteBytes("VORN.INI", Configured);
    WriteBytes("in.txt", "A1\r\n");
    // InputFile is a global that can keep a value from before this run. Once cleared, it can hold
    // "in.txt" only if the settings were loaded.
    InputFile[0] = '\0';
    console.Type("1");
    EXPECT_EQ(RunParvane({"-b"}), ExitUsage);
    EXPECT_EQ(console.Screen(), "");
    EXPECT_EQ(console.KeysLeft(), 1u);
    EXPECT_STREQ(InputFile, "") << "the settings were loaded";
    EXPECT_FALSE(Exists("out.asp"));
}

TEST_F(MainMenuTest, BatchRunTranslatesWithoutMenuAndEndsWithZero) {
    WriteBytes("VORN.INI", Configured);
    WriteBytes("in.txt", "A1\r\n");
    EXPECT_EQ(RunParvane({"batch"}), ExitDone);
    EXPECT_EQ(console.Screen().find("-[Menu]-"), std::string::npos);
    EXPECT_NE(console.Screen().find("-[Finished!]-"), std::string::npos);
    EXPECT_TRUE(Exists("out.asp"));
}

// The "n" is already waiting when the translation starts, and stops it once A1 is written. The
// output keeps the header and that line. The program still returns ExitDone, since the run goes on
// to a normal exit.
TEST_F(MainMenuTest, TranslateThenAbortTypedTogetherStopsAfterTheFirstBidLine) {
    WriteBytes("VORN.INI", Configured);
    WriteBytes("in.txt", "A1\r\nB2\r\nC3\r\n");
    console.Type("1n4");
    EXPECT_EQ(RunParvane({}), ExitDone);
    EXPECT_EQ(ReadBytes("out.asp"), modem_script::Header + modem_script::BidLines({"A1"}));
}

struct InputEndCase {
    const char* name;
    const char* bids;  // nullptr: no bid sheet
    const char* keys;  // typed before the input ends
    int status;
    std::string screenEnd;  // the screen ends with it: nothing is drawn after
};

void PrintTo(const InputEndCase& c, std::ostream* os) { *os << c.name; }

class MenuInputEndTest : public ConsoleInWorkDirWithParam<InputEndCase> {};

// Input that ends where a key is awaited ends the menus at once, with the
// status of the run whose screen it ended on, and stores nothing.
TEST_P(MenuInputEndTest, EndsWhereItWasWithTheStatusReached) {
    const InputEndCase& c = GetParam();
    WriteBytes("VORN.INI", Configured);
    // An empty string still creates an empty bid sheet; only nullptr leaves the file out.
    if (c.bids) WriteBytes("in.txt", c.bids);
    console.Type(c.keys);
    console.EndInput();
    EXPECT_EQ(RunParvane({}), c.status);
    EXPECT_TRUE(console.Screen().ends_with(c.screenEnd)) << console.Screen();
    // Compared byte for byte, so a half-typed file name or an unanswered question must not reach
    // the settings file.
    EXPECT_EQ(ReadBytes("VORN.INI"), Configured);
}

// In "22ab" the first 2 opens the configuration, the second picks the output file, and "ab"
// extends the stored out.asp. The two pause cases differ in the bid sheet: with lines still to
// translate the status is ExitAborted, but with an empty sheet the work is already finished and it
// stays ExitDone.
INSTANTIATE_TEST_SUITE_P(
    WaitingPoints, MenuInputEndTest,
    ::testing::Values(
        InputEndCase{"MainMenu", "A1\r\n", "", ExitDone, Menu},
        InputEndCase{"About", "A1\r\n", "3", ExitDone,
                     "-[About]-\n" + std::string(Credits) + "\nPress any key to continue... "},
        InputEndCase{"FileNamePrompt", "A1\r\n", "22ab", ExitDone, "File Name: out.aspab"},
        InputEndCase{"CompileFlagQuestion", "A1\r\n", "23", ExitDone,
                     "Do you want to change it [Y/N]? "},
        InputEndCase{"FileError", nullptr, "1", ExitFileError,
                     "-[File Error]-\nCheck File Names And Access Levels Before Trying Again.\n"
                     "Press any key to continue... "},
        InputEndCase{"PausePrompt", "A1\r\nB2\r\n", "1x", ExitAborted,
                     "-[Processed Paused]-\nDo you want to continue [Y/N]?\n\a"},
        InputEndCase{"PausePromptAfterFinished", "", "1x", ExitDone,
                     "-[Processed Paused]-\nDo you want to continue [Y/N]?\n\a"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace parvane
