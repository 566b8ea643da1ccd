// The console on a POSIX terminal: the key decoder, the keyboard and the
// terminal device. What a terminal sends is decoded into DOS key codes,
// piped or redirected keys are taken byte by byte; waiting for a key is one
// poll, and so is a test for a waiting key. Nothing of the terminal's open
// file description, which the shell shares, is changed. The terminal's
// modes and the signals are systemconsole.cpp's.
#include "platform/posix/terminal.h"
#include "platform/system.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace posix {

namespace {

// ---------------------------------------------------------------- keys

using namespace keys;

constexpr int MaxParam = 9999;  // larger key numbers mean nothing anyway

// The code of a byte a terminal sends outside an escape sequence: 127 is
// what the Backspace key sends, a line feed is Enter typed before the
// terminal was raw.
unsigned char TerminalKey(unsigned char byte) {
    if (byte == '\n') return Enter;
    if (byte == 127) return Backspace;
    return byte;
}

Keys One(unsigned char code) {
    Keys keys;
    keys.code[0] = code;
    keys.count = 1;
    return keys;
}

Keys Two(unsigned char first, unsigned char second) {
    Keys keys;
    keys.code[0] = first;
    keys.code[1] = second;
    keys.count = 2;
    return keys;
}

Keys Extended(int scan) { return Two(0, static_cast<unsigned char>(scan)); }

bool IsFinal(unsigned char byte) { return byte >= 0x40 && byte <= 0x7E; }
bool IsDigit(unsigned char byte) { return byte >= '0' && byte <= '9'; }

// "ESC [ n ~" keys (VT220, xterm, rxvt, Linux console): 0 and the scan
// code, or nothing for a number that names no key.
Keys TildeKey(int number) {
    switch (number) {
    case 1:
    case 7: return Extended(Home);
    case 2: return Extended(Ins);
    case 3: return Extended(Del);
    case 4:
    case 8: return Extended(End);
    case 5: return Extended(PgUp);
    case 6: return Extended(PgDn);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return Extended(F1 + (number - 11));
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return Extended(F6 + (number - 17));
    case 23: return Extended(F11);
    case 24: return Extended(F12);
    default: return {};
    }
}

// Keys ended by a letter, after "ESC [" or "ESC O", as TildeKey gives them.
Keys LetterKey(unsigned char final_byte) {
    switch (final_byte) {
    case 'A': return Extended(Up);
    case 'B': return Extended(Down);
    case 'C': return Extended(Right);
    case 'D': return Extended(Left);
    case 'H': return Extended(Home);
    case 'F': return Extended(End);
    case 'P': return Extended(F1);
    case 'Q': return Extended(F2);
    case 'R': return Extended(F3);
    case 'S': return Extended(F4);
    default: return {};
    }
}

// ---------------------------------------------------------------- time

class MonotonicTime : public KeyboardTime {
public:
    long long NowNs() override {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    }
    int Poll(pollfd* fds, nfds_t count, int timeout) override { return poll(fds, count, timeout); }
};

MonotonicTime g_system_time;

}  // namespace

KeyboardTime& SystemTime() { return g_system_time; }

// ---------------------------------------------------------------- output

volatile std::sig_atomic_t g_screen_lost = 0;

namespace {

// One write to the terminal, as sys::WriteAllBy makes them. A descriptor
// that someone sharing it made non-blocking is waited for until it takes
// bytes again.
struct WriteTo {
    int fd;
    long operator()(const void* bytes, std::size_t size) const {
        for (;;) {
            ssize_t n = ::write(fd, bytes, size);
            if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return n;
            pollfd ready{fd, POLLOUT, 0};
            if (poll(&ready, 1, -1) < 0 && errno != EINTR) return -1;
        }
    }
};

}  // namespace

// A terminal that takes no more is gone: there is nothing to report to.
void WriteAll(int fd, const char* text, std::size_t length) {
    sys::WriteAllBy(WriteTo{fd}, text, length);
}

namespace {

// Reads and drops whatever a non-blocking descriptor holds.
void Drain(int fd) {
    char bytes[64];
    while (::read(fd, bytes, sizeof bytes) > 0) {
    }
}

}  // namespace

// ================================================================ KeyDecoder

void KeyDecoder::StartSequence(State state) {
    state_ = state;
    first_param_ = 0;
    params_ = 0;
    odd_ = false;
    begun_ = false;
}

