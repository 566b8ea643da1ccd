// The real parvane.exe, started as a Windows user's shell would start it,
// with keys from a pipe, a file or NUL: the batch run's script, the pause
// keys, the same-file guard, the compile step and storing settings.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/modem_script.h"
#include "platform/windows/win32.h"
#include "support/scratch.h"
#include "support/spawn.h"

namespace {

using namespace parvane::windows_testing;
using modem_script::BidLines;
using modem_script::Header;
using modem_script::Script;

enum class Keys { Pipe, File, Nul };

struct Outcome {
    DWORD status = 0xFFFFFFFF;
    std::string output;
    std::string lines;  // the output with LF for each of its CR LF line ends
};

// Windows text: every line the program writes (screens, usage, errors) ends
// with CR LF. The tests read it with LF; a line feed alone is a failure.
std::string LinesOf(const std::string& text) {
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            ADD_FAILURE() << "a line feed without CR at byte " << i << ": " << text;
        lines += text[i];
    }
    return lines;
}

// A started parvane.exe: its keys already written, its output still to come.
struct Running {
    bool started = false;
    PROCESS_INFORMATION process{};
    HANDLE output = nullptr;
};

// Starts the program in dir with arguments and the keys on standard input;
// standard error goes with standard output, or to the file errors names.
Running Launch(const std::string& dir, const std::string& arguments, const std::string& keys,
               Keys kind = Keys::Pipe, const std::string& errors = "") {
    Running running;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out_write = nullptr, in_read = nullptr, in_write = nullptr;
    EXPECT_TRUE(CreatePipe(&running.output, &out_write, &inherit, 1 << 16));
    SetHandleInformation(running.output, HANDLE_FLAG_INHERIT, 0);
    if (kind == Keys::Pipe) {
        EXPECT_TRUE(CreatePipe(&in_read, &in_write, &inherit, 1 << 16));
        SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
        DWORD done = 0;
        if (!keys.empty())
            WriteFile(in_write, keys.data(), static_cast<DWORD>(keys.size()), &done, nullptr);
        CloseHandle(in_write);
    } else {
        std::string name = kind == Keys::Nul ? "NUL" : dir + "\\keys.txt";
        if (kind == Keys::File) WriteBytes(name, keys);
        in_read = CreateFileW(Wide(name).c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit,
                              OPEN_EXISTING, 0, nullptr);
    }
    HANDLE err = nullptr;
    if (!errors.empty())
        err = CreateFileW(Wide(errors).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                          CREATE_ALWAYS, 0, nullptr);
    running.started = Spawn(PARVANE_EXE, "parvane.exe " + arguments, dir, in_read, out_write,
                            &running.process, err);
    EXPECT_TRUE(running.started) << "parvane.exe did not start: " << GetLastError();
    CloseHandle(out_write);
    CloseHandle(in_read);
    if (err != nullptr) CloseHandle(err);
    return running;
}

// Collects standard output until the program (and whatever it started) ends.
Outcome Finish(Running& running) {
    Outcome run;
    if (running.started) {
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(running.output, buffer, sizeof buffer, &got, nullptr) && got > 0)
            run.output.append(buffer, got);
        if (WaitForSingleObject(running.process.hProcess, 30000) != WAIT_OBJECT_0) {
            TerminateProcess(running.process.hProcess, 255);
            ADD_FAILURE() << "parvane.exe did not end";
        }
        GetExitCodeProcess(running.process.hProcess, &run.status);
        CloseHandle(running.process.hProcess);
        CloseHandle(running.process.hThread);
    }
    CloseHandle(running.output);
    run.lines = LinesOf(run.output);
    return run;
}

Outcome Start(const std::string& dir, const std::string& arguments, const std::string& keys,
              Keys kind = Keys::Pipe, const std::string& errors = "") {
    Running running = Launch(dir, arguments, keys, kind, errors);
    return Finish(running);
}

const std::string OutOfFile = "  [File Error: The Requested Segment Extends Out Of File!]  ";

// VORN.INI as a user edits it by hand: CR LF ends.
std::string Settings(const std::string& input, const std::string& output,
                     const std::string& compile, const std::string& compiler) {
    return "[FilePaths]\r\nInputFile=" + input + "\r\nOutputFile=" + output +
           "\r\n[Compile]\r\nCompileYN=" + compile + "\r\nCompileFile=" + compiler + "\r\n";
}

// The keys that open the configuration menu, choose the path item (1, 2 or
// 4), erase erase characters of the stored path and type now with Enter.
std::string NewPath(char item, std::size_t erase, const std::string& now) {
    return std::string("2") + item + std::string(erase, '\b') + now + "\r";
}

// Lines that are hard on a line reader: quotes, carets, CR inside a line,
// a line feed alone, UTF-8, the longest line that fits, and data behind a
// Ctrl-Z that must never show.
const std::string Long85(85, 'L');
const std::string NastySheet =
    "A1 1250 JUNE\r\n\r\nq\"uote ^M caret\r\nlf only\ncr\rin\rthe\rmiddle\r\r\n"
    "tab\there\r\nb\xc3\xaf"
    "d \xe2\x82\xac\r\n" +
    Long85 +
    "\r\nlast\r\n\x1a"
    "after\r\n";
const std::vector<std::string> NastyLines = {"A1 1250 JUNE",
                                             "",
                                             "q\"uote ^M caret",
                                             "lf only",
                                             "cri"
                                             "nthemiddle",
                                             "tab\there",
                                             "b\xc3\xaf"
                                             "d \xe2\x82\xac",
                                             Long85,
                                             "last"};

// Those lines again and again, over several buffers of the program's
// streams: most of them are copied from buffer to buffer whole.
std::string Repeated(const std::string& text, int times) {
    std::string all;
    while (times-- > 0) all += text;
    return all;
}
const std::string ManySheet = Repeated(NastySheet.substr(0, NastySheet.find('\x1a')), 8000);
const std::vector<std::string> ManyLines = [] {
    std::vector<std::string> lines;
    for (int i = 0; i < 8000; ++i) lines.insert(lines.end(), NastyLines.begin(), NastyLines.end());
    return lines;
}();

