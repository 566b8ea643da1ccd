// The real program where a run could look like success and is not, or could
// destroy a file: a compiler that cannot be started, a refused bid sheet, a
// script path that names a file the user keeps, the arguments that ask
// about the program instead of starting a run, and mistyped options.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "common/modem_script.h"
#include "e2e/support/messages.h"
#include "e2e/support/program_dir.h"

namespace parvane::e2e {
namespace {

const std::string ScriptOfA1B2 = modem_script::Script({"A1", "B2"});

// Every file under dir with its bytes, and every directory and other entry
// by its kind, so that any change shows.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        std::string name = fs::relative(entry.path(), dir).string();
        if (entry.is_symlink())
            entries[name] = "link to " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            entries[name] = "file " + Read(entry.path());
        else
            entries[name] = entry.is_directory() ? "directory" : "other";
    }
    return entries;
}

class BatchTest : public ProgramDirTest {};

// ------------------------------------------------- compiler that can't start

enum class Unstartable { Missing, NotExecutable, Directory, ScriptWithoutInterpreterLine };

struct CompilerCase {
    const char* name;
    Unstartable kind;
    const char* compiler;  // as stored in the settings
};

const CompilerCase CompilerCases[] = {
    {"Missing", Unstartable::Missing, "no-such-compiler"},
    {"NotExecutable", Unstartable::NotExecutable, "comp.sh"},
    {"Directory", Unstartable::Directory, "compilers"},
    {"ScriptWithoutInterpreterLine", Unstartable::ScriptWithoutInterpreterLine, ".\\comp.sh"},
};

void PrintTo(const CompilerCase& c, std::ostream* os) { *os << c.name; }

class UnstartableCompilerTest
    : public BatchTest,
      public ::testing::WithParamInterface<std::tuple<CompilerCase, bool>> {};

// "Compiling..." is followed by "File Error", not by "Finished!"; the script
// is complete; the terminal is the program's again when the message shows.
// In a batch run the status tells; from the menu the message's key goes on
// to the menu.
TEST_P(UnstartableCompilerTest, FileErrorFollowsCompilingAndTheScriptIsComplete) {
    const auto& [c, from_menu] = GetParam();
    Write(dir / "bids.txt", "A1\r\nB2\r\n");
    switch (c.kind) {
    case Unstartable::Missing: break;
    case Unstartable::NotExecutable:
        Write(dir / "comp.sh", "#!/bin/sh\nexit 0\n");
        fs::permissions(dir / "comp.sh", fs::perms::owner_read | fs::perms::owner_write);
        break;
    case Unstartable::Directory: fs::create_directory(dir / "compilers"); break;
    case Unstartable::ScriptWithoutInterpreterLine:
        Write(dir / "comp.sh", "touch compiled.asp\n");
        fs::permissions(dir / "comp.sh", fs::perms::owner_all);
        break;
    }
    Configure("bids.txt", "out.asp", "TRUE", c.compiler);

    PtySession session;
    ASSERT_TRUE(
        Start(session, from_menu ? std::vector<std::string>{} : std::vector<std::string>{"run"}));
    if (from_menu) {
        ASSERT_TRUE(session.WaitFor("Choice: "));
        session.Send("1");
    }
    ASSERT_TRUE(session.TakeUntil("-[Compiling...]-")) << session.Output();
    std::optional<std::string> after = session.TakeUntil(FileErrorScreen);
    ASSERT_TRUE(after) << session.Output();
    EXPECT_EQ(after->find("Finished!"), std::string::npos);
    EXPECT_NE(session.ModesChanged(), "") << "the terminal was not taken again before the message";
    if (from_menu) {
        session.Send("4");  // ends the message screen and is the menu's choice
        ASSERT_TRUE(session.TakeUntil("-[Menu]-")) << session.Output();
        ASSERT_TRUE(session.TakeUntil("Choice: 4\r\nBye!")) << session.Output();
    } else {
        session.Send("x");
    }
    ASSERT_TRUE(session.WaitExit());
    EXPECT_EQ(DescribeStatus(session.Status()), from_menu ? "exit 0" : "exit 4");
    EXPECT_EQ(session.Output().find("Processed Paused"), std::string::npos);
    EXPECT_EQ(session.ModesChanged(), "");
    EXPECT_EQ(Read(dir / "out.asp"), ScriptOfA1B2);
    EXPECT_FALSE(fs::exists(dir / "compiled.asp"));
}

