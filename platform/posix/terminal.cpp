// The console on a POSIX terminal.
//
// Keys: the terminal is put in raw mode (no line editing, no echo, CR not
// turned into LF, signals from Ctrl-C and Ctrl-\ kept), and what it sends is
// decoded into DOS key codes. A waiting key is noticed through SIGIO, so the
// test for one costs no system call while nothing has arrived.
//
// Every way out gives the terminal back as it was: normal exit, the fatal
// signals, Ctrl-Z (raw mode comes back on resume) and running another program
// in place of this one. The signal handlers use async-signal-safe calls only.
#include "platform/posix/terminal.h"
#include "platform/conio/system.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>

namespace dos::terminal {

namespace {

// ---------------------------------------------------------------- keys

// DOS scan codes of the cursor and function keys.
enum Scan {
    F1 = 59, F2, F3, F4, F5, F6, F7, F8, F9, F10,
    Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80,
    PgDn = 81, Ins = 82, Del = 83, F11 = 133, F12 = 134,
};

constexpr unsigned char Esc = 0x1B;
constexpr int MaxParam = 9999;  // larger key numbers mean nothing anyway

Keys One(int code) {
    Keys keys;
    keys.code[0] = code;
    keys.count = 1;
    return keys;
}

Keys Extended(int scan) {
    Keys keys;
    keys.code[0] = 0;
    keys.code[1] = scan;
    keys.count = 2;
    return keys;
}

bool IsFinal(unsigned char byte) { return byte >= 0x40 && byte <= 0x7E; }
bool IsDigit(unsigned char byte) { return byte >= '0' && byte <= '9'; }

// "ESC [ n ~" keys (VT220, xterm, rxvt, Linux console).
int TildeKey(int number) {
    switch (number) {
    case 1: case 7: return Home;
    case 2: return Ins;
    case 3: return Del;
    case 4: case 8: return End;
    case 5: return PgUp;
    case 6: return PgDn;
    case 11: case 12: case 13: case 14: case 15: return F1 + (number - 11);
    case 17: case 18: case 19: case 20: case 21: return F6 + (number - 17);
    case 23: return F11;
    case 24: return F12;
    default: return 0;
    }
}

// Keys ended by a letter, after "ESC [" or "ESC O".
int LetterKey(unsigned char final_byte) {
    switch (final_byte) {
    case 'A': return Up;
    case 'B': return Down;
    case 'C': return Right;
    case 'D': return Left;
    case 'H': return Home;
    case 'F': return End;
    case 'P': return F1;
    case 'Q': return F2;
    case 'R': return F3;
    case 'S': return F4;
    default: return 0;
    }
}

// ---------------------------------------------------------------- SIGIO

long long NowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Counts SIGIO deliveries; a keyboard compares it with the count it last saw.
volatile std::sig_atomic_t g_input_signals = 0;
// When the last one came: when the input read with it arrived, at the latest.
std::atomic<long long> g_last_input_ns{0};
static_assert(std::atomic<long long>::is_always_lock_free);

extern "C" void OnInputSignal(int) {
    int saved_errno = errno;
    g_last_input_ns.store(NowNs(), std::memory_order_relaxed);
    g_input_signals = (g_input_signals + 1) & 0xFFFFFF;
    errno = saved_errno;
}

bool InstallInputSignal() {
    static bool installed = false;
    if (installed) return true;
    struct sigaction action {};
    action.sa_handler = OnInputSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (sigaction(SIGIO, &action, nullptr) == 0) installed = true;
    return installed;
}

// ---------------------------------------------------------------- output

void WriteAll(int fd, const char* text, std::size_t length) {
    while (length > 0) {
        ssize_t n = ::write(fd, text, length);
        if (n > 0) {
            text += n;
            length -= static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Someone sharing the descriptor made it non-blocking.
            pollfd ready{fd, POLLOUT, 0};
            if (poll(&ready, 1, -1) < 0 && errno != EINTR) return;
        } else {
            return;  // the screen is gone; nothing to report to
        }
    }
}

}  // namespace

// ================================================================ KeyDecoder

void KeyDecoder::StartSequence(State state) {
    state_ = state;
    first_param_ = 0;
    params_ = 0;
    odd_ = false;
}

Keys KeyDecoder::Feed(unsigned char byte) {
    switch (state_) {
    case State::Ground:
        if (byte == Esc) {
            state_ = State::Escape;
            return {};
        }
        if (byte == 127) return One(8);
        // Enter typed before raw mode was on arrives as a line feed, and so
        // does the line end of keys piped in: both are Enter.
        if (byte == '\n') return One(13);
        return One(byte);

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
        if (byte == Esc) return One(27);
        state_ = State::Ground;  // Esc and a key: Alt and that key
        return {};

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
        if (state_ == State::Csi && byte == '[' && params_ == 0 && !odd_) {
            state_ = State::CsiBracket;  // Linux console F1 to F5
            return {};
        }
        if (IsDigit(byte)) {
            if (params_ == 0) params_ = 1;
            if (params_ == 1 && first_param_ <= MaxParam) first_param_ = first_param_ * 10 + (byte - '0');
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
    int scan = 0;
    if (csi && final_byte == '~') {
        scan = TildeKey(first_param_);
    } else if (!csi || first_param_ <= 1) {
        // A modifier may follow the 1 ("ESC [ 1 ; 5 A"); the key is the same.
        scan = LetterKey(final_byte);
    }
    if (scan == 0) return {};
    return Extended(scan);
}

Keys KeyDecoder::Flush() {
    bool lone_escape = state_ == State::Escape;
    state_ = State::Ground;
    return lone_escape ? One(27) : Keys{};
}

// ================================================================ Keyboard

Keyboard::Keyboard(int fd) : fd_(fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        ended_ = true;  // no input at all
        return;
    }
    bool signals_input = S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode) ||
                         (S_ISCHR(info.st_mode) && isatty(fd));
    if (!signals_input) return;
    saved_flags_ = fcntl(fd, F_GETFL);
    if (saved_flags_ == -1) return;
    saved_owner_ = fcntl(fd, F_GETOWN);
    if (!InstallInputSignal()) return;
    notified_ = true;
    Arm();
    if (!armed_) notified_ = false;  // then every test polls
}

Keyboard::~Keyboard() { Disarm(); }

void Keyboard::Arm() {
    if (!notified_ || armed_) return;
    if (fcntl(fd_, F_SETOWN, getpid()) == -1) return;
    int flags = fcntl(fd_, F_GETFL);
    if (flags == -1 || fcntl(fd_, F_SETFL, flags | O_ASYNC) == -1) {
        fcntl(fd_, F_SETOWN, saved_owner_);
        return;
    }
    armed_ = true;
    // Input that came before any signal was asked for (keys typed ahead,
    // or typed while suspended): look once.
    raise(SIGIO);
}

void Keyboard::Disarm() {
    if (!armed_) return;
    armed_ = false;
    int flags = fcntl(fd_, F_GETFL);
    if (flags != -1) fcntl(fd_, F_SETFL, (flags & ~O_ASYNC) | (saved_flags_ & O_ASYNC));
    fcntl(fd_, F_SETOWN, saved_owner_);
}

void Keyboard::Push(const Keys& keys) {
    for (int i = 0; i < keys.count && count_ < QueueSize; ++i) {
        queue_[(head_ + count_) % QueueSize] = keys.code[i];
        ++count_;
    }
}

int Keyboard::Pop() {
    int key = queue_[head_];
    head_ = (head_ + 1) % QueueSize;
    --count_;
    return key;
}

bool Keyboard::SequenceExpired() const { return NowNs() >= deadline_ns_; }

void Keyboard::ExpireSequence() { Push(decoder_.Flush()); }

// Reads what one read delivers; called only with an empty queue, which
// holds the two codes that each byte may give.
void Keyboard::ReadAvailable() {
    static_assert(QueueSize >= 2 * ReadSize);
    unsigned char bytes[ReadSize];
    ssize_t n = ::read(fd_, bytes, sizeof bytes);
    if (n > 0) {
        for (ssize_t i = 0; i < n; ++i) Push(decoder_.Feed(bytes[i]));
        more_ = static_cast<std::size_t>(n) == sizeof bytes;
        if (decoder_.Pending()) {
            // The rest of a sequence comes right behind its start, so the
            // time runs from when the input arrived, not from this read.
            long long now = NowNs();
            long long arrived = armed_ ? g_last_input_ns.load(std::memory_order_relaxed) : now;
            if (arrived <= 0 || arrived > now) arrived = now;
            deadline_ns_ = arrived + EscapeTimeoutMs * 1000000LL;
        }
        return;
    }
    more_ = false;
    if (n < 0 && errno == EINTR) {
        more_ = true;
        return;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // End of file, a hung-up terminal or a broken descriptor: no more keys.
    ExpireSequence();
    ended_ = true;
}

bool Keyboard::KeyWaiting() {
    if (count_ > 0) return true;
    if (ended_) return false;
    if (decoder_.Pending() && SequenceExpired()) {
        ExpireSequence();
        if (count_ > 0) return true;
    }
    if (armed_) {
        int signals = g_input_signals;
        if (signals == seen_signals_ && !more_) return false;
        seen_signals_ = signals;  // before the read: input after it signals again
    }
    pollfd ready{fd_, POLLIN, 0};
    if (poll(&ready, 1, 0) > 0) ReadAvailable();
    // An Esc that came long enough ago, read only now, is a key already.
    if (count_ == 0 && decoder_.Pending() && SequenceExpired()) ExpireSequence();
    return count_ > 0;
}

// Blocks in the kernel until input comes, or until a pending escape
// sequence has waited long enough for its rest.
void Keyboard::Await() {
    for (;;) {
        int timeout = -1;
        if (decoder_.Pending()) {
            long long left = deadline_ns_ - NowNs();
            if (left <= 0) {
                ExpireSequence();
                return;
            }
            timeout = static_cast<int>((left + 999999) / 1000000);
        }
        pollfd ready{fd_, POLLIN, 0};
        int n = poll(&ready, 1, timeout);
        if (n > 0) {
            ReadAvailable();
            return;
        }
        if (n < 0 && errno != EINTR) {
            ExpireSequence();
            ended_ = true;
            return;
        }
        if (n < 0) return;  // a signal: the caller looks at the queue again
    }
}

int Keyboard::ReadKey() {
    while (count_ == 0) {
        if (ended_) return -1;
        Await();
    }
    return Pop();
}

bool Keyboard::WaitKey() {
    while (count_ == 0) {
        if (ended_) return false;
        Await();
    }
    return true;
}

// ================================================================ TerminalConsole

TerminalConsole::TerminalConsole(int in, int out)
    : out_(out), out_is_terminal_(isatty(out) != 0), keyboard_(in) {}

TerminalConsole::~TerminalConsole() = default;

void TerminalConsole::Write(const char* text, std::size_t length) { WriteAll(out_, text, length); }

void TerminalConsole::Clear() {
    if (out_is_terminal_) {
        static const char home_and_erase[] = "\x1b[H\x1b[2J";
        WriteAll(out_, home_and_erase, sizeof home_and_erase - 1);
    } else {
        WriteAll(out_, "\f", 1);
    }
}

int TerminalConsole::ReadKey() {
    int key = keyboard_.ReadKey();
    if (key < 0) EndOfInput();
    return key;
}

bool TerminalConsole::KeyWaiting() { return keyboard_.KeyWaiting(); }

void TerminalConsole::WaitKey() {
    if (!keyboard_.WaitKey()) EndOfInput();
}

// No speaker: the terminal bell stands in for any tone.
void TerminalConsole::Tone(unsigned hertz) {
    if (hertz > 0) WriteAll(out_, "\a", 1);
}

// Keys typed meanwhile wait in the kernel's queue.
void TerminalConsole::Sleep(unsigned milliseconds) {
    timespec left{};
    left.tv_sec = static_cast<time_t>(milliseconds / 1000);
    left.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    while (nanosleep(&left, &left) == -1 && errno == EINTR) {
    }
}

// ================================================================ the process's terminal

namespace {

constexpr int TerminalFd = 0;

TerminalConsole* g_console = nullptr;
Keyboard* g_keyboard = nullptr;  // g_console's, for the signal handlers
struct termios g_saved_modes {};
struct termios g_raw_modes {};
volatile std::sig_atomic_t g_have_terminal = 0;
volatile std::sig_atomic_t g_active = 0;  // raw mode wanted: not suspended, not ended

// A closed standard descriptor would be taken by the next file opened, and
// keys read from it or screens written into it. Park /dev/null there.
bool GuardStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
    return true;
}

[[maybe_unused]] const bool g_descriptors_guarded = GuardStandardDescriptors();

struct termios RawModes(struct termios modes) {
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    return modes;  // ISIG and output processing stay on
}

// A background process that sets terminal modes is stopped by SIGTTOU;
// giving the terminal back must go through even then.
void SetModes(const struct termios& modes) {
    sigset_t ttou;
    sigset_t previous;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &previous);
    tcsetattr(TerminalFd, TCSANOW, &modes);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

bool InForeground() { return tcgetpgrp(TerminalFd) == getpgrp(); }

// Async-signal-safe.
void GiveBack() {
    if (g_keyboard != nullptr) g_keyboard->Disarm();
    if (g_have_terminal) SetModes(g_saved_modes);
}

// Async-signal-safe.
void TakeAgain() {
    if (g_have_terminal) tcsetattr(TerminalFd, TCSANOW, &g_raw_modes);
    if (g_keyboard != nullptr) g_keyboard->Arm();
}

void AtExit() {
    g_active = 0;
    GiveBack();
}

void SetHandler(int signal_number, void (*handler)(int));

// Raises the signal again with its default action and lets it through;
// previous (if given) receives the signal mask that was in force.
void RaiseWithDefaultAction(int signal_number, sigset_t* previous) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
    raise(signal_number);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal_number);
    sigprocmask(SIG_UNBLOCK, &unblock, previous);
}

