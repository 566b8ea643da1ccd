// The real parvane.exe, started as a Windows user's shell would start it,
// with keys from a pipe, a file or NUL: the batch run's script, the pause
// keys, the same-file guard, the compile step and storing settings.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/windows/win32.h"
#include "support/scratch.h"

namespace {

using namespace parvane::windows_testing;

std::wstring Wide(const std::string& text) {
    std::wstring wide(text.size() + 1, L'\0');
    EXPECT_TRUE(dos::win32::Widen(text.c_str(), wide.data(), wide.size()));
    wide.resize(wcslen(wide.c_str()));
    return wide;
}

enum class Keys { Pipe, File, Nul };

struct Outcome {
    DWORD status = 0xFFFFFFFF;
    std::string output;
};

// Starts the program in dir with arguments, the keys on standard input, and
// collects standard output until the program (and whatever it started) ends.
Outcome Start(const std::string& dir, const std::string& arguments, const std::string& keys,
          Keys kind = Keys::Pipe) {
    Outcome run;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out_read = nullptr, out_write = nullptr, in_read = nullptr, in_write = nullptr;
    EXPECT_TRUE(CreatePipe(&out_read, &out_write, &inherit, 1 << 16));
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    if (kind == Keys::Pipe) {
        EXPECT_TRUE(CreatePipe(&in_read, &in_write, &inherit, 1 << 16));
        SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
        DWORD done = 0;
        if (!keys.empty()) WriteFile(in_write, keys.data(), static_cast<DWORD>(keys.size()), &done, nullptr);
        CloseHandle(in_write);
    } else {
        std::string name = kind == Keys::Nul ? "NUL" : dir + "\\keys.txt";
        if (kind == Keys::File) WriteBytes(name, keys);
        in_read = CreateFileW(Wide(name).c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit,
                              OPEN_EXISTING, 0, nullptr);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in_read;
    startup.hStdOutput = out_write;
    startup.hStdError = out_write;
    std::wstring exe = Wide(PARVANE_EXE);
    std::wstring line = L"parvane.exe " + Wide(arguments);
    PROCESS_INFORMATION started{};
    bool ok = CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                             Wide(dir).c_str(), &startup, &started);
    EXPECT_TRUE(ok) << "parvane.exe did not start: " << GetLastError();
    CloseHandle(out_write);
    CloseHandle(in_read);
    if (ok) {
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(out_read, buffer, sizeof buffer, &got, nullptr) && got > 0) run.output.append(buffer, got);
        if (WaitForSingleObject(started.hProcess, 30000) != WAIT_OBJECT_0) {
            TerminateProcess(started.hProcess, 255);
            ADD_FAILURE() << "parvane.exe did not end";
        }
        GetExitCodeProcess(started.hProcess, &run.status);
        CloseHandle(started.hProcess);
        CloseHandle(started.hThread);
    }
    CloseHandle(out_read);
    return run;
}

const std::string OutOfFile = "  [File Error: The Requested Segment Extends Out Of File!]  ";
const std::string Header = "PROC MAIN\r\nTRANSMIT \"5^M\"\r\nWAITFOR \"FOS >\"\r\n";
const std::string Footer =
    "TRANSMIT \"X^M\"\r\nWAITFOR \"FOS\"\r\nTRANSMIT \"9^M\"\r\nWAITFOR \"FOS >\"\r\n"
    "TRANSMIT \"C\"\r\nENDPROC\r\n";

// The script for these bid lines, line by line as the format lays it out.
std::string BidLines(const std::vector<std::string>& lines) {
    std::string body;
    for (const std::string& line : lines) body += "TRANSMIT \"" + line + "^M\"\r\nWAITFOR \"FOS >\"\r\n";
    return body;
}

std::string Script(const std::vector<std::string>& lines) { return Header + BidLines(lines) + Footer; }

std::string Settings(const std::string& input, const std::string& output, const std::string& compile,
                     const std::string& compiler) {
    return "[FilePaths]\r\nInputFile=" + input + "\r\nOutputFile=" + output + "\r\n[Compile]\r\nCompileYN=" +
           compile + "\r\nCompileFile=" + compiler + "\r\n";
}

// Lines that are hard on a line reader: quotes, carets, CR inside a line,
// a line feed alone, UTF-8, the longest line that fits, and data behind a
// Ctrl-Z that must never show.
const std::string Long85(85, 'L');
const std::string NastySheet = "A1 1250 JUNE\r\n\r\nq\"uote ^M caret\r\nlf only\ncr\rin\rthe\rmiddle\r\r\n"
                               "tab\there\r\nb\xc3\xaf" "d \xe2\x82\xac\r\n" + Long85 + "\r\nlast\r\n\x1a" "after\r\n";
