// A small terminal emulator for the end-to-end tests: it applies what a
// program writes to a grid of cells as xterm does, so a test can compare
// what the user would see with what the program holds. It knows printable
// text (UTF-8, one cell per character), CR, LF, BS (which stops at the left
// margin and, from the pending wrap, goes one column left of the last
// column, as xterm's does), BEL, and the sequences to home the cursor, clear
// the screen, move up and move to a column. Anything else a terminal would
// act on is noted in Unknown().
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace parvane::e2e {

class Screen {
public:
    Screen(int rows, int columns);

    // Applies output; may be called with any pieces of it.
    void Apply(std::string_view bytes);
    // A new size: the rows are cut or padded, the cursor kept inside.
    void Resize(int rows, int columns);

    // A row's cells, trailing blanks removed.
    std::string Row(int row) const;
    // The rows from first on, each at its full width, as one text with the
    // trailing blanks removed: what a wrapped line shows.
    std::string Joined(int first) const;
    // All rows, each ended by "\n", trailing empty rows removed.
    std::string Text() const;
    int CursorRow() const { return row_; }
    int CursorColumn() const { return column_; }
    // The controls and sequences that were applied but are not known here.
    const std::string& Unknown() const { return unknown_; }

private:
    void Glyph(const std::string& cell);
    void LineFeed();
    void Sequence(char final_byte);
    void ClearAll();

    int rows_;
    int columns_;
    std::vector<std::vector<std::string>> cells_;
    int row_ = 0;
    int column_ = 0;
    bool pending_wrap_ = false;

    // Pieces carried between calls of Apply.
    enum class State { Ground, Escape, Csi } state_ = State::Ground;
    std::string params_;
    std::string utf8_;
    int utf8_left_ = 0;
    std::string unknown_;
};

}  // namespace parvane::e2e
