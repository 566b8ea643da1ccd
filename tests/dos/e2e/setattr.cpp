// SETATTR.EXE, a helper of the DOS end-to-end tests (the shells here have
// no ATTRIB of their own):
//   SETATTR FILE R       gives FILE the read-only attribute (ATTRIB +R)
//   SETATTR FILE HS      gives it the hidden and system ones (ATTRIB +H +S)
//   SETATTR FILE ? OUT   writes FILE's attributes into OUT as letters
//                        (R H S A, each one it has), a line (CR LF)
#include <dos.h>

#include <cstdio>
#include <cstring>

namespace {

int Give(const char* path, unsigned added) {
    unsigned attributes = 0;
    if (_dos_getfileattr(path, &attributes) != 0) return 2;
    return _dos_setfileattr(path, attributes | added) == 0 ? 0 : 2;
}

int Tell(const char* path, const char* out) {
    unsigned attributes = 0;
    if (_dos_getfileattr(path, &attributes) != 0) return 2;
    std::FILE* file = std::fopen(out, "wb");
    if (file == nullptr) return 2;
    const struct {
        unsigned bit;
        char letter;
    } letters[] = {{_A_RDONLY, 'R'}, {_A_HIDDEN, 'H'}, {_A_SYSTEM, 'S'}, {_A_ARCH, 'A'}};
    for (std::size_t i = 0; i < sizeof letters / sizeof letters[0]; ++i)
        if ((attributes & letters[i].bit) != 0) std::fputc(letters[i].letter, file);
    std::fputs("\r\n", file);
    return std::fclose(file) == 0 ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[2], "R") == 0) return Give(argv[1], _A_RDONLY);
    if (argc == 3 && std::strcmp(argv[2], "HS") == 0) return Give(argv[1], _A_HIDDEN | _A_SYSTEM);
    if (argc == 4 && std::strcmp(argv[2], "?") == 0) return Tell(argv[1], argv[3]);
    std::fputs("usage: SETATTR FILE R | SETATTR FILE HS | SETATTR FILE ? OUT\n", stderr);
    return 1;
}