extern "C" void OnFatalSignal(int signal_number) {
    GiveBack();
    // Die of the same signal, so the exit status tells what happened.
    RaiseWithDefaultAction(signal_number, nullptr);
    _exit(128 + signal_number);
}

extern "C" void OnContinue(int) {
    int saved_errno = errno;
    if (g_active && (!g_have_terminal || InForeground())) TakeAgain();
    errno = saved_errno;
}

extern "C" void OnStop(int) {
    int saved_errno = errno;
    GiveBack();
    sigset_t previous;
    RaiseWithDefaultAction(SIGTSTP, &previous);  // stops here
    // Continued, or never stopped: the kernel ignores a stop for a process
    // group that no shell watches.
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    SetHandler(SIGTSTP, OnStop);
    if (g_active && (!g_have_terminal || InForeground())) TakeAgain();
    errno = saved_errno;
}

constexpr int FatalSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE};

void SetHandler(int signal_number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (int other : FatalSignals) sigaddset(&action.sa_mask, other);
    sigaddset(&action.sa_mask, SIGTSTP);
    sigaddset(&action.sa_mask, SIGCONT);
    sigaddset(&action.sa_mask, SIGIO);
    action.sa_flags = SA_RESTART;
    sigaction(signal_number, &action, nullptr);
}

