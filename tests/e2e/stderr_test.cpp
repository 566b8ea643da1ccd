// What the real program says on standard error: a batch run that fails tells
// each failure in one line, "parvane: " and what went wrong, after its
// screens; a good run, an aborted one and the menus say nothing there.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "e2e/support/program_dir.h"

namespace parvane::e2e {
namespace {

enum class Failing {
    Configured,
    OutputNotSet,
    NoBidSheet,
    BidSheetIsADirectory,
    ScriptUnderAFile,
    ScriptIsTheBidSheet,
    ScriptIsTheSettingsFile,
    FullDeviceAtTheClose,
    FullDeviceMidRun,
    CompilerMissing,
    CompilerWithoutInterpreterLine,
    OutputTooLong,
    AllPathsTooLong,
};

struct ErrorCase {
    const char* name;
    Failing setup;
    std::vector<std::string> args;  // empty: the main menu
    const char* keys;               // on standard input, which then ends
    const char* status;
    const char* errors;  // standard error, whole
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class StandardErrorTest : public ProgramDirTest, public ::testing::WithParamInterface<ErrorCase> {
protected:
    void Prepare(Failing setup) {
        std::string bids = "A1\r\nB2\r\n";
        std::string output = "out.asp";
        std::string compileYN = "FALSE";
        std::string compiler = "none";
        switch (setup) {
        case Failing::Configured: break;
        case Failing::OutputNotSet: output = ""; break;
        case Failing::NoBidSheet: bids.clear(); break;
        case Failing::BidSheetIsADirectory:
            fs::create_directory(dir / "bids.txt");
            bids.clear();
            break;
        case Failing::ScriptUnderAFile: output = "bids.txt/x.asp"; break;
        case Failing::ScriptIsTheBidSheet: output = ".\\bids.txt"; break;
        case Failing::ScriptIsTheSettingsFile: output = "VORN.INI"; break;
        case Failing::FullDeviceAtTheClose: output = "/dev/full"; break;
        case Failing::FullDeviceMidRun:
            output = "/dev/full";
            bids.clear();
            for (int i = 0; i < 20000; ++i) bids += "A" + std::to_string(i) + " 1250 JUNE\r\n";
            break;
        case Failing::CompilerMissing:
            compileYN = "TRUE";
            compiler = "no-such-compiler";
            break;
        case Failing::CompilerWithoutInterpreterLine:
            compileYN = "TRUE";
            compiler = "./comp.sh";
            Write(dir / "comp.sh", "exit 0\n");
            fs::permissions(dir / "comp.sh", fs::perms(0755));
            break;
        case Failing::OutputTooLong: output = std::string(150, 'o'); break;
        case Failing::AllPathsTooLong:
            Configure(std::string(144, 'i'), std::string(200, 'o'), "FALSE", std::string(160, 'c'));
            return;
        }
        if (!bids.empty()) Write(dir / "bids.txt", bids);
        Configure("bids.txt", output, compileYN, compiler);
    }
};

TEST_P(StandardErrorTest, EachFailureOfABatchRunIsOneLine) {
    const ErrorCase& c = GetParam();
    Prepare(c.setup);
    SpawnOptions options;
    options.directory = dir.string();
    options.input = Input::Pipe;
    options.error_file = (dir / "errors").string();
    PtySession session;
    ASSERT_TRUE(session.Start(Binary, c.args, options));
    session.SendInput(c.keys);
    session.CloseInput();
    ASSERT_TRUE(session.WaitExit());
    EXPECT_EQ(DescribeStatus(session.Status()), c.status) << session.Output();
    EXPECT_EQ(Read(dir / "errors"), c.errors);
    EXPECT_EQ(session.Output().find("parvane:"), std::string::npos) << "standard output as before";
    EXPECT_EQ(session.ModesChanged(), "");
}

const char* const NoKeys = "";

INSTANTIATE_TEST_SUITE_P(
    Runs, StandardErrorTest,
    ::testing::Values(
        ErrorCase{"GoodRun", Failing::Configured, {"run"}, NoKeys, "exit 0", ""},
        ErrorCase{"AbortedRun", Failing::Configured, {"run"}, "xn", "exit 3", ""},
        ErrorCase{"OutputFileNotSet",
                  Failing::OutputNotSet,
                  {"run"},
                  NoKeys,
                  "exit 1",
                  "parvane: OutputFile is not set in VORN.INI\n"},
        ErrorCase{"NoBidSheet",
                  Failing::NoBidSheet,
                  {"run"},
                  NoKeys,
                  "exit 2",
                  "parvane: bids.txt: No such file or directory\n"},
        ErrorCase{"BidSheetIsADirectory",
                  Failing::BidSheetIsADirectory,
                  {"run"},
                  NoKeys,
                  "exit 2",
                  "parvane: bids.txt: Is a directory\n"},
        ErrorCase{"ScriptUnderAFile",
                  Failing::ScriptUnderAFile,
                  {"run"},
                  NoKeys,
                  "exit 2",
                  "parvane: bids.txt/x.asp: Not a directory\n"},
        ErrorCase{"ScriptIsTheBidSheet",
                  Failing::ScriptIsTheBidSheet,
                  {"run"},
                  NoKeys,
                  "exit 2",
                  "parvane: the script would replace the bid sheet bids.txt\n"},
        ErrorCase{"ScriptIsTheSettingsFile",
                  Failing::ScriptIsTheSettingsFile,
                  {"run"},
                  NoKeys,
                  "exit 2",
                  "parvane: the script would replace the settings file VORN.INI\n"},
        ErrorCase{"FullDeviceAtTheClose",
                  Failing::FullDeviceAtTheClose,
                  {"run"},
                  NoKeys,
                  "exit 2",
                  "parvane: writing /dev/full: No space left on device\n"},
        ErrorCase{"FullDeviceMidRun",
                  Failing::FullDeviceMidRun,
                  {"run"},
                  NoKeys,
                  "exit 2",
                  "parvane: writing /dev/full: No space left on device\n"},
        ErrorCase{"CompilerMissing",
                  Failing::CompilerMissing,
                  {"run"},
                  NoKeys,
                  "exit 4",
                  "parvane: the compiler no-such-compiler could not be started: No such file or "
                  "directory\n"},
        ErrorCase{"CompilerWithoutInterpreterLine",
                  Failing::CompilerWithoutInterpreterLine,
                  {"run"},
                  NoKeys,
                  "exit 4",
                  "parvane: the compiler ./comp.sh could not be started: Exec format error\n"},
        ErrorCase{"OutputFileTooLong",
                  Failing::OutputTooLong,
                  {"run"},
                  NoKeys,
                  "exit 1",
                  "parvane: OutputFile in VORN.INI is longer than 143 characters\n"},
        ErrorCase{"EveryPathTooLong",
                  Failing::AllPathsTooLong,
                  {"run"},
                  NoKeys,
                  "exit 1",
                  "parvane: InputFile in VORN.INI is longer than 143 characters\n"
                  "parvane: OutputFile in VORN.INI is longer than 143 characters\n"
                  "parvane: CompileFile in VORN.INI is longer than 143 characters\n"},
        // The menus keep standard error quiet, also when their runs fail and
        // when input ends on a run's screen.
        ErrorCase{"MenuRunThatFails", Failing::NoBidSheet, {}, "14", "exit 0", ""},
        ErrorCase{"MenuEndsOnAFileError", Failing::FullDeviceAtTheClose, {}, "1", "exit 2", ""},
        ErrorCase{"MenuWithCompilerMissing", Failing::CompilerMissing, {"!"}, "1", "exit 4", ""}),
    [](const auto& info) { return info.param.name; });

// ------------------------------------------------- names a terminal would act on

struct HostileName {
    const char* what;
    std::string name;   // the bid sheet's name in VORN.INI; no such file
    std::string utf8;   // how standard error shows it in a UTF-8 locale
    std::string ascii;  // and in any other
};

const HostileName HostileNames[] = {
    {"plain", "bids.txt", "bids.txt", "bids.txt"},
    {"DOS path with digits", "C:\\033\\x9b\\BIDS.TXT", "C:\\033\\x9b\\BIDS.TXT",
     "C:\\033\\x9b\\BIDS.TXT"},
    {"clear screen and cursor move", "\x1b[2J\x1b[5;1Hbids", "<1B>[2J<1B>[5;1Hbids",
     "<1B>[2J<1B>[5;1Hbids"},
    {"clipboard write", "\x1b]52;c;SGk=\x07.txt", "<1B>]52;c;SGk=<07>.txt",
     "<1B>]52;c;SGk=<07>.txt"},
    {"title, colours, bell and backspaces", "\x1b]0;pwned\x1b\\\x1b[31m\a\b\b",
     "<1B>]0;pwned<1B>\\<1B>[31m<07><08><08>", "<1B>]0;pwned<1B>\\<1B>[31m<07><08><08>"},
    {"C1 control sequence introducer",
     "a\x9b"
     "2J",
     "a<9B>2J", "a<9B>2J"},
    {"C1 control in UTF-8",
     "a\xc2\x9b"
     "2J",
     "a<U+009B>2J", "a<C2><9B>2J"},
    {"right-to-left override", "bids\xe2\x80\xaetxt.exe", "bids<U+202E>txt.exe",
     "bids<E2><80><AE>txt.exe"},
    {"isolate, zero-width space, byte order mark",
     "\xe2\x81\xa6"
     "a\xe2\x80\x8b"
     "b\xef\xbb\xbf",
     "<U+2066>a<U+200B>b<U+FEFF>", "<E2><81><A6>a<E2><80><8B>b<EF><BB><BF>"},
    {"Hangul fillers",
     "\xe1\x85\x9f"
     "bids\xe3\x85\xa4.txt",
     "<U+115F>bids<U+3164>.txt", "<E1><85><9F>bids<E3><85><A4>.txt"},
    {"variation selector", "\xe2\x9d\xa4\xef\xb8\x8f.txt", "\xe2\x9d\xa4<U+FE0F>.txt",
     "<E2><9D><A4><EF><B8><8F>.txt"},
    {"combining mark at the start",
     "\xcc\x81"
     "bids.txt",
     "<U+0301>bids.txt", "<CC><81>bids.txt"},
    {"letters beyond ASCII", "caf\xc3\xa9.txt", "caf\xc3\xa9.txt", "caf<C3><A9>.txt"},
    {"a < of its own", "a<1B>.txt", "a<3C>1B>.txt", "a<3C>1B>.txt"},
};

// The failure lines of a batch run show a stored name's bytes that a
// terminal would act on or hide as escapes, and a plain name as it is.
class HostileNameTest : public ProgramDirTest {};

TEST_F(HostileNameTest, FailureLinesShowNoByteOfANameRaw) {
    for (const char* locale : {"C.UTF-8", "C"}) {
        for (const HostileName& c : HostileNames) {
            SCOPED_TRACE(std::string(locale) + ": " + c.what);
            Configure(c.name, "out.asp", "FALSE", "none");
            SpawnOptions options;
            options.directory = dir.string();
            options.input = Input::Pipe;
            options.error_file = (dir / "errors").string();
            options.environment = {std::string("LC_ALL=") + locale};
            PtySession session;
            ASSERT_TRUE(session.Start(Binary, {"run"}, options));
            session.CloseInput();
            ASSERT_TRUE(session.WaitExit());
            EXPECT_EQ(DescribeStatus(session.Status()), "exit 2");
            const std::string& shown = std::string(locale) == "C" ? c.ascii : c.utf8;
            EXPECT_EQ(Read(dir / "errors"), "parvane: " + shown + ": No such file or directory\n");
        }
    }
}

}  // namespace
}  // namespace parvane::e2e
