// The interrupt functions DOS and the BIOS call into the program (see
// critical.cpp, which points the vectors at them), and what they note.
#pragma once

#include <i86.h>

namespace dos16 {
namespace handlers {

// Critical errors so far, and DI as DOS gave it for the last one: the error
// code in its low byte.
extern volatile unsigned CriticalErrors;
extern volatile unsigned CriticalCode;
// Set once Ctrl-C or Ctrl-Break came.
extern volatile bool Break;

// The BIOS's Ctrl-Break vector that was there before the program's: put
// back by OnCriticalError where DOS is about to end the program.
extern void(__interrupt __far* OldBiosBreak)();

// INT 24h: notes the error and answers "fail".
void __interrupt __far OnCriticalError(union INTPACK registers);

// INT 23h and INT 1Bh: note the key.
void __interrupt __far OnBreak();

}  // namespace handlers
}  // namespace dos16