class ProgramTest : public ::testing::Test {
protected:
    Scratch scratch;
    std::string In(const std::string& name) { return scratch.Name(name); }
};

TEST_F(ProgramTest, BatchRunWritesTheScriptWhateverStandardInputIs) {
    WriteBytes(In("BIDS.TXT"), NastySheet);
    WriteBytes(In("LAST.TXT"), "B1\r\nB2");
    WriteBytes(In("MANY.TXT"), ManySheet);
    struct Case {
        const char* sheet;
        std::vector<std::string> lines;
    } sheets[] = {
        {"BIDS.TXT", NastyLines}, {"LAST.TXT", {"B1", OutOfFile}}, {"MANY.TXT", ManyLines}};
    for (const Case& sheet : sheets) {
        WriteBytes(In("VORN.INI"), Settings(sheet.sheet, "BIDS.ASP", "FALSE", "none.exe"));
        for (Keys kind : {Keys::Nul, Keys::Pipe, Keys::File}) {
            DeleteFileW(Wide(In("BIDS.ASP")).c_str());
            Outcome run = Start(scratch.Dir(), "go", "", kind);
            EXPECT_EQ(run.status, 0u) << sheet.sheet << static_cast<int>(kind);
            const std::string script = ReadBytes(In("BIDS.ASP")), expected = Script(sheet.lines);
            std::size_t differ = static_cast<std::size_t>(
                std::mismatch(script.begin(), script.end(), expected.begin(), expected.end())
                    .first -
                script.begin());
            EXPECT_TRUE(script == expected)
                << sheet.sheet << static_cast<int>(kind) << " from byte " << differ << ": "
                << script.substr(differ, 60) << "\nwanted " << expected.substr(differ, 60);
            EXPECT_EQ(run.lines, "\f-[Writing Header To File...]-\nThis puts a header on the ASP.\n"
                                 "\f-[Converting File...]-\nThis converts input to ASP.\n"
                                 "\f-[Adding footer to output file...]-\nThis is the last step.\n"
                                 "\f-[Finished!]-\nExiting this window.\n")
                << sheet.sheet << static_cast<int>(kind);
        }
    }
}

TEST_F(ProgramTest, KeysPipedAheadPauseTheRunAtItsFirstLine) {
    WriteBytes(In("bids.txt"), "A1\r\nB2\r\nC3\r\n");
    WriteBytes(In("VORN.INI"), Settings("bids.txt", "out.asp", "FALSE", "none.exe"));
    struct Case {
        const char* keys;
        DWORD status;
        std::string script;
    } cases[] = {
        {"y", 0, Script({"A1", "B2", "C3"})},
        {"n", 3, Header + BidLines({"A1"})},
        {"xn", 3, Header + BidLines({"A1"})},
    };
    for (const Case& c : cases) {
        Outcome run = Start(scratch.Dir(), "go", c.keys);
        EXPECT_EQ(run.status, c.status) << c.keys;
        EXPECT_EQ(ReadBytes(In("out.asp")), c.script) << c.keys;
        EXPECT_NE(run.output.find("-[Processed Paused]-"), std::string::npos) << c.keys;
    }
}

TEST_F(ProgramTest, TheBidSheetUnderAnotherSpellingIsNeverOverwritten) {
    MakeDirectory(In("sub"));
    WriteBytes(In("BIDS.TXT"), NastySheet);
    std::string absolute = scratch.Dir() + "\\bids.TXT";
    for (const std::string& output :
         {std::string(".\\BIDS.TXT"), std::string("bids.txt"), std::string("sub\\..\\Bids.Txt"),
          std::string("./bids.txt"), absolute}) {
        WriteBytes(In("VORN.INI"), Settings("BIDS.TXT", output, "FALSE", "none.exe"));
        Outcome run = Start(scratch.Dir(), "go", "", Keys::Nul);
        EXPECT_EQ(run.status, 2u) << output;
        EXPECT_NE(run.output.find("-[File Error]-"), std::string::npos) << output;
        EXPECT_EQ(ReadBytes(In("BIDS.TXT")), NastySheet) << output;
    }
}

TEST_F(ProgramTest, CompilerWithSpacesInBothPathsGetsTheScriptAndGivesItsStatus) {
    MakeDirectory(In("my tools"));
    MakeDirectory(In("out dir"));
    ASSERT_TRUE(
        CopyFileW(Wide(FAKE_COMPILER).c_str(), Wide(In("my tools\\comp iler.exe")).c_str(), FALSE));
    WriteBytes(In("bids.txt"), "A1\r\n");
    WriteBytes(In("VORN.INI"),
               Settings("bids.txt", "out dir\\my script.asp", "TRUE", "my tools\\comp iler.exe"));
    const std::string script = Script({"A1"});
    for (const char* status : {"0", "42"}) {
        SetEnvironmentVariableW(L"PARVANE_FAKE_STATUS", Wide(status).c_str());
        Outcome run = Start(scratch.Dir(), "go", "", Keys::Nul);
        SetEnvironmentVariableW(L"PARVANE_FAKE_STATUS", nullptr);
        EXPECT_EQ(run.status, static_cast<DWORD>(std::stoul(status))) << status;
        EXPECT_EQ(ReadBytes(In("compiler.log")),
                  "argc=2\n[my tools\\comp iler.exe]\n[out dir\\my script.asp]\nscript=" +
                      std::to_string(script.size()) + "\n")
            << status;
        EXPECT_EQ(ReadBytes(In("out dir\\my script.asp")), script);
        EXPECT_NE(run.output.find("-[Compiling...]-"), std::string::npos) << status;
        EXPECT_EQ(run.output.find("-[Finished!]-"), std::string::npos) << status;
    }
}

