// A DOS program for the DOSBox runner's checks:
//   EXITWITH STATUS [ARGUMENT...]  prints each argument in brackets, ends with STATUS
//   EXITWITH STATUS -              copies standard input to standard output byte
//                                  for byte, ends with STATUS
//   EXITWITH HANG                  never ends
#include <fcntl.h>
#include <io.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2) return 100;
    if (std::strcmp(argv[1], "HANG") == 0 || std::strcmp(argv[1], "hang") == 0)
        for (;;) {
        }
    int status = std::atoi(argv[1]);
    if (argc == 3 && std::strcmp(argv[2], "-") == 0) {
        setmode(0, O_BINARY);
        setmode(1, O_BINARY);
        char buffer[512];
        int n;
        while ((n = read(0, buffer, sizeof buffer)) > 0)
            if (write(1, buffer, n) != n) return 101;
        return n < 0 ? 102 : status;
    }
    for (int i = 2; i < argc; ++i) std::printf("[%s]\n", argv[i]);
    return status;
}
