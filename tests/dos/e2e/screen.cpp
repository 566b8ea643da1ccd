// SCREEN.EXE, a helper of the DOS end-to-end tests, a real-mode program:
//   SCREEN DUMP FILE   writes the text the screen shows into FILE, one row a
//                      line (CR LF), spaces at a row's end left off
//   SCREEN TYPE KEYS   puts the characters of KEYS into the BIOS keyboard
//                      buffer, as if typed (at most 15); ^ and a letter
//                      is that letter's control key
//   SCREEN WHERE FILE  writes the cursor's row and column into FILE, both
//                      counted from 1 (CR LF behind)
// So a test can type into the real keyboard path and read back what the
// program left on the screen. The screen is read from video memory, its
// shape from the BIOS's data area.
#include <i86.h>

#include <cstdio>
#include <cstring>

namespace {

unsigned char Bios(unsigned offset) {
    return *static_cast<unsigned char __far*>(MK_FP(0x40, offset));
}

unsigned BiosWord(unsigned offset) { return *static_cast<unsigned __far*>(MK_FP(0x40, offset)); }

int Dump(const char* path) {
    int columns = BiosWord(0x4A);
    int rows = Bios(0x84) >= 24 ? Bios(0x84) + 1 : 25;  // the last row's number from the EGA on
    if (columns > 132) return 3;
    unsigned segment = Bios(0x49) == 7 ? 0xB000 : 0xB800;  // monochrome or colour
    const unsigned char __far* cells =
        static_cast<const unsigned char __far*>(MK_FP(segment, BiosWord(0x4E)));
    std::FILE* out = std::fopen(path, "wb");
    if (out == nullptr) return 2;
    for (int row = 0; row < rows; ++row) {
        char line[133];
        int length = 0;
        for (int column = 0; column < columns; ++column) {
            line[column] = static_cast<char>(cells[(row * columns + column) * 2]);
            if (line[column] != ' ' && line[column] != '\0') length = column + 1;
        }
        std::fwrite(line, 1, static_cast<std::size_t>(length), out);
        std::fputs("\r\n", out);
    }
    return std::fclose(out) == 0 ? 0 : 2;
}

int Where(const char* path) {
    union REGS regs;
    regs.h.ah = 0x03;
    regs.h.bh = Bios(0x62);  // the page shown
    int86(0x10, &regs, &regs);
    std::FILE* out = std::fopen(path, "wb");
    if (out == nullptr) return 2;
    std::fprintf(out, "%d %d\r\n", regs.h.dh + 1, regs.h.dl + 1);
    return std::fclose(out) == 0 ? 0 : 2;
}

int Type(const char* keys) {
    for (; *keys; ++keys) {
        unsigned char key = static_cast<unsigned char>(*keys);
        if (key == '^' && keys[1] != '\0') key = static_cast<unsigned char>(*++keys & 0x1F);
        union REGS regs;
        regs.h.ah = 0x05;  // store a keystroke: CL the character, CH its scan code
        regs.h.cl = key;
        regs.h.ch = 0;
        int86(0x16, &regs, &regs);
        if (regs.h.al != 0) return 2;  // the buffer is full
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "DUMP") == 0) return Dump(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "TYPE") == 0) return Type(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "WHERE") == 0) return Where(argv[2]);
    std::fputs("usage: SCREEN DUMP FILE | SCREEN TYPE KEYS | SCREEN WHERE FILE\n", stderr);
    return 1;
}
