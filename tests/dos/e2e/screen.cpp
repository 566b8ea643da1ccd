// SCREEN.EXE, a helper of the DOS end-to-end tests:
//   SCREEN DUMP FILE   writes the text the screen shows into FILE, one row a
//                      line (CR LF), spaces at a row's end left off
//   SCREEN TYPE KEYS   puts the characters of KEYS into the BIOS keyboard
//                      buffer, as if typed (at most 15); ^ and a letter
//                      is that letter's control key
//   SCREEN WHERE FILE  writes the cursor's row and column into FILE, both
//                      counted from 1 (CR LF behind)
// So a test can type into the real keyboard path and read back what the
// program left on the screen.
#include <dpmi.h>
#include <pc.h>

#include <cstdio>
#include <cstring>

namespace {

int Dump(const char* path) {
    static unsigned short cells[132 * 60];
    int rows = ScreenRows();
    int columns = ScreenCols();
    if (rows * columns > static_cast<int>(sizeof cells / sizeof cells[0])) return 3;
    ScreenRetrieve(cells);
    std::FILE* out = std::fopen(path, "wb");
    if (out == nullptr) return 2;
    for (int row = 0; row < rows; ++row) {
        char line[133];
        int length = 0;
        for (int column = 0; column < columns; ++column) {
            line[column] = static_cast<char>(cells[row * columns + column] & 0xFF);
            if (line[column] != ' ' && line[column] != '\0') length = column + 1;
        }
        std::fwrite(line, 1, static_cast<std::size_t>(length), out);
        std::fputs("\r\n", out);
    }
    return std::fclose(out) == 0 ? 0 : 2;
}

int Where(const char* path) {
    int row = 0;
    int column = 0;
    ScreenGetCursor(&row, &column);
    std::FILE* out = std::fopen(path, "wb");
    if (out == nullptr) return 2;
    std::fprintf(out, "%d %d\r\n", row + 1, column + 1);
    return std::fclose(out) == 0 ? 0 : 2;
}

int Type(const char* keys) {
    for (; *keys; ++keys) {
        unsigned char key = static_cast<unsigned char>(*keys);
        if (key == '^' && keys[1] != '\0') key = static_cast<unsigned char>(*++keys & 0x1F);
        __dpmi_regs regs;
        std::memset(&regs, 0, sizeof regs);
        regs.h.ah = 0x05;  // store a keystroke: CL the character, CH its scan code
        regs.h.cl = key;
        __dpmi_int(0x16, &regs);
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