// A signal that was ignored when the program started (nohup, a background
// job) stays ignored.
void CatchUnlessIgnored(int signal_number, void (*handler)(int)) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) != 0) return;
    if (current.sa_handler == SIG_IGN) return;
    SetHandler(signal_number, handler);
}

void SetUp() {
    if (isatty(TerminalFd) && tcgetattr(TerminalFd, &g_saved_modes) == 0) {
        g_raw_modes = RawModes(g_saved_modes);
        g_have_terminal = 1;
    }
    for (int signal_number : FatalSignals) CatchUnlessIgnored(signal_number, OnFatalSignal);
    CatchUnlessIgnored(SIGTSTP, OnStop);
    SetHandler(SIGCONT, OnContinue);
    std::atexit(AtExit);

    g_console = new TerminalConsole(TerminalFd, 1);  // lives as long as the process
    g_keyboard = &g_console->Input();
    g_active = 1;
    if (g_have_terminal) tcsetattr(TerminalFd, TCSANOW, &g_raw_modes);
}

}  // namespace

}  // namespace dos::terminal

namespace dos {

using namespace terminal;

// The device over standard input and output: raw mode, and the terminal
// given back on every way out of the program.
ConsoleDevice& SystemConsole() {
    if (g_console == nullptr) SetUp();
    return *g_console;
}

void SystemSuspend() {
    if (g_console == nullptr) return;
    g_active = 0;
    GiveBack();
}

void SystemResume() {
    if (g_console == nullptr) return;
    g_active = 1;
    TakeAgain();
}

}  // namespace dos
