// The console on a POSIX terminal: the key decoder, the keyboard reader over
// a file descriptor, and the terminal device that the console uses unless
// another one is installed. Only the console layer and its tests include this.
#pragma once

#include <cstddef>

#include "platform/conio/conio.h"

namespace dos::terminal {

// Key codes that one input byte completes: none, one, or 0 and a scan code.
struct Keys {
    int code[2] = {0, 0};
    int count = 0;
};

// Turns the bytes a terminal sends into the codes of a DOS keyboard:
// 127 becomes 8, a line feed becomes Enter (13), a cursor or function key's
// escape sequence becomes 0 and its scan code, an unknown sequence (or Esc and another key, as Alt sends them)
// gives nothing. A lone Esc is known only when nothing follows it in time:
// the caller says so with Flush.
class KeyDecoder {
public:
    Keys Feed(unsigned char byte);
    // Nothing more came (or the input ended): a lone Esc gives 27, a partial
    // sequence is dropped.
    Keys Flush();
    // True while the bytes fed so far may still be an escape sequence.
    bool Pending() const { return state_ != State::Ground; }

private:
    enum class State { Ground, Escape, Csi, CsiBracket, Ss3 };

    Keys Finish(unsigned char final_byte);
    void StartSequence(State state);

    State state_ = State::Ground;
    int first_param_ = 0;   // the key number in "ESC [ n ~"
    int params_ = 0;        // parameters begun so far
    bool odd_ = false;      // private marker or intermediate byte seen
};

// How long the rest of an escape sequence may take to arrive.
constexpr int EscapeTimeoutMs = 50;

// Reads keys from a file descriptor (not owned) and decodes them into a queue.
// For a terminal, pipe, FIFO or socket it asks the kernel for a SIGIO when
// input arrives, so KeyWaiting makes no system call while nothing has come.
class Keyboard {
public:
    explicit Keyboard(int fd);
    ~Keyboard();
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // True when a key is queued or can be read now; never blocks.
    bool KeyWaiting();
    // The next key, blocking until one comes; -1 once the input has ended.
    int ReadKey();
    // Blocks until a key is queued; false once the input has ended.
    bool WaitKey();

    // Gives the descriptor its own file status flags and owner back, or
    // takes them again. Both are async-signal-safe.
    void Disarm();
    void Arm();

    bool Notified() const { return notified_; }

private:
    static constexpr std::size_t QueueSize = 256;  // decoded keys
    static constexpr std::size_t ReadSize = 128;   // bytes per read, 2 keys at most each

    void Push(const Keys& keys);
    int Pop();
    void ReadAvailable();
    void Await();
    void ExpireSequence();
    bool SequenceExpired() const;

    int fd_;
    KeyDecoder decoder_;
    int queue_[QueueSize];
    std::size_t head_ = 0;
    std::size_t count_ = 0;
    bool ended_ = false;
    bool more_ = false;          // the last read filled its buffer
    long long deadline_ns_ = 0;  // when a pending sequence counts as ended

    // Change notification through SIGIO.
    bool notified_ = false;
    volatile bool armed_ = false;
    int saved_flags_ = 0;
    int saved_owner_ = 0;
    int seen_signals_ = 0;
};

// The console on a pair of descriptors: keys from in, text to out (the
// screen is cleared by escape sequence when out is a terminal, marked by a
// form feed otherwise). Terminal modes are SystemConsole()'s business.
class TerminalConsole : public ConsoleDevice {
public:
    TerminalConsole(int in, int out);
    ~TerminalConsole() override;

    void Write(const char* text, std::size_t length) override;
    void Clear() override;
    int ReadKey() override;
    bool KeyWaiting() override;
    void WaitKey() override;
    void Tone(unsigned hertz) override;
    void Sleep(unsigned milliseconds) override;

    Keyboard& Input() { return keyboard_; }

private:
    int out_;
    bool out_is_terminal_;
    Keyboard keyboard_;
};

}  // namespace dos::terminal
