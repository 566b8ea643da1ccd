// What each system's side of the console provides to the console functions:
// the device over the process's own console, and giving that console back
// (before another program runs) and taking it again.
#pragma once

#include "platform/conio/conio.h"

namespace dos {

// Set up on first use; lives as long as the process.
ConsoleDevice& SystemConsole();

// Nothing happens before the first use.
void SystemSuspend();
void SystemResume();

}  // namespace dos
