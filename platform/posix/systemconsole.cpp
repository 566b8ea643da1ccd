// The process's terminal on POSIX: raw mode while the program runs, and the
// terminal given back on every way out.
//
// The terminal is put in raw mode (no line editing, no echo, CR not turned
// into LF, signals from Ctrl-C and Ctrl-\ kept); only its modes change,
// and they are given back. Every way out gives the terminal back as it was
// and leaves the cursor at the start of a line: normal exit, every signal
// that would end the program, Ctrl-Z (raw mode comes back on resume) and
// running another program in place of this one. After a stop and after a
// resize the console draws the screen again. The signal handlers use
// async-signal-safe calls only.
#include "platform/system.h"
#include "platform/posix/posix.h"
#include "platform/posix/terminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace posix {

namespace {

// One byte in the wake pipe ends a wait for a key.
int g_wake[2] = {-1, -1};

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
    if (g_console != nullptr && !conio::ConsoleAtLineStart()) WriteAll(1, "\n", 1);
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
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1,
    SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS,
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
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number)
        CatchFatal(signal_number);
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

}  // namespace posix

namespace sys {

using namespace posix;

// The device over standard input and output: raw mode, and the terminal
// given back on every way out of the program.
ConsoleDevice& Console() {
    if (g_console == nullptr) SetUp();
    return *g_console;
}

void SuspendConsole() {
    if (g_console == nullptr) return;
    g_active = 0;
    GiveBack();
}

void ResumeConsole() {
    if (g_console == nullptr) return;
    g_active = 1;
    TakeAgain();
}

}  // namespace sys
