// The console layer on a real (pseudo-)terminal, through the small keyecho
// program: raw keys decoded into DOS codes, the terminal given back on every
// way out, input that ends, and an idle wait that costs no CPU.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/support/pty_session.h"

namespace parvane::e2e {
namespace {

using namespace std::chrono_literals;

const std::string Ready = "keyecho ready\r\n";

class KeyEcho : public ::testing::Test {
protected:
    // Starts keyecho and takes its first line.
    void Start(const std::vector<std::string>& args = {}, const SpawnOptions& options = {}) {
        ASSERT_TRUE(session_.Start(KEYECHO_BINARY, args, options));
        auto first = session_.TakeUntil(Ready);
        ASSERT_TRUE(first.has_value()) << "no start line; output: " << session_.Output();
        EXPECT_EQ(*first, Ready);
    }

    // Types keys and returns the output up to and including last; anything
    // shown before it is returned too, so comparing the whole catches it.
    std::string Type(const std::string& keys, const std::string& last) {
        session_.Send(keys);
        auto taken = session_.TakeUntil(last);
        return taken ? *taken : "<timed out; output so far: " + session_.Output() + ">";
    }

    void Quit() {
        EXPECT_EQ(Type("q", "bye\r\n"), "key 113 pending 0\r\nbye\r\n");
        ASSERT_TRUE(session_.WaitExit());
        EXPECT_EQ(DescribeStatus(session_.Status()), "exit 0");
    }

