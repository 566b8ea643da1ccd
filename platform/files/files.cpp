// The file helpers that are the same on every system: the lock's wait, over
// each system's TryLock, and removing a file by its real name.
#include "platform/files/files.h"

#include "platform/system.h"

namespace files {

namespace {

// How long the lock's wait pauses between two tries, in milliseconds.
const unsigned LockPause = 10;

}  // namespace

// No system call waits for a lock with a limit on every system: the wait is
// tries and pauses, as DOS's lock never waits at all.
LockState::Type Lock(FILE* stream, unsigned milliseconds, PauseFunction pause) {
    unsigned waited = 0;
    for (;;) {
        LockState::Type state = TryLock(stream);
        if (state != LockState::Busy || waited >= milliseconds) return state;
        unsigned step = milliseconds - waited < LockPause ? milliseconds - waited : LockPause;
        pause(step);
        if (milliseconds != Forever) waited += step;
    }
}

FILE* OpenReal(const char* real, const char* mode) {
    return dosfile::OpenStream(real, mode, sys::OpenRealName);
}

bool Remove(const char* real) { return sys::Remove(real, true); }

}  // namespace files
