// The process's console on Windows: single keys without echo while the
// program runs, and the console's modes given back on every way out: normal
// exit, Ctrl-C, Ctrl-Break, closing the window, and running another program.
// The way out also ends the line the cursor stands in, if it stands in one,
// so that what comes after (the shell's prompt) begins a line of its own.
#include "platform/system.h"
#include "platform/windows/console.h"

#include <windows.h>

#include <cstdlib>

namespace windows {

namespace {

WindowsConsole* g_console = nullptr;
HANDLE g_in = nullptr;
HANDLE g_out = nullptr;
DWORD g_saved_in = 0;
DWORD g_saved_out = 0;
DWORD g_raw_in = 0;
DWORD g_raw_out = 0;
bool g_in_console = false;
bool g_out_console = false;
volatile LONG g_suspended = 0;  // another program has the console

void GiveBack() {
    if (g_in_console) SetConsoleMode(g_in, g_saved_in);
    if (g_out_console) SetConsoleMode(g_out, g_saved_out);
}

void TakeAgain() {
    if (g_in_console) SetConsoleMode(g_in, g_raw_in);
    if (g_out_console) SetConsoleMode(g_out, g_raw_out);
}

// Once only, whichever way out comes first.
void EndLine() {
    static volatile LONG ended = 0;
    if (InterlockedExchange(&ended, 1) != 0) return;
    if (g_console != nullptr && !conio::ConsoleAtLineStart()) g_console->Write("\n", 1);
}

void AtExit() {
    GiveBack();
    EndLine();
}

// Runs on a thread of its own. While another program runs, Ctrl-C and
// Ctrl-Break are that program's; this one waits for its status. Otherwise
// the console is given back and the process ends as Ctrl-C ends a console
// program; closing the window goes on to the default handler.
BOOL WINAPI OnControl(DWORD event) {
    bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
    if (interrupt && g_suspended) return TRUE;
    GiveBack();
    if (!interrupt) return FALSE;
    EndLine();
    ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
    return FALSE;
}

void SetUp() {
    g_in = GetStdHandle(STD_INPUT_HANDLE);
    g_out = GetStdHandle(STD_OUTPUT_HANDLE);
    g_in_console =
        g_in != INVALID_HANDLE_VALUE && g_in != nullptr && GetConsoleMode(g_in, &g_saved_in);
    g_out_console =
        g_out != INVALID_HANDLE_VALUE && g_out != nullptr && GetConsoleMode(g_out, &g_saved_out);
    // Single keys without echo; Ctrl-C stays a signal; cursor keys as key
    // events rather than escape sequences; a change of the buffer's size
    // as an event, so the screen is drawn again in its new width.
    g_raw_in =
        (g_saved_in & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                          ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT)) |
        ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT;
    g_raw_out = g_saved_out | ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;
    SetConsoleCtrlHandler(OnControl, TRUE);
    std::atexit(AtExit);
    g_console = new WindowsConsole(g_in, g_out);  // lives as long as the process
    TakeAgain();
}

}  // namespace

}  // namespace windows

namespace sys {

using namespace windows;

ConsoleDevice& Console() {
    if (g_console == nullptr) SetUp();
    return *g_console;
}

void SuspendConsole() {
    if (g_console == nullptr) return;
    InterlockedExchange(&g_suspended, 1);
    GiveBack();
}

void ResumeConsole() {
    if (g_console == nullptr) return;
    InterlockedExchange(&g_suspended, 0);
    TakeAgain();
}

}  // namespace sys
