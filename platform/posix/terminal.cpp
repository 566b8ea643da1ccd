// The console on a POSIX terminal.
//
// Keys: the terminal is put in raw mode (no line editing, no echo, CR not
// turned into LF, signals from Ctrl-C and Ctrl-\ kept), and what it sends is
// decoded into DOS key codes. Waiting for a key is one poll; the test for a
// waiting key polls only now and then. Nothing of the terminal's open file
// description, which the shell shares, is changed: only its modes, which
// are given back.
//
// Every way out gives the terminal back as it was and leaves the cursor at
// the start of a line: normal exit, every signal that would end the program,
// Ctrl-Z (raw mode comes back on resume) and running another program in
// place of this one. After a stop and after a resize the console draws the
// screen again. The signal handlers use async-signal-safe calls only.
#include "platform/posix/terminal.h"
#include "platform/conio/system.h"
#include "platform/posix/posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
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

Keys Two(int first, int second) {
    Keys keys;
    keys.code[0] = first;
    keys.code[1] = second;
    keys.count = 2;
    return keys;
}

Keys Extended(int scan) { return Two(0, scan); }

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

// ---------------------------------------------------------------- time

long long NowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// A clock read without entering the kernel, a few milliseconds coarse:
// enough to space the looks for input.
long long CoarseNowNs() {
    timespec now{};
#ifdef CLOCK_MONOTONIC_COARSE
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
#else
    clock_gettime(CLOCK_MONOTONIC, &now);
#endif
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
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

// Reads and drops whatever a non-blocking descriptor holds.
void Drain(int fd) {
    char bytes[64];
    while (::read(fd, bytes, sizeof bytes) > 0) {
    }
}

// Set when the screen's content is lost (a stop and resume, a resize) and
// the console should draw it again; one byte in the wake pipe ends a wait.
volatile std::sig_atomic_t g_screen_lost = 0;
int g_wake[2] = {-1, -1};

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
        // Esc and a key that begins no sequence: both keys.
        state_ = State::Ground;
        return Two(27, Feed(byte).code[0]);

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
    State state = state_;
    state_ = State::Ground;
    if (state == State::Escape) return One(27);
    // Esc and then "[" or "O", with nothing after them: two keys typed.
    if (state == State::Csi && !begun_) return Two(27, '[');
    if (state == State::Ss3 && !begun_) return Two(27, 'O');
    return {};
}

// ================================================================ Keyboard

