// The real program in a pseudo-terminal: menus, translation, the batch run
// and its exit statuses, and the compile step.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "common/modem_script.h"
#include "e2e/support/program_dir.h"

namespace parvane::e2e {
namespace {

// The sample of examples/ as committed, as the build folder keeps it.
const std::string Examples = PARVANE_SAMPLE;

class ProgramTest : public ProgramDirTest {
protected:
    // After the key that starts a translation at the main menu: the run's
    // end, the menu again, and 4 to leave.
    static void FinishRunAndExit(PtySession& session) {
        // The redrawn menu's prompt: a key that came before the run's last
        // keyboard test would open the pause prompt instead.
        ASSERT_TRUE(session.TakeUntil("-[Finished!]-"));
        ASSERT_TRUE(session.WaitFor("Choice: "));
        session.Send("4");
        ASSERT_TRUE(session.WaitExit());
    }
};

TEST_F(ProgramTest, NewUserReadsAboutAndLeavesWithTheShellAsItWas) {
    fs::copy(Examples, dir, fs::copy_options::recursive);
    PtySession session;
    ASSERT_TRUE(Start(session));
    ASSERT_TRUE(session.WaitFor("Choice: "));
    EXPECT_NE(session.Output().find("Parvane for DOS\r\nBy Halvery"), std::string::npos);
    session.Send("\x1b[A");  // an arrow key is no choice
    session.Send("3");
    ASSERT_TRUE(session.WaitFor("-[About]-"));
    ASSERT_TRUE(session.WaitFor("Press any key to continue... "));
    session.Send("x");
    ASSERT_TRUE(session.TakeUntil("-[About]-"));
    ASSERT_TRUE(session.WaitFor("Choice: "));
    session.Send("\x1b");
    ASSERT_TRUE(session.WaitFor("Bye!  Have a day filled with joy"));
    ASSERT_TRUE(session.WaitExit());
    EXPECT_EQ(DescribeStatus(session.Status()), "exit 0");
    EXPECT_EQ(session.ModesChanged(), "");
}

// The version --version prints is the project's, and the About screen's
// thanks name the same one.
TEST_F(ProgramTest, AboutAndVersionNameTheSameVersion) {
    PtySession asked;
    ASSERT_TRUE(Start(asked, {"--version"}, Input::Closed));
    ASSERT_TRUE(asked.WaitExit());
    const std::string answer = asked.Output();
    const std::string first = answer.substr(0, answer.find("\r\n"));
    ASSERT_TRUE(first.starts_with("parvane ")) << answer;
    const std::string version = first.substr(8);
    EXPECT_EQ(version, PARVANE_VERSION);

    PtySession session;
    ASSERT_TRUE(Start(session));
    ASSERT_TRUE(session.WaitFor("Choice: "));
    session.Send("3");
    ASSERT_TRUE(session.WaitFor("Press any key to continue... "));
    EXPECT_NE(session.Output().find("Thank you for using Parvane " + version + "!"),
              std::string::npos)
        << session.Output();
    session.Send("x4");
    ASSERT_TRUE(session.WaitExit());
}

TEST_F(ProgramTest, SampleTranslatesFromTheMenu) {
    fs::copy(Examples, dir, fs::copy_options::recursive);
    PtySession session;
    ASSERT_TRUE(Start(session));
    ASSERT_TRUE(session.WaitFor("Choice: "));
    session.Send("\r");
    ASSERT_NO_FATAL_FAILURE(FinishRunAndExit(session));
    EXPECT_EQ(DescribeStatus(session.Status()), "exit 0");
    std::string script = Read(dir / "BIDS.ASP");
    EXPECT_EQ(
        script.rfind(
            "PROC MAIN\r\nTRANSMIT \"5^M\"\r\nWAITFOR \"FOS >\"\r\nTRANSMIT \"A1 1250 JUNE^M\"\r\n",
            0),
        0u);
    EXPECT_TRUE(script.ends_with("TRANSMIT \"C\"\r\nENDPROC\r\n"));
}

// Enough lines behind the first that it is copied whole from buffer to
// buffer: the keyboard is tested after it all the same.
TEST_F(ProgramTest, KeysTypedTogetherAbortAfterTheFirstBidLine) {
    std::string more;
    for (int i = 0; i < 1000; ++i) more += "D" + std::to_string(i) + "\r\n";
    Write(dir / "bids.txt", "A1\r\nB2\r\nC3\r\n" + more);
    Configure("bids.txt", "out.asp", "FALSE", "none");
    PtySession session;
    ASSERT_TRUE(Start(session));
    ASSERT_TRUE(session.WaitFor("Choice: "));
    session.Send("1n");
    ASSERT_TRUE(session.WaitFor("-[Processed Paused]-"));
    ASSERT_TRUE(session.TakeUntil("Choice: "));
    ASSERT_TRUE(session.WaitFor("Choice: "));
    session.Send("4");
    ASSERT_TRUE(session.WaitExit());
    EXPECT_EQ(Read(dir / "out.asp"), modem_script::Header + modem_script::BidLines({"A1"}));
}

struct StatusCase {
    const char* name;
    const char* bids;  // nullptr: no bid sheet
    const char* output;
    bool configured;
    const char* status;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class BatchStatusTest : public ProgramTest, public ::testing::WithParamInterface<StatusCase> {};

// Standard input closed: every wait for a key ends the program.
TEST_P(BatchStatusTest, ExitStatusTellsSuccessFromFailure) {
    const StatusCase& c = GetParam();
    if (c.bids) Write(dir / "bids.txt", c.bids);
    if (c.configured) Configure("bids.txt", c.output, "FALSE", "none");
    PtySession session;
    ASSERT_TRUE(Start(session, {"batch"}, Input::Closed));
    ASSERT_TRUE(session.WaitExit());
    EXPECT_EQ(DescribeStatus(session.Status()), c.status);
    EXPECT_EQ(session.ModesChanged(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Runs, BatchStatusTest,
    ::testing::Values(StatusCase{"Finished", "A1\r\n", "out.asp", true, "exit 0"},
                      StatusCase{"NotConfigured", "A1\r\n", "out.asp", false, "exit 1"},
                      StatusCase{"MissingBidSheet", nullptr, "out.asp", true, "exit 2"},
                      StatusCase{"FullDisk", "A1\r\n", "/dev/full", true, "exit 2"},
                      StatusCase{"ScriptIsTheBidSheet", "A1\r\n", "bids.txt", true, "exit 2"}),
    [](const auto& info) { return info.param.name; });

TEST_F(ProgramTest, BatchAbortAtThePromptEndsWithItsOwnStatus) {
    Write(dir / "bids.txt", "A1\r\nB2\r\n");
    Configure("bids.txt", "out.asp", "FALSE", "none");
    for (const char* keys : {"xn", "x"}) {  // answered, and input ending at the prompt
        PtySession session;
        ASSERT_TRUE(Start(session, {"batch"}, Input::Pipe));
        session.SendInput(keys);
        session.CloseInput();
        ASSERT_TRUE(session.WaitExit());
        EXPECT_EQ(DescribeStatus(session.Status()), "exit 3") << keys;
        EXPECT_NE(session.Output().find("-[Processed Paused]-"), std::string::npos);
        EXPECT_EQ(Read(dir / "out.asp"), modem_script::Header + modem_script::BidLines({"A1"}))
            << keys;
    }
}

TEST_F(ProgramTest, CompilerRunsInPlaceWithTheScriptPathAndItsStatusIsTheRuns) {
    Write(dir / "bids.txt", "A1\r\n");
    InstallRecorder();
    Configure("bids.txt", "out.asp", "TRUE", ".\\recorder.sh");
    PtySession session;
    ASSERT_TRUE(Start(session, {"batch"}));
    ASSERT_TRUE(session.WaitFor("-[Compiling...]-"));
    ASSERT_TRUE(session.WaitExit());
    EXPECT_EQ(DescribeStatus(session.Status()), "exit 7");
    EXPECT_EQ(session.Output().find("Finished!"), std::string::npos);
    EXPECT_EQ(Read(dir / "args.txt"), "./recorder.sh\nout.asp\n");
    EXPECT_TRUE(Read(dir / "compiled.asp").ends_with("ENDPROC\r\n"));
    EXPECT_EQ(session.ModesChanged(), "");
}

}  // namespace
}  // namespace parvane::e2e

namespace parvane::e2e {
namespace {

TEST_F(ProgramTest, ConfiguredFromAnEmptyDirectoryEveryChoiceLastsARestart) {
    Write(dir / "bids.txt", "A1\r\nB2\r\n");
    Write(dir / "comp.sh", "#!/bin/sh\nexit 0\n");
    {
        PtySession session;
        ASSERT_TRUE(Start(session));
        ASSERT_TRUE(session.WaitFor("Choice: "));
        // Configure: input, output, compiler, compile flag on and off again.
        session.Send("2"
                     "1"
                     "bids.txt\r"
                     "2"
                     "out.asp\r"
                     "4"
                     "comp.sh\r"
                     "3y"
                     "3Y"
                     "5");
        ASSERT_TRUE(session.WaitFor("-[Menu]-\r\n1. Translate Bidsheet"));
        session.Send("1");
        ASSERT_NO_FATAL_FAILURE(FinishRunAndExit(session));
        EXPECT_EQ(DescribeStatus(session.Status()), "exit 0");
    }
    EXPECT_EQ(Read(dir / "VORN.INI"),
              settings_file::Written({"[FilePaths]", "InputFile=bids.txt", "OutputFile=out.asp",
                                      "[Compile]", "CompileFile=comp.sh", "CompileYN=FALSE"}));
    fs::remove(dir / "out.asp");
    PtySession again;
    ASSERT_TRUE(Start(again));
    ASSERT_TRUE(again.WaitFor("1. Translate Bidsheet\r\n2. Configure"));
    again.Send("1");
    ASSERT_NO_FATAL_FAILURE(FinishRunAndExit(again));
    EXPECT_TRUE(Read(dir / "out.asp").starts_with("PROC MAIN\r\n"));
    EXPECT_EQ(again.ModesChanged(), "");
}

}  // namespace
}  // namespace parvane::e2e
