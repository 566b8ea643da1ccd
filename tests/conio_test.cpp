// The console layer without a terminal: the key decoder, the keyboard reader
// on pipes and sockets, the display (glyphs, the cursor's column, the kept
// screen), and printf and the other console calls through a recording device.
// The terminal side's tests are POSIX ones; the rest run on DOS as well.
#ifndef __DJGPP__
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/conio/conio.h"
#include "platform/conio/display.h"
#ifndef __DJGPP__
#include "platform/posix/terminal.h"
#endif
#include "support/key_read.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------- decoder
#ifndef __DJGPP__

using posix::Keyboard;
using posix::KeyDecoder;

// Feeds every byte, then says the input has ended.
std::vector<int> Decode(const std::string& bytes) {
    KeyDecoder decoder;
    std::vector<int> codes;
    auto take = [&](const posix::Keys& keys) {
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
        {"Home and End, VT220 and rxvt",
         "\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
         {0, 71, 0, 79, 0, 71, 0, 79}},
        {"Ins Del PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {0, 82, 0, 83, 0, 73, 0, 81}},
        {"F1 to F4, SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {0, 59, 0, 60, 0, 61, 0, 62}},
        {"F1 to F5, VT220",
         "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~",
         {0, 59, 0, 60, 0, 61, 0, 62, 0, 63}},
        {"F6 to F10",
         "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
         {0, 64, 0, 65, 0, 66, 0, 67, 0, 68}},
        {"F1 to F5, Linux console",
         "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
         {0, 59, 0, 60, 0, 61, 0, 62, 0, 63}},
        {"modifiers give the plain key",
         "\x1b[1;5A\x1b[3;2~\x1b[1;2P\x1bO5P\x1b[15;3~",
         {0, 72, 0, 83, 0, 59, 0, 59, 0, 63}},
        {"lone Esc at the end", "a\x1b", {'a', 27}},
        {"Esc twice", "\x1b\x1b", {27, 27}},
        {"Esc twice, then an arrow", "\x1b\x1b[A", {27, 0, 72}},
        {"Esc and a letter, as Alt sends it", "\x1bxy", {27, 'x', 'y'}},
        {"Esc and a digit sent together",
         "\x1b"
         "3",
         {27, '3'}},
        {"Esc and Enter", "\x1b\ry", {27, 13, 'y'}},
        {"Esc and Backspace as DEL", "\x1b\x7f", {27, 8}},
        {"Esc and a line feed", "\x1b\n", {27, 13}},
        {"Esc and [ with nothing after", "\x1b[", {27, '['}},
        {"Esc and O with nothing after", "y\x1bO", {'y', 27, 'O'}},
        {"unknown key number dropped", "\x1b[99~y", {'y'}},
        {"unknown final dropped", "\x1b[Zy\x1bOxy", {'y', 'y'}},
        {"focus report dropped", "\x1b[I\x1b[Oy", {'y'}},
        {"mouse report dropped", "\x1b[<0;12;5My", {'y'}},
        {"cursor report is no F3", "\x1b[12;40Ry", {'y'}},
        {"private marker dropped", "\x1b[?1~y", {'y'}},
        {"broken sequence dropped, the byte counts", "\x1b[1\ry", {13, 'y'}},
        {"sequence broken by a new one", "\x1b[\x1b[B", {0, 80}},
        {"partial sequence at the end dropped", "y\x1b[1;", {'y'}},
        {"partial SS3 at the end dropped", "y\x1bO5", {'y'}},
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
#endif

// ---------------------------------------------------------------- keys

using conio::keys::KeyRead;
namespace KeyWait = conio::keys::KeyWait;

// Piped and redirected keys: every byte one key, only a line feed turned
// into Enter; 127 stays 127, which no screen takes for Backspace.
TEST(Keys, ARedirectedByteIsItsOwnKeyButALineFeedIsEnter) {
    const std::pair<unsigned char, int> cases[] = {
        {'\n', 13}, {'\r', 13}, {127, 127}, {8, 8}, {27, 27}, {0xE9, 0xE9}, {'y', 'y'}, {0, 0},
    };
    for (const auto& [byte, key] : cases)
        EXPECT_EQ(conio::keys::RedirectedKey(byte), key) << int{byte};
}

TEST(Keys, AReadNamesItsOutcomeAndOnlyAKeyHasACode) {
    EXPECT_TRUE(KeyRead::Key(0).IsKey()) << "0, the prefix of an extended key, is a key";
    EXPECT_FALSE(KeyRead::Key(0).IsEnded());
    EXPECT_TRUE(KeyRead::Ended().IsEnded());
    EXPECT_FALSE(KeyRead::Ended().IsKey());
    EXPECT_TRUE(KeyRead::ScreenLost().IsScreenLost());
    EXPECT_FALSE(KeyRead::ScreenLost().IsKey());
    EXPECT_NE(KeyRead::Ended(), KeyRead::ScreenLost());
    EXPECT_NE(KeyRead::Key(0), KeyRead::Ended());
    EXPECT_EQ(KeyRead::Key(255).Code(), 255);
}

TEST(Keys, TheRingGivesKeysInOrderAndDropsWhatAFullRingCantHold) {
    conio::keys::KeyRing<4> ring;
    for (int round = 0; round < 3; ++round) {  // around the ring's end and back
        ring.Push(1);
        EXPECT_EQ(ring.Pop(), 1);
        EXPECT_EQ(ring.Room(), 4u);
        for (unsigned char key = 10; key < 16; ++key) ring.Push(key);
        EXPECT_EQ(ring.Room(), 0u);
        std::vector<int> got;
        while (!ring.Empty()) got.push_back(ring.Pop());
        EXPECT_EQ(got, (std::vector<int>{10, 11, 12, 13})) << "round " << round;
    }
}

// ---------------------------------------------------------------- keyboard
#ifndef __DJGPP__

using posix::KeyBytes;

// The keyboard's time in a test: it stands still but when the test moves
// it, or when the keyboard waits for input that isn't there: such a wait
// returns at once, with its time gone by. Only a wait without a limit
// really waits.
class MovedTime : public posix::KeyboardTime {
public:
    long long NowNs() override { return now_.count(); }
    int Poll(pollfd* fds, nfds_t count, int timeout) override {
        int ready = poll(fds, count, timeout < 0 ? -1 : 0);
        if (ready == 0 && timeout > 0) now_ += std::chrono::milliseconds(timeout);
        return ready;
    }
    void Move(std::chrono::nanoseconds by) { now_ += by; }
    std::chrono::nanoseconds Now() const { return now_; }

private:
    std::chrono::nanoseconds now_ = 1h;
};

// Every key until the input ends, as codes.
std::vector<int> KeysToTheEnd(Keyboard& keyboard) {
    std::vector<int> codes;
    for (KeyRead read = keyboard.ReadKey(); read.IsKey(); read = keyboard.ReadKey())
        codes.push_back(read.Code());
    return codes;
}

// A keyboard over one end of a pipe or a socket pair; the test writes into
// the other end. The bytes are decoded as a terminal's unless a test says
// otherwise.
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
    // A fresh pair of ends.
    void Reopen() {
        TearDown();
        SetUp();
    }

    int read_ = -1;
    int write_ = -1;
};

INSTANTIATE_TEST_SUITE_P(Channels, KeyboardTest, ::testing::Values(Channel::Pipe, Channel::Socket),
                         [](const auto& info) {
                             return info.param == Channel::Pipe ? "Pipe" : "Socket";
                         });

TEST_P(KeyboardTest, KbhitReportsTheKeyWithoutConsumingIt) {
    Keyboard keyboard(read_, KeyBytes::Terminal);
    EXPECT_FALSE(keyboard.KeyWaiting());
    Type("x");
    EXPECT_TRUE(keyboard.KeyWaiting());
    EXPECT_TRUE(keyboard.KeyWaiting());
    EXPECT_EQ(keyboard.ReadKey(), KeyRead::Key('x'));
    EXPECT_FALSE(keyboard.KeyWaiting());
}

TEST_P(KeyboardTest, KeysTypedBeforeTheKeyboardExistedAreSeen) {
    Type("q");
    Keyboard keyboard(read_, KeyBytes::Terminal);
    EXPECT_TRUE(keyboard.KeyWaiting());
    EXPECT_EQ(keyboard.ReadKey(), KeyRead::Key('q'));
}

TEST_P(KeyboardTest, ManyKeysTypedAheadAllArriveInOrder) {
    std::string typed;
    for (int i = 0; i < 1000; ++i) typed += static_cast<char>('a' + i % 26);
    Type(typed);
    Keyboard keyboard(read_, KeyBytes::Terminal);
    std::string got;
    // Only kbhit looks for more: a buffer filled by one read must not hide
    // what is still waiting.
    while (keyboard.KeyWaiting()) got += static_cast<char>(keyboard.ReadKey().Code());
    EXPECT_EQ(got, typed);
}

TEST_P(KeyboardTest, LoneEscapeComesAfterAShortWait) {
    MovedTime time;
    Keyboard keyboard(read_, KeyBytes::Terminal, time);
    Type("\x1b");
    EXPECT_FALSE(keyboard.KeyWaiting()) << "an arrow key's first byte must not show as Esc";
    auto start = time.Now();
    EXPECT_EQ(keyboard.ReadKey(), KeyRead::Key(27));
    EXPECT_GE(time.Now() - start, 40ms);
    EXPECT_EQ(time.Now() - start, 50ms) << "one wait, as long as the rest of a sequence may take";
    EXPECT_FALSE(keyboard.KeyWaiting());

    Type("\x1b");
    EXPECT_FALSE(keyboard.KeyWaiting());
    time.Move(49ms);
    EXPECT_FALSE(keyboard.KeyWaiting()) << "not before its time is up";
    time.Move(21ms);
    EXPECT_TRUE(keyboard.KeyWaiting()) << "kbhit sees the lone Esc once its time is up";
    EXPECT_EQ(keyboard.ReadKey(), KeyRead::Key(27));
}

TEST_P(KeyboardTest, SequenceSplitAcrossWritesIsStillOneKey) {
    MovedTime time;
    Keyboard keyboard(read_, KeyBytes::Terminal, time);
    Type("\x1b[");
    EXPECT_FALSE(keyboard.KeyWaiting());
    time.Move(49ms);  // the rest comes late, but in time
    Type("A");
    EXPECT_EQ(keyboard.ReadKey(), KeyRead::Key(0));
    EXPECT_EQ(keyboard.ReadKey(), KeyRead::Key(72));

    // Too late: what came before it is two keys, and the rest starts anew.
    Type("\x1b[");
    EXPECT_FALSE(keyboard.KeyWaiting());
    time.Move(50ms);
    Type("A");
    std::vector<int> got;
    while (keyboard.KeyWaiting()) got.push_back(keyboard.ReadKey().Code());
    EXPECT_EQ(got, (std::vector<int>{27, '[', 'A'}));
}

// Redirected keys are not decoded: Esc and what follows it are keys at
// once, 127 is no Backspace, a line feed is Enter.
TEST_P(KeyboardTest, RedirectedBytesAreOneKeyEachAtOnce) {
    Keyboard keyboard(read_, KeyBytes::Redirected);
    Type("2\x1bO4\x1b[A\x7f\n\r\x1b");
    EXPECT_TRUE(keyboard.KeyWaiting());
    std::vector<int> got;
    while (keyboard.KeyWaiting()) got.push_back(keyboard.ReadKey().Code());
    EXPECT_EQ(got, (std::vector<int>{'2', 27, 'O', '4', 27, '[', 'A', 127, 13, 13, 27}))
        << "the last Esc without waiting for more";
}

TEST_P(KeyboardTest, WaitingBlocksUntilAKeyComesAndReadsNone) {
    Keyboard keyboard(read_, KeyBytes::Terminal);
    std::thread typist([this] {
        std::this_thread::sleep_for(50ms);
        Type("k");
    });
    auto start = Clock::now();
    EXPECT_EQ(keyboard.WaitKey(), KeyWait::KeyWaiting);
    EXPECT_GE(Clock::now() - start, 40ms);
    EXPECT_EQ(keyboard.WaitKey(), KeyWait::KeyWaiting) << "at once, the key still there";
    EXPECT_EQ(keyboard.ReadKey(), KeyRead::Key('k'));
    typist.join();
}

// A byte in the wake pipe ends a wait, as the screen was lost, is dropped,
// and loses no key.
TEST_P(KeyboardTest, WakeDescriptorEndsAWaitWithoutAKey) {
    int wake[2];
    ASSERT_EQ(pipe(wake), 0);
    fcntl(wake[0], F_SETFL, O_NONBLOCK);
    Keyboard keyboard(read_, KeyBytes::Terminal);
    keyboard.SetWake(wake[0]);
    ASSERT_EQ(write(wake[1], "ww", 2), 2);
    EXPECT_EQ(keyboard.ReadKey(), KeyRead::ScreenLost());
    std::thread later([&] {
        std::this_thread::sleep_for(30ms);
        ASSERT_EQ(write(wake[1], "w", 1), 1);
    });
    EXPECT_EQ(keyboard.WaitKey(), KeyWait::ScreenLost);
    later.join();
    Type("a");
    EXPECT_EQ(keyboard.ReadKey(), KeyRead::Key('a')) << "the wake pipe was drained";
    close(wake[0]);
    close(wake[1]);
}

TEST_P(KeyboardTest, EndOfInputComesAfterTheLastKeys) {
    for (KeyBytes bytes : {KeyBytes::Terminal, KeyBytes::Redirected}) {
        Reopen();
        Keyboard keyboard(read_, bytes);
        Type("ab\x1b");
        EndInput();
        EXPECT_EQ(KeysToTheEnd(keyboard), (std::vector<int>{'a', 'b', 27}));
        EXPECT_FALSE(keyboard.KeyWaiting());
        EXPECT_EQ(keyboard.WaitKey(), KeyWait::Ended);
        EXPECT_EQ(keyboard.ReadKey(), KeyRead::Ended()) << "and stays ended";
    }
}

TEST_P(KeyboardTest, EndOfInputIsSeenByKbhitWithoutBlocking) {
    Keyboard keyboard(read_, KeyBytes::Terminal);
    EXPECT_FALSE(keyboard.InputEnded());
    EndInput();
    EXPECT_FALSE(keyboard.KeyWaiting());
    EXPECT_TRUE(keyboard.InputEnded()) << "the test that found no key saw the end";
    EXPECT_EQ(keyboard.WaitKey(), KeyWait::Ended);
}

// The descriptor's open file description is shared with the shell: the
// keyboard reads from it and changes none of its flags or its owner.
TEST_P(KeyboardTest, DescriptorFlagsAndOwnerAreNeverChanged) {
    int flags = fcntl(read_, F_GETFL);
    int owner = fcntl(read_, F_GETOWN);
    Keyboard keyboard(read_, KeyBytes::Terminal);
    EXPECT_FALSE(keyboard.KeyWaiting());
    Type("d\x1b");
    EXPECT_TRUE(keyboard.KeyWaiting());
    EXPECT_EQ(fcntl(read_, F_GETFL), flags);
    EXPECT_EQ(fcntl(read_, F_GETOWN), owner);
    EXPECT_EQ(keyboard.ReadKey(), KeyRead::Key('d'));
    EXPECT_EQ(keyboard.ReadKey(), KeyRead::Key(27));
    EXPECT_EQ(fcntl(read_, F_GETFL), flags);
    EXPECT_EQ(fcntl(read_, F_GETOWN), owner);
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
        Keyboard keyboard(fd, KeyBytes::Redirected);
        EXPECT_TRUE(keyboard.KeyWaiting());
        EXPECT_EQ(keyboard.ReadKey(), KeyRead::Key('a'));
        EXPECT_EQ(keyboard.ReadKey(), KeyRead::Key(27));
        EXPECT_EQ(keyboard.ReadKey(), KeyRead::Key('O'));
        EXPECT_EQ(keyboard.ReadKey(), KeyRead::Key('S'));
        EXPECT_FALSE(keyboard.KeyWaiting());
        // Bytes added after the end was seen are not read.
        std::ofstream(keys.Path(), std::ios::app) << "z";
        EXPECT_FALSE(keyboard.KeyWaiting());
        EXPECT_EQ(keyboard.ReadKey(), KeyRead::Ended());
    }
    close(fd);
}

TEST(KeyboardOnFiles, NullDeviceHasNoKeys) {
    int fd = open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 0);
    {
        Keyboard keyboard(fd, KeyBytes::Redirected);
        EXPECT_FALSE(keyboard.KeyWaiting());
        EXPECT_EQ(keyboard.ReadKey(), KeyRead::Ended());
        EXPECT_EQ(keyboard.WaitKey(), KeyWait::Ended);
    }
    close(fd);
}

TEST(KeyboardOnFiles, ClosedDescriptorHasNoKeys) {
    int fd = open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 0);
    close(fd);
    Keyboard keyboard(fd, KeyBytes::Redirected);
    EXPECT_FALSE(keyboard.KeyWaiting());
    EXPECT_EQ(keyboard.ReadKey(), KeyRead::Ended());
}

