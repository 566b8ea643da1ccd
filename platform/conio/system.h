// Where the console functions meet each system's side of the console.
#pragma once

#include "platform/conio/conio.h"

namespace dos {

// ---- What each system's side provides.

// The device over the process's own console, set up on first use: the
// process's start-up work for its console runs there. Lives as long as the
// process.
ConsoleDevice& SystemConsole();

// Gives that console back (before another program runs) and takes it again.
// Nothing happens before the first use.
void SystemSuspend();
void SystemResume();

// ---- What the console functions provide to it.

// True when the cursor stands at the start of a line, so that a way out of
// the program (exit, a signal) ends the line only when one was begun.
// Async-signal-safe.
bool ConsoleAtLineStart();

}  // namespace dos