TEST_F(ProgramTest, ACompilerThatCannotStartIsAFileErrorWithStatus4) {
    WriteBytes(In("bids.txt"), "A1\r\n");
    MakeDirectory(In("tools"));
    for (const char* compiler : {"no such\\compiler.exe", "bids.txt", "tools", "cmd.exe"}) {
        // cmd.exe exists on the search path, which is never searched.
        WriteBytes(In("VORN.INI"), Settings("bids.txt", "out.asp", "TRUE", compiler));
        Outcome run = Start(scratch.Dir(), "go", "", Keys::Nul);
        EXPECT_EQ(run.status, 4u) << compiler;
        std::size_t compiling = run.lines.find("-[Compiling...]-");
        ASSERT_NE(compiling, std::string::npos) << compiler;
        EXPECT_NE(run.lines.find(
                      "-[File Error]-\nCheck File Names And Access Levels Before Trying Again.\n",
                      compiling),
                  std::string::npos)
            << compiler << run.output;
        EXPECT_EQ(run.output.find("-[Finished!]-"), std::string::npos) << compiler;
        EXPECT_EQ(ReadBytes(In("out.asp")), Script({"A1"})) << compiler;
    }
}

// A failed batch run tells what failed on standard error, in the C
// runtime's words for the error; a good run and the menus say nothing there.
TEST_F(ProgramTest, BatchFailuresAreToldOnStandardError) {
    WriteBytes(In("bids.txt"), "A1\r\n");
    struct Case {
        std::string settings;
        const char* arguments;
        const char* keys;
        DWORD status;
        std::string errors;
    } cases[] = {
        {Settings("bids.txt", "out.asp", "FALSE", "none.exe"), "go", "", 0, ""},
        {Settings("bids.txt", "", "FALSE", "none.exe"), "go", "", 1,
         "parvane: OutputFile is not set in VORN.INI\r\n"},
        {Settings("missing.txt", "out.asp", "FALSE", "none.exe"), "go", "", 2,
         "parvane: missing.txt: No such file or directory\r\n"},
        {Settings("bids.txt", ".\\BIDS.TXT", "FALSE", "none.exe"), "go", "", 2,
         "parvane: the script would replace the bid sheet bids.txt\r\n"},
        {Settings("bids.txt", "out.asp", "TRUE", "no such\\compiler.exe"), "go", "", 4,
         "parvane: the compiler no such\\compiler.exe could not be started: No such file or "
         "directory\r\n"},
        {Settings("missing.txt", "out.asp", "FALSE", "none.exe"), "", "14", 0, ""},
    };
    for (const Case& c : cases) {
        WriteBytes(In("VORN.INI"), c.settings);
        Outcome run = Start(scratch.Dir(), c.arguments, c.keys, Keys::Pipe, In("errors.txt"));
        EXPECT_EQ(run.status, c.status) << c.errors;
        EXPECT_EQ(ReadBytes(In("errors.txt")), c.errors);
        EXPECT_EQ(run.output.find("parvane:"), std::string::npos) << run.output;
    }
}

// A stored name's bytes that a console would act on (or show as other
// characters) come out on standard error as escapes, in ASCII alone.
TEST_F(ProgramTest, FailureLinesShowNoByteOfANameRaw) {
    struct Case {
        std::string name;   // the bid sheet's, which does not exist
        std::string shown;  // the start of its line on standard error
    } cases[] = {
        {"missing.txt", "parvane: missing.txt: "},
        {"C:\\033\\x64\\bids.txt", "parvane: C:\\033\\x64\\bids.txt: "},
        {"\x1b[2J\x1b[5;1Hbids.txt", "parvane: <1B>[2J<1B>[5;1Hbids.txt: "},
        {"\x1b]0;pwned\x07\b\b.txt", "parvane: <1B>]0;pwned<07><08><08>.txt: "},
        {"a\x9b"
         "2J.txt",
         "parvane: a<9B>2J.txt: "},
        {"evil\xe2\x80\xaetxt.asp", "parvane: evil<E2><80><AE>txt.asp: "},
        {"caf\xc3\xa9.txt", "parvane: caf<C3><A9>.txt: "},
    };
    for (const Case& c : cases) {
        WriteBytes(In("VORN.INI"), Settings(c.name, "out.asp", "FALSE", "none.exe"));
        Outcome run = Start(scratch.Dir(), "go", "", Keys::Pipe, In("errors.txt"));
        EXPECT_EQ(run.status, 2u) << c.shown;
        const std::string errors = ReadBytes(In("errors.txt"));
        EXPECT_EQ(errors.substr(0, c.shown.size()), c.shown) << errors;
        // The reason is the system's for that name; whatever it is, the
        // line is printable ASCII up to its line end.
        ASSERT_TRUE(errors.ends_with("\r\n")) << errors;
        for (char byte : errors.substr(0, errors.size() - 2))
            EXPECT_TRUE(byte >= 0x20 && byte < 0x7f) << errors;
    }
}

// A stored name's bytes mean the characters they are on the console, in the
// OEM code page (437 under wine in an English locale), as they did for the
// DOS program under Windows: 0x82 is e acute, so that "caf\x82.txt" is the
// bid sheet that the system names "cafe.txt" with that e; the script
// "caf\x82.asp" is written so, and the compiler "comp\x82.exe" is started
// and handed that very file. 0xE9, e acute in the ANSI code page, is Theta
// there and names another file.
TEST_F(ProgramTest, StoredNamesMeanTheirBytesInTheOemCodePage) {
    if (GetOEMCP() != 437) GTEST_SKIP() << "the OEM code page is " << GetOEMCP() << ", not 437";
    // The test's own names are UTF-8.
    WriteBytes(In("caf\xc3\xa9.txt"), "A1\r\n");
    ASSERT_TRUE(
        CopyFileW(Wide(FAKE_COMPILER).c_str(), Wide(In("comp\xc3\xa9.exe")).c_str(), FALSE));
    WriteBytes(In("VORN.INI"), Settings("caf\x82.txt", "caf\x82.asp", "TRUE", "comp\x82.exe"));
    Outcome run = Start(scratch.Dir(), "go", "", Keys::Nul);
    EXPECT_EQ(run.status, 0u) << run.output;
    const std::string script = Script({"A1"});
    EXPECT_EQ(ReadBytes(In("caf\xc3\xa9.asp")), script);
    const std::string log = ReadBytes(In("compiler.log"));
    EXPECT_EQ(log.substr(0, 7), "argc=2\n") << log;
    EXPECT_TRUE(log.ends_with("]\nscript=" + std::to_string(script.size()) + "\n")) << log;

    WriteBytes(In("VORN.INI"), Settings("caf\xe9.txt", "caf\x82.asp", "FALSE", "comp\x82.exe"));
    Outcome other = Start(scratch.Dir(), "go", "", Keys::Nul, In("errors.txt"));
    EXPECT_EQ(other.status, 2u);
    EXPECT_EQ(ReadBytes(In("errors.txt")), "parvane: caf<E9>.txt: No such file or directory\r\n");
}