const std::vector<std::string> NastyLines = {
    "A1 1250 JUNE", "", "q\"uote ^M caret", "lf only", "cri" "nthemiddle", "tab\there", "b\xc3\xaf" "d \xe2\x82\xac",
    Long85, "last"};

class ProgramTest : public ::testing::Test {
protected:
    Scratch scratch;
    std::string In(const std::string& name) { return scratch.Name(name); }
};

TEST_F(ProgramTest, BatchRunWritesTheScriptWhateverStandardInputIs) {
    WriteBytes(In("BIDS.TXT"), NastySheet);
    WriteBytes(In("LAST.TXT"), "B1\r\nB2");
    struct Case {
        const char* sheet;
        std::vector<std::string> lines;
    } sheets[] = {{"BIDS.TXT", NastyLines}, {"LAST.TXT", {"B1", OutOfFile}}};
    for (const Case& sheet : sheets) {
        WriteBytes(In("VORN.INI"), Settings(sheet.sheet, "BIDS.ASP", "FALSE", "none.exe"));
        for (Keys kind : {Keys::Nul, Keys::Pipe, Keys::File}) {
            DeleteFileW(Wide(In("BIDS.ASP")).c_str());
            Outcome run = Start(scratch.Dir(), "go", "", kind);
            EXPECT_EQ(run.status, 0u) << sheet.sheet << static_cast<int>(kind);
            EXPECT_EQ(ReadBytes(In("BIDS.ASP")), Script(sheet.lines)) << sheet.sheet << static_cast<int>(kind);
            EXPECT_EQ(run.output,
                      "\f-[Writing Header To File...]-\nThis puts a header on the ASP.\n"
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
    fs::create_directory(Utf8Path(In("sub")));
    WriteBytes(In("BIDS.TXT"), NastySheet);
    std::string absolute = scratch.Dir() + "\\bids.TXT";
    for (const std::string& output : {std::string(".\\BIDS.TXT"), std::string("bids.txt"),
                                      std::string("sub\\..\\Bids.Txt"), std::string("./bids.txt"), absolute}) {
        WriteBytes(In("VORN.INI"), Settings("BIDS.TXT", output, "FALSE", "none.exe"));
        Outcome run = Start(scratch.Dir(), "go", "", Keys::Nul);
        EXPECT_EQ(run.status, 2u) << output;
        EXPECT_NE(run.output.find("-[File Error]-"), std::string::npos) << output;
        EXPECT_EQ(ReadBytes(In("BIDS.TXT")), NastySheet) << output;
    }
}

TEST_F(ProgramTest, CompilerWithSpacesInBothPathsGetsTheScriptAndGivesItsStatus) {
    fs::create_directory(Utf8Path(In("my tools")));
    fs::create_directory(Utf8Path(In("out dir")));
    ASSERT_TRUE(CopyFileW(Wide(FAKE_COMPILER).c_str(), Wide(In("my tools\\comp iler.exe")).c_str(), FALSE));
    WriteBytes(In("bids.txt"), "A1\r\n");
    WriteBytes(In("VORN.INI"), Settings("bids.txt", "out dir\\my script.asp", "TRUE", "my tools\\comp iler.exe"));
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

TEST_F(ProgramTest, ACompilerThatCannotStartLeadsToFinished) {
    WriteBytes(In("bids.txt"), "A1\r\n");
    for (const char* compiler : {"no such\\compiler.exe", "bids.txt", "cmd.exe"}) {
        // cmd.exe exists on the search path, which is never searched.
        WriteBytes(In("VORN.INI"), Settings("bids.txt", "out.asp", "TRUE", compiler));
        Outcome run = Start(scratch.Dir(), "go", "", Keys::Nul);
        std::size_t compiling = run.output.find("-[Compiling...]-");
        ASSERT_NE(compiling, std::string::npos) << compiler;
        EXPECT_NE(run.output.find("-[Finished!]-", compiling), std::string::npos) << compiler;
        EXPECT_EQ(ReadBytes(In("out.asp")), Script({"A1"})) << compiler;
    }
}

TEST_F(ProgramTest, SettingsStoredWithPipedKeysKeepBackslashes) {
    fs::create_directory(Utf8Path(In("data")));
    WriteBytes(In("data\\bids.txt"), "A1\r\nB2\r\n");
    WriteBytes(In("comp.exe"), "");
    Outcome run = Start(scratch.Dir(), "",
                    "2" "1" "data\\bids.txt\r" "2" "out.asp\r" "4" "comp.exe\r" "3y" "3Y" "5" "4");
    EXPECT_EQ(run.status, 0u);
    EXPECT_EQ(ReadBytes(In("VORN.INI")),
              "[FilePaths]\r\n\rInputFile=data\\bids.txt\r\n\rOutputFile=out.asp\r\n\r[Compile]\r\n\r"
              "CompileFile=comp.exe\r\n\rCompileYN=FALSE\r\n\r");
}

}  // namespace