Keyboard::Keyboard(int fd, int look_interval_ms)
    : fd_(fd), look_interval_ns_(static_cast<long long>(look_interval_ms) * 1000000LL) {
    struct stat info {};
    if (fstat(fd, &info) != 0) ended_ = true;  // no input at all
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
        // The rest of a sequence comes right behind its start.
        if (decoder_.Pending()) deadline_ns_ = NowNs() + EscapeTimeoutMs * 1000000LL;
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

// The first test after other calls looks, and so does one after a read that
// filled its buffer; otherwise one per look interval. Even the clock is read
// only at every few tests.
bool Keyboard::TimeToLook() {
    if (!look_now_ && !more_ && look_interval_ns_ > 0) {
        if (++tests_since_look_ < TestsPerClockRead) return false;
        tests_since_look_ = 0;
        if (CoarseNowNs() - last_look_ns_ < look_interval_ns_) return false;
    }
    look_now_ = false;
    tests_since_look_ = 0;
    last_look_ns_ = CoarseNowNs();
    return true;
}

int Keyboard::TakeQuietTests() {
    if (count_ == 0 && ended_) return TestsPerClockRead - 1;  // no key will come
    if (count_ > 0 || look_now_ || more_ || look_interval_ns_ <= 0 || decoder_.Pending()) return 0;
    int quiet = TestsPerClockRead - 1 - tests_since_look_;
    tests_since_look_ = TestsPerClockRead - 1;
    return quiet;
}

bool Keyboard::KeyWaiting() {
    if (count_ > 0) return true;
    if (ended_) return false;
    if (decoder_.Pending() && SequenceExpired()) {
        ExpireSequence();
        if (count_ > 0) return true;
    }
    if (!TimeToLook()) return false;
    pollfd ready{fd_, POLLIN, 0};
    if (poll(&ready, 1, 0) > 0) ReadAvailable();
    return count_ > 0;
}

// Blocks in the kernel until input comes, until a pending escape sequence
// has waited long enough for its rest, or until the wake descriptor is
// readable (then false).
bool Keyboard::Await() {
    for (;;) {
        int timeout = -1;
        if (decoder_.Pending()) {
            long long left = deadline_ns_ - NowNs();
            if (left <= 0) {
                ExpireSequence();
                return true;
            }
            timeout = static_cast<int>((left + 999999) / 1000000);
        }
        pollfd ready[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
        int n = poll(ready, wake_ >= 0 ? 2 : 1, timeout);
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

int Keyboard::ReadKey() {
    while (count_ == 0) {
        if (ended_) return Ended;
        if (!Await()) return Woken;
    }
    return Pop();
}

bool Keyboard::WaitKey() {
    while (count_ == 0) {
        if (ended_) return false;
        if (!Await()) return false;
    }
    return true;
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
    : out_(out), screen_(isatty(out) != 0 && !IsDumb()), utf8_(LocaleIsUtf8()), keyboard_(in) {}

void TerminalConsole::Write(const char* text, std::size_t length) {
    keyboard_.LookNextTime();
    WriteAll(out_, text, length);
}

void TerminalConsole::Clear() {
    keyboard_.LookNextTime();
    if (screen_) {
        static const char home_and_erase[] = "\x1b[H\x1b[2J";
        WriteAll(out_, home_and_erase, sizeof home_and_erase - 1);
    } else {
        WriteAll(out_, "\f", 1);
    }
}

int TerminalConsole::ReadKey() {
    for (;;) {
        int key = keyboard_.ReadKey();
        keyboard_.LookNextTime();
        if (key >= 0) return key;
        if (key == Keyboard::Ended) return Ended;
        if (screen_ && g_screen_lost) return NoKey;
    }
}

bool TerminalConsole::KeyWaiting() { return keyboard_.KeyWaiting(); }

bool TerminalConsole::WaitKey() {
    for (;;) {
        bool waiting = keyboard_.WaitKey();
        keyboard_.LookNextTime();
        if (waiting) return true;
        if (keyboard_.InputEnded()) return false;
        if (screen_ && g_screen_lost) return true;
    }
}

// No speaker: the terminal bell stands in for any tone.
void TerminalConsole::Tone(unsigned hertz) {
    keyboard_.LookNextTime();
    if (hertz > 0) WriteAll(out_, "\a", 1);
}

// Keys typed meanwhile wait in the kernel's queue.
void TerminalConsole::Sleep(unsigned milliseconds) {
    keyboard_.LookNextTime();
    timespec left{};
    left.tv_sec = static_cast<time_t>(milliseconds / 1000);
    left.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    while (nanosleep(&left, &left) == -1 && errno == EINTR) {
    }
}

int TerminalConsole::Columns() {
    if (!screen_) return 0;
    struct winsize size {};
    if (ioctl(out_, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

bool TerminalConsole::ScreenLost() {
    if (!screen_ || !g_screen_lost) return false;
    g_screen_lost = 0;
    return true;
}

// ================================================================ the process's terminal

namespace {

constexpr int TerminalFd = 0;

TerminalConsole* g_console = nullptr;
struct termios g_saved_modes {};
struct termios g_raw_modes {};
volatile std::sig_atomic_t g_have_terminal = 0;
volatile std::sig_atomic_t g_active = 0;  // raw mode wanted: not suspended, not ended

// What a signal did before the program caught it, to hand a fault on to.
struct sigaction g_previous[NSIG];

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
    if (g_have_terminal) SetModes(g_saved_modes);
}

// Async-signal-safe.
void TakeAgain() {
    if (g_have_terminal) tcsetattr(TerminalFd, TCSANOW, &g_raw_modes);
}

// Async-signal-safe: the shell's next line starts in the first column.
void EndLine() {
    if (g_console != nullptr && !ConsoleAtLineStart()) WriteAll(1, "\n", 1);
}

// Async-signal-safe: the console draws its screen again at its next call.
void ScreenLostNow() {
    g_screen_lost = 1;
    if (g_wake[1] >= 0) {
        ssize_t ignored = ::write(g_wake[1], "w", 1);  // a full pipe wakes already
        (void)ignored;
    }
}

// Raw mode again, and the screen drawn again, when the program is back in
// the foreground (or has no terminal to be in the foreground of).
void Resumed() {
    if (!g_active || (g_have_terminal && !InForeground())) return;
    TakeAgain();
    ScreenLostNow();
}

void AtExit() {
    g_active = 0;
    GiveBack();
    EndLine();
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

bool IsFault(int signal_number) {
    return signal_number == SIGSEGV || signal_number == SIGBUS || signal_number == SIGILL ||
           signal_number == SIGFPE;
}

extern "C" void OnFatalSignal(int signal_number, siginfo_t* info, void*) {
    g_active = 0;
    GiveBack();
    EndLine();
    if (IsFault(signal_number) && info != nullptr && info->si_code > 0) {
        // A fault of this program: the instruction runs again on return and
        // faults again, now with what was there before (the default action,
        // or a sanitizer's report).
        sigaction(signal_number, &g_previous[signal_number], nullptr);
        return;
    }
    // Die of the same signal, so the exit status tells what happened.
    RaiseWithDefaultAction(signal_number, nullptr);
    _exit(128 + signal_number);
}

extern "C" void OnContinue(int) {
    int saved_errno = errno;
    Resumed();
    errno = saved_errno;
}

extern "C" void OnResize(int) {
    int saved_errno = errno;
    if (g_active && (!g_have_terminal || InForeground())) ScreenLostNow();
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
    // Raw mode again at once; the screen is drawn again by OnContinue, which
    // runs only when the stop really happened.
    if (g_active && (!g_have_terminal || InForeground())) TakeAgain();
    errno = saved_errno;
}

// The signals whose default action ends the process; SIGXFSZ is ignored
// instead, so that a file grown past its limit is a failed write.
int FatalSignals[] = {
    SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV,
    SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};

// Every handler runs with all other signals held off.
void SetAction(int signal_number, struct sigaction& action) {
    sigfillset(&action.sa_mask);
    action.sa_flags |= SA_RESTART;
    sigaction(signal_number, &action, nullptr);
}

void SetHandler(int signal_number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    SetAction(signal_number, action);
}

// A signal that was ignored when the program started (nohup, a background
// job) stays ignored.
bool Ignored(int signal_number) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) != 0) return true;
    if (signal_number < NSIG) g_previous[signal_number] = current;
    return current.sa_handler == SIG_IGN;
}

void CatchFatal(int signal_number) {
    if (signal_number <= 0 || signal_number >= NSIG || Ignored(signal_number)) return;
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO;
    SetAction(signal_number, action);
}

void OpenWakePipe() {
    if (pipe(g_wake) != 0) {
        g_wake[0] = g_wake[1] = -1;
        return;
    }
    for (int fd : g_wake) {
        fcntl(fd, F_SETFD, FD_CLOEXEC);
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
}

// The process's start-up work for its console.
void SetUp() {
    posix::GuardStandardDescriptors();
    if (isatty(TerminalFd) && tcgetattr(TerminalFd, &g_saved_modes) == 0) {
        g_raw_modes = RawModes(g_saved_modes);
        g_have_terminal = 1;
    }
    OpenWakePipe();
    for (int signal_number : FatalSignals) CatchFatal(signal_number);
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) CatchFatal(signal_number);
    signal(SIGXFSZ, SIG_IGN);
    if (!Ignored(SIGTSTP)) SetHandler(SIGTSTP, OnStop);
    SetHandler(SIGCONT, OnContinue);
    SetHandler(SIGWINCH, OnResize);
    std::atexit(AtExit);

    g_console = new TerminalConsole(TerminalFd, 1);  // lives as long as the process
    g_console->Input().SetWake(g_wake[0]);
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