// A path longer than a setting holds is not used cut: the settings-error
// status, and no script under the cut name.
TEST_F(ProgramTest, APathSettingTooLongIsNotUsed) {
    WriteBytes(In("bids.txt"), "A1\r\n");
    const std::string cut(143, 'o');
    WriteBytes(In("VORN.INI"), Settings("bids.txt", cut + "ooooooo", "FALSE", "none.exe"));
    Outcome run = Start(scratch.Dir(), "go", "", Keys::Pipe, In("errors.txt"));
    EXPECT_EQ(run.status, 1u);
    EXPECT_EQ(ReadBytes(In("errors.txt")),
              "parvane: OutputFile in VORN.INI is longer than 143 characters\r\n");
    EXPECT_EQ(GetFileAttributesW(Wide(In(cut)).c_str()), INVALID_FILE_ATTRIBUTES);
    WriteBytes(In("VORN.INI"), Settings("bids.txt", cut, "FALSE", "none.exe"));
    EXPECT_EQ(Start(scratch.Dir(), "go", "").status, 0u);
    EXPECT_EQ(ReadBytes(In(cut)), Script({"A1"}));
}

// A batch file as the compiler: cmd.exe runs it, and reads its command line
// in its own way. Script paths set by editing VORN.INI (the prompt can't type
// these characters) must reach the batch file's %~1 whole, with nothing of
// them run as a command, or the compiler is not started at all.
TEST_F(ProgramTest, ABatchCompilerGetsTheScriptPathWholeOrDoesNotRun) {
    const std::string batch = "@\"%~dp0fake.exe\" \"%~1\"\r\n";
    MakeDirectory(In("to & fro"));
    MakeDirectory(In("out dir"));
    for (const char* dir : {"", "to & fro\\"}) {
        ASSERT_TRUE(CopyFileW(Wide(FAKE_COMPILER).c_str(),
                              Wide(In(std::string(dir) + "fake.exe")).c_str(), FALSE));
    }
    WriteBytes(In("COMP.BAT"), batch);
    WriteBytes(In("comp.cmd"), batch);
    WriteBytes(In("to & fro\\C^O M!P.BAT"), batch);
    WriteBytes(In("bids.txt"), "A1\r\n");
    const std::string script = Script({"A1"});
    struct Case {
        const char* compiler;
        const char* output;
        DWORD status;  // 42: the compiler ran
    } cases[] = {
        {"COMP.BAT", "R&md PWNED&.ASP", 42},
        {"COMP.BAT", "R&md&PWNED&.ASP", 42},
        {"comp.cmd", "a|b.asp", 2},  // no file can have the name: nothing is compiled
        {"COMP.BAT", "c^d^^e.asp", 42},
        {"comp.cmd", "x!y!&(z).asp", 42},
        {"COMP.BAT", "out dir\\my script.asp", 42},
        {"to & fro\\C^O M!P.BAT", "s&t.asp", 42},
        {"COMP.BAT", "a%PATH%b.asp", 4},
        {"COMP.BAT", "100%.asp", 4},
        {"MISSING.BAT", "out.asp", 4},
        {"to & fro", "out.asp", 4},
    };
    SetEnvironmentVariableW(L"PARVANE_FAKE_STATUS", L"42");
    for (const Case& c : cases) {
        DeleteFileW(Wide(In("compiler.log")).c_str());
        WriteBytes(In("VORN.INI"), Settings("bids.txt", c.output, "TRUE", c.compiler));
        Outcome run = Start(scratch.Dir(), "go", "", Keys::Nul);
        std::string name = std::string(c.compiler) + " " + c.output;
        EXPECT_EQ(run.status, c.status) << name << run.output;
        EXPECT_FALSE(Exists(In("PWNED"))) << name;
        EXPECT_EQ(run.output.find("-[Finished!]-"), std::string::npos) << name;
        if (c.status == 42) {
            EXPECT_EQ(ReadBytes(In("compiler.log")),
                      "argc=2\n[" +
                          In(std::string(c.compiler).find("fro") != std::string::npos
                                 ? "to & fro\\fake.exe"
                                 : "fake.exe") +
                          "]\n[" + c.output + "]\nscript=" + std::to_string(script.size()) + "\n")
                << name;
            continue;
        }
        EXPECT_FALSE(Exists(In("compiler.log"))) << name;
        EXPECT_NE(run.output.find("-[File Error]-"), std::string::npos) << name;
        if (c.status == 4) {
            EXPECT_EQ(ReadBytes(In(c.output)), script) << name;
        }
    }
    SetEnvironmentVariableW(L"PARVANE_FAKE_STATUS", nullptr);
}

