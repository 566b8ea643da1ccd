// DOS's two calls into a running program: INT 24h when a disk fails
// (write-protected, not ready, a bad sector) and INT 23h when it sees
// Ctrl-C or Ctrl-Break. Left to COMMAND.COM's handlers, the first asks
// "Abort, Retry, Fail?" (and under a DPMI host on some kernels never comes
// back), the second ends the program behind its back. So for as long as the
// program runs, both real-mode vectors point at a few bytes of code in DOS
// memory: INT 24h answers "fail" and notes the error, so that the call that
// met it fails as any other; INT 23h notes the key, as does INT 1Bh, the
// BIOS's Ctrl-Break, and the console turns it into the program's own
// Ctrl-C. The old vectors come back on the way out and while another
// program runs.
#pragma once

namespace dos32 {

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
// gave count, errno becomes its reason (msdos::CriticalErrno, which
// msdos::ErrorText names as DOS does: "Drive not ready"); otherwise errno
// stays.
void ExplainFailure(unsigned count);

}  // namespace dos32
