// What the files of the real-mode DOS side share: calls of DOS and the
// BIOS through the registers, the handlers DOS calls into the program
// (INT 23h, INT 24h, INT 1Bh), the BIOS clock and the program's memory.
#pragma once

#include <i86.h>

namespace dos16 {

// The registers of a call of DOS (INT 21h) or the BIOS. DS and ES start out
// as the data segment, where every near pointer of the program points.
struct Call {
    Call();
    union REGS regs;
    struct SREGS segments;
};

// Calls DOS. False when DOS set the carry flag: errno is then DOS's error
// code as errno (ENOENT, EACCES, ...), or the reason of a critical error
// that came during the call.
bool Dos(Call& call);

// A near pointer as the offset a register takes: the program is built in
// the medium memory model, whose data pointers are offsets into DS.
unsigned OffsetOf(const void* pointer);

// The errno for one of DOS's error codes.
int ErrnoOfDosError(unsigned code);

// ---------------------------------------------------------------- DOS's calls into the program
//
// INT 24h, when a disk fails (write-protected, not ready, a bad sector),
// and INT 23h, when DOS sees Ctrl-C or Ctrl-Break, with INT 1Bh, the BIOS's
// Ctrl-Break. Left to COMMAND.COM's handlers, the first asks "Abort, Retry,
// Fail?", the second ends the program behind its back. For as long as the
// program runs, they are the program's own: INT 24h answers "fail" and
// notes the error, so that the call that met it fails as any other; INT
// 23h and 1Bh note the key, and the console turns it into the program's
// own Ctrl-C. The old vectors come back on the way out and while another
// program runs.

// Points the vectors at the program's handlers (done at start-up), and
// gives the old ones back. Each does nothing when already done.
void CatchDosInterrupts();
void ReleaseDosInterrupts();

// True when Ctrl-C or Ctrl-Break came since the last call; has DOS look
// for a Ctrl-C typed meanwhile first.
bool TakeBreak();

// The count of critical errors DOS has met so far.
unsigned CriticalErrors();

// After a failed call: when a critical error came since CriticalErrors()
// gave count, errno becomes its reason (msdos::CriticalErrno).
void ExplainFailure(unsigned count);

// ---------------------------------------------------------------- the clock

// The BIOS's clock, 18.2 ticks a second, counted on across midnight.
unsigned long Ticks();

// Waits that many milliseconds, at least one tick's step for any wait,
// giving the time away meanwhile (to a multitasker, or DOS's idle call).
void Wait(unsigned milliseconds);

// Gives the rest of this time slice away: under Windows, DOSBox or OS/2
// the program then uses no processor while it waits.
void GiveTimeAway();

// ---------------------------------------------------------------- memory

// Gives the memory the program's data holds beyond its needs back to DOS,
// before another program runs (the compiler): it then finds as much free
// memory as it can.
void ReturnMemory();

// The way out: ends the program with that status at once, the vectors
// given back first; no file is flushed.
void Leave(int status);

}  // namespace dos16
