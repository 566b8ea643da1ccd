// The file helpers that are the same on every system: the lock's wait, over
// each system's TryLock, removing a file by its real name, and the names of
// the files the user keeps.
#include "platform/files/files.h"

#include "platform/files/aside.h"
#include "platform/system.h"

namespace files {

namespace {

// How long the lock's wait pauses between two tries, in milliseconds.
const unsigned LockPause = 10;

// What KeepFiles was given.
const char* const* g_kept = nullptr;
std::size_t g_keptCount = 0;

}  // namespace

void KeepFiles(const char* const* names, std::size_t count) {
    g_kept = names;
    g_keptCount = count;
}

const char* aside::KeptFile(std::size_t index) {
    const char* kept = nullptr;
    if (index < g_keptCount) kept = g_kept[index];
    return kept;
}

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
