// The program's INT 24h, INT 23h and INT 1Bh handlers: interrupt functions
// that DOS and the BIOS call on whatever stack they run on, so they only
// note what came and touch nothing else (and are compiled without the
// compiler's stack checks, which would measure the wrong stack).
#include "platform/dos16/dos16.h"

#include <dos.h>

#include <cerrno>
#include <cstdlib>

#include "platform/dos/errors.h"

namespace dos16 {

namespace {

typedef void(__interrupt __far* Vector)();

const unsigned CriticalVector = 0x24;
const unsigned BreakVector = 0x23;
const unsigned BiosBreakVector = 0x1B;

// What INT 24h may answer: the bits of AH that allow an answer, and AL.
const unsigned char FailAllowed = 0x08;
const unsigned char IgnoreAllowed = 0x20;
const unsigned char AnswerIgnore = 0;
const unsigned char AnswerAbort = 2;
const unsigned char AnswerFail = 3;

volatile unsigned g_critical_errors = 0;
volatile unsigned g_critical_code = 0;  // DI as DOS gave it: the error code in its low byte
volatile bool g_break = false;

bool g_caught = false;
Vector g_old_critical;
Vector g_old_break;
Vector g_old_bios_break;

#pragma off(check_stack)

// Notes the error and answers "fail": DOS then fails the call that met it
// (DOS error 83). Where DOS allows no failure (DOS 2, some errors), it is
// ignored if it may be; else DOS ends the program, whose BIOS vector goes
// back first, as DOS gives back only its own.
void __interrupt __far OnCriticalError(union INTPACK registers) {
    g_critical_code = registers.w.di;
    ++g_critical_errors;
    if ((registers.h.ah & FailAllowed) != 0) {
        registers.h.al = AnswerFail;
    } else if ((registers.h.ah & IgnoreAllowed) != 0) {
        registers.h.al = AnswerIgnore;
    } else {
        _dos_setvect(BiosBreakVector, g_old_bios_break);
        registers.h.al = AnswerAbort;
    }
}

// Ctrl-C seen by DOS (INT 23h), or Ctrl-Break by the BIOS (INT 1Bh): noted;
// returning tells DOS to go on with the call.
void __interrupt __far OnBreak() { g_break = true; }

#pragma pop(check_stack)

Vector Handler(void(__interrupt __far* handler)(union INTPACK)) {
    return reinterpret_cast<Vector>(handler);
}

void AtExit() { ReleaseDosInterrupts(); }

// Catches all three from the start, before the first file is opened.
struct AtStart {
    AtStart() {
        CatchDosInterrupts();
        std::atexit(AtExit);
    }
} g_at_start;

}  // namespace

void CatchDosInterrupts() {
    if (g_caught) return;
    g_old_critical = _dos_getvect(CriticalVector);
    g_old_break = _dos_getvect(BreakVector);
    g_old_bios_break = _dos_getvect(BiosBreakVector);
    _dos_setvect(CriticalVector, Handler(OnCriticalError));
    _dos_setvect(BreakVector, OnBreak);
    _dos_setvect(BiosBreakVector, OnBreak);
    g_caught = true;
}

void ReleaseDosInterrupts() {
    if (!g_caught) return;
    _dos_setvect(CriticalVector, g_old_critical);
    _dos_setvect(BreakVector, g_old_break);
    _dos_setvect(BiosBreakVector, g_old_bios_break);
    g_caught = false;
}

// Function 0Bh has DOS look for a Ctrl-C on the console, also with BREAK
// OFF and with standard input redirected, and call INT 23h for it.
bool TakeBreak() {
    if (!g_caught) return false;
    Call call;
    call.regs.h.ah = 0x0B;
    intdos(&call.regs, &call.regs);
    if (!g_break) return false;
    g_break = false;
    return true;
}

unsigned CriticalErrors() { return g_critical_errors; }

void ExplainFailure(unsigned count) {
    if (g_critical_errors != count) errno = msdos::CriticalErrno(g_critical_code & 0xFF);
}

}  // namespace dos16
