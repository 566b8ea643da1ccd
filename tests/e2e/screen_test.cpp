// What the user sees, through a terminal emulator that wraps like xterm:
// the file-name prompt on a narrow terminal shows exactly the name that is
// stored, whatever the stored value holds; a stopped or resized program
// draws its screen again; Esc and a key sent together are both keys; every
// way out leaves the cursor at the start of a line; a file-size limit is a
// failed write.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/support/program_dir.h"
#include "e2e/support/screen.h"

namespace parvane::e2e {
namespace {

constexpr int Rows = 24;
constexpr int Columns = 40;
const std::string Clear = "\x1b[H\x1b[2J";
const std::string Prefix = "File Name: ";

// The value of a key in VORN.INI as the program wrote it.
std::string StoredValue(const std::string& settings, const std::string& key) {
    std::size_t at = settings.find(key + "=");
    if (at == std::string::npos) return "<no " + key + ">";
    at += key.size() + 1;
    return settings.substr(at, settings.find('\r', at) - at);
}

class ScreenTest : public ProgramDirTest {
protected:
    bool Start(PtySession& session, bool job_control = false) {
        SpawnOptions options;
        options.directory = dir.string();
        options.columns = Columns;
        options.rows = Rows;
        options.job_control = job_control;
        options.environment = {"LC_ALL=C.UTF-8"};
        return session.Start(Binary, {}, options);
    }

    // From the main menu to the output file's prompt.
    void OpenOutputPrompt(PtySession& session) {
        ASSERT_TRUE(session.TakeUntil("Choice: "));
        session.Send("2");
        ASSERT_TRUE(session.TakeUntil("-[Configuration]-"));
        ASSERT_TRUE(session.TakeUntil("Choice: "));
        session.Send("2");
        ASSERT_TRUE(session.TakeUntil("-[Output File]-"));
    }

    // Confirms the prompt, leaves the program, and returns the screen as it
    // was just before the configuration menu was drawn again.
    Screen ConfirmAndLeave(PtySession& session, Screen screen, std::size_t applied) {
        session.Send("\r");
        EXPECT_TRUE(session.WaitFor("Exit Configuration"));
        std::string all = session.Output();
        std::size_t prompt = all.rfind("-[Output File]-");
        std::size_t next_clear = all.find(Clear, prompt);
        EXPECT_NE(next_clear, std::string::npos);
        screen.Apply(std::string_view(all).substr(applied, next_clear - applied));
        EXPECT_TRUE(session.WaitFor("Choice: "));
        session.Send("5");
        EXPECT_TRUE(session.WaitFor("4. Exit"));
        session.Send("4");
        EXPECT_TRUE(session.WaitExit());
        EXPECT_EQ(DescribeStatus(session.Status()), "exit 0");
        return screen;
    }

