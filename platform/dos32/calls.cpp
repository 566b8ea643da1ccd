// The DOS calls of the shared DOS code (platform/dos/calls.h), through
// DJGPP's C library. DJGPP's own tests for a file's existence look for it
// with DOS's find-first, which skips hidden and system files on some DOS
// (Enhanced DR-DOS): the attributes are asked instead.
#include "platform/dos/calls.h"

#include <dos.h>
#include <io.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos32/critical.h"

namespace msdos {

bool GetAttributes(const char* path, unsigned* attributes) {
    unsigned critical = dos32::CriticalErrors();
    if (::_dos_getfileattr(path, attributes) == 0) return true;
    dos32::ExplainFailure(critical);
    return false;
}

bool SetAttributes(const char* path, unsigned attributes) {
    unsigned critical = dos32::CriticalErrors();
    if (::_dos_setfileattr(path, attributes) == 0) return true;
    dos32::ExplainFailure(critical);
    return false;
}

bool Rename(const char* from, const char* to) {
    unsigned critical = dos32::CriticalErrors();
    if (::_rename(from, to) == 0) return true;
    dos32::ExplainFailure(critical);
    return false;
}

// unlink, as DJGPP's remove would remove an empty directory too.
bool Delete(const char* path) {
    unsigned critical = dos32::CriticalErrors();
    if (::unlink(path) == 0) return true;
    dos32::ExplainFailure(critical);
    return false;
}

// The short form first: a name on a drive with long names has a long one too.
bool FullName(const char* path, char* name) {
    unsigned attributes = 0;
    if (path[0] == '\0' || !GetAttributes(path, &attributes)) return false;
    return ::_truename_sfn(path, name) != nullptr || ::_truename(path, name) != nullptr;
}

int DeviceInformation(int handle) { return ::_get_dev_info(handle); }

// DJGPP gives DOS's "invalid function" (no SHARE) as EINVAL and a region
// another holds as EACCES.
bool LockRegion(int handle, std::uint32_t offset, std::uint32_t length, bool lock) {
    long start = static_cast<long>(offset);
    long size = static_cast<long>(length);
    return (lock ? ::lock(handle, start, size) : ::unlock(handle, start, size)) == 0;
}

bool Commit(int handle) { return ::fsync(handle) == 0; }

std::uint64_t NowMs() { return static_cast<std::uint64_t>(::uclock()) * 1000 / UCLOCKS_PER_SEC; }

}  // namespace msdos