// The current folder named in Greek letters, which code page 437 lacks: a
// batch file there is still a batch file, run by cmd.exe by its short name,
// and gets the script path whole; nothing of it runs as a command.
TEST_F(ProgramTest, ABatchCompilerInAFolderNamedInAnotherScriptRunsAsABatchFile) {
    if (GetOEMCP() != 437) GTEST_SKIP() << "the OEM code page is " << GetOEMCP() << ", not 437";
    const std::string folder = In("\xce\xb1\xce\xb2");  // UTF-8, as the tests name files
    MakeDirectory(folder);
    ASSERT_TRUE(CopyFileW(Wide(FAKE_COMPILER).c_str(), Wide(folder + "\\fake.exe").c_str(), FALSE));
    WriteBytes(folder + "\\COMP.BAT", "@\"%~dp0fake.exe\" \"%~1\"\r\n");
    WriteBytes(folder + "\\bids.txt", "A1\r\n");
    WriteBytes(folder + "\\VORN.INI", Settings("bids.txt", "R&md&PWNED&.ASP", "TRUE", "COMP.BAT"));
    SetEnvironmentVariableW(L"PARVANE_FAKE_STATUS", L"42");
    Outcome run = Start(folder, "go", "", Keys::Nul);
    SetEnvironmentVariableW(L"PARVANE_FAKE_STATUS", nullptr);
    EXPECT_EQ(run.status, 42u) << run.output;
    EXPECT_FALSE(Exists(folder + "\\PWNED"));
    const std::string log = ReadBytes(folder + "\\compiler.log");
    EXPECT_TRUE(log.ends_with(
        "]\n[R&md&PWNED&.ASP]\nscript=" + std::to_string(Script({"A1"}).size()) + "\n"))
        << log;
}

// Only the settings file comes back from NAME.replaced~, where a store
// killed between its two renames leaves it. A bid sheet or a typed name
// beside such a file is missing, at once: nothing is renamed and the open
// does not wait.
TEST_F(ProgramTest, OnlyTheSettingsFileComesBackFromItsAsideName) {
    const std::string settings = Settings("BIDS.TXT", "BIDS.ASP", "FALSE", "none.exe");
    WriteBytes(In("VORN.INI"), settings);
    using Clock = std::chrono::steady_clock;
    Clock::duration fastest_beside = Clock::duration::max(), slowest_alone{};
    for (int round = 0; round < 6; ++round) {
        bool beside = round % 2 == 1;
        if (beside) WriteBytes(In("BIDS.TXT.replaced~"), "A1\r\n");
        Clock::time_point start = Clock::now();
        Outcome run = Start(scratch.Dir(), "go", "", Keys::Nul);
        Clock::duration took = Clock::now() - start;
        if (beside)
            fastest_beside = std::min(fastest_beside, took);
        else
            slowest_alone = std::max(slowest_alone, took);
        EXPECT_EQ(run.status, 2u) << round;
        EXPECT_NE(run.output.find("-[File Error]-"), std::string::npos) << round;
        EXPECT_FALSE(Exists(In("BIDS.TXT"))) << round;
        EXPECT_EQ(Exists(In("BIDS.TXT.replaced~")), beside) << round;
        DeleteFileW(Wide(In("BIDS.TXT")).c_str());
        DeleteFileW(Wide(In("BIDS.TXT.replaced~")).c_str());
    }
    // Generous: a wait for the aside file would take many times as long.
    using std::chrono::milliseconds;
    std::printf(
        "missing bid sheet: fastest run beside an aside file %lld ms, slowest alone %lld ms\n",
        static_cast<long long>(std::chrono::duration_cast<milliseconds>(fastest_beside).count()),
        static_cast<long long>(std::chrono::duration_cast<milliseconds>(slowest_alone).count()));
    EXPECT_LT(fastest_beside, 3 * slowest_alone);

    // The prompt for the bid sheet asks again for a name that is missing.
    WriteBytes(In("OLD.TXT.replaced~"), "B1\r\n");
    Outcome typed = Start(scratch.Dir(), "", NewPath('1', 8, "OLD.TXT") + "\x1b" + "54");
    EXPECT_EQ(typed.status, 0u);
    EXPECT_FALSE(Exists(In("OLD.TXT")));
    EXPECT_EQ(ReadBytes(In("OLD.TXT.replaced~")), "B1\r\n");
    EXPECT_NE(ReadBytes(In("VORN.INI")).find("InputFile=BIDS.TXT\r\n"), std::string::npos);

    // The settings file left aside is read back whole and put in its place.
    WriteBytes(In("BIDS.TXT"), "A1\r\n");
    DeleteFileW(Wide(In("VORN.INI")).c_str());
    WriteBytes(In("VORN.INI.replaced~"), settings);
    Outcome restored = Start(scratch.Dir(), "go", "", Keys::Nul);
    EXPECT_EQ(restored.status, 0u) << restored.output;
    EXPECT_EQ(ReadBytes(In("BIDS.ASP")), Script({"A1"}));
    EXPECT_EQ(ReadBytes(In("VORN.INI")), settings);
    EXPECT_FALSE(Exists(In("VORN.INI.replaced~")));
}

// The usage points to the README.TXT shipped beside parvane.exe, not to a
// manual page that Windows has not; neither answer touches a file.
TEST_F(ProgramTest, UsageNamesTheReadmeOfTheFolderAndVersionTheLicence) {
    for (const char* argument : {"/?", "--help", "-h"}) {
        Outcome run = Start(scratch.Dir(), argument, "", Keys::Nul);
        EXPECT_EQ(run.status, 0u) << argument;
        EXPECT_EQ(run.output.rfind("Usage: parvane", 0), 0u) << argument << run.output;
        EXPECT_NE(run.output.find("described in README.TXT."), std::string::npos)
            << argument << run.output;
        EXPECT_EQ(run.output.find("parvane(1)"), std::string::npos) << argument;
        EXPECT_NE(run.output.find("parvane waits for it and then ends with the\r\n"
                                  "compiler's exit code."),
                  std::string::npos)
            << "the usage does not tell what the compile step does here: " << run.output;
        EXPECT_NE(run.output.find("  5  usage error"), std::string::npos) << run.output;
    }
    Outcome run = Start(scratch.Dir(), "--version", "", Keys::Nul);
    EXPECT_EQ(run.status, 0u);
    EXPECT_EQ(run.output.rfind("parvane ", 0), 0u) << run.output;
    for (const char* line : {"Copyright (C) 2026 the Parvane authors", "License MIT",
                             "There is NO WARRANTY, to the extent permitted by law."})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
    EXPECT_TRUE(fs::is_empty(Utf8Path(scratch.Dir()))) << "an answer touched a file";
}

