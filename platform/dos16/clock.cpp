// The BIOS's clock: the count of timer ticks since midnight that the BIOS
// keeps in its data area, read from memory (a call of INT 1Ah would take
// the midnight flag that DOS advances its date by).
#include "platform/dos16/dos16.h"

#include <dos.h>
#include <i86.h>

namespace dos16 {

namespace {

// The tick count's place, and the count at which the BIOS starts again
// from 0 (24 hours).
unsigned long __far* const BiosTicks = static_cast<unsigned long __far*>(MK_FP(0x40, 0x6C));
const unsigned long TicksPerDay = 0x1800B0UL;
const unsigned MsPerTick = 55;

unsigned long g_last = 0;  // the count read last
unsigned long g_days = 0;  // midnights passed since, in ticks

}  // namespace

// The timer's interrupt changes the count: it is read with interrupts off.
unsigned long Ticks() {
    _disable();
    unsigned long now = *BiosTicks;
    _enable();
    if (now < g_last) g_days += TicksPerDay;
    g_last = now;
    return g_days + now;
}

// Function 1680h of INT 2Fh, where a multitasker answers it; plain DOS
// returns at once.
void GiveTimeAway() {
    union REGS regs;
    regs.w.ax = 0x1680;
    int86(0x2F, &regs, &regs);
}

void Wait(unsigned milliseconds) {
    unsigned long ticks = (static_cast<unsigned long>(milliseconds) + MsPerTick - 1) / MsPerTick;
    unsigned long until = Ticks() + (ticks == 0 ? 1 : ticks);
    while (Ticks() < until) GiveTimeAway();
}

}  // namespace dos16