Keys KeyDecoder::Feed(unsigned char byte) {
    switch (state_) {
    case State::Ground:
        if (byte == Esc) {
            state_ = State::Escape;
            return {};
        }
        return One(TerminalKey(byte));

    case State::Escape:
        if (byte == '[') {
            StartSequence(State::Csi);
            return {};
        }
        if (byte == 'O') {
            StartSequence(State::Ss3);
            return {};
        }
        // Esc typed twice: the first one is a key, the second may begin a
        // sequence.
        if (byte == Esc) return One(Esc);
        // Esc and a key that begins no sequence: both keys.
        state_ = State::Ground;
        return Two(Esc, Feed(byte).code[0]);

    case State::CsiBracket:
        if (IsFinal(byte)) {
            state_ = State::Ground;
            if (byte >= 'A' && byte <= 'E') return Extended(F1 + (byte - 'A'));
            return {};
        }
        state_ = State::Ground;  // broken sequence: dropped, the byte counts
        return Feed(byte);

    case State::Csi:
    case State::Ss3:
        if (state_ == State::Csi && byte == '[' && !begun_) {
            begun_ = true;
            state_ = State::CsiBracket;  // Linux console F1 to F5
            return {};
        }
        begun_ = true;
        if (IsDigit(byte)) {
            if (params_ == 0) params_ = 1;
            if (params_ == 1 && first_param_ <= MaxParam)
                first_param_ = first_param_ * 10 + (byte - '0');
            return {};
        }
        if (byte == ';' || byte == ':') {
            params_ = params_ == 0 ? 2 : params_ + 1;
            return {};
        }
        if (byte >= 0x20 && byte <= 0x3F) {  // private marker or intermediate
            odd_ = true;
            return {};
        }
        if (IsFinal(byte)) return Finish(byte);
        state_ = State::Ground;
        return Feed(byte);
    }
    return {};
}

Keys KeyDecoder::Finish(unsigned char final_byte) {
    bool csi = state_ == State::Csi;
    state_ = State::Ground;
    if (odd_) return {};
    if (csi && final_byte == '~') return TildeKey(first_param_);
    // A modifier may follow the 1 ("ESC [ 1 ; 5 A"); the key is the same.
    if (!csi || first_param_ <= 1) return LetterKey(final_byte);
    return {};
}

Keys KeyDecoder::Flush() {
    State state = state_;
    state_ = State::Ground;
    if (state == State::Escape) return One(Esc);
    // Esc and then "[" or "O", with nothing after them: two keys typed.
    if (state == State::Csi && !begun_) return Two(Esc, '[');
    if (state == State::Ss3 && !begun_) return Two(Esc, 'O');
    return {};
}

// ================================================================ Keyboard

Keyboard::Keyboard(int fd, KeyBytes bytes, KeyboardTime& time)
    : fd_(fd), decode_(bytes == KeyBytes::Terminal), time_(time) {
    struct stat info {};
    if (fstat(fd, &info) != 0) ended_ = true;  // no input at all
}

void Keyboard::Push(const Keys& keys) {
    for (int i = 0; i < keys.count; ++i) queue_.Push(keys.code[i]);
}

bool Keyboard::SequenceExpired() const { return time_.NowNs() >= deadline_ns_; }

void Keyboard::ExpireSequence() { Push(decoder_.Flush()); }

