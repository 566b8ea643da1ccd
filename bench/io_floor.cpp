// The floor of any translator that reads a file and writes another: reads
// INPUT in 1 MiB blocks and writes BYTES bytes to OUTPUT in 1 MiB blocks,
// doing nothing else.
//
//   io_floor INPUT OUTPUT BYTES
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: io_floor INPUT OUTPUT BYTES\n");
        return 2;
    }
    static char block[1024 * 1024];
    int in = open(argv[1], O_RDONLY);
    int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (in < 0 || out < 0) {
        std::perror("io_floor");
        return 1;
    }
    while (read(in, block, sizeof block) > 0) {
    }
    std::memset(block, 'x', sizeof block);
    for (long left = std::atol(argv[3]); left > 0;) {
        ssize_t n = write(out, block, left < static_cast<long>(sizeof block) ? left : sizeof block);
        if (n <= 0) {
            std::perror("io_floor");
            return 1;
        }
        left -= n;
    }
    return close(out) == 0 && close(in) == 0 ? 0 : 1;
}
