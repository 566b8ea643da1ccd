// Stands in for a script compiler: writes what it was started with, and the
// size of the script it was given, to compiler.log in the current
// directory, and ends with the status in PARVANE_FAKE_STATUS.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    std::FILE* log = std::fopen("compiler.log", "wb");
    if (log == nullptr) return 99;
    std::fprintf(log, "argc=%d\n", argc);
    for (int i = 0; i < argc; ++i) std::fprintf(log, "[%s]\n", argv[i]);
    long size = -1;
    if (argc > 1) {
        if (std::FILE* script = std::fopen(argv[1], "rb")) {
            std::fseek(script, 0, SEEK_END);
            size = std::ftell(script);
            std::fclose(script);
        }
    }
    std::fprintf(log, "script=%ld\n", size);
    std::fclose(log);
    const char* status = std::getenv("PARVANE_FAKE_STATUS");
    return status != nullptr ? std::atoi(status) : 0;
}
