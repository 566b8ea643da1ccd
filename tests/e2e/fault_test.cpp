// Faults met through the real program: a script on a full device, settings
// and directories it may not write, a bid sheet that is a directory, signals
// in the middle of things, standard input that ends at every wait, and keys
// typed far ahead of the screens. Each case checks that no file loses a byte
// and that the user is told.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/modem_script.h"
#include "common/scratch_dir.h"
#include "common/skip.h"
#include "e2e/support/messages.h"
#include "e2e/support/program_dir.h"

namespace parvane::e2e {
namespace {

using namespace std::chrono_literals;

// The user id of "nobody", as which the program runs where the test is root.
constexpr int Nobody = 65534;

// The temporary name of a store of the settings file ini: its inode number
// is in it.
std::string TemporaryName(const fs::path& ini) {
    struct stat info {};
    EXPECT_EQ(stat(ini.c_str(), &info), 0) << ini;
    return "~parvane." + std::to_string(info.st_ino) + ".tmp";
}

// The temporary files in a directory, as TemporaryFilesIn of the settings
// file's helpers lists them.
std::string TemporaryFilesIn(const fs::path& directory) {
    return settings_file::TemporaryFilesIn(directory.string());
}

const std::string NoTemporaryFile =
    "-[Internal Error]-\r\nCannot create temporary file!\r\n" + std::string(ScreenEnd);

// A bid sheet of count bid-like lines, CR LF ends.
std::string BidSheet(int count) {
    std::string bids;
    for (int i = 0; i < count; ++i)
        bids +=
            "A" + std::to_string(100000 + i) + " 1250 JUNE LOT " + std::to_string(i % 97) + "\r\n";
    return bids;
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t found = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++found;
    return found;
}

// Root passes every permission check, so a file or a directory made
// read-only stops only an ordinary user: as root the program is started as
// "nobody" through setpriv, in the test's folder dir (whose mode the test
// sets), whose parents nobody must be able to pass. Empty when that is not
// possible, with the reason.
std::string CannotRunUnprivileged(const fs::path& dir) {
    if (geteuid() != 0) return "";
    if (access("/usr/bin/setpriv", X_OK) != 0) return "running as root and no setpriv to drop it";
    for (fs::path at = dir.parent_path(); at != at.parent_path(); at = at.parent_path()) {
        struct stat info {};
        if (stat(at.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0)
            return at.string() + " is out of reach for an unprivileged user";
    }
    return "";
}

class FaultTest : public ProgramDirTest {
protected:
    // From the main menu to the file-name prompt of the output path.
    static void OpenOutputPrompt(PtySession& session) {
        ASSERT_TRUE(session.WaitFor("Choice: "));
        session.Send("2");
        ASSERT_TRUE(session.WaitFor("-[Configuration]-"));
        session.Send("2");
    }

    // Starts the program as an unprivileged user (see CannotRunUnprivileged).
    // The build's folder may be out of that user's reach (a checkout in
    // /root, or in a folder of mktemp's), so it runs a copy of the program
    // in a scratch folder beside dir.
    bool StartUnprivileged(PtySession& session) {
        SpawnOptions options;
        options.directory = dir.string();
        if (geteuid() != 0) return session.Start(Binary, {}, options);
        programCopy_ = std::make_unique<scratch::ScratchDir>("parvane-nobody");
        const fs::path program = fs::path(programCopy_->Path()) / "parvane";
        fs::copy_file(Binary, program);
        const auto readable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec;
        fs::permissions(programCopy_->Path(), readable);
        fs::permissions(program, readable);
        return session.Start(
            "/usr/bin/setpriv",
            {"--reuid=" + std::to_string(Nobody), "--regid=" + std::to_string(Nobody),
             "--clear-groups", "--", program.string()},
            options);
    }

private:
    std::unique_ptr<scratch::ScratchDir> programCopy_;
};

// ---------------------------------------------------------------- translation

enum class Fault { FullDevice, BidSheetIsADirectory };

struct TranslationCase {
    const char* name;
    Fault fault;
    int bid_lines;  // a large sheet fills the write buffer before the end
    bool batch;
};

void PrintTo(const TranslationCase& c, std::ostream* os) { *os << c.name; }

class FaultTranslationTest : public FaultTest,
                             public ::testing::WithParamInterface<TranslationCase> {};

// The script can't be written or the bid sheet can't be read: "File Error",
// no compiler run on a cut script, the bid sheet and the settings as before.
TEST_P(FaultTranslationTest, FileErrorIsShownAndNothingIsCompiled) {
    const TranslationCase& c = GetParam();
    const std::string bids = BidSheet(c.bid_lines);
    InstallRecorder();
    if (c.fault == Fault::FullDevice) {
        Write(dir / "bids.txt", bids);
        Configure("bids.txt", "/dev/full", "TRUE", ".\\recorder.sh");
    } else {
        fs::create_directory(dir / "bids.txt");
        Write(dir / "bids.txt" / "inside.txt", bids);
        Configure("bids.txt", "out.asp", "TRUE", ".\\recorder.sh");
    }
    const std::string settings = Read(dir / "VORN.INI");

    PtySession session;
    if (c.batch) {
        ASSERT_TRUE(Start(session, {"run"}));
        ASSERT_TRUE(session.WaitFor(FileErrorScreen)) << session.Output();
        session.Send("x");
    } else {
        ASSERT_TRUE(Start(session));
        ASSERT_TRUE(session.WaitFor("1. Translate and Compile Bidsheet"));
        ASSERT_TRUE(session.WaitFor("Choice: "));
        session.Send("1");
        ASSERT_TRUE(session.WaitFor(FileErrorScreen)) << session.Output();
        session.Send("4");  // ends the message screen and is the menu's choice
        ASSERT_TRUE(session.WaitFor("Bye!"));
    }
    ASSERT_TRUE(session.WaitExit());
    EXPECT_EQ(DescribeStatus(session.Status()), c.batch ? "exit 2" : "exit 0");
    EXPECT_EQ(session.ModesChanged(), "");
    EXPECT_EQ(session.Output().find("Compiling..."), std::string::npos);
    EXPECT_EQ(session.Output().find("Finished!"), std::string::npos);
    EXPECT_FALSE(CompilerRan());
    EXPECT_EQ(Read(dir / "VORN.INI"), settings);
    if (c.fault == Fault::FullDevice) {
        EXPECT_EQ(Read(dir / "bids.txt"), bids);
    } else {
        EXPECT_TRUE(fs::is_directory(dir / "bids.txt"));
        EXPECT_EQ(Read(dir / "bids.txt" / "inside.txt"), bids);
    }
}

INSTANTIATE_TEST_SUITE_P(
    FaultRuns, FaultTranslationTest,
    ::testing::Values(TranslationCase{"FullDeviceFailingAtTheClose", Fault::FullDevice, 2, true},
                      TranslationCase{"FullDeviceFailingMidRun", Fault::FullDevice, 20000, true},
                      TranslationCase{"FullDeviceFromTheMenu", Fault::FullDevice, 20000, false},
                      TranslationCase{"BidSheetIsADirectory", Fault::BidSheetIsADirectory, 2, true},
                      TranslationCase{"BidSheetIsADirectoryFromTheMenu",
                                      Fault::BidSheetIsADirectory, 2, false}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------- settings

// The settings file may not be opened for writing: storing a path tells so,
// the file keeps its bytes, and the configuration menu goes on.
TEST_F(FaultTest, ReadOnlySettingsFileIsReportedAndKeepsItsBytes) {
    std::string why = CannotRunUnprivileged(dir);
    if (!why.empty()) PARVANE_SKIP(why);
    Write(dir / "bids.txt", "A1\r\n");
    Configure("bids.txt", "out.asp", "FALSE", "none");
    const std::string settings = Read(dir / "VORN.INI");
    fs::permissions(dir, fs::perms::all);
    fs::permissions(dir / "VORN.INI",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    PtySession session;
    ASSERT_TRUE(StartUnprivileged(session));
    ASSERT_NO_FATAL_FAILURE(OpenOutputPrompt(session));
    ASSERT_TRUE(session.WaitFor("File Name: out.asp"));
    session.Send("x\r");
    ASSERT_TRUE(session.WaitFor(SettingsNotStored)) << session.Output();
    ASSERT_NO_FATAL_FAILURE(ExitFromConfiguration(session));
    EXPECT_EQ(session.ModesChanged(), "");
    EXPECT_EQ(Read(dir / "VORN.INI"), settings);
    EXPECT_EQ(TemporaryFilesIn(dir), "");
}

// A directory named VORN.INI can't hold settings: start-up finds none, and
// storing one is reported instead of emptying or replacing anything.
TEST_F(FaultTest, SettingsFileThatIsADirectoryIsReportedAndLeftAlone) {
    fs::create_directory(dir / "VORN.INI");
    Write(dir / "VORN.INI" / "inside.txt", "keep me\n");
    PtySession session;
    ASSERT_TRUE(Start(session));
    ASSERT_NO_FATAL_FAILURE(OpenOutputPrompt(session));
    ASSERT_TRUE(session.WaitFor("File Name: "));
    session.Send("out.asp\r");
    ASSERT_TRUE(session.WaitFor(SettingsNotStored)) << session.Output();
    ASSERT_NO_FATAL_FAILURE(ExitFromConfiguration(session));
    EXPECT_TRUE(fs::is_directory(dir / "VORN.INI"));
    EXPECT_EQ(Read(dir / "VORN.INI" / "inside.txt"), "keep me\n");
}

enum class TempBlock { NameTakenByADirectory, ReadOnlyDirectory };

struct TempCase {
    const char* name;
    TempBlock block;
};

void PrintTo(const TempCase& c, std::ostream* os) { *os << c.name; }

class FaultTemporaryFileTest : public FaultTest, public ::testing::WithParamInterface<TempCase> {};

// No temporary file can be made. A value of the same length is written in
// place all the same; one of another length is refused with "Internal
// Error" and the settings file keeps the bytes it had.
TEST_P(FaultTemporaryFileTest, ValueOfAnotherLengthIsRefusedWithoutLoss) {
    const TempCase& c = GetParam();
    Write(dir / "bids.txt", "A1\r\n");
    Configure("bids.txt", "out.asp", "FALSE", "none");
    PtySession session;
    if (c.block == TempBlock::NameTakenByADirectory) {
        // A directory blocks the name for root too; what it holds stays.
        fs::create_directory(dir / TemporaryName(dir / "VORN.INI"));
        Write(dir / TemporaryName(dir / "VORN.INI") / "inside.txt", "keep me\n");
        ASSERT_TRUE(Start(session));
    } else {
        std::string why = CannotRunUnprivileged(dir);
        if (!why.empty()) PARVANE_SKIP(why);
        fs::permissions(dir / "VORN.INI", fs::perms::all & ~fs::perms::owner_exec &
                                              ~fs::perms::group_exec & ~fs::perms::others_exec);
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read |
                                 fs::perms::others_exec);
        ASSERT_TRUE(StartUnprivileged(session));
    }
    ASSERT_TRUE(session.WaitFor("Choice: "));
    // Same length: "out.asp" becomes "out.bsp" in place.
    session.Send("22");
    ASSERT_TRUE(session.TakeUntil("File Name: out.asp"));
    session.Send("\x7f\x7f\x7f"
                 "bsp\r");
    ASSERT_TRUE(session.TakeUntil("-[Configuration]-"));
    ASSERT_TRUE(session.TakeUntil("Choice: "));
    const std::string settings = Settings("bids.txt", "out.bsp", "FALSE", "none");
    EXPECT_EQ(Read(dir / "VORN.INI"), settings);
    // Another length: the compile flag from FALSE to TRUE, and a longer path.
    session.Send("3y");
    ASSERT_TRUE(session.TakeUntil(NoTemporaryFile)) << session.Output();
    session.Send("2");  // ends the message screen and is the menu's choice
    ASSERT_TRUE(session.TakeUntil("File Name: out.bsp"));
    session.Send("x\r");
    ASSERT_TRUE(session.TakeUntil(NoTemporaryFile)) << session.Output();
    ASSERT_NO_FATAL_FAILURE(ExitFromConfiguration(session));
    EXPECT_EQ(session.ModesChanged(), "");
    EXPECT_EQ(Read(dir / "VORN.INI"), settings);
    if (c.block == TempBlock::NameTakenByADirectory)
        EXPECT_EQ(Read(dir / TemporaryName(dir / "VORN.INI") / "inside.txt"), "keep me\n");
    else
        EXPECT_EQ(TemporaryFilesIn(dir), "");
}

INSTANTIATE_TEST_SUITE_P(
    FaultBlocks, FaultTemporaryFileTest,
    ::testing::Values(TempCase{"NameTakenByADirectory", TempBlock::NameTakenByADirectory},
                      TempCase{"ReadOnlyDirectory", TempBlock::ReadOnlyDirectory}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------- injected faults

enum class Injected { TemporaryFileCheck, CloseAfterRename, Attributes };

struct InjectedCase {
    const char* name;
    const char* fault;  // PARVANE_FAULT (e2e/faults.cpp)
    Injected what;
    std::string screen;
    bool stored;  // the new value is in VORN.INI
};

void PrintTo(const InjectedCase& c, std::ostream* os) { *os << c.name; }

class FaultInjectedTest : public FaultTest, public ::testing::WithParamInterface<InjectedCase> {};

// A fault the system seldom makes, at the store's worst moments: the check
// of the temporary file just made fails, closing the old file fails once
// the new one is in place, or the new file can't be given the old one's
// extended attributes. The screen tells what is true, VORN.INI holds the
// old or the new value as it says, whole, and no temporary file is left.
TEST_P(FaultInjectedTest, TheScreenSaysWhatIsTrueAndNothingIsLeftBehind) {
    const InjectedCase& c = GetParam();
    Write(dir / "bids.txt", "A1\r\n");
    Configure("bids.txt", "out.asp", "FALSE", "none");
    const std::string before = Read(dir / "VORN.INI");
    const fs::path ini = dir / "VORN.INI";
    if (c.what == Injected::Attributes &&
        setxattr(ini.c_str(), "user.parvane.test", "kept", 4, 0) != 0)
        PARVANE_SKIP("no user attributes here: " << std::strerror(errno));

    SpawnOptions options;
    options.directory = dir.string();
    options.environment = {std::string("LD_PRELOAD=") + PARVANE_FAULTS,
                           std::string("PARVANE_FAULT=") + c.fault,
                           "ASAN_OPTIONS=verify_asan_link_order=0"};
    PtySession session;
    ASSERT_TRUE(session.Start(Binary, {}, options));
    ASSERT_TRUE(session.TakeUntil("Choice: ")) << session.Output();
    session.Send("23");
    ASSERT_TRUE(session.TakeUntil("[Y/N]? ")) << session.Output();
    session.Send("y");
    ASSERT_TRUE(session.TakeUntil(c.screen)) << session.Output();
    ASSERT_NO_FATAL_FAILURE(ExitFromConfiguration(session));

    EXPECT_EQ(Read(ini), c.stored ? Settings("bids.txt", "out.asp", "TRUE", "none") : before);
    EXPECT_EQ(TemporaryFilesIn(dir), "");
    if (c.what == Injected::Attributes) {
        char value[8] = {};
        EXPECT_EQ(getxattr(ini.c_str(), "user.parvane.test", value, sizeof value), 4);
        EXPECT_STREQ(value, "kept");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultInjectedTest,
    ::testing::Values(
        InjectedCase{"TemporaryFileCheckFails", "fstat-after-create", Injected::TemporaryFileCheck,
                     NoTemporaryFile, false},
        InjectedCase{"CloseFailsAfterTheRename", "close-after-rename", Injected::CloseAfterRename,
                     "-[File Error]-\r\nThe setting is stored in VORN.INI, but closing the file "
                     "failed.\r\n" +
                         std::string(ScreenEnd),
                     true},
        InjectedCase{"AttributesCannotBeGiven", "fsetxattr", Injected::Attributes,
                     "-[File Error]-\r\nCannot give the new VORN.INI the permissions and "
                     "attributes of the old one. The setting was not stored.\r\n" +
                         std::string(ScreenEnd),
                     false}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------- signals

enum class Where { MainMenu, PausePrompt, WritingScript };

struct SignalCase {
    const char* name;
    Where where;
    int signal_number;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class FaultSignalTest : public FaultTest, public ::testing::WithParamInterface<SignalCase> {};

// A signal that ends the program gives the terminal back as it was, and the
// status tells the signal; the bid sheet and the settings are untouched.
TEST_P(FaultSignalTest, TerminalIsRestoredAndTheStatusShowsTheSignal) {
    const SignalCase& c = GetParam();
    const std::string bids = BidSheet(c.where == Where::WritingScript ? 20000 : 2);
    Write(dir / "bids.txt", bids);
    int script = -1;
    PtySession session;
    if (c.where == Where::WritingScript) {
        // A script nobody reads: the run blocks in a write once the pipe is
        // full, certainly still in progress.
        ASSERT_EQ(mkfifo((dir / "out.fifo").c_str(), 0600), 0);
        script = open((dir / "out.fifo").c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(script, 0);
        Configure("bids.txt", "out.fifo", "FALSE", "none");
        ASSERT_TRUE(Start(session, {"run"}));
        ASSERT_TRUE(session.WaitFor("-[Converting File...]-"));
        pollfd written{script, POLLIN, 0};
        ASSERT_EQ(poll(&written, 1, 5000), 1) << "nothing written";
    } else {
        Configure("bids.txt", "out.asp", "FALSE", "none");
        ASSERT_TRUE(Start(session));
        ASSERT_TRUE(session.WaitFor("Choice: "));
        if (c.where == Where::PausePrompt) {
            session.Send("1x");
            ASSERT_TRUE(session.WaitFor("-[Processed Paused]-"));
        }
    }
    const std::string settings = Read(dir / "VORN.INI");
    ASSERT_NE(session.ModesChanged(), "") << "the terminal was never in raw mode";
    session.Signal(c.signal_number);
    ASSERT_TRUE(session.WaitExit());
    EXPECT_EQ(DescribeStatus(session.Status()), "signal " + std::to_string(c.signal_number));
    EXPECT_EQ(session.ModesChanged(), "");
    EXPECT_EQ(Read(dir / "bids.txt"), bids);
    EXPECT_EQ(Read(dir / "VORN.INI"), settings);
    if (script >= 0) {
        const std::string& header = modem_script::Header;
        std::string start(header.size(), '\0');
        ASSERT_EQ(read(script, start.data(), start.size()), static_cast<ssize_t>(start.size()));
        EXPECT_EQ(start, header);
        close(script);
    }
}

INSTANTIATE_TEST_SUITE_P(
    FaultSignals, FaultSignalTest,
    ::testing::Values(SignalCase{"TermAtTheMainMenu", Where::MainMenu, SIGTERM},
                      SignalCase{"HangUpAtTheMainMenu", Where::MainMenu, SIGHUP},
                      SignalCase{"TermAtThePausePrompt", Where::PausePrompt, SIGTERM},
                      SignalCase{"HangUpAtThePausePrompt", Where::PausePrompt, SIGHUP},
                      SignalCase{"TermWhileWritingTheScript", Where::WritingScript, SIGTERM},
                      SignalCase{"HangUpWhileWritingTheScript", Where::WritingScript, SIGHUP}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------- input ends

enum class Setup { Configured, NotConfigured, MissingBidSheet, EmptyBidSheet, TempBlocked };

struct EndCase {
    const char* name;
    Setup setup;
    bool batch;
    Input input;  // Pipe: keys written, the screen awaited, then the pipe closed
    const char* keys;
    const char* screen;  // shown when the program waits
    const char* status;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class FaultInputEndTest : public FaultTest, public ::testing::WithParamInterface<EndCase> {};

// Standard input ends while a key is awaited: the program ends at once with
// the status the run has reached, without having used CPU while it waited,
// and nothing half-entered is stored.
TEST_P(FaultInputEndTest, ProgramEndsPromptlyWithTheStatusReached) {
    const EndCase& c = GetParam();
    const std::string bids = c.setup == Setup::EmptyBidSheet ? "" : "A1\r\nB2\r\n";
    if (c.setup != Setup::MissingBidSheet) Write(dir / "bids.txt", bids);
    if (c.setup != Setup::NotConfigured) Configure("bids.txt", "out.asp", "FALSE", "none");
    if (c.setup == Setup::TempBlocked) fs::create_directory(dir / TemporaryName(dir / "VORN.INI"));
    const std::string settings = Read(dir / "VORN.INI");

    PtySession session;
    std::vector<std::string> args;
    if (c.batch) args.push_back("run");
    if (c.input == Input::File) {
        // The keys are there before the run starts; then the file ends.
        Write(dir / "keys", c.keys);
        ASSERT_TRUE(Start(session, args, Input::File, (dir / "keys").string()));
    } else {
        ASSERT_TRUE(Start(session, args, c.input));
    }
    if (c.input == Input::Pipe) {
        session.SendInput(c.keys);
        ASSERT_TRUE(session.WaitFor(c.screen)) << session.Output();
        long before = CpuMs(session.Pid());
        std::this_thread::sleep_for(250ms);
        long after = CpuMs(session.Pid());
        ASSERT_GE(before, 0);
        EXPECT_LT(after - before, 50) << "milliseconds of CPU over a quarter second's wait";
        session.CloseInput();
    }
    ASSERT_TRUE(session.WaitExit(2000ms)) << "still waiting; output: " << session.Output();
    EXPECT_EQ(DescribeStatus(session.Status()), c.status);
    EXPECT_NE(session.Output().find(c.screen), std::string::npos) << session.Output();
    EXPECT_EQ(session.ModesChanged(), "");
    EXPECT_EQ(Read(dir / "VORN.INI"), settings);
    if (c.setup == Setup::MissingBidSheet)
        EXPECT_FALSE(fs::exists(dir / "bids.txt"));
    else
        EXPECT_EQ(Read(dir / "bids.txt"), bids);
    if (c.setup == Setup::TempBlocked)
        EXPECT_TRUE(fs::is_directory(dir / TemporaryName(dir / "VORN.INI")));
    else
        EXPECT_EQ(TemporaryFilesIn(dir), "");
}

INSTANTIATE_TEST_SUITE_P(
    FaultWaitingPoints, FaultInputEndTest,
    ::testing::Values(
        EndCase{"MainMenu", Setup::Configured, false, Input::Pipe, "", "Choice: ", "exit 0"},
        EndCase{"MainMenuWithoutInput", Setup::Configured, false, Input::Closed, "",
                "Choice: ", "exit 0"},
        EndCase{"About", Setup::Configured, false, Input::Pipe, "3", "-[About]-", "exit 0"},
        EndCase{"SettingsError", Setup::NotConfigured, false, Input::Pipe, "1",
                "-[Settings Error]-", "exit 0"},
        EndCase{"ConfigurationMenu", Setup::Configured, false, Input::Pipe, "2",
                "-[Configuration]-", "exit 0"},
        EndCase{"FileNamePromptHalfTyped", Setup::Configured, false, Input::Pipe, "22new",
                "File Name: out.aspnew", "exit 0"},
        EndCase{"CompileFlagQuestion", Setup::Configured, false, Input::Pipe, "23",
                "Do you want to change it [Y/N]? ", "exit 0"},
        EndCase{"SettingsWriterError", Setup::TempBlocked, false, Input::Pipe, "22x\r",
                "-[Internal Error]-", "exit 0"},
        // A run started from the menu has a status of its own until it returns.
        EndCase{"FileErrorFromTheMenu", Setup::MissingBidSheet, false, Input::Pipe, "1",
                "-[File Error]-", "exit 2"},
        EndCase{"PausePromptFromTheMenu", Setup::Configured, false, Input::Pipe, "1x",
                "-[Processed Paused]-", "exit 3"},
        EndCase{"BatchPausePrompt", Setup::Configured, true, Input::File, "x",
                "-[Processed Paused]-", "exit 3"},
        EndCase{"BatchPausePromptAfterFinished", Setup::EmptyBidSheet, true, Input::File, "x",
                "-[Processed Paused]-", "exit 0"},
        EndCase{"BatchSettingsError", Setup::NotConfigured, true, Input::Pipe, "",
                "-[Settings Error]-", "exit 1"},
        EndCase{"BatchSettingsErrorWithoutInput", Setup::NotConfigured, true, Input::Closed, "",
                "-[Settings Error]-", "exit 1"},
        EndCase{"BatchFileError", Setup::MissingBidSheet, true, Input::Pipe, "", "-[File Error]-",
                "exit 2"},
        EndCase{"BatchFileErrorWithoutInput", Setup::MissingBidSheet, true, Input::Closed, "",
                "-[File Error]-", "exit 2"}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------- typed ahead

// One key (or a few) and the screen to wait for before typing on, when
// typing slowly.
struct Step {
    std::string keys;
    std::string then;
};

// A whole session: About, the settings error whose key opens the
// configuration menu, a bid sheet that does not exist and then one that
// does, a typing error erased, a wrong answer to the compile-flag question,
// the flag switched on and off again, a translation, exit. The "y" keys
// behind the translation answer the pause prompts that keys typed ahead
// bring up; typed slowly, the main menu drops them.
const Step Session[] = {
    {"3", "Press any key to continue... "},
    {"x", "Choice: "},
    {"1", "Press any key to continue... "},
    {"2", "-[Configuration]-"},
    {"1", "File Name: "},
    {"nosuch.txt\r", "-[Input File]-\r\nFile Name: "},
    {"bids.txt\r", "Choice: "},
    {"2", "File Name: "},
    {"out.aspx\x7f\r", "Choice: "},
    {"4", "File Name: "},
    {"comp.sh\r", "Choice: "},
    {"3", "[Y/N]? "},
    {"q", "\a"},
    {"y", "Choice: "},
    {"3", "[Y/N]? "},
    {"y", "Choice: "},
    {"5",
     "-[Menu]-\r\n1. Translate Bidsheet\r\n2. Configure\r\n3. About\r\n4. Exit\r\n\r\nChoice: "},
    {"1", "Choice: "},
    {"yyy4", "Bye!"},
};

TEST_F(FaultTest, KeysTypedFarAheadGiveWhatSlowTypingGives) {
    const std::string script = modem_script::Script({"A1", "B2"});
    // The compiler was set before the flag.
    const std::string settings =
        settings_file::Written({"[FilePaths]", "InputFile=bids.txt", "OutputFile=out.asp",
                                "[Compile]", "CompileFile=comp.sh", "CompileYN=FALSE"});
    std::string all_keys;
    for (const Step& step : Session) all_keys += step.keys;

    for (bool at_once : {true, false}) {
        SCOPED_TRACE(at_once ? "typed at once" : "typed slowly");
        for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
        Write(dir / "bids.txt", "A1\r\nB2\r\n");
        Write(dir / "comp.sh", "#!/bin/sh\nexit 0\n");
        PtySession session;
        ASSERT_TRUE(Start(session));
        ASSERT_TRUE(session.TakeUntil("Choice: "));
        if (at_once) {
            session.Send(all_keys);
            ASSERT_TRUE(session.WaitFor("Bye!")) << session.Output();
        } else {
            for (const Step& step : Session) {
                session.Send(step.keys);
                ASSERT_TRUE(session.TakeUntil(step.then)) << step.keys << ": " << session.Output();
            }
        }
        ASSERT_TRUE(session.WaitExit());
        EXPECT_EQ(DescribeStatus(session.Status()), "exit 0");
        EXPECT_EQ(session.ModesChanged(), "");
        EXPECT_EQ(Read(dir / "VORN.INI"), settings);
        EXPECT_EQ(Read(dir / "out.asp"), script);
        EXPECT_EQ(TemporaryFilesIn(dir), "");
        // Typed ahead, the run pauses after each bid line and after the end.
        EXPECT_EQ(Count(session.Output(), "-[Processed Paused]-"), at_once ? 3u : 0u);
        EXPECT_EQ(Count(session.Output(), "-[Input File]-"), 2u);
        EXPECT_EQ(Count(session.Output(), "\a"), 1u);
    }
}

// Keys typed while the program is still being started reach a terminal that
// is not in raw mode yet: its line discipline has echoed them and turned
// Enter into a line feed before the program reads them. That Enter must
// still confirm the name, and the keys behind it must still count.
TEST_F(FaultTest, EnterTypedWhileTheProgramStartsStillConfirms) {
    Write(dir / "bids.txt", "A1\r\n");
    Configure("bids.txt", "out.asp", "FALSE", "none");
    SpawnOptions options;
    options.directory = dir.string();
    PtySession session;
    ASSERT_TRUE(session.Start("/bin/sh", {"-c", "sleep 0.3; exec \"$0\"", Binary}, options));
    session.Send("22x\r54");  // typed at once, during the shell's sleep
    ASSERT_TRUE(session.WaitExit()) << session.Output();
    EXPECT_EQ(DescribeStatus(session.Status()), "exit 0");
    EXPECT_EQ(session.ModesChanged(), "");
    EXPECT_EQ(Read(dir / "VORN.INI"), Settings("bids.txt", "out.aspx", "FALSE", "none"));
}

}  // namespace
}  // namespace parvane::e2e
