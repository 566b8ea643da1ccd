// The console's writes on DOS, through standard output and the screen
// calls of the side, and its reads of a file of keys.
#include "platform/dos/console.h"

#include "platform/conio/conio.h"
#include "platform/conio/display.h"
#include "platform/conio/keys.h"
#include "platform/dos/calls.h"

namespace msdos {

namespace {

const int StandardInput = 0;
const int StandardOutput = 1;

// One write to standard output, as sys::WriteAllBy makes them.
long WriteOnce(const void* bytes, std::size_t length) {
    return sys::Write(StandardOutput, bytes, length);
}

int CursorColumn() {
    int column = 0, row = 0;
    Cursor(&column, &row);
    return column;
}

}  // namespace

void WriteOut(const char* bytes, std::size_t length) { sys::WriteAllBy(WriteOnce, bytes, length); }

void EndLine() {
    if (!conio::ConsoleAtLineStart()) WriteOut("\r\n", 2);
}

ConsoleWriter::ConsoleWriter(bool screen) : screen_(screen), wrapped_(false) {}

// On the screen the cursor sequences the display makes are carried out
// here, and its UTF-8 is put as the glyphs' bytes.
void ConsoleWriter::Write(const char* text, std::size_t length) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] == '\n') {
            WriteRun(text + start, i - start);
            WriteOut("\r\n", 2);
            wrapped_ = false;
            start = i + 1;
        } else if (text[i] == '\x1b' && screen_) {
            WriteRun(text + start, i - start);
            i += Sequence(text + i, length - i) - 1;
            start = i + 1;
        } else if (static_cast<unsigned char>(text[i]) >= 0x80 && screen_) {
            WriteRun(text + start, i - start);
            i += Glyph(text + i, length - i) - 1;
            start = i + 1;
        }
    }
    WriteRun(text + start, length - start);
}

void ConsoleWriter::Clear() {
    wrapped_ = false;
    if (screen_)
        ClearScreen();
    else
        WriteOut("\f", 1);
}

int ConsoleWriter::Columns() { return screen_ ? ScreenColumns() : 0; }

// The DOS screen shows every byte as its glyph: the display's UTF-8 is
// turned back into those bytes here. Redirected output gets the bytes
// above 127 as they are, the code page's own.
conio::Glyphs::Type ConsoleWriter::GlyphForm() const {
    return screen_ ? conio::Glyphs::Utf8Screen : conio::Glyphs::Cp437Text;
}

void ConsoleWriter::WriteRun(const char* text, std::size_t length) {
    if (length == 0) return;
    WriteOut(text, length);
    if (!screen_) return;
    // A glyph in the last column moves the DOS cursor to the next row at
    // once, where a terminal waits for the next glyph. The display counts as
    // a terminal does, so a move that follows must start from the row above.
    char last = text[length - 1];
    wrapped_ = last != '\r' && last != '\b' && last != '\a' && CursorColumn() == 1;
}

// "ESC [ A" (up one row) or "ESC [ n G" (to column n of this row): carried
// out, and the count of bytes they took. Anything else is dropped whole.
std::size_t ConsoleWriter::Sequence(const char* text, std::size_t length) {
    std::size_t i = 1;
    if (i < length && text[i] == '[') ++i;
    int number = 0;
    while (i < length && text[i] >= '0' && text[i] <= '9') number = number * 10 + (text[i++] - '0');
    if (i >= length) return length;
    int column = 0, row = 0;
    Cursor(&column, &row);
    row -= wrapped_ ? 1 : 0;
    if (row < 1) row = 1;
    if (text[i] == 'A')
        MoveCursor(column, row > 1 ? row - 1 : 1);
    else if (text[i] == 'G')
        MoveCursor(number > 0 ? number : 1, row);
    wrapped_ = false;
    return i + 1;
}

// The byte whose glyph a character of the display's UTF-8 is, put on the
// screen; the count of bytes the character took.
std::size_t ConsoleWriter::Glyph(const char* text, std::size_t length) {
    unsigned char lead = static_cast<unsigned char>(text[0]);
    std::size_t size = lead >= 0xE0 ? 3 : 2;
    if (size > length) return length;
    unsigned long point = lead & (size == 3 ? 0x0F : 0x1F);
    for (std::size_t i = 1; i < size; ++i)
        point = point << 6 | (static_cast<unsigned char>(text[i]) & 0x3F);
    unsigned char byte = '?';
    for (int code = 0; code < 256; ++code) {
        bool ascii = code >= 0x20 && code < 0x7F;
        if (!ascii && conio::GlyphOf(static_cast<unsigned char>(code)) == point) {
            byte = static_cast<unsigned char>(code);
            break;
        }
    }
    PutGlyph(byte);
    return size;
}

// Bytes above 127 pass through DOS like any glyph; DOS would act on a
// control byte (bell, backspace, tab, line feed, return), so those go into
// the screen's cell at the cursor, which then moves on as DOS moves it.
void ConsoleWriter::PutGlyph(unsigned char byte) {
    if (byte >= 0x80) {
        WriteRun(reinterpret_cast<const char*>(&byte), 1);
        return;
    }
    int column = 0, row = 0;
    Cursor(&column, &row);
    PutCharacter(byte, column, row);
    if (column < ScreenColumns()) {
        MoveCursor(column + 1, row);
        wrapped_ = false;
    } else {
        WriteOut("\r\n", 2);  // to the next row, scrolling at the bottom
        wrapped_ = true;
    }
}

KeyFile::KeyFile() : length_(-1), read_(0) {}

conio::keys::KeyRead KeyFile::Read() {
    unsigned char byte = 0;
    if (sys::Read(StandardInput, &byte, 1) != 1) return conio::keys::KeyRead::Ended();
    ++read_;
    return conio::keys::KeyRead::Key(conio::keys::RedirectedKey(byte));
}

bool KeyFile::Waiting() {
    if (length_ < 0 && !InputLength(&length_, &read_)) return true;
    return read_ < length_;
}

bool KeyFile::AtEnd() const { return length_ >= 0 && read_ >= length_; }

}  // namespace msdos
