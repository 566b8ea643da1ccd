// What the screen shows, kept in step with what the program holds. The
// display turns the program's text and data into terminal bytes:
//   - data bytes never act on the terminal: every byte shows as one column,
//     printable ASCII as itself, every other byte (controls, DEL, bytes above
//     127) as its glyph of code page 437, the DOS screen's character set, in
//     the form the output takes (see Glyphs);
//   - it knows the cursor's column, so a backspace at the start of a wrapped
//     row goes to the last column of the row above, as DOS did;
//   - it keeps what was shown since the last clear (up to the side's
//     DisplayKeptUnits units, the oldest lines going first), so a lost
//     screen can be drawn again.
// It is the same on every system; the bytes go to a sink, a block of the
// side's DisplayOutputSize bytes at a time at most.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/system.h"

namespace conio {

// The code page 437 glyph, as Unicode, of a byte that is no printable ASCII
// (a control, DEL, or above 127); NUL shows as a space.
std::uint16_t GlyphOf(unsigned char byte);

// How a data byte that is no printable ASCII goes out (Glyphs) is the
// console device's choice: platform/system.h.

class Display {
public:
    typedef void (*Sink)(const char* bytes, std::size_t length);

    explicit Display(Sink sink);

    // The screen's width in columns (0: not known, so no wrap is followed
    // and no cursor sequence is sent) and how glyphs go out.
    void SetShape(int columns, Glyphs::Type glyphs);

    // The program's own text: line feed, carriage return and backspace
    // move the cursor, bell rings; every other byte shows as data does.
    void Text(const char* text, std::size_t length);
    // Bytes from files and keys: each shows as one column.
    void Data(const char* data, std::size_t length);
    // One column left, to the end of the row above from the start of a
    // wrapped row; nothing at the start of a line.
    void Back();

    // The screen has been cleared: the cursor is home, nothing is kept.
    void Clear();
    // Shows all that is kept again, on a screen just cleared.
    void Replay();
    // Hands the bytes made so far to the sink.
    void Flush();

    // The cursor stands in the first column and no wrap is pending.
    bool AtLineStart() const { return column_ == 0 && !pending_wrap_; }

private:
    // A kept unit: a byte shown as a glyph (0 to 255) or a movement.
    typedef std::uint16_t Unit;
    enum Movement { LineFeed = 0x100, Return = 0x101, Backspace = 0x102 };

    // Not copied: one display stands for one screen.
    Display(const Display&);
    Display& operator=(const Display&);

    void Do(Unit unit, bool keep);
    void Keep(Unit unit);
    void Glyph(unsigned char byte);
    void MoveBack();
    void Put(const char* bytes, std::size_t length);
    void PutColumn(int column);  // moves to a column of this row

    Sink sink_;
    int columns_;
    Glyphs::Type glyphs_;

    // Where the cursor stands: a column, and whether the last column has
    // just been written (the terminal wraps at the next glyph, not now).
    int column_;
    bool pending_wrap_;
    int wrapped_rows_;  // rows above the cursor's that a wrap continued

    // A unit is one glyph or one cursor movement.
    Unit kept_[sys::DisplayKeptUnits];
    std::size_t kept_start_;
    std::size_t kept_count_;

    char out_[sys::DisplayOutputSize];
    std::size_t out_length_;
};

}  // namespace conio