INSTANTIATE_TEST_SUITE_P(Compilers, UnstartableCompilerTest,
                         ::testing::Combine(::testing::ValuesIn(CompilerCases), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "FromTheMenu" : "InABatchRun");
                         });

// Standard input ends at the message screen: the batch run still ends with
// the compiler's own status.
TEST_F(BatchTest, UnstartableCompilerWithoutInputEndsWithItsStatus) {
    Write(dir / "bids.txt", "A1\r\nB2\r\n");
    Configure("bids.txt", "out.asp", "TRUE", "no-such-compiler");
    PtySession session;
    ASSERT_TRUE(Start(session, {"run"}, Input::Closed));
    ASSERT_TRUE(session.WaitExit());
    EXPECT_EQ(DescribeStatus(session.Status()), "exit 4");
    EXPECT_NE(session.Output().find(FileErrorScreen), std::string::npos) << session.Output();
    EXPECT_EQ(Read(dir / "out.asp"), ScriptOfA1B2);
}

// ------------------------------------------------- refused bid sheet

enum class Refused { Missing, Directory, Fifo };

struct RefusedCase {
    const char* name;
    Refused kind;
    bool old_script;  // a script of an earlier run is there
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedBidSheetTest : public BatchTest, public ::testing::WithParamInterface<RefusedCase> {};

// Nothing is opened for writing before the bid sheet has passed: an earlier
// script keeps every byte, and where there was none, none is made.
TEST_P(RefusedBidSheetTest, ScriptIsLeftAsItWas) {
    const RefusedCase& c = GetParam();
    if (c.kind == Refused::Directory) fs::create_directory(dir / "bids.txt");
    if (c.kind == Refused::Fifo) {
        ASSERT_EQ(mkfifo((dir / "bids.txt").c_str(), 0600), 0);
    }
    if (c.old_script) Write(dir / "out.asp", ScriptOfA1B2);
    Configure("bids.txt", "out.asp", "FALSE", "none");
    PtySession session;
    ASSERT_TRUE(Start(session, {"run"}, Input::Closed));
    ASSERT_TRUE(session.WaitExit());
    EXPECT_EQ(DescribeStatus(session.Status()), "exit 2");
    EXPECT_NE(session.Output().find(FileErrorScreen), std::string::npos) << session.Output();
    if (c.old_script)
        EXPECT_EQ(Read(dir / "out.asp"), ScriptOfA1B2);
    else
        EXPECT_FALSE(fs::exists(dir / "out.asp"));
}

INSTANTIATE_TEST_SUITE_P(
    BidSheets, RefusedBidSheetTest,
    ::testing::Values(RefusedCase{"MissingWithOldScript", Refused::Missing, true},
                      RefusedCase{"MissingWithoutScript", Refused::Missing, false},
                      RefusedCase{"DirectoryWithOldScript", Refused::Directory, true},
                      RefusedCase{"DirectoryWithoutScript", Refused::Directory, false},
                      RefusedCase{"FifoWithOldScript", Refused::Fifo, true},
                      RefusedCase{"FifoWithoutScript", Refused::Fifo, false}),
    [](const auto& info) { return info.param.name; });

// ------------------------------------------------- script path names a kept file

struct KeptCase {
    const char* name;
    const char* output;  // the script path stored in the settings
};

void PrintTo(const KeptCase& c, std::ostream* os) { *os << c.name; }

class KeptFileTest : public BatchTest, public ::testing::WithParamInterface<KeptCase> {};

// A script path that names the settings file or the compiler, under any
// name, is refused before either is emptied, and nothing is compiled.
TEST_P(KeptFileTest, ScriptPathNamingItIsAFileError) {
    Write(dir / "bids.txt", "A1\r\n");
    InstallRecorder();
    fs::create_directory(dir / "sub");
    Configure("bids.txt", GetParam().output, "TRUE", ".\\recorder.sh");
    fs::create_symlink("VORN.INI", dir / "settings.lnk");
    fs::create_hard_link(dir / "recorder.sh", dir / "hard.sh");
    const std::map<std::string, std::string> before = Snapshot(dir);

    PtySession session;
    ASSERT_TRUE(Start(session, {"run"}, Input::Closed));
    ASSERT_TRUE(session.WaitExit());
    EXPECT_EQ(DescribeStatus(session.Status()), "exit 2");
    EXPECT_NE(session.Output().find(FileErrorScreen), std::string::npos) << session.Output();
    EXPECT_EQ(session.Output().find("Compiling..."), std::string::npos);
    EXPECT_FALSE(CompilerRan());
    EXPECT_EQ(Snapshot(dir), before);
}

INSTANTIATE_TEST_SUITE_P(ScriptPaths, KeptFileTest,
                         ::testing::Values(KeptCase{"SettingsFile", "VORN.INI"},
                                           KeptCase{"SettingsFileFromHere", "./VORN.INI"},
                                           KeptCase{"SettingsFileWithBackslash", ".\\VORN.INI"},
                                           KeptCase{"SettingsFileThroughParent", "sub/../VORN.INI"},
                                           KeptCase{"SettingsFileThroughLink", "settings.lnk"},
                                           KeptCase{"Compiler", "recorder.sh"},
                                           KeptCase{"CompilerWithBackslashes",
                                                    "sub\\..\\recorder.sh"},
                                           KeptCase{"CompilerThroughHardLink", "hard.sh"}),
                         [](const auto& info) { return info.param.name; });

// ------------------------------------------------- path settings too long

// A stored path longer than the 143 characters a setting holds is never used
// cut to them: files of the cut names stand ready here, a bid sheet to read
// and a script to empty, and no run may touch them.
class TooLongTest : public BatchTest {
protected:
    void SetUp() override {
        BatchTest::SetUp();
        Write(dir / cutInput, "CUT\r\n");
        Write(dir / cutOutput, "an earlier script\r\n");
        Write(dir / "bids.txt", "A1\r\nB2\r\n");
    }

