// TIMEIT.EXE OUT RUNS PROGRAM [ARGUMENT...], the DOS benchmark's stopwatch:
// starts PROGRAM RUNS times one after the other and writes to OUT the
// milliseconds one start took on average, by the BIOS clock (18.2 ticks a
// second, so RUNS starts make it that much finer), and PROGRAM's status.
#include <i86.h>
#include <process.h>
#include <stdlib.h>

#include <cstdio>

namespace {

unsigned long Ticks() {
    _disable();
    unsigned long ticks = *static_cast<unsigned long __far*>(MK_FP(0x40, 0x6C));
    _enable();
    return ticks;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 1;
    int runs = std::atoi(argv[2]);
    // Starts on a tick, so that the first one counts whole.
    unsigned long start = Ticks();
    while (Ticks() == start) {
    }
    start = Ticks();
    int status = 0;
    for (int i = 0; i < runs; ++i) status = spawnv(P_WAIT, argv[3], argv + 3);
    unsigned long ticks = Ticks() - start;
    std::FILE* out = std::fopen(argv[1], "ab");
    if (out == nullptr) return 2;
    std::fprintf(out, "%s %lu.%lu ms status %d\r\n", argv[3], ticks * 54925UL / 1000 / runs,
                 ticks * 54925UL / 100 / runs % 10, status);
    return std::fclose(out) == 0 ? 0 : 2;
}
