#include "e2e/support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sstream>

namespace parvane::e2e {

namespace {

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

void WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void SetCloseOnExec(int fd) { fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC); }

// The chosen standard input, the working directory, then the program.
[[noreturn]] void ExecProgram(int input_pipe, const std::string& program,
                              const std::vector<std::string>& args, const SpawnOptions& options) {
    switch (options.input) {
    case Input::Terminal: break;
    case Input::Pipe:
        dup2(input_pipe, 0);
        close(input_pipe);
        break;
    case Input::File: {
        int file = open(options.input_file.c_str(), O_RDONLY);
        if (file < 0) _exit(126);
        dup2(file, 0);
        close(file);
        break;
    }
    case Input::Closed: close(0); break;
    }
    if (!options.error_file.empty()) {
        int file = open(options.error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (file < 0) _exit(126);
        dup2(file, 2);
        close(file);
    }
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

// Hands the terminal to a process group; a background caller is allowed to.
void GiveTerminal(pid_t group) {
    signal(SIGTTOU, SIG_IGN);
    tcsetpgrp(0, group);
    signal(SIGTTOU, SIG_DFL);
}

// What a job-control shell does for one foreground job: the job runs in a
// process group of its own that owns the terminal; when it stops the shell
// takes the terminal back and says so on stops; "f" on commands gives the
// terminal back and continues the job (fg), "b" continues it without (bg).
// The shell ends as the job ended.
[[noreturn]] void SuperviseJob(int input_pipe, int stops, int commands, const std::string& program,
                               const std::vector<std::string>& args, const SpawnOptions& options) {
    pid_t job = fork();
    if (job < 0) _exit(126);
    if (job == 0) {
        close(stops);
        close(commands);
        setpgid(0, 0);
        GiveTerminal(getpid());
        ExecProgram(input_pipe, program, args, options);
    }
    if (input_pipe >= 0) close(input_pipe);
    setpgid(job, job);
    GiveTerminal(job);
    for (;;) {
        int status = 0;
        pid_t done = waitpid(job, &status, WNOHANG | WUNTRACED);
        if (done == job && WIFSTOPPED(status)) {
            GiveTerminal(getpgrp());
            if (write(stops, "s", 1) != 1) _exit(126);
        } else if (done == job && WIFEXITED(status)) {
            _exit(WEXITSTATUS(status));
        } else if (done == job && WIFSIGNALED(status)) {
            signal(WTERMSIG(status), SIG_DFL);
            kill(getpid(), WTERMSIG(status));
            _exit(126);
        }
        pollfd command{commands, POLLIN, 0};
        if (poll(&command, 1, 5) <= 0) continue;
        char what = 0;
        if (read(commands, &what, 1) != 1) {
            kill(-job, SIGKILL);  // the test has gone
            _exit(126);
        }
        if (what == 'f') GiveTerminal(job);
        kill(-job, SIGCONT);
    }
}

// In the child between fork and exec: a clean slate of signals and no core
// files, then the program, directly or as a job.
[[noreturn]] void RunChild(int slave, int input_pipe, int stops, int commands,
                           const std::string& program, const std::vector<std::string>& args,
                           const SpawnOptions& options) {
    if (login_tty(slave) != 0) _exit(126);
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        if (signal_number != SIGKILL && signal_number != SIGSTOP) signal(signal_number, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct rlimit no_core {};
    setrlimit(RLIMIT_CORE, &no_core);
    if (options.file_size_limit > 0) {
        struct rlimit size {};
        size.rlim_cur = size.rlim_max = static_cast<rlim_t>(options.file_size_limit);
        setrlimit(RLIMIT_FSIZE, &size);
    }
    setenv("TERM", "xterm", 1);
    for (const std::string& change : options.environment) {
        auto equals = change.find('=');
        if (equals == std::string::npos)
            unsetenv(change.c_str());
        else
            setenv(change.substr(0, equals).c_str(), change.substr(equals + 1).c_str(), 1);
    }
    if (options.job_control) SuperviseJob(input_pipe, stops, commands, program, args, options);
    ExecProgram(input_pipe, program, args, options);
}

bool SameModes(const struct termios& a, const struct termios& b, std::string* difference) {
    std::ostringstream out;
    if (a.c_iflag != b.c_iflag)
        out << "c_iflag " << std::oct << a.c_iflag << " -> " << b.c_iflag << "; ";
    if (a.c_oflag != b.c_oflag)
        out << "c_oflag " << std::oct << a.c_oflag << " -> " << b.c_oflag << "; ";
    if (a.c_cflag != b.c_cflag)
        out << "c_cflag " << std::oct << a.c_cflag << " -> " << b.c_cflag << "; ";
    if (a.c_lflag != b.c_lflag)
        out << "c_lflag " << std::oct << a.c_lflag << " -> " << b.c_lflag << "; ";
    for (int i = 0; i < NCCS; ++i) {
        if (a.c_cc[i] != b.c_cc[i])
            out << std::dec << "c_cc[" << i << "] " << int(a.c_cc[i]) << " -> " << int(b.c_cc[i])
                << "; ";
    }
    if (cfgetispeed(&a) != cfgetispeed(&b) || cfgetospeed(&a) != cfgetospeed(&b)) out << "speed; ";
    if (difference != nullptr) *difference = out.str();
    return out.str().empty();
}

}  // namespace

PtySession::~PtySession() {
    if (pid_ > 0 && !reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    for (int fd : {input_, job_stops_, job_commands_, master_, held_})
        if (fd >= 0) close(fd);
}

bool PtySession::Start(const std::string& program, const std::vector<std::string>& args,
                       const SpawnOptions& options) {
    // A write into a pipe whose reader has ended must fail, not kill the test.
    signal(SIGPIPE, SIG_IGN);

    struct winsize size {};
    size.ws_row = options.rows;
    size.ws_col = options.columns;
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) return false;
    SetCloseOnExec(master_);
    SetCloseOnExec(slave);
    // Read before the program can touch them: the modes to compare with.
    if (tcgetattr(slave, &before_) != 0) return false;

    int pipe_ends[2] = {-1, -1};
    if (options.input == Input::Pipe) {
        if (pipe2(pipe_ends, O_CLOEXEC) != 0) return false;
    }
    int stops[2] = {-1, -1};
    int commands[2] = {-1, -1};
    if (options.job_control) {
        if (pipe2(stops, O_CLOEXEC) != 0 || pipe2(commands, O_CLOEXEC) != 0) return false;
    }

    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        close(master_);
        for (int parent_end : {pipe_ends[1], stops[0], commands[1]})
            if (parent_end >= 0) close(parent_end);
        RunChild(slave, pipe_ends[0], stops[1], commands[0], program, args, options);
    }
    if (options.hold_terminal)
        held_ = slave;
    else
        close(slave);
    for (int child_end : {pipe_ends[0], stops[1], commands[0]})
        if (child_end >= 0) close(child_end);
    input_ = pipe_ends[1];
    job_stops_ = stops[0];
    job_commands_ = commands[1];
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    return true;
}

void PtySession::Send(std::string_view bytes) {
    if (master_ < 0) return;
    // Non-blocking master: keep offering until the terminal took it all.
    auto deadline = Clock::now() + DefaultTimeout;
    while (!bytes.empty() && Clock::now() < deadline) {
        ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            Drain(5);
        } else {
            return;
        }
    }
}

void PtySession::SendInput(std::string_view bytes) {
    if (input_ >= 0) WriteAll(input_, bytes);
}

void PtySession::CloseInput() {
    if (input_ >= 0) close(input_);
    input_ = -1;
}

void PtySession::CloseTerminal() {
    if (master_ >= 0) close(master_);
    master_ = -1;
}

void PtySession::Signal(int signal_number) {
    if (pid_ > 0 && !reaped_) kill(pid_, signal_number);
}

void PtySession::Resize(unsigned short rows, unsigned short columns) {
    struct winsize size {};
    size.ws_row = rows;
    size.ws_col = columns;
    if (master_ >= 0) ioctl(master_, TIOCSWINSZ, &size);
}

bool PtySession::TerminalFlags(int* flags, int* owner) const {
    if (held_ < 0) return false;
    *flags = fcntl(held_, F_GETFL);
    *owner = fcntl(held_, F_GETOWN);
    return *flags != -1;
}

void PtySession::Drain(int timeout_ms) {
    if (master_ < 0) return;
    pollfd ready{master_, POLLIN, 0};
    if (poll(&ready, 1, timeout_ms) <= 0) return;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) {
            output_.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return;  // EAGAIN: all read; EIO: the program's side is closed
    }
}