    PtySession session_;
};

struct KeyCase {
    const char* name;
    std::string typed;
    std::string shown;  // exactly what appears: nothing echoed, one line per code
};

// Each case is typed only after the previous one has shown, so a lone Esc is
// followed by nothing.
TEST_F(KeyEcho, TerminalKeysArriveAsDosKeyCodes) {
    const KeyCase cases[] = {
        {"Enter", "\r", "key 13 pending 0\r\n"},
        {"Backspace", "\x7f", "key 8 pending 0\r\n"},
        {"up, one code per getch", "\x1b[A", "key 0 pending 1\r\nkey 72 pending 0\r\n"},
        {"left", "\x1b[D", "key 0 pending 1\r\nkey 75 pending 0\r\n"},
        {"Home in SS3 form", "\x1bOH", "key 0 pending 1\r\nkey 71 pending 0\r\n"},
        {"Delete", "\x1b[3~", "key 0 pending 1\r\nkey 83 pending 0\r\n"},
        {"Page Down", "\x1b[6~", "key 0 pending 1\r\nkey 81 pending 0\r\n"},
        {"F1 in SS3 form", "\x1bOP", "key 0 pending 1\r\nkey 59 pending 0\r\n"},
        {"F10", "\x1b[21~", "key 0 pending 1\r\nkey 68 pending 0\r\n"},
        {"F5 of the Linux console", "\x1b[[E", "key 0 pending 1\r\nkey 63 pending 0\r\n"},
        {"Ctrl-right", "\x1b[1;5C", "key 0 pending 1\r\nkey 77 pending 0\r\n"},
        {"lone Esc", "\x1b", "key 27 pending 0\r\n"},
        {"Esc twice", "\x1b\x1b", "key 27 pending 0\r\nkey 27 pending 0\r\n"},
        {"Alt-z as Esc and z", "\x1bz", "key 27 pending 1\r\nkey 122 pending 0\r\n"},
        {"Esc and a digit in one write",
         "\x1b"
         "3",
         "key 27 pending 1\r\nkey 51 pending 0\r\n"},
        {"Esc and [ in one write", "\x1b[", "key 27 pending 1\r\nkey 91 pending 0\r\n"},
        {"unknown sequence dropped whole", "\x1b[99~z", "key 122 pending 0\r\n"},
        {"keys typed ahead come in order", "12", "key 49 pending 1\r\nkey 50 pending 0\r\n"},
    };
    Start();
    for (const KeyCase& c : cases) EXPECT_EQ(Type(c.typed, c.shown), c.shown) << c.name;
    Quit();
}

TEST_F(KeyEcho, LoneEscWaitsBrieflyForASequence) {
    Start();
    auto sent = std::chrono::steady_clock::now();
    EXPECT_EQ(Type("\x1b", "pending 0\r\n"), "key 27 pending 0\r\n");
    auto waited = std::chrono::steady_clock::now() - sent;
    EXPECT_GE(waited, 40ms);
    EXPECT_LT(waited, 1000ms);
    Quit();
}

TEST_F(KeyEcho, TerminalIsRawWhileRunningAndRestoredAfterExit) {
    Start();
    struct termios modes {};
    ASSERT_TRUE(session_.ModesNow(&modes));
    EXPECT_EQ(modes.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_NE(modes.c_lflag & ISIG, 0u);
    EXPECT_EQ(modes.c_iflag & ICRNL, 0u);
    EXPECT_NE(modes.c_oflag & OPOST, 0u);
    Quit();
    EXPECT_EQ(session_.ModesChanged(), "");
}

// The harness's own check: a program killed outright leaves raw modes behind,
// and the comparison sees them.
TEST_F(KeyEcho, KilledOutrightLeavesTheTerminalRaw) {
    Start();
    session_.Signal(SIGKILL);
    ASSERT_TRUE(session_.WaitExit());
    EXPECT_NE(session_.ModesChanged(), "");
}

struct SignalCase {
    const char* name;
    int signal_number;
    std::string typed;  // typed on the terminal; when empty the signal is sent
};

// Every signal whose default action ends the program gives the terminal
// back first and leaves the cursor at the start of a line, then ends the
// program with that same signal.
TEST_F(KeyEcho, TerminalRestoredWhenASignalEndsTheProgram) {
    const SignalCase cases[] = {
        {"SIGTERM", SIGTERM, ""},
        {"SIGHUP", SIGHUP, ""},
        {"Ctrl-C", SIGINT, "\x03"},
        {"Ctrl-backslash", SIGQUIT, "\x1c"},
        {"SIGUSR1", SIGUSR1, ""},
        {"SIGUSR2", SIGUSR2, ""},
        {"SIGALRM", SIGALRM, ""},
        {"SIGABRT", SIGABRT, ""},
        {"SIGXCPU", SIGXCPU, ""},
        {"SIGVTALRM", SIGVTALRM, ""},
        {"SIGPROF", SIGPROF, ""},
        {"SIGPIPE", SIGPIPE, ""},
        {"SIGIO", SIGIO, ""},
        {"SIGSYS", SIGSYS, ""},
        {"SIGTRAP", SIGTRAP, ""},
        {"SIGSEGV sent", SIGSEGV, ""},
        {"SIGBUS sent", SIGBUS, ""},
        {"SIGFPE sent", SIGFPE, ""},
        {"SIGILL sent", SIGILL, ""},
        {"SIGPWR", SIGPWR, ""},
        {"SIGSTKFLT", SIGSTKFLT, ""},
        {"first real-time signal", SIGRTMIN, ""},
        {"last real-time signal", SIGRTMAX, ""},
    };
    for (const SignalCase& c : cases) {
        PtySession session;
        ASSERT_TRUE(session.Start(KEYECHO_BINARY));
        ASSERT_TRUE(session.WaitFor(Ready)) << c.name;
        session.Send("m");
        ASSERT_TRUE(session.WaitFor("Choice: ")) << c.name;
        ASSERT_NE(session.ModesChanged(), "") << c.name << ": never raw";
        if (c.typed.empty())
            session.Signal(c.signal_number);
        else
            session.Send(c.typed);
        ASSERT_TRUE(session.WaitExit()) << c.name;
        EXPECT_EQ(DescribeStatus(session.Status()), "signal " + std::to_string(c.signal_number))
            << c.name;
        EXPECT_EQ(session.ModesChanged(), "") << c.name;
        EXPECT_TRUE(session.Output().ends_with("Choice: \r\n"))
            << c.name << ": " << session.Output();
    }
}

// A file grown past the size limit is a failed write, not the end.
TEST_F(KeyEcho, FileSizeSignalIsIgnored) {
    Start();
    session_.Signal(SIGXFSZ);
    EXPECT_EQ(Type("\r", "pending 0\r\n"), "key 13 pending 0\r\n");
    Quit();
}

// The open file description of the terminal is the shell's too: the program
// changes none of its flags nor its owner, so even a program killed outright
// leaves them as they were.
TEST_F(KeyEcho, TerminalFileFlagsAreTheShellsAfterAKill) {
    SpawnOptions options;
    options.hold_terminal = true;
    int flags_before = 0;
    int owner_before = 0;
    ASSERT_TRUE(session_.Start(KEYECHO_BINARY, {}, options));
    ASSERT_TRUE(session_.TerminalFlags(&flags_before, &owner_before));
    ASSERT_TRUE(session_.TakeUntil(Ready));
    // Keys, a wait and the tests for a waiting key, then the kill.
    EXPECT_EQ(Type("a", "pending 0\r\n"), "key 97 pending 0\r\n");
    int flags = 0;
    int owner = 0;
    ASSERT_TRUE(session_.TerminalFlags(&flags, &owner));
    EXPECT_EQ(flags, flags_before) << "while running";
    EXPECT_EQ(owner, owner_before) << "while running";
    session_.Signal(SIGKILL);
    ASSERT_TRUE(session_.WaitExit());
    ASSERT_TRUE(session_.TerminalFlags(&flags, &owner));
    EXPECT_EQ(flags & O_ASYNC, 0);
    EXPECT_EQ(flags, flags_before);
    EXPECT_EQ(owner, 0);
}

// The way out leaves the cursor at the start of a line, writing a line end
// only where one is needed.
TEST(KeyEchoExit, ShellPromptStartsAFreshLine) {
    struct Case {
        const char* name;
        std::string keys;
        std::string ending;  // how the output ends
    };
    const Case cases[] = {
        {"quit after a whole line", "q", "key 113 pending 0\r\nbye\r\n"},
        {"input ending after a prompt", "m", "Choice: \r\n"},
    };
    for (const Case& c : cases) {
        SpawnOptions options;
        options.input = Input::Pipe;
        PtySession session;
        ASSERT_TRUE(session.Start(KEYECHO_BINARY, {}, options)) << c.name;
        ASSERT_TRUE(session.WaitFor(Ready)) << c.name;
        session.SendInput(c.keys);
        session.CloseInput();
        ASSERT_TRUE(session.WaitExit()) << c.name;
        EXPECT_EQ(DescribeStatus(session.Status()), "exit 0") << c.name;
        EXPECT_TRUE(session.Output().ends_with(c.ending)) << c.name << ": " << session.Output();
        EXPECT_FALSE(session.Output().ends_with("\r\n\r\n")) << c.name << ": no empty line added";
    }
}

// The program here leads a session of its own, which no shell watches, so the
// kernel refuses to stop it: it must carry on in raw mode all the same.
TEST_F(KeyEcho, CtrlZWithoutJobControlGoesOnInRawMode) {
    Start();
    EXPECT_EQ(Type("\x1a\r", "pending 0\r\n"), "key 13 pending 0\r\n");
    EXPECT_NE(session_.ModesChanged(), "");
    Quit();
    EXPECT_EQ(session_.ModesChanged(), "");
}

// Under a job-control shell: Ctrl-Z stops the program with the terminal
// given back; continued in the background it runs on and leaves the terminal
// alone; back in the foreground it is in raw mode again and draws its
// screen again.
TEST_F(KeyEcho, CtrlZStopsWithTheTerminalRestoredAndFgResumesRawMode) {
    SpawnOptions options;
    options.job_control = true;
    Start({}, options);
    ASSERT_NE(session_.ModesChanged(), "");
    session_.Send("\x1a");
    ASSERT_TRUE(session_.WaitJobStopped());
    EXPECT_EQ(session_.ModesChanged(), "") << "stopped";

    session_.ContinueJob(false);
    EXPECT_FALSE(session_.WaitJobStopped(300ms)) << "runs on in the background";
    EXPECT_EQ(session_.ModesChanged(), "") << "in the background";

    session_.ContinueJob(true);
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (session_.ModesChanged().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_NE(session_.ModesChanged(), "") << "back in the foreground";
    // The screen is drawn again: all shown since the last clear.
    EXPECT_EQ(Type("\r", "pending 0\r\n"), "\x1b[H\x1b[2J" + Ready + "key 13 pending 0\r\n");
    Quit();
    EXPECT_EQ(session_.ModesChanged(), "");
}

TEST_F(KeyEcho, HangUpEndsTheProgram) {
    Start();
    session_.CloseTerminal();
    ASSERT_TRUE(session_.WaitExit());
    EXPECT_EQ(DescribeStatus(session_.Status()), "signal " + std::to_string(SIGHUP));
}

struct InputCase {
    const char* name;
    Input input;
    std::string keys;   // the file's or the pipe's content
    std::string shown;  // after the start line, up to the end
};

// Keys come from standard input byte by byte, with no escape sequence
// decoded (a line feed is Enter, 127 stays 127); at its end anything
// waiting for a key ends the program with status 0.
TEST(KeyEchoInput, InputThatIsNotATerminalIsReadToItsEndByteByByte) {
    const std::string file = ::testing::TempDir() + "keyecho_keys_" + std::to_string(getpid());
    const InputCase cases[] = {
        {"pipe", Input::Pipe, "a\x1b[B\n",
         "key 97 pending 1\r\nkey 27 pending 1\r\nkey 91 pending 1\r\nkey 66 pending 1\r\n"
         "key 13 pending 0\r\n"},
        {"file", Input::File, "y\x7f\x1bOQ\x1b",
         "key 121 pending 1\r\nkey 127 pending 1\r\nkey 27 pending 1\r\nkey 79 pending 1\r\n"
         "key 81 pending 1\r\nkey 27 pending 0\r\n"},
        {"empty file", Input::File, "", ""},
        {"closed", Input::Closed, "", ""},
    };
    for (const InputCase& c : cases) {
        SpawnOptions options;
        options.input = c.input;
        if (c.input == Input::File) {
            std::ofstream(file, std::ios::binary) << c.keys;
            options.input_file = file;
        }
        PtySession session;
        ASSERT_TRUE(session.Start(KEYECHO_BINARY, {}, options)) << c.name;
        if (c.input == Input::Pipe) {
            ASSERT_TRUE(session.WaitFor(Ready)) << c.name;
            session.SendInput(c.keys);
            ASSERT_TRUE(session.WaitFor(c.shown)) << c.name << ": " << session.Output();
            session.CloseInput();
        }
        ASSERT_TRUE(session.WaitExit()) << c.name << ": still running";
        EXPECT_EQ(DescribeStatus(session.Status()), "exit 0") << c.name;
        EXPECT_EQ(session.Output(), Ready + c.shown) << c.name;
        EXPECT_EQ(session.ModesChanged(), "") << c.name;
    }
    std::remove(file.c_str());
}

class KeyEchoCpu : public KeyEcho {
protected:
    // Asks keyecho for the CPU time it has used, in microseconds.
    long long CpuUsed() {
        EXPECT_EQ(Type("r", "\r\n"), "key 114 pending 0\r\n");
        std::string line = session_.TakeUntil("\r\n").value_or("");
        return line.rfind("cpu ", 0) == 0 ? std::stoll(line.substr(4)) : -1;
    }
};

TEST_F(KeyEchoCpu, WaitingForAKeyUsesNoCpu) {
    Start();
    long long before = CpuUsed();
    std::this_thread::sleep_for(1s);
    long long after = CpuUsed();
    ASSERT_GE(before, 0);
    EXPECT_LT(after - before, 20000) << "microseconds of CPU over one idle second";
    Quit();
}

TEST_F(KeyEcho, BeepRingsTheBellAndKeysTypedMeanwhileStay) {
    Start();
    auto sent = std::chrono::steady_clock::now();
    EXPECT_EQ(Type("b", "pending 0\r\n"), "key 98 pending 0\r\n");
    EXPECT_EQ(Type("z", "pending 0\r\n"), "\akey 122 pending 0\r\n");
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 100ms);
    Quit();
}

struct ScreenCase {
    const char* name;
    std::vector<std::string> environment;
    std::string cleared;           // what clears the screen
    std::string cleared_mid_line;  // what clears it after a prompt
    std::string shown;             // the text with control bytes, as shown
};

// Control bytes in printed data can't reach the terminal: each shows as one
// glyph (code page 437, in UTF-8) or as '?'. A dumb terminal is cleared by a
// form feed, which keeps the column: after a prompt a line end comes first,
// so the new screen starts in the first column.
TEST(KeyEchoScreen, ClearAndDataAsTheTerminalTakesThem) {
    const ScreenCase cases[] = {
        {"UTF-8 xterm",
         {"LC_ALL=C.UTF-8"},
         "\x1b[H\x1b[2J",
         "\x1b[H\x1b[2J",
         "a\xe2\x86\x90[31mb\xe2\x99\xaa\xe2\x94\xac\xc2\xa2"
         "2J|\xe2\x8c\x82\r\n"},
        {"xterm in the C locale",
         {"LC_ALL=C"},
         "\x1b[H\x1b[2J",
         "\x1b[H\x1b[2J",
         "a?[31mb???2J|?\r\n"},
        {"dumb terminal",
         {"TERM=dumb", "LC_ALL", "LC_CTYPE", "LANG=en_US.UTF-8"},
         "\f",
         "\r\n\f",
         "a\xe2\x86\x90[31mb\xe2\x99\xaa\xe2\x94\xac\xc2\xa2"
         "2J|\xe2\x8c\x82\r\n"},
    };
    for (const ScreenCase& c : cases) {
        SpawnOptions options;
        options.environment = c.environment;
        PtySession session;
        ASSERT_TRUE(session.Start(KEYECHO_BINARY, {}, options)) << c.name;
        ASSERT_TRUE(session.TakeUntil(Ready)) << c.name;
        session.Send("c");
        auto cleared = session.TakeUntil("cleared\r\n");
        EXPECT_EQ(cleared.value_or("<none>"), "key 99 pending 0\r\n" + c.cleared + "cleared\r\n")
            << c.name;
        session.Send("f");
        auto after_prompt = session.TakeUntil("cleared\r\n");
        EXPECT_EQ(after_prompt.value_or("<none>"),
                  "key 102 pending 0\r\nChoice: " + c.cleared_mid_line + "cleared\r\n")
            << c.name;
        session.Send("p");
        auto shown = session.TakeUntil("|");
        ASSERT_TRUE(shown) << c.name << ": " << session.Output();
        ASSERT_TRUE(session.WaitFor("\r\n")) << c.name;
        session.Send("q");
        ASSERT_TRUE(session.WaitExit()) << c.name;
        std::string all = session.Output();
        std::size_t start = all.find("key 112 pending 0\r\n");
        ASSERT_NE(start, std::string::npos) << c.name;
        start += std::string("key 112 pending 0\r\n").size();
        EXPECT_EQ(all.substr(start, c.shown.size()), c.shown) << c.name;
    }
}

std::set<std::string> Words(const std::string& text) {
    std::set<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == ';' || c == '\r' || c == '\n') {
            if (!word.empty()) words.insert(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.insert(word);
    return words;
}

// The program run in place gets the terminal in its own modes.
TEST_F(KeyEcho, ProgramRunInPlaceGetsTheTerminalAsItWas) {
    // A DOS-style path; the program's status becomes the process's.
    Start({"\\bin\\sh", "-c", "stty -a; echo modes-shown; read line; echo \"got $line\"; exit 7"});
    session_.Send("x");
    ASSERT_TRUE(session_.WaitFor("modes-shown")) << session_.Output();
    auto words = Words(session_.Output());
    for (const char* mode : {"icanon", "echo", "icrnl", "isig"})
        EXPECT_EQ(words.count(mode), 1u) << mode << " in " << session_.Output();
    session_.Send("hello\r");
    ASSERT_TRUE(session_.WaitExit());
    EXPECT_EQ(DescribeStatus(session_.Status()), "exit 7") << session_.Output();
    EXPECT_NE(session_.Output().find("hello\r\ngot hello\r\n"), std::string::npos)
        << session_.Output();
    EXPECT_EQ(session_.ModesChanged(), "");
}

TEST_F(KeyEcho, ProgramThatCannotStartLeavesTheConsoleRaw) {
    Start({"/nonexistent/compiler"});
    EXPECT_EQ(Type("x", "exec failed\r\n"), "key 120 pending 0\r\nexec failed\r\n");
    EXPECT_EQ(Type("\r", "pending 0\r\n"), "key 13 pending 0\r\n");
    Quit();
    EXPECT_EQ(session_.ModesChanged(), "");
}

}  // namespace
}  // namespace parvane::e2e