// What is in the directory besides the files a test made itself: a refused
// option leaves nothing, a store neither its temporary file nor the old
// settings file.
std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Utf8Path(dir)))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A mistyped option (a first argument that begins with "-" and is no
// option) is refused before anything is read or written: status 5 and one
// line on standard error. Every word and every other /X switch runs the
// batch, as batch files written for the DOS program expect.
TEST_F(ProgramTest, MistypedOptionsAreRefusedAndWordsAndSwitchesRunTheBatch) {
    Scratch elsewhere;
    const std::string errors = elsewhere.Name("errors.txt");
    const std::string settings = Settings("BIDS.TXT", "BIDS.ASP", "FALSE", "none.exe");
    WriteBytes(In("BIDS.TXT"), "A1\r\n");
    WriteBytes(In("VORN.INI"), settings);
    struct Case {
        const char* command_line;  // after "parvane.exe "
        const char* refused;       // the argument as the error line shows it, or none
    } cases[] = {
        {"--hlep", "--hlep"},    {"-v", "-v"},       {"-V", "-V"},
        {"--usage", "--usage"},  {"-help", "-help"}, {"-", "-"},
        {"\"-x y\" go", "-x y"}, {"/X", nullptr},    {"/h", nullptr},
        {"/help", nullptr},      {"GO", nullptr},    {"BATCH", nullptr},
        {"x", nullptr},          {"?", nullptr},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(Utf8Path(In("BIDS.ASP")));
        Outcome run = Start(scratch.Dir(), c.command_line, "", Keys::Nul, errors);
        if (c.refused != nullptr) {
            EXPECT_EQ(run.status, 5u) << c.command_line;
            EXPECT_EQ(ReadBytes(errors), std::string("parvane: unknown option '") + c.refused +
                                             "' (see parvane --help)\r\n")
                << c.command_line;
            EXPECT_EQ(run.output, "") << c.command_line;
            EXPECT_EQ(Names(scratch.Dir()), (std::vector<std::string>{"BIDS.TXT", "VORN.INI"}))
                << c.command_line;
            EXPECT_EQ(ReadBytes(In("VORN.INI")), settings) << c.command_line;
        } else {
            EXPECT_EQ(run.status, 0u) << c.command_line;
            EXPECT_EQ(ReadBytes(errors), "") << c.command_line;
            EXPECT_EQ(ReadBytes(In("BIDS.ASP")), Script({"A1"})) << c.command_line;
        }
    }
}

// parvane.exe's version resource: the product, the version --version prints
// (the project's), and the licence, as Explorer's Properties show them.
TEST_F(ProgramTest, VersionResourceNamesTheProductVersionAndLicence) {
    const std::wstring exe = Wide(PARVANE_EXE);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version resource: " << GetLastError();
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, info.data()));
    auto text = [&](const wchar_t* name) {
        std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        wchar_t* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(info.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) ||
            value == nullptr)
            return std::string("(none)");
        std::string narrow;
        for (const wchar_t* c = value; *c != L'\0'; ++c) narrow += static_cast<char>(*c);
        return narrow;
    };
    Outcome run = Start(scratch.Dir(), "--version", "", Keys::Nul);
    const std::string first = run.output.substr(0, run.output.find("\r\n"));
    ASSERT_EQ(first.rfind("parvane ", 0), 0u) << run.output;
    const std::string version = first.substr(8);
    EXPECT_EQ(version, PARVANE_VERSION);
    EXPECT_EQ(text(L"ProductName"), "Parvane");
    EXPECT_EQ(text(L"ProductVersion"), version);
    EXPECT_EQ(text(L"FileVersion"), version);
    EXPECT_EQ(text(L"OriginalFilename"), "parvane.exe");
    EXPECT_NE(text(L"LegalCopyright").find("Copyright (C) 2026 the Parvane authors"),
              std::string::npos)
        << text(L"LegalCopyright");
    EXPECT_NE(text(L"LegalCopyright").find("License MIT"), std::string::npos)
        << text(L"LegalCopyright");

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    unsigned major = 0, minor = 0;
    ASSERT_EQ(std::sscanf(version.c_str(), "%u.%u", &major, &minor), 2) << version;
    EXPECT_EQ(fixed->dwFileVersionMS, (major << 16) | minor);
    EXPECT_EQ(fixed->dwProductVersionMS, (major << 16) | minor);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

TEST_F(ProgramTest, SettingsStoredWithPipedKeysKeepBackslashes) {
    MakeDirectory(In("data"));
    WriteBytes(In("data\\bids.txt"), "A1\r\nB2\r\n");
    WriteBytes(In("comp.exe"), "");
    Outcome run = Start(scratch.Dir(), "",
                        "2"
                        "1"
                        "data\\bids.txt\r"
                        "2"
                        "out.asp\r"
                        "4"
                        "comp.exe\r"
                        "3y"
                        "3Y"
                        "5"
                        "4");
    EXPECT_EQ(run.status, 0u);
    EXPECT_EQ(
        ReadBytes(In("VORN.INI")),
        "[FilePaths]\r\n\rInputFile=data\\bids.txt\r\n\rOutputFile=out.asp\r\n\r[Compile]\r\n\r"
        "CompileFile=comp.exe\r\n\rCompileYN=FALSE\r\n\r");
}

