// A small program over the console layer for the terminal tests: after
// "keyecho ready" it waits for each key (kbwait), reads it (getch) and prints
// "key <code> pending <kbhit>", then acts on a few keys; it ends with status 0
// when its input ends:
//   q  prints "bye" and ends with status 0
//   r  prints "cpu <microseconds>", the CPU time used so far
//   b  sounds the error beep (600 Hz for 100 ms)
//   c  clears the screen and prints "cleared"
//   f  prints "Choice: ", then clears the screen and prints "cleared"
//   p  prints a text holding control characters
//   m  prints "Choice: " and leaves the cursor behind it
//   x  runs the program named by the arguments in place of this one, or
//      prints "exec failed" when it can't be started
#include <sys/resource.h>

#include <cstdio>

#include "platform/conio/conio.h"
#include "platform/process/process.h"

namespace {

void PrintNumber(const char* label, long long value) {
    char number[32];
    std::snprintf(number, sizeof number, "%lld", value);
    conio::printf("%s %s", label, number);
}

long long CpuMicroseconds() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL + usage.ru_utime.tv_usec +
           usage.ru_stime.tv_usec;
}

void RunInPlace(int argc, char* argv[]) {
    if (argc < 2) {
        conio::printf("nothing to run\n");
        return;
    }
    const char* a[4] = {argc > 2 ? argv[2] : nullptr, argc > 3 ? argv[3] : nullptr,
                        argc > 4 ? argv[4] : nullptr, nullptr};
    process::execl(argv[1], argv[1], a[0], a[1], a[2], a[3]);
    conio::printf("exec failed\n");
}

}  // namespace

int main(int argc, char* argv[]) {
    conio::printf("keyecho ready\n");
    for (;;) {
        if (conio::kbwait() == EOF) return 0;
        if (!conio::kbhit()) conio::printf("kbwait returned without a key\n");
        int key = conio::getch();
        PrintNumber("key", key);
        PrintNumber(" pending", conio::kbhit());
        conio::printf("\n");
        switch (key) {
        case 'q': conio::printf("bye\n"); return 0;
        case 'r':
            PrintNumber("cpu", CpuMicroseconds());
            conio::printf("\n");
            break;
        case 'b':
            conio::sound(600);
            conio::delay(100);
            conio::nosound();
            break;
        case 'c':
            conio::clrscr();
            conio::printf("cleared\n");
            break;
        case 'p':
            conio::printf("%s|%c\n",
                          "a\x1b[31mb\r\xc2\x9b"
                          "2J",
                          '\x7f');
            break;
        case 'm': conio::printf("Choice: "); break;
        case 'f':
            conio::printf("Choice: ");
            conio::clrscr();
            conio::printf("cleared\n");
            break;
        case 'x': RunInPlace(argc, argv); break;
        default: break;
        }
    }
}
