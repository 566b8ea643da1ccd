// The program's INT 24h, INT 23h and INT 1Bh handlers: interrupt functions
// that DOS and the BIOS call on whatever stack they run on, so they only
// note what came and touch nothing else. Compiled apart, for a stack that
// is not the program's (-zu) and without the compiler's stack checks,
// which would measure the wrong one.
#include "platform/dos16/handlers.h"

#include <i86.h>

namespace dos16 {
namespace handlers {

namespace {

// What INT 24h may answer: the bit of AH that allows a failure, and AL.
const unsigned char FailAllowed = 0x08;
const unsigned char AnswerAbort = 2;
const unsigned char AnswerFail = 3;

// Where the BIOS's Ctrl-Break vector lies in the vector table.
const unsigned BiosBreakEntry = 0x1B * 4;

}  // namespace

volatile unsigned CriticalErrors = 0;
volatile unsigned CriticalCode = 0;
volatile bool Break = false;
void(__interrupt __far* OldBiosBreak)() = nullptr;

#pragma off(check_stack)

// Answers "fail": DOS then fails the call that met the error (DOS error
// 83). Where DOS allows no failure (DOS 2, an error while it writes its
// own tables), the answer is "abort", never "ignore", which would take a
// write that did not happen for done: DOS ends the program, and gives back
// only its own vectors, so the BIOS's one goes back here, written straight
// into the table, as a critical error handler may call no DOS function
// for it.
void __interrupt __far OnCriticalError(union INTPACK registers) {
    CriticalCode = registers.w.di;
    ++CriticalErrors;
    if ((registers.h.ah & FailAllowed) != 0) {
        registers.h.al = AnswerFail;
    } else {
        void(__interrupt __far * __far * entry)() =
            static_cast<void(__interrupt __far * __far*)()>(MK_FP(0, BiosBreakEntry));
        _disable();
        *entry = OldBiosBreak;
        _enable();
        registers.h.al = AnswerAbort;
    }
}

// Ctrl-C seen by DOS (INT 23h), or Ctrl-Break by the BIOS (INT 1Bh): noted;
// returning tells DOS to go on with the call.
void __interrupt __far OnBreak() { Break = true; }

#pragma on(check_stack)

}  // namespace handlers
}  // namespace dos16
