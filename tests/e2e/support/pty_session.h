// Runs a program in a pseudo-terminal of its own, as a user at a terminal
// would: the test types bytes, reads what appears on the screen, and after the
// program has ended checks its exit status and that the terminal's modes are
// what they were before it started.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace parvane::e2e {

using std::chrono::milliseconds;

constexpr milliseconds DefaultTimeout{5000};

// Where the program's standard input comes from; output always goes to the
// terminal.
enum class Input {
    Terminal,  // the pseudo-terminal, as at a real terminal
    Pipe,      // a pipe fed by SendInput and ended by CloseInput
    File,      // a file named by SpawnOptions::input_file
    Closed,    // no descriptor 0 at all
};

struct SpawnOptions {
    std::string directory;  // working directory; empty: the test's own
    unsigned short rows = 24;
    unsigned short columns = 80;
    Input input = Input::Terminal;
    std::string input_file;
    // Runs the program as a job under a small job-control shell, which leads
    // the terminal's session: then Ctrl-Z really stops the program, and the
    // session's status is the program's.
    bool job_control = false;
    // Changes to the environment, "NAME=value" or "NAME" to remove it. The
    // terminal is an xterm (TERM=xterm) unless they say otherwise.
    std::vector<std::string> environment;
    // When set, standard error goes to this file (made anew) instead of the
    // terminal.
    std::string error_file;
    // The largest file the program may write (RLIMIT_FSIZE); 0: no limit set.
    long long file_size_limit = 0;
    // Keep the terminal's open file description, which the program shares,
    // as a shell keeps it: then TerminalFlags can tell what the program left.
    bool hold_terminal = false;
};

class PtySession {
public:
    PtySession() = default;
    ~PtySession();  // kills the program if it still runs
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    // Starts program (argv[0] is program itself) with args. False when the
    // terminal or the process could not be made.
    bool Start(const std::string& program, const std::vector<std::string>& args = {},
               const SpawnOptions& options = {});
    pid_t Pid() const { return pid_; }

    // Types bytes on the terminal.
    void Send(std::string_view bytes);
    // Writes into, and ends, the standard input pipe (Input::Pipe).
    void SendInput(std::string_view bytes);
    void CloseInput();
    // Closes the terminal's master side: the terminal hangs up.
    void CloseTerminal();
    void Signal(int signal_number);
    // Gives the terminal a new size: the program gets a SIGWINCH.
    void Resize(unsigned short rows, unsigned short columns);
    // With hold_terminal: the file status flags and the owner (F_GETFL,
    // F_GETOWN) of the open file description the program was given.
    bool TerminalFlags(int* flags, int* owner) const;

    // Waits until text has appeared in the output not yet taken.
    bool WaitFor(std::string_view text, milliseconds timeout = DefaultTimeout);
    // The output not yet taken, up to and including the first text; nothing
    // when text does not appear in time.
    std::optional<std::string> TakeUntil(std::string_view text,
                                         milliseconds timeout = DefaultTimeout);
    // Everything the program has written so far.
    const std::string& Output();

    // Waits for the program to end; then Status() holds its wait status.
    bool WaitExit(milliseconds timeout = DefaultTimeout);
    int Status() const { return status_; }

    // With job_control: waits until the program has stopped (Ctrl-Z), and
    // continues it in the foreground (as fg does) or in the background (bg).
    bool WaitJobStopped(milliseconds timeout = DefaultTimeout);
    void ContinueJob(bool in_foreground);

    // The terminal's modes when the session was made, and now.
    const struct termios& ModesBefore() const { return before_; }
    bool ModesNow(struct termios* modes) const;
    // Empty when the terminal's modes are what they were; else what differs.
    std::string ModesChanged() const;

private:
    void Drain(int timeout_ms);

    int master_ = -1;
    int held_ = -1;          // hold_terminal: the terminal's side, as the program has it
    int input_ = -1;         // write end of the standard input pipe
    int job_stops_ = -1;     // job control: "stopped" reports from the shell
    int job_commands_ = -1;  // job control: fg and bg commands to it
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
    struct termios before_ {};
    std::string output_;
    std::size_t taken_ = 0;
};

// A readable form of a wait status ("exit 0", "signal 15", "stopped 20").
std::string DescribeStatus(int status);

}  // namespace parvane::e2e
