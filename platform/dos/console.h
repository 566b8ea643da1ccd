// What the console does alike under both DOS builds, over the calls each
// side makes (calls.h). Its output: the display's bytes go to standard
// output through DOS, line feeds as CR LF, as DOS text has them. DOS's
// console knows no cursor sequence and shows every byte but a control byte
// as its glyph, so on the screen the display's cursor sequences are carried
// out here and its UTF-8 is turned back into the code page's bytes.
// Redirected output gets the text as it is, a form feed for each new screen.
// Its input, where that is a file of keys rather than the keyboard.
#pragma once

#include <cstddef>

#include "platform/system.h"

namespace msdos {

// Writes all the bytes to standard output; a full disk or a closed output
// takes no more, and nothing more is shown.
void WriteOut(const char* bytes, std::size_t length);

// On the way out: ends the line begun, unless the cursor stands at a line's
// start (conio::ConsoleAtLineStart).
void EndLine();

class ConsoleWriter {
public:
    // screen: standard output is the screen, not a file or another device.
    explicit ConsoleWriter(bool screen);

    // sys::ConsoleDevice's Write, Clear, Columns and GlyphForm.
    void Write(const char* text, std::size_t length);
    void Clear();
    int Columns();
    conio::Glyphs::Type GlyphForm() const;

private:
    void WriteRun(const char* text, std::size_t length);
    std::size_t Sequence(const char* text, std::size_t length);
    std::size_t Glyph(const char* text, std::size_t length);
    void PutGlyph(unsigned char byte);

    bool screen_;
    bool wrapped_;  // the last glyph filled a row, and the cursor went on to the next
};

// Keys from a file, where standard input is no keyboard: its bytes as keys
// (keys::RedirectedKey). DOS says a key is waiting at the end of a file
// too, so the file's length and position are asked once (InputLength) and
// the keys read are counted from there: a test for a key then costs no
// call of DOS.
class KeyFile {
public:
    KeyFile();

    // The next key; Ended at the end of the file, or when a read fails.
    conio::keys::KeyRead Read();
    // Whether a byte is left. A device without a length (AUX) is read, and
    // answers when a byte comes: it may always have one.
    bool Waiting();
    // The file is read to its end: no key will come any more.
    bool AtEnd() const;

private:
    long length_;  // -1 while not known
    long read_;    // the position of the next key
};

}  // namespace msdos
