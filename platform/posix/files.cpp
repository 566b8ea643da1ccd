// Questions about files, answered by POSIX stat: a file is its device and
// inode number.
#include "platform/dosfile/files.h"

#include <sys/stat.h>

#include <climits>

#include "platform/posix/path.h"

namespace dos {

namespace {

bool StatOpen(FILE* stream, struct ::stat* info) {
    return ::fstat(static_cast<int>(fileno(stream)), info) == 0;
}

}  // namespace

bool SameFile(FILE* stream, const char* path) {
    char native[PATH_MAX];
    struct ::stat open;
    struct ::stat named;
    return posix::NativePath(path, native, sizeof native) && StatOpen(stream, &open) &&
           ::stat(native, &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

bool IsRegularFile(FILE* stream) {
    struct ::stat info;
    return StatOpen(stream, &info) && S_ISREG(info.st_mode);
}

}  // namespace dos
