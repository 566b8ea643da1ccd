// The bid-sheet translator: scripts, screens, pause, resume, abort, failures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "parvane/parvane.h"
#include "parvane/settings/settings.h"
#include "parvane/streams/streams.h"
#include "parvane/translator/frame.h"
#include "parvane/translator/translate.h"
#include "common/modem_script.h"
#include "common/text_oracle.h"
#include "support/console_fixture.h"
#include "support/dos_limits.h"

namespace parvane {
namespace {

using namespace parvane::testing;
using modem_script::BidLines;
using modem_script::Header;
using modem_script::Script;

// The streams open now: a run leaves none.
int OpenStreams() { return dosfile::flushall(); }

// The titles of the screens shown, in order.
std::vector<std::string> Titles(const std::string& screen) {
    std::vector<std::string> titles;
    for (std::size_t at = screen.find("-["); at != std::string::npos; at = screen.find("-[", at)) {
        std::size_t end = screen.find("]-", at);
        titles.push_back(screen.substr(at + 2, end - at - 2));
        at = end;
    }
    return titles;
}

TEST(LineFrame, HoldsTheTextsAsTheStreamStoresThem) {
    const LineFrame frame = FrameOf("TRANSMIT \"", "^M\"\n", "WAITFOR \"FOS >\"\n");
    EXPECT_EQ(std::string(frame.before, frame.before + frame.before_size), "TRANSMIT \"");
    EXPECT_EQ(std::string(frame.after, frame.after + frame.after_size),
              "^M\"\r\nWAITFOR \"FOS >\"\r\n");
}

class TranslateTest : public ConsoleInWorkDir {
protected:
    void SetUp() override {
        ResetSettings(
            {{InputFile, "bids.txt"}, {OutputFile, "out.asp"}, {CompileFile, "no-such-compiler"}});
    }
};

struct ScriptCase {
    const char* name;
    std::string bidSheet;
    std::vector<std::string> bids;  // the texts of the transmit lines
};

void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

class ScriptTest : public TranslateTest, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(ScriptTest, WritesTwoLinesPerBidBetweenHeaderAndFooter) {
    WriteBytes("bids.txt", GetParam().bidSheet);
    Translation::Type result = Translate();
    EXPECT_EQ(ReadBytes("out.asp"), Script(GetParam().bids));
    EXPECT_EQ(result, Translation::Finished);
}

const std::string Bid85(85, '8');
const std::string Bid299 = std::string(290, 'L') + "123456789";

INSTANTIATE_TEST_SUITE_P(
    BidSheets, ScriptTest,
    ::testing::Values(
        ScriptCase{"Empty", "", {}},
        ScriptCase{"CtrlZFirst",
                   "\x1a"
                   "A1\r\n",
                   {}},
        ScriptCase{"OneLine", "A1\r\n", {"A1"}},
        ScriptCase{"LastLineWithoutEnd", "A1\r\nB2", {"A1", OutOfFileText}},
        ScriptCase{"CtrlZAfterLastLine", "A1\r\n\x1a", {"A1"}},
        ScriptCase{"EmptyLineBetween", "A1\r\n\r\nB2\r\n", {"A1", "", "B2"}},
        ScriptCase{"QuotesAndCaretsUnchanged", "say \"hi\" ^M\r\n", {"say \"hi\" ^M"}},
        ScriptCase{"PlainLineFeeds", "A1\nB2\n", {"A1", "B2"}},
        ScriptCase{"Line85Fits", Bid85 + "\r\n", {Bid85}},
        ScriptCase{"Line299Whole", Bid299 + "\r\n", {Bid299}},
        ScriptCase{"LongerLineCutAt299", Bid299 + "tail\r\nB2\r\n", {Bid299, "B2"}},
        ScriptCase{"NulBytesCarried", std::string("A\0B\r\n", 5), {std::string("A\0B", 3)}},
        ScriptCase{"TrailingCarriageReturn", "A1\r\n\r", {"A1"}}),
    [](const auto& info) { return info.param.name; });

// Lines of every length around 64 with every kind of line end, stray CRs,
// NUL bytes and lines cut at 299, over several buffers of both streams, the
// last one without its line feed: most are copied whole from buffer to
// buffer, the rest read and written line by line, and all must agree.
TEST_F(TranslateTest, LinesOfEveryShapeAcrossTheBuffersEnds) {
    const char* const ends[] = {"\r\n", "\n", "\r\r\n", "\n\r", "\r\n\r"};
    std::string sheet;
    for (std::size_t i = 0; sheet.size() < 1500000; ++i) {
        std::string line(i % 70, static_cast<char>('A' + i % 26));
        if (i % 17 == 5 && !line.empty()) line[line.size() / 2] = '\r';
        if (i % 23 == 7 && !line.empty()) line[0] = '\0';
        if (i % 3001 == 0) line = std::string(300 + i % 50, '"');
        sheet += line + (i % 100 == 99 ? ends[i / 100 % 5] : ends[i % 2]);
    }
    sheet += "LAST";
    WriteBytes("bids.txt", sheet);
    Translation::Type result = Translate();
    const std::string script = ReadBytes("out.asp");
    const std::string expected = Script(oracle::Lines(sheet, LineSize - 1, OutOfFileText));
    std::size_t differ =
        std::mismatch(script.begin(), script.end(), expected.begin(), expected.end()).first -
        script.begin();
    EXPECT_EQ(differ, expected.size()) << "from " << differ << ": " << script.substr(differ, 80)
                                       << "\nwanted " << expected.substr(differ, 80);
    EXPECT_EQ(script.size(), expected.size());
    EXPECT_EQ(result, Translation::Finished);
}

TEST_F(TranslateTest, StatusScreensOfAFinishedRun) {
    WriteBytes("bids.txt", "");
    Translate();
    EXPECT_EQ(console.Screen(), "\f-[Writing Header To File...]-\nThis puts a header on the ASP.\n"
                                "\f-[Converting File...]-\nThis converts input to ASP.\n"
                                "\f-[Adding footer to output file...]-\nThis is the last step.\n"
                                "\f-[Finished!]-\nExiting this window.\n");
}

TEST_F(TranslateTest, YesResumesAndTheScriptIsComplete) {
    WriteBytes("bids.txt", "A1\r\nB2\r\n");
    console.Type("y");
    Translate();
    EXPECT_EQ(ReadBytes("out.asp"), Script({"A1", "B2"}));
    EXPECT_EQ(Titles(console.Screen()),
              (std::vector<std::string>{"Writing Header To File...", "Converting File...",
                                        "Processed Paused", "Resuming...",
                                        "Adding footer to output file...", "Finished!"}));
    EXPECT_NE(console.Screen().find("-[Processed Paused]-\nDo you want to continue [Y/N]?\n"),
              std::string::npos);
    EXPECT_NE(console.Screen().find("-[Resuming...]-\nResuming previous action before pause.\n"),
              std::string::npos);
    EXPECT_EQ(console.Beeps(), 0);
}

// Also when the lines are copied whole from buffer to buffer: the keyboard
// is still tested after each one.
TEST_F(TranslateTest, NoAbortsAfterTheLineBeingConvertedWithoutFooter) {
    std::string more;
    for (int i = 0; i < 100; ++i) more += "D" + std::to_string(i) + "\r\n";
    for (const std::string& sheet :
         {std::string("A1\r\nB2\r\nC3\r\n"), "A1\r\nB2\r\nC3\r\n" + more}) {
        SCOPED_TRACE(sheet.size());
        ScriptedConsole keys;
        WriteBytes("bids.txt", sheet);
        keys.TypeWhenShown("Converting File", "xN");
        Translation::Type result = Translate();
        EXPECT_EQ(ReadBytes("out.asp"), Header + BidLines({"A1"}));
        EXPECT_EQ(Titles(keys.Screen()),
                  (std::vector<std::string>{"Writing Header To File...", "Converting File...",
                                            "Processed Paused"}));
        EXPECT_EQ(keys.Beeps(), 1);  // for the x that started the pause
        EXPECT_EQ(result, Translation::Aborted);
        EXPECT_EQ(OpenStreams(), 0);
    }
}

// Input that ends at the prompt answers no: the run is aborted, its streams
// closed, and no screen follows; after Finished! the run stays finished.
TEST_F(TranslateTest, InputEndingAtThePromptAbortsARunStillGoing) {
    WriteBytes("bids.txt", "A1\r\nB2\r\n");
    console.Type("x");
    console.EndInput();
    EXPECT_EQ(Translate(), Translation::Aborted);
    EXPECT_EQ(ReadBytes("out.asp"), Header + BidLines({"A1"}));
    EXPECT_TRUE(
        console.Screen().ends_with("-[Processed Paused]-\nDo you want to continue [Y/N]?\n\a"));
    EXPECT_EQ(OpenStreams(), 0);

    ScriptedConsole after;
    WriteBytes("bids.txt", "");
    after.Type("x");
    after.EndInput();
    EXPECT_EQ(Translate(), Translation::Finished);
    EXPECT_EQ(ReadBytes("out.asp"), Script({}));
}

TEST_F(TranslateTest, EveryWrongKeyAtThePromptBeepsOnce) {
    WriteBytes("bids.txt", "A1\r\nB2\r\n");
    console.Type("a1 Y");
    Translate();
    EXPECT_EQ(console.Beeps(), 3);
    EXPECT_EQ(ReadBytes("out.asp"), Script({"A1", "B2"}));
}

TEST_F(TranslateTest, KeyPendingAtTheEndBringsThePromptAfterFinished) {
    for (const char* answer : {"n", "y"}) {
        ScriptedConsole keys;
        WriteBytes("bids.txt", "A1\r\n");
        keys.TypeWhenShown("-[Finished!]-", answer);
        Translation::Type result = Translate();
        EXPECT_EQ(ReadBytes("out.asp"), Script({"A1"}));
        std::vector<std::string> titles = Titles(keys.Screen());
        std::vector<std::string> after = {"Finished!", "Processed Paused"};
        if (*answer == 'y') after.push_back("Resuming...");
        ASSERT_GE(titles.size(), after.size());
        EXPECT_EQ(std::vector<std::string>(titles.end() - after.size(), titles.end()), after);
        EXPECT_EQ(result, Translation::Finished);
    }
}

const std::string FileErrorScreen =
    "\f-[File Error]-\nCheck File Names And Access Levels Before Trying Again.\n"
    "Press any key to continue... ";

struct CompilerCase {
    const char* name;
    const char* compiler;
};

void PrintTo(const CompilerCase& c, std::ostream* os) { *os << c.name; }

class UnstartableCompilerTest : public TranslateTest,
                                public ::testing::WithParamInterface<CompilerCase> {
protected:
    void SetUp() override {
        TranslateTest::SetUp();
        ASSERT_EQ(mkdir("folder", 0755), 0);
        WriteBytes("plain.sh", "exit 0\n");
        ASSERT_EQ(chmod("plain.sh", 0644), 0);
        WriteBytes("nohashbang.sh", "exit 0\n");  // the system can't execute it
        ASSERT_EQ(chmod("nohashbang.sh", 0755), 0);
    }
};

// The script is complete, the user is told that it was not compiled, and the
// key that ends the message stays for the menu instead of bringing the pause
// prompt.
TEST_P(UnstartableCompilerTest, ShowsFileErrorAfterCompiling) {
    if (std::string(GetParam().compiler).ends_with(".sh"))
        SKIP_ON_DOS("no execute permission, and DJGPP starts a script through COMMAND.COM");
    WriteBytes("bids.txt", "A1\r\n");
    ResetSettings(
        {{InputFile, "bids.txt"}, {OutputFile, "out.asp"}, {CompileFile, GetParam().compiler}}, 1);
    console.TypeWhenShown("File Error", "k");
    Translation::Type result = Translate();
    EXPECT_EQ(console.Screen(), "\f-[Writing Header To File...]-\nThis puts a header on the ASP.\n"
                                "\f-[Converting File...]-\nThis converts input to ASP.\n"
                                "\f-[Adding footer to output file...]-\nThis is the last step.\n"
                                "\f-[Compiling...]-\nThis procedure only runs DOS compilers!\n" +
                                    FileErrorScreen);
    EXPECT_EQ(ReadBytes("out.asp"), Script({"A1"}));
    EXPECT_EQ(console.KeysLeft(), 1u);
    EXPECT_EQ(result, Translation::CompilerNotStarted);
    EXPECT_EQ(OpenStreams(), 0);
}

INSTANTIATE_TEST_SUITE_P(Compilers, UnstartableCompilerTest,
                         ::testing::Values(CompilerCase{"Missing", "no-such-compiler"},
                                           CompilerCase{"NotExecutable", "plain.sh"},
                                           CompilerCase{"Directory", "folder"},
                                           CompilerCase{"ScriptWithoutInterpreterLine",
                                                        ".\\nohashbang.sh"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(TranslateTest, MissingBidSheetIsAFileErrorAndMakesNoScript) {
    console.Type("k");
    Translation::Type result = Translate();
    EXPECT_EQ(console.Screen(), FileErrorScreen);
    EXPECT_FALSE(Exists("out.asp"));
    EXPECT_EQ(console.KeysLeft(), 1u);  // the key stays for the next screen
    EXPECT_EQ(result, Translation::FileError);
}

// A bid sheet that is refused leaves the script of an earlier run as it was.
TEST_F(TranslateTest, RefusedBidSheetKeepsAnOldScript) {
    const std::string old = Script({"OLD"});
    ASSERT_EQ(mkdir("folder", 0755), 0);
    if (!OnDos) {
        ASSERT_EQ(mkfifo("pipe", 0644), 0);
    }
    for (const char* input : {"no-such-bids.txt", "folder", "pipe"}) {
        if (OnDos && std::string(input) == "pipe") continue;  // DOS has no FIFOs
        ScriptedConsole keys;
        keys.Type("k");
        WriteBytes("out.asp", old);
        ResetSettings({{InputFile, input}, {OutputFile, "out.asp"}, {CompileFile, "none"}});
        Translation::Type result = Translate();
        EXPECT_EQ(keys.Screen(), FileErrorScreen) << input;
        EXPECT_EQ(ReadBytes("out.asp"), old) << input;
        EXPECT_EQ(result, Translation::FileError) << input;
    }
}

TEST_F(TranslateTest, StreamsThatCannotBeUsedBringTheFileError) {
    struct Case {
        const char* name;
        const char* input;
        const char* output;
    };
    ASSERT_EQ(mkdir("folder", 0755), 0);
    if (!OnDos) {
        ASSERT_EQ(mkfifo("pipe", 0644), 0);  // no writer: opening must not wait for one
    }
    WriteBytes("bids.txt", "A1\r\n");
    for (const Case& c : {Case{"script in a missing directory", "bids.txt", "no/such/dir/out.asp"},
                          Case{"bid sheet is a directory", "folder", "out.asp"},
                          Case{"bid sheet is a FIFO", "pipe", "out.asp"}}) {
        if (OnDos && std::string(c.input) == "pipe") continue;  // DOS has no FIFOs
        ScriptedConsole keys;
        keys.Type("k");
        ResetSettings({{InputFile, c.input}, {OutputFile, c.output}, {CompileFile, "none"}});
        Translation::Type result = Translate();
        EXPECT_EQ(keys.Screen(), FileErrorScreen) << c.name;
        EXPECT_EQ(result, Translation::FileError) << c.name;
    }
}

// The script path may not name the bid sheet, the settings file or the
// compiler, under any name: each is refused before anything is emptied.
TEST_F(TranslateTest, ScriptPathNamingAFileTheUserKeepsLeavesItUntouched) {
    const std::string bids = "A1\r\nB2\r\n";
    const std::string settings = "[FilePaths]\r\n\rInputFile=bids.txt\r\n\r";
    const std::string compiler = "#!/bin/sh\nexit 0\n";
    ASSERT_EQ(mkdir("sub", 0755), 0);
    for (const char* kept : {"bids.txt", "VORN.INI", "comp.sh"}) {
        const std::string name = kept;
        WriteBytes("bids.txt", bids);
        WriteBytes("VORN.INI", settings);
        WriteBytes("comp.sh", compiler);
        std::remove("link");
        std::remove("hard");
        if (!OnDos) {  // DOS has no links
            ASSERT_EQ(symlink(kept, "link"), 0);
            ASSERT_EQ(link(kept, "hard"), 0);
        }
        for (const std::string& output : {name, "./" + name, "sub/../" + name, ".\\" + name,
                                          std::string("link"), std::string("hard")}) {
            if (OnDos && (output == "link" || output == "hard")) continue;
            ScriptedConsole keys;
            keys.Type("k");
            ResetSettings(
                {{InputFile, "bids.txt"}, {OutputFile, output.c_str()}, {CompileFile, "comp.sh"}});
            Translation::Type result = Translate();
            EXPECT_EQ(keys.Screen(), FileErrorScreen) << output;
            EXPECT_EQ(result, Translation::FileError) << output;
            EXPECT_EQ(ReadBytes("bids.txt"), bids) << output;
            EXPECT_EQ(ReadBytes("VORN.INI"), settings) << output;
            EXPECT_EQ(ReadBytes("comp.sh"), compiler) << output;
        }
    }
}

// A path setting cut to the 143 characters a setting holds names another
// file: the run refuses it before it opens anything, so a file of the cut
// name is neither read, emptied nor started.
TEST_F(TranslateTest, APathSettingTooLongToBeUsedOpensNoFile) {
    const std::string cut = "cut.txt";  // what the setting kept
    const std::string old = Script({"OLD"});
    for (PathSetting& path : PathSettings) {
        SCOPED_TRACE(path.key);
        ScriptedConsole keys;
        keys.Type("k");
        WriteBytes("bids.txt", "A1\r\n");
        WriteBytes(cut, old);
        ResetSettings({{InputFile, "bids.txt"}, {OutputFile, "out.asp"}, {CompileFile, "none"}}, 1);
        std::strcpy(path.value, cut.c_str());
        path.tooLong = true;
        Translation::Type result = Translate();
        EXPECT_EQ(result, Translation::SettingTooLong);
        EXPECT_EQ(keys.Screen(), FileErrorScreen);
        EXPECT_EQ(keys.KeysLeft(), 1u);  // the key stays for the menu
        EXPECT_EQ(ReadBytes(cut), old);
        EXPECT_FALSE(Exists("out.asp"));
        EXPECT_EQ(OpenStreams(), 0);
        EXPECT_EQ(ExitStatusOf(result), ExitNotConfigured);
    }
    ResetSettings();
}

TEST_F(TranslateTest, FullDeviceIsAFileErrorAndNothingIsCompiled) {
    SKIP_ON_DOS("no full device");
    std::string bids;
    for (int i = 0; i < 20000; ++i) bids += "BID " + std::to_string(i) + "\r\n";
    for (const std::string& sheet : {bids, std::string("A1\r\n")}) {
        ScriptedConsole keys;
        keys.TypeWhenShown("File Error", "k");
        WriteBytes("bids.txt", sheet);
        ResetSettings(
            {{InputFile, "bids.txt"}, {OutputFile, "/dev/full"}, {CompileFile, "no-such-compiler"}},
            1);
        Translation::Type result = Translate();
        std::vector<std::string> titles = Titles(keys.Screen());
        ASSERT_FALSE(titles.empty());
        EXPECT_EQ(titles.back(), "File Error");
        EXPECT_EQ(keys.Screen().find("Compiling..."), std::string::npos);
        EXPECT_EQ(keys.Screen().find("Finished!"), std::string::npos);
        EXPECT_EQ(result, Translation::FileError);
        EXPECT_EQ(OpenStreams(), 0);
    }
}

TEST_F(TranslateTest, NextRunRewritesAnAbortedScript) {
    WriteBytes("bids.txt", "A1\r\nB2\r\n");
    console.Type("n");
    ASSERT_EQ(Translate(), Translation::Aborted);
    EXPECT_EQ(Translate(), Translation::Finished);
    EXPECT_EQ(ReadBytes("out.asp"), Script({"A1", "B2"}));
}

}  // namespace
}  // namespace parvane