// Reads what one read delivers; called only with an empty queue, which
// holds the two codes that each byte may give.
void Keyboard::ReadAvailable() {
    static_assert(QueueSize >= 2 * ReadSize);
    unsigned char bytes[ReadSize];
    ssize_t n = ::read(fd_, bytes, sizeof bytes);
    if (n > 0 && !decode_) {
        for (ssize_t i = 0; i < n; ++i) queue_.Push(RedirectedKey(bytes[i]));
        return;
    }
    if (n > 0) {
        for (ssize_t i = 0; i < n; ++i) Push(decoder_.Feed(bytes[i]));
        // The rest of a sequence comes right behind its start.
        if (decoder_.Pending()) deadline_ns_ = time_.NowNs() + EscapeTimeoutMs * 1000000LL;
        return;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // End of file, a hung-up terminal or a broken descriptor: no more keys.
    ExpireSequence();
    ended_ = true;
}

bool Keyboard::KeyWaiting() {
    if (!queue_.Empty()) return true;
    if (ended_) return false;
    if (decoder_.Pending() && SequenceExpired()) {
        ExpireSequence();
        if (!queue_.Empty()) return true;
    }
    pollfd ready{fd_, POLLIN, 0};
    if (time_.Poll(&ready, 1, 0) > 0) ReadAvailable();
    return !queue_.Empty();
}

// Blocks in the kernel until input comes, until a pending escape sequence
// has waited long enough for its rest, or until the wake descriptor is
// readable (then false).
bool Keyboard::Await() {
    for (;;) {
        int timeout = -1;
        if (decoder_.Pending()) {
            long long left = deadline_ns_ - time_.NowNs();
            if (left <= 0) {
                ExpireSequence();
                return true;
            }
            timeout = static_cast<int>((left + 999999) / 1000000);
        }
        pollfd ready[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
        int n = time_.Poll(ready, wake_ >= 0 ? 2 : 1, timeout);
        if (n > 0 && wake_ >= 0 && (ready[1].revents & POLLIN) != 0) {
            Drain(wake_);
            return false;
        }
        if (n > 0) {
            ReadAvailable();
            return true;
        }
        if (n < 0 && errno != EINTR) {
            ExpireSequence();
            ended_ = true;
            return true;
        }
        if (n < 0) return true;  // a signal: the caller looks at the queue again
    }
}

KeyRead Keyboard::ReadKey() {
    KeyWait::Type wait = WaitKey();
    if (wait == KeyWait::Ended) return KeyRead::Ended();
    if (wait == KeyWait::ScreenLost) return KeyRead::ScreenLost();
    return KeyRead::Key(queue_.Pop());
}

KeyWait::Type Keyboard::WaitKey() {
    while (queue_.Empty()) {
        if (ended_) return KeyWait::Ended;
        if (!Await()) return KeyWait::ScreenLost;
    }
    return KeyWait::KeyWaiting;
}

// ================================================================ TerminalConsole

bool LocaleIsUtf8() {
    static const char* const names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    const char* locale = nullptr;
    for (const char* name : names) {
        locale = std::getenv(name);
        if (locale != nullptr && *locale != '\0') break;
    }
    if (locale == nullptr) return false;
    const char* codeset = std::strchr(locale, '.');
    if (codeset == nullptr) return false;
    char name[8];
    std::size_t length = 0;
    for (const char* c = codeset + 1; *c != '\0' && *c != '@' && length < sizeof name - 1; ++c) {
        if (*c == '-') continue;
        name[length++] = static_cast<char>(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
    }
    name[length] = '\0';
    return std::strcmp(name, "utf8") == 0;
}

namespace {

bool IsDumb() {
    const char* term = std::getenv("TERM");
    return term != nullptr && std::strcmp(term, "dumb") == 0;
}

}  // namespace

TerminalConsole::TerminalConsole(int in, int out)
    : out_(out),
      terminal_(isatty(out) != 0),
      screen_(terminal_ && !IsDumb()),
      dumb_(terminal_ && IsDumb()),
      utf8_(LocaleIsUtf8()),
      keyboard_(in, isatty(in) != 0 ? KeyBytes::Terminal : KeyBytes::Redirected) {}

void TerminalConsole::Write(const char* text, std::size_t length) { WriteAll(out_, text, length); }

// A dumb terminal moves down a row at a form feed but keeps its column, so
// a new screen begun in the middle of a line gets a line end first.
void TerminalConsole::Clear() {
    if (screen_) {
        static const char home_and_erase[] = "\x1b[H\x1b[2J";
        WriteAll(out_, home_and_erase, sizeof home_and_erase - 1);
        return;
    }
    if (dumb_ && !conio::ConsoleAtLineStart()) WriteAll(out_, "\n", 1);
    WriteAll(out_, "\f", 1);
}

// A wake while the output is no screen: there is nothing to draw again.
KeyRead TerminalConsole::ReadKey() {
    for (;;) {
        KeyRead read = keyboard_.ReadKey();
        if (!read.IsScreenLost() || (screen_ && g_screen_lost)) return read;
    }
}

bool TerminalConsole::KeyWaiting() { return keyboard_.KeyWaiting(); }

KeyWait::Type TerminalConsole::WaitKey() {
    for (;;) {
        KeyWait::Type wait = keyboard_.WaitKey();
        if (wait != KeyWait::ScreenLost || (screen_ && g_screen_lost)) return wait;
    }
}

// No speaker: the terminal bell stands in for any tone. A file or a pipe
// gets no bell.
void TerminalConsole::Tone(unsigned hertz) {
    if (hertz > 0 && terminal_) WriteAll(out_, "\a", 1);
}

// Keys typed meanwhile wait in the kernel's queue.
void TerminalConsole::Sleep(unsigned milliseconds) { sys::Pause(milliseconds); }

int TerminalConsole::Columns() {
    if (!screen_) return 0;
    struct winsize size {};
    if (ioctl(out_, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

unsigned long long TerminalConsole::ClockMs() {
    timespec now{};
#ifdef CLOCK_MONOTONIC_COARSE
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
#else
    clock_gettime(CLOCK_MONOTONIC, &now);
#endif
    return static_cast<unsigned long long>(now.tv_sec) * 1000ULL +
           static_cast<unsigned long long>(now.tv_nsec) / 1000000ULL;
}

Glyphs::Type TerminalConsole::GlyphForm() {
    if (!utf8_) return Glyphs::Ascii;
    return terminal_ ? Glyphs::Utf8Screen : Glyphs::Utf8Text;
}

bool TerminalConsole::TakeScreenLost() {
    if (!screen_ || !g_screen_lost) return false;
    g_screen_lost = 0;
    return true;
}

}  // namespace posix
