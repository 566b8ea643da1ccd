// The display: glyphs for data bytes, the cursor's column, and the text kept
// for drawing the screen again.
#include "platform/conio/display.h"

#include <cstring>

#include "platform/conio/keys.h"

namespace conio {

namespace {

// Code page 437 as Unicode, for the bytes that are not printable ASCII;
// NUL shows as a space, as on the DOS screen.
// clang-format off
const std::uint16_t LowGlyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
const std::uint16_t Delete = 0x2302;
const std::uint16_t HighGlyphs[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on

bool IsPrintableAscii(unsigned char byte) { return byte >= 0x20 && byte <= 0x7E; }

// The units kept, as this system's side sizes them.
const std::size_t KeptUnits = sys::DisplayKeptUnits;

// The longest piece Put takes at once: a cursor sequence (PutColumn).
const std::size_t LongestPiece = 16;

}  // namespace

static_assert(sys::DisplayOutputSize >= LongestPiece, "a cursor sequence fits the output");

std::uint16_t GlyphOf(unsigned char byte) {
    if (byte < 0x20) return LowGlyphs[byte];
    if (byte == 0x7F) return Delete;
    return HighGlyphs[byte - 0x80];
}

Display::Display(Sink sink)
    : sink_(sink),
      columns_(0),
      glyphs_(Glyphs::Ascii),
      column_(0),
      pending_wrap_(false),
      wrapped_rows_(0),
      kept_start_(0),
      kept_count_(0),
      out_length_(0) {}

void Display::SetShape(int columns, Glyphs::Type glyphs) {
    columns_ = columns > 0 ? columns : 0;
    glyphs_ = glyphs;
}

void Display::Text(const char* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char byte = static_cast<unsigned char>(text[i]);
        switch (byte) {
        case '\n': Do(LineFeed, true); break;
        case '\r': Do(Return, true); break;
        case '\b': Do(Backspace, true); break;
        case '\a': Put("\a", 1); break;  // rung once, not again on a redraw
        default: Do(byte, true); break;
        }
    }
}

void Display::Data(const char* data, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) Do(static_cast<unsigned char>(data[i]), true);
}

void Display::Back() { Do(Backspace, true); }

void Display::Clear() {
    kept_start_ = 0;
    kept_count_ = 0;
    column_ = 0;
    pending_wrap_ = false;
    wrapped_rows_ = 0;
}

void Display::Replay() {
    column_ = 0;
    pending_wrap_ = false;
    wrapped_rows_ = 0;
    for (std::size_t i = 0; i < kept_count_; ++i) Do(kept_[(kept_start_ + i) % KeptUnits], false);
}

void Display::Flush() {
    if (out_length_ > 0) sink_(out_, out_length_);
    out_length_ = 0;
}

void Display::Do(Unit unit, bool keep) {
    if (keep) Keep(unit);
    switch (unit) {
    case LineFeed:
        Put("\n", 1);
        column_ = 0;
        pending_wrap_ = false;
        wrapped_rows_ = 0;
        break;
    case Return:
        Put("\r", 1);
        column_ = 0;
        pending_wrap_ = false;
        break;
    case Backspace: MoveBack(); break;
    default: Glyph(static_cast<unsigned char>(unit)); break;
    }
}

// When full, the oldest lines go: the units up to and including the first
// line feed, or the oldest unit when none is kept.
void Display::Keep(Unit unit) {
    if (kept_count_ == KeptUnits) {
        std::size_t drop = 1;
        while (drop < kept_count_ && kept_[(kept_start_ + drop - 1) % KeptUnits] != LineFeed)
            ++drop;
        if (drop == kept_count_) drop = 1;
        kept_start_ = (kept_start_ + drop) % KeptUnits;
        kept_count_ -= drop;
    }
    kept_[(kept_start_ + kept_count_) % KeptUnits] = unit;
    ++kept_count_;
}

void Display::Glyph(unsigned char byte) {
    if (pending_wrap_) {
        pending_wrap_ = false;
        column_ = 0;
        ++wrapped_rows_;
    }
    bool control = byte < 0x80;  // a control or DEL, as it is no printable ASCII
    if (IsPrintableAscii(byte) || (glyphs_ == Glyphs::Cp437Text && !control)) {
        char c = static_cast<char>(byte);
        Put(&c, 1);
    } else if (glyphs_ == Glyphs::Utf8Screen || (glyphs_ == Glyphs::Utf8Text && !control)) {
        unsigned char encoded[4];
        std::size_t length = keys::EncodeUtf8(GlyphOf(byte), encoded);
        Put(reinterpret_cast<const char*>(encoded), length);
    } else {
        Put("?", 1);
    }
    // Writing the last column leaves the cursor there; the terminal moves
    // to the next row only when the next glyph comes.
    if (columns_ > 0 && column_ >= columns_ - 1)
        pending_wrap_ = true;
    else
        ++column_;
}

// Terminals disagree on a backspace in the last column just written (xterm
// goes one column further left) and none goes back over a wrap, so those two
// cases move by absolute column.
void Display::MoveBack() {
    if (pending_wrap_) {
        pending_wrap_ = false;
        PutColumn(column_);
    } else if (column_ > 0) {
        Put("\b", 1);
        --column_;
    } else if (columns_ > 0 && wrapped_rows_ > 0) {
        --wrapped_rows_;
        column_ = columns_ - 1;
        Put("\x1b[A", 3);
        PutColumn(column_);
    }
}

void Display::PutColumn(int column) {
    char sequence[LongestPiece];
    std::size_t length = 0;
    sequence[length++] = '\x1b';
    sequence[length++] = '[';
    char digits[8];
    std::size_t count = 0;
    for (unsigned value = static_cast<unsigned>(column) + 1; value > 0 && count < sizeof digits;
         value /= 10)
        digits[count++] = static_cast<char>('0' + value % 10);
    while (count > 0) sequence[length++] = digits[--count];
    sequence[length++] = 'G';
    Put(sequence, length);
}

void Display::Put(const char* bytes, std::size_t length) {
    if (out_length_ + length > sizeof out_) Flush();
    std::memcpy(out_ + out_length_, bytes, length);
    out_length_ += length;
}

}  // namespace conio
