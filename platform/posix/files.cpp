// Questions about files, answered by POSIX stat: a file is its device and
// inode number.
#include "platform/dosfile/files.h"

#include <sys/stat.h>

namespace dos {

bool SameFile(FILE* stream, const char* path) {
    struct ::stat open;
    struct ::stat named;
    return ::fstat(fileno(stream), &open) == 0 && dos::stat(path, &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool IsRegularFile(FILE* stream) {
    struct ::stat info;
    return ::fstat(fileno(stream), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace dos

namespace dos {

bool SameFileName(const char* a, const char* b) {
    struct ::stat first;
    struct ::stat second;
    return dos::stat(a, &first) == 0 && dos::stat(b, &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace dos