// A settings file edited by hand (CR LF ends, a section of its own behind,
// data behind a Ctrl-Z): a longer value rewrites the file through the
// temporary file, a value of the same length is written in place, the flag
// from TRUE to FALSE rewrites it again. The bytes are what the store writes
// on every system.
TEST_F(ProgramTest, StoresThatChangeALengthReplaceTheFileAndLeaveNothingBehind) {
    MakeDirectory(In("data"));
    WriteBytes(In("data\\bids.txt"), "A1\r\n");
    WriteBytes(
        In("VORN.INI"),
        "[FilePaths]\r\nInputFile=a.txt\r\nOutputFile=out.asp\r\n[Compile]\r\nCompileYN=TRUE\r\n"
        "CompileFile=comp.exe\r\n[Notes]\r\nkept=1\r\n\x1a"
        "tail\r\n");
    Outcome run = Start(scratch.Dir(), "",
                        "2"
                        "1"
                        "\b\b\b\b\b"
                        "data\\bids.txt\r"
                        "2"
                        "\b\b\b\b\b\b\b"
                        "new.asp\r"
                        "3y"
                        "5"
                        "4");
    EXPECT_EQ(run.status, 0u);
    EXPECT_EQ(ReadBytes(In("VORN.INI")),
              "[FilePaths]\r\nInputFile=data\\bids.txt\r\n\rOutputFile=new.asp\r\n\r[Compile]\r\n\r"
              "CompileYN=FALSE\r\n\rCompileFile=comp.exe\r\n\r[Notes]\r\n\rkept=1\r\n\r\x1a"
              "tail\r\n");
    EXPECT_EQ(Names(scratch.Dir()), (std::vector<std::string>{"VORN.INI", "data"}));
}

// Two copies of the program store different settings at the same moment,
// each a change of length, round after round, in a file long enough that
// their rewrites overlap: the lock makes them take turns, so neither value
// is lost.
TEST_F(ProgramTest, TwoCopiesStoringAtOnceKeepBothValues) {
    MakeDirectory(In("bids"));
    for (const char* sheet : {"in.txt", "ini.txt", "inii.txt", "iniii.txt"})
        WriteBytes(In("bids\\") + sheet, "A1\r\n");
    std::string notes = "[Notes]\r\n\r";
    for (int i = 0; i < 20000; ++i)
        notes += "n" + std::to_string(i) + "=" + std::string(50, 'x') + "\r\n\r";
    WriteBytes(In("VORN.INI"), Settings("bids\\in.txt", "out.asp", "FALSE", "comp.exe") + notes);
    std::string input = "bids\\in.txt", output = "out.asp";
    for (int round = 0; round < 12; ++round) {
        std::string new_input =
            "bids\\in" + std::string(static_cast<std::size_t>(round % 3 + 1), 'i') + ".txt";
        std::string new_output =
            "out" + std::string(static_cast<std::size_t>(round % 4 + 1), 'o') + ".asp";
        Running first = Launch(scratch.Dir(), "", NewPath('1', input.size(), new_input) + "54");
        Running second = Launch(scratch.Dir(), "", NewPath('2', output.size(), new_output) + "54");
        Outcome one = Finish(first);
        Outcome two = Finish(second);

        EXPECT_EQ(one.status, 0u) << round;
        EXPECT_EQ(two.status, 0u) << round;
        EXPECT_EQ(one.output.find("-[File Error]-"), std::string::npos) << one.output;
        EXPECT_EQ(two.output.find("-[File Error]-"), std::string::npos) << two.output;
        input = new_input;
        output = new_output;
        std::string now = ReadBytes(In("VORN.INI"));
        EXPECT_NE(now.find("InputFile=" + input + "\r\n"), std::string::npos)
            << round << now.substr(0, 200);
        EXPECT_NE(now.find("OutputFile=" + output + "\r\n"), std::string::npos)
            << round << now.substr(0, 200);
        EXPECT_TRUE(now.ends_with(notes)) << round;
        ASSERT_EQ(Names(scratch.Dir()), (std::vector<std::string>{"VORN.INI", "bids"})) << round;
    }
}

// VORN.INI a Unix symbolic link to real\\VORN.INI, made by ctest: a store
// that rewrites the file writes the file the link leads to, beside it, and
// the link stays a link (were it replaced by a file, the target would keep
// its old bytes).
TEST(ProgramLinks, AStoreThroughALinkWritesItsTarget) {
    const std::string dir = LinksDir();
    if (dir.empty()) GTEST_SKIP() << "no links made for this run";
    WriteBytes(dir + "\\real\\longer.txt", "A1\r\n");
    Outcome run = Start(dir, "", NewPath('1', 8, "real\\longer.txt") + "54");
    EXPECT_EQ(run.status, 0u) << run.output;
    EXPECT_EQ(run.output.find("-[File Error]-"), std::string::npos) << run.output;
    const std::string stored = "[FilePaths]\r\n\rInputFile=real\\longer.txt\r\n\r";
    EXPECT_EQ(ReadBytes(dir + "\\real\\VORN.INI"), stored);
    EXPECT_EQ(ReadBytes(dir + "\\VORN.INI"), stored);
    EXPECT_EQ(Names(dir + "\\real"), (std::vector<std::string>{"VORN.INI", "longer.txt"}));
}

