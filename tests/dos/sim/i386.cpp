// I386.EXE, built for the 386 (-3): its 32-bit arithmetic is made of
// instructions the 8088 lacks, and the 8088 simulator must stop on the
// first of them, or its word on PARVANE.EXE would count for nothing.
#include <cstdio>

int main(int argc, char**) {
    unsigned long x = static_cast<unsigned long>(argc) * 2654435761UL;
    std::printf("%lu\n", x >> 3);
    return 0;
}