    std::string StoredOutput() { return StoredValue(Read(dir / "VORN.INI"), "OutputFile"); }
};

struct PromptCase {
    const char* name;
    std::string stored;
    int backspaces;
    std::string typed;
    std::string shown;  // the field as the user sees it at the end
};

std::string Letters(int count) {
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string text;
    for (int i = 0; i < count; ++i) text += alphabet[static_cast<std::size_t>(i) % alphabet.size()];
    return text;
}

// On a 40-column terminal the field's text begins in column 11, so a stored
// value of 29 characters fills the row to its last column.
TEST_F(ScreenTest, PromptShowsWhatIsStoredAcrossLineWraps) {
    const std::string hostile = "/o\b\b\x1b[2J\x9b"
                                "31m\xc3\xa9\tz\x7f\x01";
    const std::string hostile_shown = "/o\xe2\x97\x98\xe2\x97\x98\xe2\x86\x90[2J\xc2\xa2"
                                      "31m\xe2\x94\x9c\xe2\x8c\x90\xe2\x97\x8bz"
                                      "\xe2\x8c\x82\xe2\x98\xba";
    const PromptCase cases[] = {
        {"ends in the last column", Letters(29), 1, "", Letters(28)},
        {"ends in the last column, erased and retyped", Letters(29), 1, "xy", Letters(28) + "xy"},
        {"one past the last column", Letters(30), 2, "", Letters(28)},
        {"over two wraps", Letters(100), 75, "xy", Letters(25) + "xy"},
        {"erased to nothing", Letters(50), 55, "ok", "ok"},
        {"typed over the wrap and erased back", "", 0, Letters(31) + "\x7f\x7f\x7f", Letters(28)},
        {"hostile bytes shown, one column each", hostile, 0, "", hostile_shown},
        {"hostile bytes erased byte by byte", Letters(20) + hostile, 5, "",
         Letters(20) + "/o\xe2\x97\x98\xe2\x97\x98\xe2\x86\x90[2J\xc2\xa2"
                       "31m\xe2\x94\x9c"},
    };
    for (const PromptCase& c : cases) {
        Configure("bids.txt", c.stored, "FALSE", "none");
        PtySession session;
        ASSERT_TRUE(Start(session)) << c.name;
        OpenOutputPrompt(session);
        session.Send(std::string(static_cast<std::size_t>(c.backspaces), '\x7f') + c.typed);
        Screen screen = ConfirmAndLeave(session, Screen(Rows, Columns), 0);
        std::string expected_stored = c.stored.substr(
            0, c.stored.size() -
                   std::min<std::size_t>(c.stored.size(), static_cast<std::size_t>(c.backspaces)));
        std::string typed = c.typed;
        for (char key : typed) {
            if (key == '\x7f') {
                if (!expected_stored.empty()) expected_stored.pop_back();
            } else {
                expected_stored += key;
            }
        }
        EXPECT_EQ(StoredOutput(), expected_stored) << c.name;
        EXPECT_EQ(screen.Row(0), "-[Output File]-") << c.name;
        EXPECT_EQ(screen.Joined(1), Prefix + c.shown) << c.name << "\n" << screen.Text();
        EXPECT_EQ(screen.Unknown(), "") << c.name;
    }
}

// After a resize the prompt is drawn again at the new width, and erasing
// goes on to match what is stored.
// The echo of a Backspace and then q; the stored names hold a q of their own,
// so waiting for the q alone could stop in the middle of the prompt.
const std::string ErasedThenQ = "\b \bq";

TEST_F(ScreenTest, ResizedPromptIsDrawnAgainAndStillErasesWhatItRemoves) {
    Configure("bids.txt", Letters(60), "FALSE", "none");
    PtySession session;
    ASSERT_TRUE(Start(session));
    OpenOutputPrompt(session);
    session.Send("\x7f\x7f\x7fq");
    ASSERT_TRUE(session.TakeUntil(ErasedThenQ));
    Screen screen(Rows, Columns);
    std::size_t applied = session.Output().size();
    screen.Apply(session.Output());
    screen.Resize(Rows, 30);
    session.Resize(Rows, 30);
    // The prompt again, as it came about: the stored name, the erasing, the q.
    ASSERT_TRUE(session.TakeUntil(Clear + "-[Output File]-")) << "no redraw";
    ASSERT_TRUE(session.TakeUntil(ErasedThenQ));
    // Twelve back: over the wrap of the new width.
    session.Send(std::string(12, '\x7f') + "w");
    screen = ConfirmAndLeave(session, screen, applied);
    EXPECT_EQ(StoredOutput(), Letters(46) + "w");
    EXPECT_EQ(screen.Joined(1), Prefix + Letters(46) + "w") << screen.Text();
    EXPECT_EQ(screen.Row(1), Prefix + Letters(19));
    EXPECT_EQ(screen.Unknown(), "");
}

// Ctrl-Z at the prompt, something else on the terminal meanwhile, then fg:
// the prompt is back as it was, and the keys go on from there.
TEST_F(ScreenTest, PromptIsDrawnAgainAfterCtrlZAndFg) {
    Configure("bids.txt", Letters(45), "FALSE", "none");
    PtySession session;
    ASSERT_TRUE(Start(session, true));
    OpenOutputPrompt(session);
    session.Send("\x7fq");
    ASSERT_TRUE(session.TakeUntil(ErasedThenQ));
    Screen screen(Rows, Columns);
    screen.Apply(session.Output());
    std::string before = screen.Text();
    std::size_t applied = session.Output().size();

    session.Send("\x1a");
    ASSERT_TRUE(session.WaitJobStopped());
    screen.Apply("\r\n[1]+  Stopped   parvane\r\n$ ls\r\nBIDS.TXT  VORN.INI\r\n$ fg\r\n");
    session.ContinueJob(true);
    ASSERT_TRUE(session.TakeUntil(Clear + "-[Output File]-")) << "no redraw";
    ASSERT_TRUE(session.TakeUntil(ErasedThenQ));
    Screen redrawn = screen;
    redrawn.Apply(std::string_view(session.Output()).substr(applied));
    EXPECT_EQ(redrawn.Text(), before);

    session.Send("\x7f\x7fw");
    screen = ConfirmAndLeave(session, screen, applied);
    EXPECT_EQ(StoredOutput(), Letters(43) + "w");
    EXPECT_EQ(screen.Joined(1), Prefix + Letters(43) + "w") << screen.Text();
    EXPECT_EQ(session.ModesChanged(), "");
}

// A multiplexer that held Esc back sends it glued to the next key: Esc
// leaves the configuration menu, and 3 then opens About from the main menu.
TEST_F(ScreenTest, EscAndAKeyInOneWriteAreTwoKeys) {
    Configure("bids.txt", "out.asp", "FALSE", "none");
    PtySession session;
    ASSERT_TRUE(Start(session));
    ASSERT_TRUE(session.WaitFor("Choice: "));
    session.Send("2");
    ASSERT_TRUE(session.WaitFor("-[Configuration]-"));
    ASSERT_TRUE(session.TakeUntil("Choice: "));
    session.Send("\x1b"
                 "3");
    ASSERT_TRUE(session.WaitFor("-[About]-")) << session.Output();
    session.Send("x");
    ASSERT_TRUE(session.TakeUntil("-[About]-"));
    ASSERT_TRUE(session.WaitFor("Choice: "));
    session.Send("4");
    ASSERT_TRUE(session.WaitExit());
}

struct WayOutCase {
    const char* name;
    std::vector<std::string> args;
    Input input;
    std::string keys;    // typed, or piped with Input::Pipe
    std::string waited;  // shown before the way out
    std::string then;    // typed once that has shown
    int signal_number;   // sent once that has shown, or 0
    std::string ending;  // how the output ends
    std::string status;
};

// Whatever ends the program, the shell's next line starts in the first
// column: a line end is written where one was begun, and only there.
TEST_F(ScreenTest, EveryWayOutLeavesTheCursorAtTheStartOfALine) {
    const WayOutCase cases[] = {
        {"Exit", {}, Input::Terminal, "4", "Bye!", "", 0, "happy thoughts!\r\n\r\n", "exit 0"},
        // The line is ended before the run's failures are told on standard
        // error, here the same terminal.
        {"input ends at a message screen",
         {"batch"},
         Input::Pipe,
         "",
         "",
         "",
         0,
         "Press any key to continue... \r\nparvane: InputFile is not set in VORN.INI\r\n"
         "parvane: OutputFile is not set in VORN.INI\r\nparvane: CompileFile is not set in "
         "VORN.INI\r\n",
         "exit 1"},
        {"SIGTERM at the main menu",
         {},
         Input::Terminal,
         "",
         "Choice: ",
         "",
         SIGTERM,
         "Choice: \r\n",
         "signal 15"},
        {"Ctrl-C at the prompt",
         {},
         Input::Terminal,
         "22ab",
         "File Name: ab",
         "\x03",
         0,
         "File Name: ab\r\n",
         "signal 2"},
    };
    for (const WayOutCase& c : cases) {
        SpawnOptions options;
        options.directory = dir.string();
        options.columns = Columns;
        options.input = c.input;
        PtySession session;
        ASSERT_TRUE(session.Start(Binary, c.args, options)) << c.name;
        if (c.input == Input::Pipe) {
            session.SendInput(c.keys);
            session.CloseInput();
        } else {
            ASSERT_TRUE(session.WaitFor("Choice: ")) << c.name;
            session.Send(c.keys);
        }
        if (!c.waited.empty()) {
            ASSERT_TRUE(session.WaitFor(c.waited)) << c.name;
        }
        session.Send(c.then);
        if (c.signal_number != 0) session.Signal(c.signal_number);
        ASSERT_TRUE(session.WaitExit()) << c.name;
        EXPECT_EQ(DescribeStatus(session.Status()), c.status) << c.name;
        EXPECT_TRUE(session.Output().ends_with(c.ending)) << c.name << ": " << session.Output();
        Screen screen(Rows, Columns);
        screen.Apply(session.Output());
        EXPECT_EQ(screen.CursorColumn(), 0) << c.name;
        EXPECT_EQ(session.ModesChanged(), "") << c.name;
    }
}

// With a file-size limit the script's writes fail: a "File Error" and
// status 2, and the terminal given back, instead of death by SIGXFSZ.
TEST_F(ScreenTest, FileSizeLimitIsAFailedWrite) {
    std::string bids;
    for (int i = 0; i < 20000; ++i) bids += "A" + std::to_string(i) + " 1250 JUNE\r\n";
    Write(dir / "bids.txt", bids);
    Configure("bids.txt", "out.asp", "FALSE", "none");
    SpawnOptions options;
    options.directory = dir.string();
    options.input = Input::Closed;
    options.file_size_limit = 65536;
    PtySession session;
    ASSERT_TRUE(session.Start(Binary, {"batch"}, options));
    ASSERT_TRUE(session.WaitExit());
    EXPECT_EQ(DescribeStatus(session.Status()), "exit 2");
    EXPECT_NE(session.Output().find("-[File Error]-"), std::string::npos) << session.Output();
    EXPECT_EQ(session.ModesChanged(), "");
}

}  // namespace
}  // namespace parvane::e2e