// What no store left at VORN.INI.replaced~ is never touched: a Unix link
// (made by ctest) to the bid sheet or to a file in another folder, which
// wine shows as that file, or a directory. A store of a new length that
// stands the old file aside (wine has no one-step renames) names it on the
// File Error screen and stores nothing; a stale aside file, even a
// read-only one, goes and the store succeeds.
TEST(ProgramLinks, AStoreLeavesWhatNoStoreLeftAsideAlone) {
    const std::string dir = LinksDir();
    if (dir.empty()) GTEST_SKIP() << "no links made for this run";
    if (OneStepRenames()) GTEST_SKIP() << "this system replaces in one step, never aside";
    const std::string settings = Settings("BIDS.TXT", "BIDS.ASP", "FALSE", "none.exe");
    Scratch with_directory, with_file;
    MakeDirectory(with_directory.Name("VORN.INI.replaced~"));
    WriteBytes(with_directory.Name("VORN.INI.replaced~\\inside.txt"), "inside\r\n");
    struct Case {
        std::string dir;
        std::string kept;  // a file that stays as it is, or none
        std::string bytes;
    } cases[] = {
        {dir + "\\aside\\near", dir + "\\aside\\near\\BIDS.TXT", "A1\r\n"},
        {dir + "\\aside\\far", dir + "\\aside\\elsewhere\\kept.txt", "kept\r\n"},
        {with_directory.Dir(), with_directory.Name("VORN.INI.replaced~\\inside.txt"), "inside\r\n"},
        {with_file.Dir(), "", ""},
    };
    const std::string refused =
        "Cannot put the new VORN.INI in the place of the old one: VORN.INI.replaced~ is in the "
        "way and was left as it is. The setting was not stored.\r\n";
    const std::string aside = with_file.Name("VORN.INI.replaced~");
    WriteBytes(aside, settings);
    ASSERT_TRUE(SetFileAttributesW(Wide(aside).c_str(), FILE_ATTRIBUTE_READONLY));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        WriteBytes(c.dir + "\\VORN.INI", settings);
        Outcome run = Start(c.dir, "", NewPath('2', 8, "LONGER.ASP") + "54");
        EXPECT_EQ(run.status, 0u);
        if (c.kept.empty()) {
            EXPECT_EQ(run.output.find("-[File Error]-"), std::string::npos) << run.output;
            EXPECT_NE(ReadBytes(c.dir + "\\VORN.INI").find("\nOutputFile=LONGER.ASP\r\n"),
                      std::string::npos);
            EXPECT_FALSE(Exists(aside));
            continue;
        }
        EXPECT_NE(run.output.find("-[File Error]-\r\n" + refused), std::string::npos) << run.output;
        EXPECT_EQ(ReadBytes(c.dir + "\\VORN.INI"), settings);
        EXPECT_EQ(ReadBytes(c.kept), c.bytes);
        EXPECT_TRUE(Exists(c.dir + "\\VORN.INI.replaced~"));
    }
    SetFileAttributesW(Wide(aside).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Beside a missing VORN.INI, a Unix link at VORN.INI.replaced~ to another
// settings file (made by ctest), or a directory there, is no settings file
// left aside: the batch run finds no settings at once, and renames nothing.
TEST(ProgramLinks, OnlyAFileComesBackAsTheSettingsFile) {
    const std::string dir = LinksDir();
    if (dir.empty()) GTEST_SKIP() << "no links made for this run";
    Scratch with_directory;
    MakeDirectory(with_directory.Name("VORN.INI.replaced~"));
    WriteBytes(with_directory.Name("VORN.INI.replaced~\\VORN.INI"), "[FilePaths]\r\n");
    struct Case {
        std::string dir;
        std::string kept;
    } cases[] = {
        {dir + "\\aside\\missing", dir + "\\aside\\missing\\other.ini"},
        {with_directory.Dir(), with_directory.Name("VORN.INI.replaced~\\VORN.INI")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        const std::string bytes = ReadBytes(c.kept);
        Scratch elsewhere;
        Outcome run = Start(c.dir, "go", "", Keys::Nul, elsewhere.Name("errors.txt"));
        EXPECT_EQ(run.status, 1u) << run.output;
        EXPECT_EQ(ReadBytes(elsewhere.Name("errors.txt")),
                  "parvane: InputFile is not set in VORN.INI\r\n"
                  "parvane: OutputFile is not set in VORN.INI\r\n"
                  "parvane: CompileFile is not set in VORN.INI\r\n");
        EXPECT_FALSE(Exists(c.dir + "\\VORN.INI"));
        EXPECT_TRUE(Exists(c.dir + "\\VORN.INI.replaced~"));
        EXPECT_EQ(ReadBytes(c.kept), bytes);
    }
}

// Two projects whose VORN.INI are Unix links (made by ctest) to two files of
// one folder store at the same moment, round after round, each a change of
// length: each file keeps its own settings, every store succeeds, and the
// folder holds the two files and nothing else.
TEST(ProgramLinks, LinkedFilesInOneFolderKeepTheirOwnContents) {
    const std::string dir = LinksDir();
    if (dir.empty()) GTEST_SKIP() << "no links made for this run";
    std::string notes = "[Notes]\r\n\r";
    for (int i = 0; i < 60000; ++i)
        notes += "n" + std::to_string(i) + "=" + std::string(50, 'x') + "\r\n\r";
    auto file = [&](const std::string& name, bool compile) {
        return "[FilePaths]\r\n\rInputFile=" + name +
               ".txt\r\n\r[Compile]\r\n\rCompileYN=" + (compile ? "TRUE" : "FALSE") + "\r\n\r" +
               notes;
    };
    bool compile = true;
    for (const char* name : {"a", "b"})
        WriteBytes(dir + "\\store\\" + name + ".ini", file(name, compile));
    for (int round = 0; round < 20; ++round) {
        Running a = Launch(dir + "\\projA", "",
                           "2"
                           "3y"
                           "5"
                           "4");
        Running b = Launch(dir + "\\projB", "",
                           "2"
                           "3y"
                           "5"
                           "4");
        Outcome one = Finish(a);
        Outcome two = Finish(b);
        compile = !compile;
        EXPECT_EQ(one.status, 0u) << round;
        EXPECT_EQ(two.status, 0u) << round;
        EXPECT_EQ(one.output.find("Error]-"), std::string::npos) << one.output;
        EXPECT_EQ(two.output.find("Error]-"), std::string::npos) << two.output;
        ASSERT_EQ(ReadBytes(dir + "\\store\\a.ini"), file("a", compile)) << round;
        ASSERT_EQ(ReadBytes(dir + "\\store\\b.ini"), file("b", compile)) << round;
        ASSERT_EQ(Names(dir + "\\store"), (std::vector<std::string>{"a.ini", "b.ini"})) << round;
    }
}

}  // namespace
