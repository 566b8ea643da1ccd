// ASPCOMP.EXE, the script compiler's stand-in in the scenarios and the DOS
// end-to-end tests, built for each system:
// writes the arguments it got into ARGS.TXT (one a line) and ends with
// status 7, so a test sees that it ran, with what, and whose status came
// back.
#include <cstdio>

int main(int argc, char** argv) {
    std::FILE* out = std::fopen("ARGS.TXT", "wb");
    if (out == nullptr) return 1;
    for (int i = 1; i < argc; ++i) std::fprintf(out, "%s\r\n", argv[i]);
    return std::fclose(out) == 0 ? 7 : 1;
}
