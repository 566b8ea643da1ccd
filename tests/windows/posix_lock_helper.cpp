// The POSIX build's lock, for the test that a POSIX copy and a Windows copy
// of the program under wine wait for each other's lock of one file
// (cross_locks.py). Built by the host's compiler from the POSIX side's
// sources (posix/CMakeLists.txt):
//   posix_lock_helper lock NAME
//       opens NAME, takes its lock, says "locked" on standard output and
//       holds the lock until it is killed;
//   posix_lock_helper trylock NAME
//       opens NAME, asks once for its lock and says "locked" or "busy".
#include <unistd.h>

#include <cstring>

#include "platform/dosfile/dosfile.h"
#include "platform/files/files.h"

namespace {

bool Say(const char* text) {
    std::size_t length = std::strlen(text);
    return ::write(STDOUT_FILENO, text, length) == static_cast<ssize_t>(length);
}

int Lock(const char* name) {
    dosfile::FILE* stream = dosfile::fopen(name, "r+");
    if (stream == nullptr || files::Lock(stream, files::Forever) != files::LockState::Locked ||
        !Say("locked\n"))
        return 2;
    for (;;) ::pause();
}

int TryLock(const char* name) {
    dosfile::FILE* stream = dosfile::fopen(name, "r+");
    if (stream == nullptr) return 2;
    files::LockState::Type state = files::TryLock(stream);
    if (state == files::LockState::Failed) return 2;
    bool said = Say(state == files::LockState::Locked ? "locked\n" : "busy\n");
    dosfile::fclose(stream);
    return said ? 0 : 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc == 3 && std::strcmp(argv[1], "lock") == 0) return Lock(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "trylock") == 0) return TryLock(argv[2]);
    return 2;
}