    // Runs the program with keys on a pipe that then ends; its status.
    std::string Run(const std::vector<std::string>& args, const std::string& keys,
                    std::string* screens = nullptr) {
        SpawnOptions options;
        options.directory = dir.string();
        options.input = Input::Pipe;
        options.error_file = (dir / "errors").string();
        PtySession session;
        if (!session.Start(Binary, args, options)) return "not started";
        session.SendInput(keys);
        session.CloseInput();
        if (!session.WaitExit()) return "no end";
        if (screens) *screens = session.Output();
        fs::remove(dir / "errors");
        return DescribeStatus(session.Status());
    }

    const std::string cutInput = std::string(143, 'i');
    const std::string cutOutput = std::string(143, 'o');
};

TEST_F(TooLongTest, ABatchRunEndsWithTheSettingsErrorStatusAndTouchesNothing) {
    struct Case {
        const char* what;
        std::string input, output, compiler;
    } cases[] = {
        {"bid sheet", cutInput + "+", "out.asp", "none"},
        {"script", "bids.txt", cutOutput + std::string(7, 'o'), "none"},
        {"compiler", "bids.txt", "out.asp", std::string(150, 'c')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Configure(c.input, c.output, "FALSE", c.compiler);
        const auto before = Snapshot(dir);
        std::string screens;
        EXPECT_EQ(Run({"run"}, "", &screens), "exit 1");
        EXPECT_NE(screens.find(FileErrorScreen), std::string::npos) << screens;
        EXPECT_EQ(Snapshot(dir), before);
    }
}

// 143 characters are a whole setting and are used as they stand.
TEST_F(TooLongTest, APathOfTheLongestLengthIsUsedWhole) {
    Configure("bids.txt", cutOutput, "FALSE", "none");
    EXPECT_EQ(Run({"run"}, ""), "exit 0");
    EXPECT_EQ(Read(dir / cutOutput), ScriptOfA1B2);
}

// From the menu a translation shows the File Error screen, and input that
// ends there ends the program as the batch run would; the configuration
// menu keeps the whole stored value on Esc or Enter, and a name typed in
// its place is stored and used.
TEST_F(TooLongTest, TheMenusRefuseItUntilANewNameIsGiven) {
    const std::string tooLong = cutOutput + "oo";
    Configure("bids.txt", tooLong, "FALSE", "none");
    const auto before = Snapshot(dir);
    std::string screens;
    EXPECT_EQ(Run({}, "14", &screens), "exit 0");
    EXPECT_NE(screens.find(FileErrorScreen), std::string::npos) << screens;
    EXPECT_EQ(Run({}, "1"), "exit 1");
    EXPECT_EQ(Run({}, "22\x1b"
                      "54"),
              "exit 0");
    EXPECT_EQ(Run({}, "22\r54"), "exit 0");  // Enter on the first 143 characters shown
    EXPECT_EQ(Snapshot(dir), before);

    EXPECT_EQ(Run({}, "22\bx\r54"), "exit 0");
    const std::string typed = cutOutput.substr(0, 142) + "x";
    EXPECT_EQ(Read(dir / "VORN.INI"), Settings("bids.txt", typed, "FALSE", "none"));
    EXPECT_EQ(Run({"run"}, ""), "exit 0");
    EXPECT_EQ(Read(dir / typed), ScriptOfA1B2);
    EXPECT_EQ(Read(dir / cutOutput), "an earlier script\r\n");
}

// ------------------------------------------------- help and version

struct AskCase {
    const char* argument;
    const char* name;
};

void PrintTo(const AskCase& c, std::ostream* os) { *os << c.name; }

class AskFixture : public BatchTest {
protected:
    // A configured directory in which a batch run would rewrite out.asp and
    // start the recorder.
    void SetUp() override {
        BatchTest::SetUp();
        Write(dir / "bids.txt", "A1\r\nB2\r\n");
        Write(dir / "out.asp", "an earlier script\r\n");
        InstallRecorder();
        Configure("bids.txt", "out.asp", "TRUE", ".\\recorder.sh");
    }

    // Runs the program with argument and what the terminal shows. By
    // default standard error is thrown away, so that only what it writes to
    // standard output shows; redirection may send standard output elsewhere.
    std::string Answer(const std::string& argument, std::string* status,
                       const std::string& redirection = "2>/dev/null") {
        SpawnOptions options;
        options.directory = dir.string();
        PtySession session;
        EXPECT_TRUE(session.Start(
            "/bin/sh", {"-c", "exec \"$0\" \"$1\" " + redirection, Binary, argument}, options));
        EXPECT_TRUE(session.WaitExit());
        EXPECT_EQ(session.ModesChanged(), "");
        *status = DescribeStatus(session.Status());
        return session.Output();
    }
};

class AskTest : public AskFixture, public ::testing::WithParamInterface<AskCase> {};

// The usage goes to standard output, ends the program with 0, draws no
// screen and leaves every file as it was.
TEST_P(AskTest, HelpPrintsTheUsageAndTouchesNoFile) {
    const auto before = Snapshot(dir);
    std::string status;
    const std::string usage = Answer(GetParam().argument, &status);
    EXPECT_EQ(status, "exit 0");
    EXPECT_TRUE(usage.starts_with("Usage: parvane")) << usage;
    EXPECT_NE(usage.find("parvane(1)"), std::string::npos) << usage;
    for (char exit_status = '0'; exit_status <= '5'; ++exit_status)
        EXPECT_NE(usage.find(std::string("\r\n  ") + exit_status + "  "), std::string::npos)
            << "status " << exit_status << " is not explained";
    EXPECT_NE(usage.find("it runs in place of parvane"), std::string::npos)
        << "the usage does not say what the compile step does here";
    EXPECT_EQ(usage.find('\x1b'), std::string::npos) << "the terminal was drawn on";
    EXPECT_EQ(Snapshot(dir), before);
    std::string help_status;
    EXPECT_EQ(Answer("--help", &help_status), usage) << "every way to ask gives the same usage";
}

INSTANTIATE_TEST_SUITE_P(Arguments, AskTest,
                         ::testing::Values(AskCase{"--help", "DoubleDashHelp"},
                                           AskCase{"-h", "DashH"}, AskCase{"/?", "SlashQuestion"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(AskFixture, VersionPrintsTheNameVersionAndLicenceAndTouchesNoFile) {
    const auto before = Snapshot(dir);
    std::string status;
    EXPECT_EQ(Answer("--version", &status),
              "parvane " PARVANE_VERSION "\r\n"
              "Copyright (C) 2026 the Parvane authors\r\n"
              "License MIT: <https://opensource.org/licenses/MIT>\r\n"
              "This is free software: you are free to change and redistribute it.\r\n"
              "There is NO WARRANTY, to the extent permitted by law.\r\n");
    EXPECT_EQ(status, "exit 0");
    EXPECT_EQ(Snapshot(dir), before);
}

// An answer that cannot be written is no answer: it is reported on standard
// error (the terminal here) and the status says it failed. Still no file is
// touched and no batch run starts.
TEST_F(AskFixture, AnAnswerThatCannotBeWrittenIsReportedWithStatus2) {
    const auto before = Snapshot(dir);
    for (const char* argument : {"--help", "--version"}) {
        std::string status;
        EXPECT_EQ(Answer(argument, &status, ">/dev/full"),
                  "parvane: write error: No space left on device\r\n")
            << argument;
        EXPECT_EQ(status, "exit 2") << argument;
        EXPECT_EQ(Snapshot(dir), before) << argument;
    }
}

// ------------------------------------------------- arguments

// Opens of anything in one directory while it lives, seen through inotify:
// a program that reads or writes a file there shows up, one that only looks
// at its arguments does not.
class DirectoryOpens {
public:
    explicit DirectoryOpens(const fs::path& dir) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0 && inotify_add_watch(fd_, dir.c_str(), IN_OPEN) < 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~DirectoryOpens() {
        if (fd_ >= 0) close(fd_);
    }
    bool Watching() const { return fd_ >= 0; }

    // The names opened since the last call ("." for the directory itself).
    std::vector<std::string> Take() {
        std::vector<std::string> names;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = read(fd_, buffer, sizeof buffer);
            if (got <= 0) break;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                names.push_back(event->len > 0 ? event->name : ".");
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return names;
    }

private:
    int fd_;
};

enum class Meaning { UsageError, BatchRun };

struct ArgumentCase {
    const char* name;
    const char* argument;
    Meaning meaning;
};

void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << "'" << c.argument << "'"; }

class ArgumentTest : public AskFixture, public ::testing::WithParamInterface<ArgumentCase> {};

// A first argument that begins with "-" and is no option was a mistyped
// option: one line on standard error names it, the status is 5, and no file
// in the directory is opened, VORN.INI included. Words and "/X" switches,
// even ones that look like options, start the batch run as before, which
// the watch sees open the files.
TEST_P(ArgumentTest, MistypedOptionsAreRefusedAndEverythingElseRunsTheBatch) {
    const ArgumentCase& c = GetParam();
    const auto before = Snapshot(dir);
    DirectoryOpens opens(dir);
    ASSERT_TRUE(opens.Watching());
    std::string status;
    const std::string said = Answer(c.argument, &status, ">/dev/null");
    const std::vector<std::string> opened = opens.Take();
    if (c.meaning == Meaning::UsageError) {
        EXPECT_EQ(said, std::string("parvane: unknown option '") + c.argument +
                            "' (see parvane --help)\r\n");
        EXPECT_EQ(status, "exit 5");
        EXPECT_EQ(opened, std::vector<std::string>{}) << "files were opened";
        EXPECT_EQ(Snapshot(dir), before);
        EXPECT_FALSE(CompilerRan());
    } else {
        EXPECT_EQ(said, "");
        EXPECT_EQ(status, "exit 7");  // the recorder's status
        EXPECT_EQ(Read(dir / "out.asp"), ScriptOfA1B2);
        EXPECT_TRUE(CompilerRan());
        EXPECT_NE(std::find(opened.begin(), opened.end(), "VORN.INI"), opened.end())
            << "the watch saw no open of VORN.INI";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, ArgumentTest,
    ::testing::Values(ArgumentCase{"Hlep", "--hlep", Meaning::UsageError},
                      ArgumentCase{"DashV", "-v", Meaning::UsageError},
                      ArgumentCase{"DashCapitalV", "-V", Meaning::UsageError},
                      ArgumentCase{"Usage", "--usage", Meaning::UsageError},
                      ArgumentCase{"DashHelp", "-help", Meaning::UsageError},
                      ArgumentCase{"CapitalHelp", "--Help", Meaning::UsageError},
                      ArgumentCase{"Version2", "--version2", Meaning::UsageError},
                      ArgumentCase{"HelpWithValue", "--help=all", Meaning::UsageError},
                      ArgumentCase{"Dash", "-", Meaning::UsageError},
                      ArgumentCase{"DoubleDash", "--", Meaning::UsageError},
                      ArgumentCase{"DashHWithMore", "-h -x 'quoted'", Meaning::UsageError},
                      ArgumentCase{"Go", "GO", Meaning::BatchRun},
                      ArgumentCase{"X", "x", Meaning::BatchRun},
                      ArgumentCase{"Batch", "BATCH", Meaning::BatchRun},
                      ArgumentCase{"SlashH", "/h", Meaning::BatchRun},
                      ArgumentCase{"SlashX", "/X", Meaning::BatchRun},
                      ArgumentCase{"QuestionMark", "?", Meaning::BatchRun},
                      ArgumentCase{"Empty", "", Meaning::BatchRun},
                      ArgumentCase{"WordWithDash", "run-it", Meaning::BatchRun}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace parvane::e2e
