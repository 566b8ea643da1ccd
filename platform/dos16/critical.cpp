// The vectors of DOS's calls into the program, pointed at its handlers
// (handlers.cpp) while it runs, and what the handlers noted, as the rest of
// the side asks for it.
#include "platform/dos16/dos16.h"

#include <dos.h>

#include <cerrno>
#include <cstdlib>

#include "platform/dos/errors.h"
#include "platform/dos16/handlers.h"

namespace dos16 {

namespace {

typedef void(__interrupt __far* Vector)();

const unsigned CriticalVector = 0x24;
const unsigned BreakVector = 0x23;
const unsigned BiosBreakVector = 0x1B;

bool g_caught = false;
Vector g_old_critical;
Vector g_old_break;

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
    handlers::OldBiosBreak = _dos_getvect(BiosBreakVector);
    _dos_setvect(CriticalVector, Handler(handlers::OnCriticalError));
    _dos_setvect(BreakVector, handlers::OnBreak);
    _dos_setvect(BiosBreakVector, handlers::OnBreak);
    g_caught = true;
}

void ReleaseDosInterrupts() {
    if (!g_caught) return;
    _dos_setvect(CriticalVector, g_old_critical);
    _dos_setvect(BreakVector, g_old_break);
    _dos_setvect(BiosBreakVector, handlers::OldBiosBreak);
    g_caught = false;
}

// Function 0Bh has DOS look for a Ctrl-C on the console, also with BREAK
// OFF and with standard input redirected, and call INT 23h for it.
bool TakeBreak() {
    if (!g_caught) return false;
    Call call;
    call.regs.h.ah = 0x0B;
    intdos(&call.regs, &call.regs);
    if (!handlers::Break) return false;
    handlers::Break = false;
    return true;
}

unsigned CriticalErrors() { return handlers::CriticalErrors; }

void ExplainFailure(unsigned count) {
    if (handlers::CriticalErrors != count)
        errno = msdos::CriticalErrno(handlers::CriticalCode & 0xFF);
}

}  // namespace dos16
