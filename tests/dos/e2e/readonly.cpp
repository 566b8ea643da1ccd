// READONLY.EXE FILE, a helper of the DOS end-to-end tests: gives FILE the
// read-only attribute, as DOS's ATTRIB +R does (the shells here have no
// ATTRIB of their own).
#include <dos.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: READONLY FILE\n", stderr);
        return 1;
    }
    unsigned attributes = 0;
    if (_dos_getfileattr(argv[1], &attributes) != 0) return 2;
    return _dos_setfileattr(argv[1], attributes | _A_RDONLY) == 0 ? 0 : 2;
}
