// Faults that the system seldom makes, put into the real program for the
// end-to-end tests: loaded with LD_PRELOAD, it stands in front of a few C
// library calls. PARVANE_FAULT names the one fault of a run:
//   fsetxattr            every fsetxattr fails (EIO);
//   close-after-rename   once a rename has been made, closing a descriptor
//                        that holds an flock fails (EIO), though the
//                        descriptor is closed, as Linux always closes it;
//   fstat-after-create   the fstat of a file just created with O_EXCL
//                        fails (EIO), once.
// Without PARVANE_FAULT every call goes on unchanged.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int Descriptors = 1024;

bool g_locked[Descriptors];   // descriptors that took an flock
bool g_created[Descriptors];  // descriptors of files made with O_EXCL, not yet checked
bool g_renamed = false;

bool Fault(const char* name) {
    const char* fault = std::getenv("PARVANE_FAULT");
    return fault != nullptr && std::strcmp(fault, name) == 0;
}

bool Known(int fd) { return fd >= 0 && fd < Descriptors; }

template <class Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

int Opened(int fd, int flags) {
    if (Known(fd)) g_created[fd] = (flags & O_CREAT) && (flags & O_EXCL);
    return fd;
}

int Failed() {
    errno = EIO;
    return -1;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    mode_t mode = (flags & O_CREAT) ? static_cast<mode_t>(va_arg(args, int)) : 0;
    va_end(args);
    static auto next = Next<int (*)(const char*, int, ...)>("open");
    return Opened(next(path, flags, mode), flags);
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    mode_t mode = (flags & O_CREAT) ? static_cast<mode_t>(va_arg(args, int)) : 0;
    va_end(args);
    static auto next = Next<int (*)(const char*, int, ...)>("open64");
    return Opened(next(path, flags, mode), flags);
}

int fstat(int fd, struct stat* info) {
    static auto next = Next<int (*)(int, struct stat*)>("fstat");
    if (Known(fd) && g_created[fd] && Fault("fstat-after-create")) {
        g_created[fd] = false;
        return Failed();
    }
    return next(fd, info);
}

int fstat64(int fd, struct stat64* info) {
    static auto next = Next<int (*)(int, struct stat64*)>("fstat64");
    if (Known(fd) && g_created[fd] && Fault("fstat-after-create")) {
        g_created[fd] = false;
        return Failed();
    }
    return next(fd, info);
}

int flock(int fd, int operation) {
    static auto next = Next<int (*)(int, int)>("flock");
    int done = next(fd, operation);
    if (done == 0 && Known(fd)) g_locked[fd] = (operation & LOCK_EX) != 0;
    return done;
}

int rename(const char* from, const char* to) {
    static auto next = Next<int (*)(const char*, const char*)>("rename");
    int done = next(from, to);
    if (done == 0) g_renamed = true;
    return done;
}

int close(int fd) {
    static auto next = Next<int (*)(int)>("close");
    bool fail = Known(fd) && g_locked[fd] && g_renamed && Fault("close-after-rename");
    if (Known(fd)) g_locked[fd] = g_created[fd] = false;
    int done = next(fd);
    return fail ? Failed() : done;
}

int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
    static auto next = Next<int (*)(int, const char*, const void*, size_t, int)>("fsetxattr");
    if (Fault("fsetxattr")) return Failed();
    return next(fd, name, value, size, flags);
}

}  // extern "C"
