// The console on a POSIX terminal: the key decoder, the keyboard reader over
// a file descriptor, and the terminal device that the console uses unless
// another one is installed. Only the console layer and its tests include this.
#pragma once

#include <poll.h>

#include <csignal>
#include <cstddef>

#include "platform/conio/conio.h"

namespace posix {

namespace keys = conio::keys;
namespace Glyphs = conio::Glyphs;
using sys::ConsoleDevice;

// Key codes that one input byte completes: none, one, or two (0 and a scan
// code, or Esc and the key that followed it).
struct Keys {
    unsigned char code[2] = {0, 0};
    int count = 0;
};

// Turns the bytes a terminal sends into the codes of a DOS keyboard:
// 127 becomes 8, a line feed becomes Enter (13), a cursor or function key's
// escape sequence becomes 0 and its scan code. Esc followed by a byte that
// begins no known sequence is Esc and then that key, as curses reads it:
// Alt and a letter arrive as Esc and the letter, and so does an Esc that a
// terminal multiplexer held back and sent together with the next key.
// Sequences of an unknown key or of a terminal report give nothing. A lone
// Esc is known only when nothing follows it in time: the caller says so
// with Flush.
class KeyDecoder {
public:
    Keys Feed(unsigned char byte);
    // Nothing more came (or the input ended): a lone Esc gives 27, Esc and
    // the first byte of a sequence give Esc and that byte, a longer partial
    // sequence is dropped.
    Keys Flush();
    // True while the bytes fed so far may still be an escape sequence.
    bool Pending() const { return state_ != State::Ground; }

private:
    enum class State { Ground, Escape, Csi, CsiBracket, Ss3 };

    Keys Finish(unsigned char final_byte);
    void StartSequence(State state);

    State state_ = State::Ground;
    int first_param_ = 0;  // the key number in "ESC [ n ~"
    int params_ = 0;       // parameters begun so far
    bool odd_ = false;     // private marker or intermediate byte seen
    bool begun_ = false;   // a byte came after "ESC [" or "ESC O"
};

// How long the rest of an escape sequence may take to arrive.
constexpr int EscapeTimeoutMs = 50;

// What the bytes of a keyboard's descriptor are: what a terminal sends,
// decoded (escape sequences, 127 as Backspace), or piped or redirected keys,
// each byte one key (keys::RedirectedKey).
enum class KeyBytes { Terminal, Redirected };

// The time a keyboard goes by: a steady clock, by which the rest of an
// escape sequence is waited for, and the keyboard's one wait for input,
// which that time limits. The system's (SystemTime) is the monotonic clock
// and poll; a test's moves time itself.
class KeyboardTime {
public:
    virtual ~KeyboardTime() = default;
    // Nanoseconds since some fixed moment.
    virtual long long NowNs() = 0;
    // As poll(2): waits until one of the descriptors is ready, or for at
    // most timeout milliseconds (-1: as long as it takes, 0: not at all).
    virtual int Poll(pollfd* fds, nfds_t count, int timeout) = 0;
};

// CLOCK_MONOTONIC and poll(2); lives as long as the process.
KeyboardTime& SystemTime();

// Reads keys from a file descriptor (not owned) into a queue. Nothing of the
// descriptor is changed.
class Keyboard {
public:
    Keyboard(int fd, KeyBytes bytes, KeyboardTime& time = SystemTime());
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // True when a key is queued or can be read now (one poll); never
    // blocks.
    bool KeyWaiting();
    // The next key, blocking until one comes; or that the wake descriptor
    // ended the wait first (the screen was lost), or that input has ended.
    keys::KeyRead ReadKey();
    // Blocks until a key is queued, and reads none; or returns as ReadKey
    // does without a key.
    keys::KeyWait::Type WaitKey();
    // True once every key is read and the input has ended: none will come.
    bool InputEnded() const { return queue_.Empty() && ended_; }

    // A descriptor (a pipe's read end, not owned) that ends any wait when
    // it becomes readable, as the screen was lost; what it holds is read and
    // dropped.
    void SetWake(int fd) { wake_ = fd; }

private:
    static constexpr std::size_t QueueSize = 256;  // decoded keys
    static constexpr std::size_t ReadSize = 128;   // bytes per read, 2 keys at most each

    void Push(const Keys& keys);
    void ReadAvailable();
    bool Await();  // false when woken
    void ExpireSequence();
    bool SequenceExpired() const;

    int fd_;
    bool decode_;
    KeyboardTime& time_;
    int wake_ = -1;
    KeyDecoder decoder_;
    keys::KeyRing<QueueSize> queue_;
    bool ended_ = false;
    long long deadline_ns_ = 0;  // when a pending sequence counts as ended
};

// The console on a pair of descriptors: keys from in, text to out. Keys
// are decoded when in is a terminal and taken byte by byte otherwise. The
// screen is cleared by escape sequence when out is a terminal, and marked by
// a form feed when it is none or a dumb one (TERM=dumb); the bell rings only
// on a terminal. Terminal modes and signals are Console()'s business
// (systemconsole.cpp).
class TerminalConsole : public ConsoleDevice {
public:
    TerminalConsole(int in, int out);

    void Write(const char* text, std::size_t length) override;
    void Clear() override;
    keys::KeyRead ReadKey() override;
    bool KeyWaiting() override;
    bool NoMoreKeys() override { return keyboard_.InputEnded(); }
    keys::KeyWait::Type WaitKey() override;
    void Tone(unsigned hertz) override;
    void Sleep(unsigned milliseconds) override;
    // A clock read without entering the kernel, a few milliseconds coarse.
    unsigned long long ClockMs() override;
    int Columns() override;
    Glyphs::Type GlyphForm() override;
    bool TakeScreenLost() override;

    Keyboard& Input() { return keyboard_; }

private:
    int out_;
    bool terminal_;  // out is a terminal
    bool screen_;    // out is a terminal that takes escape sequences
    bool dumb_;      // out is a terminal that takes none (TERM=dumb)
    bool utf8_;
    Keyboard keyboard_;
};

// Whether the locale (LC_ALL, else LC_CTYPE, else LANG) names UTF-8.
bool LocaleIsUtf8();

// Writes all of the text unless the descriptor fails or takes no more, by
// the rule of sys::WriteAllBy; async-signal-safe.
void WriteAll(int fd, const char* text, std::size_t length);

// Set by the process's signal handlers when the screen's content was lost
// (a stop and resume, a resize); the terminal device takes it.
extern volatile std::sig_atomic_t g_screen_lost;

}  // namespace posix