const std::string& PtySession::Output() {
    Drain(0);
    return output_;
}

bool PtySession::WaitFor(std::string_view text, milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        Drain(0);
        if (output_.find(text, taken_) != std::string::npos) return true;
        int left = MsLeft(deadline);
        if (left == 0) return false;
        if (master_ < 0) return false;
        Drain(left < 20 ? left : 20);
    }
}

std::optional<std::string> PtySession::TakeUntil(std::string_view text, milliseconds timeout) {
    if (!WaitFor(text, timeout)) return std::nullopt;
    std::size_t end = output_.find(text, taken_) + text.size();
    std::string taken = output_.substr(taken_, end - taken_);
    taken_ = end;
    return taken;
}

bool PtySession::WaitExit(milliseconds timeout) {
    if (pid_ <= 0) return false;
    auto deadline = Clock::now() + timeout;
    while (!reaped_) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = status;
            reaped_ = true;
            break;
        }
        if (MsLeft(deadline) == 0) return false;
        Drain(10);
        if (master_ < 0) usleep(10000);
    }
    Drain(0);
    return true;
}

bool PtySession::WaitJobStopped(milliseconds timeout) {
    if (job_stops_ < 0) return false;
    auto deadline = Clock::now() + timeout;
    for (;;) {
        pollfd report{job_stops_, POLLIN, 0};
        if (poll(&report, 1, 0) > 0) {
            char what = 0;
            return read(job_stops_, &what, 1) == 1;
        }
        if (MsLeft(deadline) == 0) return false;
        Drain(10);
        if (master_ < 0) usleep(10000);
    }
}

void PtySession::ContinueJob(bool in_foreground) {
    if (job_commands_ >= 0) WriteAll(job_commands_, in_foreground ? "f" : "b");
}

bool PtySession::ModesNow(struct termios* modes) const {
    // On a pseudo-terminal's master side these are the program's side's modes.
    return master_ >= 0 && tcgetattr(master_, modes) == 0;
}

std::string PtySession::ModesChanged() const {
    struct termios now {};
    if (!ModesNow(&now)) return "modes unreadable";
    std::string difference;
    SameModes(before_, now, &difference);
    return difference;
}

std::string DescribeStatus(int status) {
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    if (WIFSTOPPED(status)) return "stopped " + std::to_string(WSTOPSIG(status));
    return "status " + std::to_string(status);
}

}  // namespace parvane::e2e
