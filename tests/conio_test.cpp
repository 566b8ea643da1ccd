// The console layer without a terminal: the key decoder, the keyboard reader
// on pipes and sockets, the visible form of printed text, and printf and the
// other console calls through a recording device.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/conio/conio.h"
#include "platform/posix/terminal.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using dos::terminal::KeyDecoder;
using dos::terminal::Keyboard;

// ---------------------------------------------------------------- decoder

// Feeds every byte, then says the input has ended.
std::vector<int> Decode(const std::string& bytes) {
    KeyDecoder decoder;
    std::vector<int> codes;
    auto take = [&](const dos::terminal::Keys& keys) {
        for (int i = 0; i < keys.count; ++i) codes.push_back(keys.code[i]);
    };
    for (unsigned char byte : bytes) take(decoder.Feed(byte));
    take(decoder.Flush());
    return codes;
}

struct DecodeCase {
    const char* name;
    std::string bytes;
    std::vector<int> codes;
};

TEST(KeyDecoder, TerminalBytesBecomeDosKeyCodes) {
    const DecodeCase cases[] = {
        {"plain keys", "a1\\:", {'a', '1', '\\', ':'}},
        {"Enter", "\r", {13}},
        {"Enter as a line feed", "\n", {13}},
        {"Backspace as DEL", "\x7f", {8}},
        {"Backspace as BS", "\b", {8}},
        {"a byte above 127", "\xe9", {0xe9}},
        {"arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {0, 72, 0, 80, 0, 77, 0, 75}},
        {"arrows in SS3 form", "\x1bOA\x1bOB\x1bOC\x1bOD", {0, 72, 0, 80, 0, 77, 0, 75}},
        {"Home and End", "\x1b[H\x1b[F\x1bOH\x1bOF", {0, 71, 0, 79, 0, 71, 0, 79}},
        {"Home and End, VT220 and rxvt", "\x1b[1~\x1b[4~\x1b[7~\x1b[8~", {0, 71, 0, 79, 0, 71, 0, 79}},
        {"Ins Del PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {0, 82, 0, 83, 0, 73, 0, 81}},
        {"F1 to F4, SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {0, 59, 0, 60, 0, 61, 0, 62}},
        {"F1 to F5, VT220", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", {0, 59, 0, 60, 0, 61, 0, 62, 0, 63}},
        {"F6 to F10", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {0, 64, 0, 65, 0, 66, 0, 67, 0, 68}},
        {"F1 to F5, Linux console", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {0, 59, 0, 60, 0, 61, 0, 62, 0, 63}},
        {"modifiers give the plain key", "\x1b[1;5A\x1b[3;2~\x1b[1;2P\x1bO5P\x1b[15;3~",
         {0, 72, 0, 83, 0, 59, 0, 59, 0, 63}},
        {"lone Esc at the end", "a\x1b", {'a', 27}},
        {"Esc twice", "\x1b\x1b", {27, 27}},
        {"Esc twice, then an arrow", "\x1b\x1b[A", {27, 0, 72}},
        {"Alt and a key dropped whole", "\x1bxy", {'y'}},
        {"Alt and Enter dropped whole", "\x1b\ry", {'y'}},
        {"unknown key number dropped", "\x1b[99~y", {'y'}},
        {"unknown final dropped", "\x1b[Zy\x1bOxy", {'y', 'y'}},
        {"focus report dropped", "\x1b[I\x1b[Oy", {'y'}},
        {"mouse report dropped", "\x1b[<0;12;5My", {'y'}},
        {"cursor report is no F3", "\x1b[12;40Ry", {'y'}},
        {"private marker dropped", "\x1b[?1~y", {'y'}},
        {"broken sequence dropped, the byte counts", "\x1b[1\ry", {13, 'y'}},
        {"sequence broken by a new one", "\x1b[\x1b[B", {0, 80}},
        {"partial sequence at the end dropped", "y\x1b[1;", {'y'}},
        {"partial SS3 at the end dropped", "y\x1bO", {'y'}},
        {"a huge key number", "\x1b[99999999999999999999~y", {'y'}},
        {"keys around a sequence", "a\x1b[Ab", {'a', 0, 72, 'b'}},
    };
    for (const DecodeCase& c : cases) EXPECT_EQ(Decode(c.bytes), c.codes) << c.name;
}

TEST(KeyDecoder, PendingOnlyInsideASequence) {
    KeyDecoder decoder;
    EXPECT_FALSE(decoder.Pending());
    EXPECT_EQ(decoder.Feed(0x1b).count, 0);
    EXPECT_TRUE(decoder.Pending());
    EXPECT_EQ(decoder.Feed('[').count, 0);
    EXPECT_EQ(decoder.Feed('1').count, 0);
    EXPECT_TRUE(decoder.Pending());
    EXPECT_EQ(decoder.Feed('~').count, 2);
    EXPECT_FALSE(decoder.Pending());
}

// ---------------------------------------------------------------- keyboard

// A keyboard over one end of a pipe or a socket pair; the test writes into
// the other end.
enum class Channel { Pipe, Socket };

class KeyboardTest : public ::testing::TestWithParam<Channel> {
protected:
    void SetUp() override {
        int ends[2];
        if (GetParam() == Channel::Pipe)
            ASSERT_EQ(pipe(ends), 0);
        else
            ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        read_ = ends[0];
        write_ = ends[1];
    }
    void TearDown() override {
        if (write_ >= 0) close(write_);
        close(read_);
    }
    void Type(const std::string& bytes) {
        ASSERT_EQ(write(write_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void EndInput() {
        close(write_);
        write_ = -1;
    }

    int read_ = -1;
    int write_ = -1;
};

INSTANTIATE_TEST_SUITE_P(Channels, KeyboardTest, ::testing::Values(Channel::Pipe, Channel::Socket),
                         [](const auto& info) { return info.param == Channel::Pipe ? "Pipe" : "Socket"; });

TEST_P(KeyboardTest, KbhitReportsTheKeyWithoutConsumingIt) {
    Keyboard keyboard(read_);
    EXPECT_TRUE(keyboard.Notified());
    EXPECT_FALSE(keyboard.KeyWaiting());
    Type("x");
    EXPECT_TRUE(keyboard.KeyWaiting());
    EXPECT_TRUE(keyboard.KeyWaiting());
    EXPECT_EQ(keyboard.ReadKey(), 'x');
    EXPECT_FALSE(keyboard.KeyWaiting());
}

TEST_P(KeyboardTest, KeysTypedBeforeTheKeyboardExistedAreSeen) {
    Type("q");
    Keyboard keyboard(read_);
    EXPECT_TRUE(keyboard.KeyWaiting());
    EXPECT_EQ(keyboard.ReadKey(), 'q');
}

TEST_P(KeyboardTest, ManyKeysTypedAheadAllArriveInOrder) {
    std::string typed;
    for (int i = 0; i < 1000; ++i) typed += static_cast<char>('a' + i % 26);
    Type(typed);
    Keyboard keyboard(read_);
    std::string got;
    // Only kbhit looks for more: a buffer filled by one read must not hide
    // what is still waiting, though no new signal comes for it.
    while (keyboard.KeyWaiting()) got += static_cast<char>(keyboard.ReadKey());
    EXPECT_EQ(got, typed);
}

TEST_P(KeyboardTest, LoneEscapeComesAfterAShortWait) {
    Keyboard keyboard(read_);
    Type("\x1b");
    EXPECT_FALSE(keyboard.KeyWaiting()) << "an arrow key's first byte must not show as Esc";
    auto start = Clock::now();
    EXPECT_EQ(keyboard.ReadKey(), 27);
    EXPECT_GE(Clock::now() - start, 40ms);
    EXPECT_FALSE(keyboard.KeyWaiting());

    Type("\x1b");
    std::this_thread::sleep_for(70ms);
    EXPECT_TRUE(keyboard.KeyWaiting()) << "kbhit sees the lone Esc once its time is up";
    EXPECT_EQ(keyboard.ReadKey(), 27);
}

TEST_P(KeyboardTest, SequenceSplitAcrossWritesIsStillOneKey) {
    Keyboard keyboard(read_);
    Type("\x1b[");
    EXPECT_FALSE(keyboard.KeyWaiting());
    std::thread rest([this] {
        std::this_thread::sleep_for(15ms);
        Type("A");
    });
    EXPECT_EQ(keyboard.ReadKey(), 0);
    EXPECT_EQ(keyboard.ReadKey(), 72);
    rest.join();
}

TEST_P(KeyboardTest, ReadKeyBlocksUntilAKeyComes) {
    Keyboard keyboard(read_);
    std::thread typist([this] {
        std::this_thread::sleep_for(50ms);
        Type("k");
    });
    auto start = Clock::now();
    EXPECT_TRUE(keyboard.WaitKey());
    EXPECT_GE(Clock::now() - start, 40ms);
    EXPECT_EQ(keyboard.ReadKey(), 'k');
    typist.join();
}

TEST_P(KeyboardTest, EndOfInputComesAfterTheLastKeys) {
    Keyboard keyboard(read_);
    Type("ab\x1b");
    EndInput();
    EXPECT_EQ(keyboard.ReadKey(), 'a');
    EXPECT_EQ(keyboard.ReadKey(), 'b');
    EXPECT_EQ(keyboard.ReadKey(), 27);
    EXPECT_FALSE(keyboard.KeyWaiting());
    EXPECT_EQ(keyboard.ReadKey(), -1);
    EXPECT_FALSE(keyboard.WaitKey());
}

TEST_P(KeyboardTest, EndOfInputIsSeenByKbhitWithoutBlocking) {
    Keyboard keyboard(read_);
    EndInput();
    EXPECT_FALSE(keyboard.KeyWaiting());
    EXPECT_FALSE(keyboard.WaitKey());
}

TEST_P(KeyboardTest, DescriptorFlagsAndOwnerAreGivenBack) {
    int flags = fcntl(read_, F_GETFL);
    int owner = fcntl(read_, F_GETOWN);
    {
        Keyboard keyboard(read_);
        EXPECT_NE(fcntl(read_, F_GETFL) & O_ASYNC, 0);
        EXPECT_EQ(fcntl(read_, F_GETOWN), getpid());
        keyboard.Disarm();
        EXPECT_EQ(fcntl(read_, F_GETFL), flags);
        EXPECT_EQ(fcntl(read_, F_GETOWN), owner);
        // Keys still come while disarmed, by polling.
        Type("d");
        EXPECT_TRUE(keyboard.KeyWaiting());
        EXPECT_EQ(keyboard.ReadKey(), 'd');
        keyboard.Arm();
        EXPECT_NE(fcntl(read_, F_GETFL) & O_ASYNC, 0);
        Type("e");
        EXPECT_TRUE(keyboard.KeyWaiting());
        EXPECT_EQ(keyboard.ReadKey(), 'e');
    }
    EXPECT_EQ(fcntl(read_, F_GETFL), flags);
    EXPECT_EQ(fcntl(read_, F_GETOWN), owner);
}

// The translator tests for a key once per bid line: with nothing typed that
// test must cost far less than a system call. Each is timed at its best of a
// few rounds, so a busy machine's pauses don't count.
TEST_P(KeyboardTest, KbhitWithNothingTypedCostsNoSystemCall) {
    Keyboard keyboard(read_);
    ASSERT_FALSE(keyboard.KeyWaiting());
    constexpr int Rounds = 7;
    constexpr int Calls = 20000;
    int seen = 0;
    auto best = [](auto body) {
        auto fastest = Clock::duration::max();
        for (int round = 0; round < Rounds; ++round) {
            auto start = Clock::now();
            body();
            fastest = std::min(fastest, Clock::now() - start);
        }
        return fastest;
    };
    auto kbhit_time = best([&] {
        for (int i = 0; i < Calls; ++i) seen += keyboard.KeyWaiting() ? 1 : 0;
    });
    auto poll_time = best([&] {
        for (int i = 0; i < Calls; ++i) {
            pollfd ready{read_, POLLIN, 0};
            seen += poll(&ready, 1, 0);
        }
    });
    EXPECT_EQ(seen, 0);
    EXPECT_LT(kbhit_time * 5, poll_time)
        << std::chrono::duration<double, std::micro>(kbhit_time).count() << " us for kbhit, "
        << std::chrono::duration<double, std::micro>(poll_time).count() << " us for poll";
}

class TempFile {
public:
    explicit TempFile(const std::string& content)
        : path_(::testing::TempDir() + "conio_keys_" + std::to_string(getpid())) {
        std::ofstream(path_, std::ios::binary) << content;
    }
    ~TempFile() { std::remove(path_.c_str()); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

TEST(KeyboardOnFiles, RegularFileIsReadToItsEndAndNoFurther) {
    TempFile keys("a\x1bOS");
    int fd = open(keys.Path().c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    {
        Keyboard keyboard(fd);
        EXPECT_FALSE(keyboard.Notified());
        EXPECT_TRUE(keyboard.KeyWaiting());
        EXPECT_EQ(keyboard.ReadKey(), 'a');
        EXPECT_EQ(keyboard.ReadKey(), 0);
        EXPECT_EQ(keyboard.ReadKey(), 62);
        EXPECT_FALSE(keyboard.KeyWaiting());
        // Bytes added after the end was seen are not read.
        std::ofstream(keys.Path(), std::ios::app) << "z";
        EXPECT_FALSE(keyboard.KeyWaiting());
        EXPECT_EQ(keyboard.ReadKey(), -1);
    }
    close(fd);
}

TEST(KeyboardOnFiles, NullDeviceHasNoKeys) {
    int fd = open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 0);
    {
        Keyboard keyboard(fd);
        EXPECT_FALSE(keyboard.KeyWaiting());
        EXPECT_EQ(keyboard.ReadKey(), -1);
        EXPECT_FALSE(keyboard.WaitKey());
    }
    close(fd);
}

TEST(KeyboardOnFiles, ClosedDescriptorHasNoKeys) {
    int fd = open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 0);
    close(fd);
    Keyboard keyboard(fd);
    EXPECT_FALSE(keyboard.KeyWaiting());
    EXPECT_EQ(keyboard.ReadKey(), -1);
}

// ---------------------------------------------------------------- terminal device on pipes

struct InputEnded : std::runtime_error {
    InputEnded() : std::runtime_error("end of input") {}
};

[[noreturn]] void ThrowInputEnded() { throw InputEnded(); }

class TerminalConsoleOnPipes : public ::testing::Test {
protected:
    void SetUp() override {
        int in[2];
        int out[2];
        ASSERT_EQ(pipe(in), 0);
        ASSERT_EQ(pipe(out), 0);
        in_read_ = in[0];
        in_write_ = in[1];
        out_read_ = out[0];
        out_write_ = out[1];
        fcntl(out_read_, F_SETFL, O_NONBLOCK);
    }
    void TearDown() override {
        for (int fd : {in_read_, in_write_, out_read_, out_write_})
            if (fd >= 0) close(fd);
        dos::SetEndOfInput(nullptr);
    }
    std::string Written() {
        std::string text;
        char buffer[256];
        ssize_t n;
        while ((n = read(out_read_, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
        return text;
    }

    int in_read_ = -1, in_write_ = -1, out_read_ = -1, out_write_ = -1;
};

TEST_F(TerminalConsoleOnPipes, OutputThatIsNoTerminalGetsNoEscapeSequences) {
    dos::terminal::TerminalConsole console(in_read_, out_write_);
    console.Write("Choice: ", 8);
    console.Clear();
    console.Tone(600);
    console.Tone(0);
    EXPECT_EQ(Written(), "Choice: \f\a");
}

TEST_F(TerminalConsoleOnPipes, SleepWaitsAndKeysTypedMeanwhileStay) {
    dos::terminal::TerminalConsole console(in_read_, out_write_);
    std::thread typist([this] {
        std::this_thread::sleep_for(20ms);
        ASSERT_EQ(write(in_write_, "y", 1), 1);
    });
    auto start = Clock::now();
    console.Sleep(100);
    EXPECT_GE(Clock::now() - start, 100ms);
    typist.join();
    EXPECT_TRUE(console.KeyWaiting());
    EXPECT_EQ(console.ReadKey(), 'y');
}

TEST_F(TerminalConsoleOnPipes, WaitingAtTheEndOfInputCallsTheHandler) {
    dos::terminal::TerminalConsole console(in_read_, out_write_);
    dos::SetEndOfInput(ThrowInputEnded);
    ASSERT_EQ(write(in_write_, "n", 1), 1);
    close(in_write_);
    in_write_ = -1;
    console.WaitKey();
    EXPECT_EQ(console.ReadKey(), 'n');
    EXPECT_FALSE(console.KeyWaiting());
    EXPECT_THROW(console.WaitKey(), InputEnded);
    EXPECT_THROW(console.ReadKey(), InputEnded);
}

TEST(EndOfInput, DefaultHandlerEndsTheProgramWithStatusZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            dos::SetEndOfInput(nullptr);
            dos::EndOfInput();
        },
        ::testing::ExitedWithCode(0), "");
}

// ---------------------------------------------------------------- visible text

struct VisibleCase {
    const char* name;
    std::string text;
    std::string shown;
};

TEST(VisibleText, OnlyLineFeedBackspaceAndBellStayControls) {
    const VisibleCase cases[] = {
        {"plain text", "C:\\BIDS.TXT", "C:\\BIDS.TXT"},
        {"kept controls", "a\nb\bc\a", "a\nb\bc\a"},
        {"escape sequence", "\x1b[2J", "^[[2J"},
        {"carriage return and tab", "a\rb\tc", "a^Mb^Ic"},
        {"NUL and the last C0 control", std::string("\0\x1f", 2), "^@^_"},
        {"DEL", "\x7f", "^?"},
        {"UTF-8 C1 controls", "\xc2\x80\xc2\x9b\xc2\x9f", "M-^@M-^[M-^_"},
        {"UTF-8 letters stay", "\xc2\xa0\xc3\xa9\xe2\x82\xac", "\xc2\xa0\xc3\xa9\xe2\x82\xac"},
        {"lone lead byte at the end", "a\xc2", "a\xc2"},
        {"empty", "", ""},
    };
    for (const VisibleCase& c : cases) EXPECT_EQ(dos::VisibleText(c.text), c.shown) << c.name;
}

// ---------------------------------------------------------------- the console calls

class RecordingConsole : public dos::ConsoleDevice {
public:
    void Write(const char* text, std::size_t length) override { writes.emplace_back(text, length); }
    void Clear() override { calls += "clear;"; }
    int ReadKey() override {
        calls += "read;";
        return 'k';
    }
    bool KeyWaiting() override {
        calls += "waiting;";
        return waiting;
    }
    void WaitKey() override { calls += "wait;"; }
    void Tone(unsigned hertz) override { calls += "tone " + std::to_string(hertz) + ";"; }
    void Sleep(unsigned milliseconds) override { calls += "sleep " + std::to_string(milliseconds) + ";"; }

    std::vector<std::string> writes;
    std::string calls;
    bool waiting = false;
};

class ConsoleCalls : public ::testing::Test {
protected:
    void SetUp() override { previous_ = dos::SetConsole(&device_); }
    void TearDown() override { EXPECT_EQ(dos::SetConsole(previous_), &device_); }

    RecordingConsole device_;
    dos::ConsoleDevice* previous_ = nullptr;
};

struct PrintCase {
    const char* name;
    int (*print)();
    int count;           // what printf returns: the characters formatted
    std::string written;  // what reaches the device, in one write
};

const std::string LongText(5000, 'w');

TEST_F(ConsoleCalls, PrintfFormatsAndWritesOnceWhatIsVisible) {
    const PrintCase cases[] = {
        {"a prompt without a newline", [] { return dos::printf("\n\nChoice: "); }, 10, "\n\nChoice: "},
        {"directives", [] { return dos::printf("%s-%c%%", "ab", 'x'); }, 5, "ab-x%"},
        {"backspace erases", [] { return dos::printf("%c %c", 8, 8); }, 3, "\b \b"},
        {"escape in a value", [] { return dos::printf("[%s]", "\x1b[2J"); }, 6, "[^[[2J]"},
        {"longer than the stack buffer",
         [] { return dos::printf("<%s|%s>", LongText.c_str(), "\x1b"); }, 5004,
         "<" + LongText + "|^[>"},
    };
    for (const PrintCase& c : cases) {
        device_.writes.clear();
        EXPECT_EQ(c.print(), c.count) << c.name;
        ASSERT_EQ(device_.writes.size(), 1u) << c.name;
        EXPECT_EQ(device_.writes[0], c.written) << c.name;
    }
}

TEST_F(ConsoleCalls, EmptyTextWritesNothing) {
    EXPECT_EQ(dos::printf("%s", ""), 0);
    EXPECT_TRUE(device_.writes.empty());
}

TEST_F(ConsoleCalls, EveryCallReachesTheInstalledDevice) {
    dos::clrscr();
    EXPECT_EQ(dos::kbhit(), 0);
    device_.waiting = true;
    EXPECT_EQ(dos::kbhit(), 1);
    dos::kbwait();
    EXPECT_EQ(dos::getch(), 'k');
    dos::sound(600);
    dos::delay(100);
    dos::nosound();
    EXPECT_EQ(device_.calls, "clear;waiting;waiting;wait;read;tone 600;sleep 100;tone 0;");
}

TEST_F(ConsoleCalls, SetConsoleReturnsTheDeviceItReplaces) {
    RecordingConsole other;
    EXPECT_EQ(dos::SetConsole(&other), &device_);
    dos::clrscr();
    EXPECT_EQ(dos::SetConsole(&device_), &other);
    EXPECT_EQ(other.calls, "clear;");
    EXPECT_EQ(device_.calls, "");
}

TEST(EndOfInput, CallsTheInstalledHandler) {
    dos::SetEndOfInput(ThrowInputEnded);
    EXPECT_THROW(dos::EndOfInput(), InputEnded);
    dos::SetEndOfInput(nullptr);
}

}  // namespace