// ---------------------------------------------------------------- terminal device on pipes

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
    }
    void Type(const std::string& keys) {
        ASSERT_EQ(write(in_write_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    std::string Written() {
        std::string text;
        char buffer[256];
        ssize_t n;
        while ((n = read(out_read_, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        return text;
    }

    int in_read_ = -1, in_write_ = -1, out_read_ = -1, out_write_ = -1;
};

// Output that is no terminal gets the text, a form feed for a new screen,
// and neither escape sequences nor the bell; it has no width to wrap at.
TEST_F(TerminalConsoleOnPipes, OutputThatIsNoTerminalGetsTextAndFormFeedsOnly) {
    posix::TerminalConsole console(in_read_, out_write_);
    console.Write("Choice: ", 8);
    console.Clear();
    console.Tone(600);
    console.Tone(0);
    EXPECT_EQ(Written(), "Choice: \f");
    EXPECT_EQ(console.Columns(), 0);
}

// A program that shares the output may make it non-blocking: what does not
// fit the pipe now waits until the reader has made room, and nothing is
// lost. An output that fails ends the writing, at once.
TEST_F(TerminalConsoleOnPipes, WritesEverythingToAnOutputMadeNonBlockingAndStopsAtAFailure) {
    fcntl(out_write_, F_SETFL, fcntl(out_write_, F_GETFL) | O_NONBLOCK);
    posix::TerminalConsole console(in_read_, out_write_);
    std::string screens;
    for (int i = 0; screens.size() < 300000; ++i) screens += std::to_string(i) + ' ';
    std::string got;
    std::thread reader([&] {
        char buffer[4096];
        for (;;) {
            pollfd ready{out_read_, POLLIN, 0};
            poll(&ready, 1, -1);
            ssize_t n = read(out_read_, buffer, sizeof buffer);
            if (n == 0) break;  // the writer is done
            if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
        }
    });
    console.Write(screens.data(), screens.size());
    close(out_write_);
    out_write_ = -1;
    reader.join();
    EXPECT_EQ(got.size(), screens.size());
    EXPECT_TRUE(got == screens);

    posix::WriteAll(-1, "no descriptor", 13);  // returns, and tries no more
}

TEST_F(TerminalConsoleOnPipes, KeysFromAPipeAreTakenByteByByte) {
    posix::TerminalConsole console(in_read_, out_write_);
    Type("\x1b[B\x7f\n");
    std::vector<int> got;
    while (console.KeyWaiting()) got.push_back(console.ReadKey().Code());
    EXPECT_EQ(got, (std::vector<int>{27, '[', 'B', 127, 13}));
}

TEST_F(TerminalConsoleOnPipes, SleepWaitsAndKeysTypedMeanwhileStay) {
    posix::TerminalConsole console(in_read_, out_write_);
    std::thread typist([this] {
        std::this_thread::sleep_for(20ms);
        Type("y");
    });
    auto start = Clock::now();
    console.Sleep(100);
    EXPECT_GE(Clock::now() - start, 100ms);
    typist.join();
    EXPECT_TRUE(console.KeyWaiting());
    EXPECT_EQ(console.ReadKey(), KeyRead::Key('y'));
}

TEST_F(TerminalConsoleOnPipes, WaitingAndReadingAtTheEndOfInputSaySo) {
    posix::TerminalConsole console(in_read_, out_write_);
    Type("n");
    close(in_write_);
    in_write_ = -1;
    EXPECT_EQ(console.WaitKey(), KeyWait::KeyWaiting);
    EXPECT_EQ(console.ReadKey(), KeyRead::Key('n'));
    EXPECT_FALSE(console.KeyWaiting());
    EXPECT_EQ(console.WaitKey(), KeyWait::Ended);
    EXPECT_EQ(console.ReadKey(), KeyRead::Ended());
    EXPECT_EQ(console.ReadKey(), KeyRead::Ended()) << "and stays ended";
}
#endif

// ---------------------------------------------------------------- the display

using conio::Display;

std::string g_sunk;  // what the display under test has handed on

void Sink(const char* bytes, std::size_t length) { g_sunk.append(bytes, length); }

// Runs a script of display calls and returns the bytes made: "T:" program
// text, "D:" data, "B" one step back, "C" a clear, "R" a replay; steps are
// separated by '|' (text and data can't hold one).
struct Shown {
    std::string bytes;
    bool at_line_start;
};

Shown Play(conio::Display& display, const std::string& script) {
    g_sunk.clear();
    std::size_t at = 0;
    while (at <= script.size()) {
        std::size_t end = script.find('|', at);
        if (end == std::string::npos) end = script.size();
        std::string step = script.substr(at, end - at);
        if (step.rfind("T:", 0) == 0) display.Text(step.data() + 2, step.size() - 2);
        if (step.rfind("D:", 0) == 0) display.Data(step.data() + 2, step.size() - 2);
        if (step == "B") display.Back();
        if (step == "C") display.Clear();
        if (step == "R") display.Replay();
        at = end + 1;
    }
    display.Flush();
    return {g_sunk, display.AtLineStart()};
}

namespace Glyphs = conio::Glyphs;

struct GlyphCase {
    const char* name;
    std::string data;
    std::string screen;      // on a screen in UTF-8: every byte's glyph
    std::string utf8_text;   // into a file or pipe in UTF-8
    std::string cp437_text;  // into a file or pipe in code page 437
    std::string ascii;       // anywhere else
};

// Each byte is one column: as itself when printable ASCII, else its code
// page 437 glyph in the output's form; a control never reaches a file or
// pipe as itself. A row as wide as the data is full after it, so the step
// back goes to the last column by number.
TEST(Display, EveryDataByteShowsAsOneInertColumn) {
    const GlyphCase cases[] = {
        {"plain text", "C:\\BIDS.TXT", "C:\\BIDS.TXT", "C:\\BIDS.TXT", "C:\\BIDS.TXT",
         "C:\\BIDS.TXT"},
        {"backspace and bell", "a\b\a", "a\xe2\x97\x98\xe2\x80\xa2", "a??", "a??", "a??"},
        {"escape sequence", "\x1b[2J", "\xe2\x86\x90[2J", "?[2J", "?[2J", "?[2J"},
        {"carriage return, line feed, tab, form feed", "\r\n\t\f",
         "\xe2\x99\xaa\xe2\x97\x99\xe2\x97\x8b\xe2\x99\x80", "????", "????", "????"},
        {"NUL and the last C0 control", std::string("\0\x1f", 2), " \xe2\x96\xbc", "??", "??",
         "??"},
        {"DEL", "\x7f", "\xe2\x8c\x82", "?", "?", "?"},
        {"8-bit CSI", "\x9b", "\xc2\xa2", "\xc2\xa2", "\x9b", "?"},
        {"UTF-8 e acute is two bytes, two glyphs", "\xc3\xa9", "\xe2\x94\x9c\xe2\x8c\x90",
         "\xe2\x94\x9c\xe2\x8c\x90", "\xc3\xa9", "??"},
        {"the last byte", "\xff", "\xc2\xa0", "\xc2\xa0", "\xff", "?"},
        {"a C1 control in UTF-8", "\xc2\x9b", "\xe2\x94\xac\xc2\xa2", "\xe2\x94\xac\xc2\xa2",
         "\xc2\x9b", "??"},
    };
    for (const GlyphCase& c : cases) {
        const std::pair<Glyphs::Type, const std::string&> forms[] = {
            {Glyphs::Utf8Screen, c.screen},
            {Glyphs::Utf8Text, c.utf8_text},
            {Glyphs::Cp437Text, c.cp437_text},
            {Glyphs::Ascii, c.ascii}};
        for (const auto& [glyphs, shown] : forms) {
            Display display(Sink);
            display.SetShape(static_cast<int>(c.data.size()), glyphs);
            std::string last_column = "\x1b[" + std::to_string(c.data.size()) + "G";
            EXPECT_EQ(Play(display, "D:" + c.data + "|B").bytes, shown + last_column)
                << c.name << ", form " << static_cast<int>(glyphs);
        }
    }
}

// Every byte but NUL (blank, as on the DOS screen) has a glyph of its own
// on a UTF-8 terminal, and none of them holds a byte a terminal acts on.
TEST(Display, GlyphsAreDistinctAndHoldNoControlByte) {
    std::set<std::string> glyphs;
    for (int byte = 0; byte < 256; ++byte) {
        Display display(Sink);
        display.SetShape(80, Glyphs::Utf8Screen);
        char b = static_cast<char>(byte);
        g_sunk.clear();
        display.Data(&b, 1);
        display.Flush();
        std::string shown = g_sunk;
        glyphs.insert(shown);
        for (unsigned char c : shown) EXPECT_FALSE(c < 0x20 || c == 0x7f) << "byte " << byte;
        // One byte of printable ASCII, or a UTF-8 lead byte and its
        // continuation bytes: never a raw C1 control.
        unsigned char lead = static_cast<unsigned char>(shown[0]);
        if (shown.size() == 1)
            EXPECT_LT(lead, 0x80) << "byte " << byte;
        else
            EXPECT_GE(lead, 0xc2) << "byte " << byte;
    }
    EXPECT_EQ(glyphs.size(), 255u);
    EXPECT_EQ(glyphs.count(" "), 1u);
}

struct TrackCase {
    const char* name;
    int columns;
    std::string script;
    std::string bytes;
    bool at_line_start;
};

// The cursor's column as a terminal that wraps like xterm moves it, and
// the bytes that move it back.
TEST(Display, BackspaceFollowsTheCursorOverWraps) {
    const TrackCase cases[] = {
        {"program text moves", 10, "T:ab\ncd\rx", "ab\ncd\rx", false},
        {"backspace in a row", 10, "T:abc|B|T: |B", "abc\b \b", false},
        {"nothing left of a line's start", 10, "T:ab\n|B", "ab\n", true},
        {"nothing left of the home position", 10, "B", "", true},
        {"the last column written: back to it", 4, "T:abcd|B|T: |B", "abcd\x1b[4G \x1b[4G", false},
        {"the start of a wrapped row: to the end of the row above", 4, "T:abcde|B|B|T: |B",
         "abcde\b\x1b[A\x1b[4G \x1b[4G", false},
        {"erased over two wraps", 3, "D:abcdefg|B|B|B|B|B",
         "abcdefg\b\x1b[A\x1b[3G\b\b\x1b[A\x1b[3G", false},
        {"a line feed ends the wrapped rows", 3, "D:abcd|T:\n|B", "abcd\n", true},
        {"a carriage return keeps them", 3, "D:abcd|T:\r|B", "abcd\r\x1b[A\x1b[3G", false},
        {"a full row is not at a line's start", 3, "D:abc", "abc", false},
        {"unknown width: no wrap, no sequence", 0, "D:abcdef|B|B", "abcdef\b\b", false},
        {"unknown width, at the start", 0, "B|D:a|B|B", "a\b", true},
        {"a clear forgets the wraps", 3, "D:abcd|C|B", "abcd", true},
    };
    for (const TrackCase& c : cases) {
        Display display(Sink);
        display.SetShape(c.columns, Glyphs::Ascii);
        Shown shown = Play(display, c.script);
        EXPECT_EQ(shown.bytes, c.bytes) << c.name;
        EXPECT_EQ(shown.at_line_start, c.at_line_start) << c.name;
    }
}

TEST(Display, ReplayShowsWhatWasKeptSinceTheClearInTheNewShape) {
    Display display(Sink);
    display.SetShape(4, Glyphs::Ascii);
    Play(display, "T:gone\n|C|T:ab\n|D:cdef\x1b|B|B|T:\a");
    display.SetShape(3, Glyphs::Utf8Screen);
    Shown again = Play(display, "R");
    // The bell rang once and is not rung again; the rest is drawn anew,
    // wrapped at the new width: the two steps back end in the first column
    // of the row the Esc began, one more goes up over the wrap.
    EXPECT_EQ(again.bytes, "ab\ncdef\xe2\x86\x90\b\b");
    EXPECT_EQ(Play(display, "B").bytes, "\x1b[A\x1b[3G");
    Shown twice = Play(display, "R");
    EXPECT_EQ(twice.bytes, "ab\ncdef\xe2\x86\x90\b\b\x1b[A\x1b[3G")
        << "a replay keeps nothing more than what was shown";
}

// What is kept is bounded; the oldest whole lines go first, so the replay
// begins at a line's start with the newest text.
TEST(Display, KeptTextIsBoundedAndLosesItsOldestLines) {
    auto display = std::make_unique<Display>(Sink);
    display->SetShape(0, Glyphs::Ascii);
    std::string line = std::string(99, 'x') + "\n";
    std::string all;
    for (int i = 0; i < 400; ++i) {
        std::string numbered = std::to_string(i) + line;
        display->Text(numbered.data(), numbered.size());
        all += numbered;
    }
    display->Flush();
    std::string replayed = Play(*display, "R").bytes;
    EXPECT_LE(replayed.size(), sys::DisplayKeptUnits);
    EXPECT_GT(replayed.size(), sys::DisplayKeptUnits - 2 * line.size());
    EXPECT_TRUE(all.ends_with(replayed));
    EXPECT_EQ(all[all.size() - replayed.size() - 1], '\n') << "the replay starts a line";
}

// ---------------------------------------------------------------- the locale
#ifndef __DJGPP__

TEST(Locale, Utf8IsTakenFromTheFirstLocaleVariableSet) {
    struct Case {
        const char* all;
        const char* ctype;
        const char* lang;
        bool utf8;
    };
    const Case cases[] = {
        {nullptr, nullptr, "C.UTF-8", true}, {nullptr, nullptr, "de_DE.utf8@euro", true},
        {nullptr, "en_US.UTF-8", "C", true}, {"C", "en_US.UTF-8", "en_US.UTF-8", false},
        {"", "", "fr_FR.ISO-8859-1", false}, {nullptr, nullptr, "POSIX", false},
        {nullptr, nullptr, nullptr, false},
    };
    const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    std::string saved[3];
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        const char* value = std::getenv(names[i]);
        had[i] = value != nullptr;
        if (value) saved[i] = value;
    }
    for (const Case& c : cases) {
        const char* values[] = {c.all, c.ctype, c.lang};
        for (int i = 0; i < 3; ++i) {
            if (values[i])
                setenv(names[i], values[i], 1);
            else
                unsetenv(names[i]);
        }
        EXPECT_EQ(posix::LocaleIsUtf8(), c.utf8)
            << (c.all ? c.all : "-") << " " << (c.ctype ? c.ctype : "-") << " "
            << (c.lang ? c.lang : "-");
    }
    for (int i = 0; i < 3; ++i) {
        if (had[i])
            setenv(names[i], saved[i].c_str(), 1);
        else
            unsetenv(names[i]);
    }
}
#endif

// ---------------------------------------------------------------- the console calls

// A device that records what reaches it, on a clock the test moves.
class RecordingConsole : public conio::ConsoleDevice {
public:
    void Write(const char* text, std::size_t length) override { written.append(text, length); }
    void Clear() override {
        written += "<clear>";
        calls += "clear;";
    }
    KeyRead ReadKey() override {
        calls += "read;";
        if (ended) return KeyRead::Ended();
        if (lose_before_key) {
            lose_before_key = false;
            lost = true;
            return KeyRead::ScreenLost();
        }
        return KeyRead::Key('k');
    }
    bool KeyWaiting() override {
        calls += "waiting;";
        ++asks;
        return waiting;
    }
    KeyWait::Type WaitKey() override {
        calls += "wait;";
        if (ended) return KeyWait::Ended;
        if (lose_before_key) {
            lose_before_key = false;
            lost = true;
            return KeyWait::ScreenLost;
        }
        return KeyWait::KeyWaiting;
    }
    void Tone(unsigned hertz) override { calls += "tone " + std::to_string(hertz) + ";"; }
    void Sleep(unsigned milliseconds) override {
        calls += "sleep " + std::to_string(milliseconds) + ";";
    }
    unsigned long long ClockMs() override {
        ++clock_reads;
        return now_us / 1000;
    }
    int Columns() override { return columns; }
    conio::Glyphs::Type GlyphForm() override { return glyphs; }
    bool TakeScreenLost() override {
        bool was = lost;
        lost = false;
        return was;
    }

    std::string written;
    std::string calls;
    bool waiting = false;
    int columns = 0;
    conio::Glyphs::Type glyphs = conio::Glyphs::Ascii;
    bool lost = false;
    bool lose_before_key = false;
    bool ended = false;
    unsigned long long now_us = 0;  // the device's clock, in microseconds
    int asks = 0;                   // KeyWaiting calls
    int clock_reads = 0;
};

class ConsoleCalls : public ::testing::Test {
protected:
    void SetUp() override { previous_ = conio::SetConsole(&device_); }
    void TearDown() override { EXPECT_EQ(conio::SetConsole(previous_), &device_); }

    RecordingConsole device_;
    conio::ConsoleDevice* previous_ = nullptr;
};

struct PrintCase {
    const char* name;
    int (*print)();
    int count;            // what printf returns: the characters formatted
    std::string written;  // what reaches the device
};

const std::string LongText(5000, 'w');

TEST_F(ConsoleCalls, PrintfShowsDataInertAndActsOnItsOwnFormat) {
    const PrintCase cases[] = {
        {"a prompt without a newline", [] { return conio::printf("\n\nChoice: "); }, 10,
         "\n\nChoice: "},
        {"directives", [] { return conio::printf("%s-%c%%", "ab", 'x'); }, 5, "ab-x%"},
        {"backspace as %c erases", [] { return conio::printf("ab%c %c", 8, 8); }, 5, "ab\b \b"},
        {"backspace in the format moves", [] { return conio::printf("ab\b"); }, 3, "ab\b"},
        {"backspace in a value shows", [] { return conio::printf("[%s]", "ab\b\b"); }, 6, "[ab??]"},
        {"escape in a value", [] { return conio::printf("[%s]", "\x1b[2J"); }, 6, "[?[2J]"},
        {"line feed as %c shows", [] { return conio::printf("%c\n", '\n'); }, 2, "?\n"},
        {"other directives show as they stand", [] { return conio::printf("%d|", 5); }, 3, "%d|"},
        {"longer than any buffer",
         [] { return conio::printf("<%s|%s>", LongText.c_str(), "\x1b"); }, 5004,
         "<" + LongText + "|?>"},
    };
    for (const PrintCase& c : cases) {
        device_.written.clear();
        EXPECT_EQ(c.print(), c.count) << c.name;
        EXPECT_EQ(device_.written, c.written) << c.name;
    }
}

// The file-name prompt's erase at a wrap: "%c %c" removes the last
// character shown, wherever it stands.
TEST_F(ConsoleCalls, PromptEraseWorksAtTheWrapOfTheDevicesWidth) {
    device_.columns = 8;
    conio::clrscr();
    conio::printf("Name: %s", "abc");
    conio::printf("%c %c", 8, 8);
    conio::printf("%c %c", 8, 8);
    EXPECT_EQ(device_.written, "<clear>Name: abc\b \b\x1b[A\x1b[8G \x1b[8G");
}

TEST_F(ConsoleCalls, LostScreenIsDrawnAgainBeforeTheNextKey) {
    device_.columns = 10;
    conio::clrscr();
    conio::printf("-[%s]-\nName: %s", "T", "ab");
    device_.written.clear();
    device_.lose_before_key = true;
    device_.columns = 5;
    EXPECT_EQ(conio::getch(), 'k');
    EXPECT_EQ(device_.written, "<clear>-[T]-\nName: ab");

    device_.written.clear();
    device_.lose_before_key = true;
    EXPECT_EQ(conio::kbwait(), 0);
    EXPECT_EQ(device_.written, "<clear>-[T]-\nName: ab");

    device_.written.clear();
    device_.lost = true;
    EXPECT_EQ(conio::kbhit(), 0);
    EXPECT_EQ(device_.written, "<clear>-[T]-\nName: ab");
    EXPECT_EQ(conio::kbhit(), 0);
    EXPECT_EQ(device_.written, "<clear>-[T]-\nName: ab") << "drawn once";
}

TEST_F(ConsoleCalls, EmptyTextWritesNothing) {
    EXPECT_EQ(conio::printf("%s", ""), 0);
    EXPECT_TRUE(device_.written.empty());
}

TEST_F(ConsoleCalls, EveryCallReachesTheInstalledDevice) {
    conio::clrscr();
    EXPECT_EQ(conio::kbhit(), 0);
    device_.waiting = true;
    EXPECT_EQ(conio::kbwait(), 0);
    EXPECT_EQ(conio::kbhit(), 1);
    EXPECT_EQ(conio::getch(), 'k');
    conio::sound(600);
    conio::delay(100);
    conio::nosound();
    EXPECT_EQ(device_.calls, "clear;waiting;wait;waiting;read;tone 600;sleep 100;tone 0;");
}

// ---------------------------------------------------------------- kbhit's throttle

// A key typed ahead, before a run or while the program showed a screen or
// waited, is seen by the first test after that console call, whatever the
// tests before it found.
TEST_F(ConsoleCalls, KeysTypedAheadAreSeenAtTheFirstTest) {
    using Call = void (*)();
    const std::pair<const char*, Call> calls[] = {
        {"clrscr", [] { conio::clrscr(); }},
        {"printf", [] { conio::printf("Line %s", "1"); }},
        {"getch", [] { conio::getch(); }},
        {"kbwait", [] { conio::kbwait(); }},
        {"the error beep",
         [] {
             conio::sound(600);
             conio::delay(1);
             conio::nosound();
         }},
    };
    for (const auto& [name, call] : calls) {
        for (int i = 0; i < 100; ++i) conio::kbhit();  // a run that found no key
        call();
        device_.waiting = true;
        EXPECT_EQ(conio::kbhit(), 1) << name;
        device_.waiting = false;
    }
}

// A run of the translator as kbhit sees it: one test per line, each line
// taking line_us on the device's clock; the key arrives at arrival_us.
struct LineRun {
    long tests = 0;
    long long seen_after_us = -1;  // from the key's arrival to the test that saw it
};

LineRun TestEachLine(RecordingConsole& device, unsigned long long line_us,
                     unsigned long long arrival_us, long max_tests) {
    LineRun run;
    conio::clrscr();  // the run's status screen
    device.waiting = false;
    const unsigned long long start = device.now_us;
    while (run.tests < max_tests) {
        device.now_us += line_us;
        ++run.tests;
        device.waiting = device.now_us - start >= arrival_us;
        if (conio::kbhit() != 0) {
            run.seen_after_us = static_cast<long long>(device.now_us - start - arrival_us);
            break;
        }
    }
    return run;
}

const unsigned long long LineTimesUs[] = {1,    40,   300,  700,   999,  1000,
                                          3000, 7000, 9999, 10000, 25000};

// A key that comes during a run pauses it soon: the first test once the
// look interval and a millisecond have passed sees it, if none did before;
// and where lines take as long as the interval or longer, the very next.
TEST_F(ConsoleCalls, AKeyArrivingDuringARunIsSeenWithinTheIntervalOrAtTheNextSlowLine) {
    const long long interval_us = conio::KbhitLookMs * 1000LL;
    for (unsigned long long line_us : LineTimesUs) {
        for (unsigned long long arrival_us = 30000; arrival_us < 90000; arrival_us += 2999) {
            LineRun run = TestEachLine(device_, line_us, arrival_us, 10000000);
            ASSERT_GE(run.seen_after_us, 0) << line_us << " us a line: never seen";
            EXPECT_LT(run.seen_after_us, interval_us + 1000 + static_cast<long long>(line_us))
                << line_us << " us a line, arriving at " << arrival_us;
            if (static_cast<long long>(line_us) >= interval_us) {
                EXPECT_LT(run.seen_after_us, static_cast<long long>(line_us))
                    << line_us << " us a line: not the next test";
            }
        }
    }
}

// However fast or slow the lines, the device is asked at most once per look
// interval, and the clock is read about once per KbhitTestsPerClockRead
// tests, and a few times more per millisecond.
TEST_F(ConsoleCalls, ARunWithoutKeysAsksTheDeviceSeldomAndReadsTheClockSeldom) {
    for (unsigned long long line_us : LineTimesUs) {
        device_.asks = 0;
        device_.clock_reads = 0;
        const unsigned long long second_us = 1000000;
        LineRun run = TestEachLine(device_, line_us, ~0ULL, static_cast<long>(second_us / line_us));
        ASSERT_LT(run.seen_after_us, 0);
        EXPECT_LE(device_.asks, 1 + 1000 / static_cast<int>(conio::KbhitLookMs))
            << line_us << " us a line";
        EXPECT_LE(device_.clock_reads, run.tests / conio::KbhitTestsPerClockRead + 5 * 1000 + 1)
            << line_us << " us a line, " << run.tests << " tests";
    }
}

// A key once seen stays seen, test after test, until it is read: kbhit
// consumes nothing.
TEST_F(ConsoleCalls, AKeySeenIsSeenByEveryTestUntilItIsRead) {
    LineRun run = TestEachLine(device_, 100, 50000, 1000000);
    ASSERT_GE(run.seen_after_us, 0);
    for (int i = 0; i < 3 * conio::KbhitTestsPerClockRead; ++i) {
        device_.now_us += 100;
        ASSERT_EQ(conio::kbhit(), 1) << "test " << i;
    }
    EXPECT_EQ(conio::getch(), 'k');
}

// A screen lost during a run of tests (a resize) is drawn again within the
// tests between two reads of the clock, even while the clock stands still.
TEST_F(ConsoleCalls, ALostScreenIsDrawnAgainDuringARunOfTests) {
    device_.columns = 10;
    conio::clrscr();
    conio::printf("-[%s]-", "Run");
    for (int i = 0; i < 100; ++i) conio::kbhit();
    device_.written.clear();
    device_.lost = true;
    for (int i = 0; i < conio::KbhitTestsPerClockRead; ++i) conio::kbhit();
    EXPECT_EQ(device_.written, "<clear>-[Run]-");
}

TEST_F(ConsoleCalls, SetConsoleReturnsTheDeviceItReplaces) {
    RecordingConsole other;
    EXPECT_EQ(conio::SetConsole(&other), &device_);
    conio::clrscr();
    EXPECT_EQ(conio::SetConsole(&device_), &other);
    EXPECT_EQ(other.calls, "clear;");
    EXPECT_EQ(device_.calls, "");
}

// The end of input comes back to the caller of getch and kbwait, which
// ends its loop; the device is not asked again, and a new device starts
// with input of its own.
TEST_F(ConsoleCalls, EndOfInputIsToldToTheCallerAndStays) {
    EXPECT_FALSE(conio::InputEnded());
    EXPECT_EQ(conio::getch(), 'k');
    EXPECT_EQ(conio::kbwait(), 0);
    EXPECT_FALSE(conio::InputEnded());
    device_.ended = true;
    device_.calls.clear();
    EXPECT_EQ(conio::kbwait(), EOF);
    EXPECT_TRUE(conio::InputEnded());
    EXPECT_EQ(conio::getch(), EOF);
    EXPECT_EQ(conio::kbwait(), EOF);
    EXPECT_EQ(device_.calls, "wait;");

    RecordingConsole other;
    conio::SetConsole(&other);
    EXPECT_FALSE(conio::InputEnded());
    EXPECT_EQ(conio::getch(), 'k');
    other.ended = true;
    EXPECT_EQ(conio::getch(), EOF);
    EXPECT_TRUE(conio::InputEnded());
    conio::SetConsole(&device_);
}

// The console's last line is ended before the terminal is given back, so
// that text written after it stands below the screen; a line already ended
// gets no empty line.
TEST_F(ConsoleCalls, ConsoleEndEndsTheLastLineOnce) {
    conio::printf("Press any key to continue... ");
    conio::ConsoleEnd();
    EXPECT_EQ(device_.written, "Press any key to continue... \n");
    device_.written.clear();
    conio::printf("Finished!\n");
    conio::ConsoleEnd();
    EXPECT_EQ(device_.written, "Finished!\n");
}

}  // namespace
