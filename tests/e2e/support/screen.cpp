#include "e2e/support/screen.h"

#include <algorithm>
#include <cstdlib>

namespace parvane::e2e {

Screen::Screen(int rows, int columns) : rows_(rows), columns_(columns) { ClearAll(); }

void Screen::ClearAll() {
    cells_.assign(static_cast<std::size_t>(rows_),
                  std::vector<std::string>(static_cast<std::size_t>(columns_), " "));
}

void Screen::Resize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    cells_.resize(static_cast<std::size_t>(rows), std::vector<std::string>());
    for (auto& row : cells_) row.resize(static_cast<std::size_t>(columns), " ");
    row_ = std::min(row_, rows - 1);
    column_ = std::min(column_, columns - 1);
    pending_wrap_ = false;
}

void Screen::LineFeed() {
    pending_wrap_ = false;
    if (row_ + 1 < rows_) {
        ++row_;
        return;
    }
    cells_.erase(cells_.begin());
    cells_.emplace_back(static_cast<std::size_t>(columns_), " ");
}

void Screen::Glyph(const std::string& cell) {
    if (pending_wrap_) {
        column_ = 0;
        LineFeed();
    }
    cells_[static_cast<std::size_t>(row_)][static_cast<std::size_t>(column_)] = cell;
    if (column_ == columns_ - 1)
        pending_wrap_ = true;
    else
        ++column_;
}

void Screen::Sequence(char final_byte) {
    int n = params_.empty() ? 0 : std::atoi(params_.c_str());
    bool plain = params_.find_first_not_of("0123456789") == std::string::npos;
    pending_wrap_ = false;
    if (final_byte == 'H' && params_.empty()) {
        row_ = column_ = 0;
    } else if (final_byte == 'J' && params_ == "2") {
        ClearAll();
    } else if (final_byte == 'A' && plain) {
        row_ = std::max(0, row_ - std::max(1, n));
    } else if (final_byte == 'G' && plain) {
        column_ = std::clamp(std::max(1, n), 1, columns_) - 1;
    } else {
        unknown_ += "ESC[" + params_ + final_byte + " ";
    }
}

void Screen::Apply(std::string_view bytes) {
    for (char c : bytes) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (utf8_left_ > 0) {
            if ((byte & 0xC0) == 0x80) {
                utf8_ += c;
                if (--utf8_left_ == 0) Glyph(utf8_);
                continue;
            }
            unknown_ += "broken UTF-8 ";
            utf8_left_ = 0;
        }
        if (state_ == State::Escape) {
            state_ = byte == '[' ? State::Csi : State::Ground;
            params_.clear();
            if (byte != '[') unknown_ += std::string("ESC ") + c + " ";
            continue;
        }
        if (state_ == State::Csi) {
            if (byte >= 0x40 && byte <= 0x7E) {
                state_ = State::Ground;
                Sequence(c);
            } else {
                params_ += c;
            }
            continue;
        }
        if (byte >= 0x20 && byte < 0x7F) {
            Glyph(std::string(1, c));
        } else if (byte == '\r') {
            column_ = 0;
            pending_wrap_ = false;
        } else if (byte == '\n') {
            LineFeed();
        } else if (byte == '\b') {
            if (column_ > 0) --column_;
            pending_wrap_ = false;
        } else if (byte == '\a') {
        } else if (byte == 0x1B) {
            state_ = State::Escape;
        } else if (byte >= 0xC2 && byte <= 0xF4) {
            utf8_ = std::string(1, c);
            utf8_left_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
        } else {
            unknown_ += "byte " + std::to_string(byte) + " ";
        }
    }
}

std::string Screen::Row(int row) const {
    const auto& cells = cells_[static_cast<std::size_t>(row)];
    std::size_t end = cells.size();
    while (end > 0 && cells[end - 1] == " ") --end;
    std::string text;
    for (std::size_t i = 0; i < end; ++i) text += cells[i];
    return text;
}

std::string Screen::Joined(int first) const {
    std::vector<std::string> cells;
    for (int row = first; row < rows_; ++row)
        for (const std::string& cell : cells_[static_cast<std::size_t>(row)]) cells.push_back(cell);
    while (!cells.empty() && cells.back() == " ") cells.pop_back();
    std::string text;
    for (const std::string& cell : cells) text += cell;
    return text;
}

std::string Screen::Text() const {
    std::vector<std::string> rows;
    for (int row = 0; row < rows_; ++row) rows.push_back(Row(row));
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    std::string text;
    for (const std::string& row : rows) text += row + "\n";
    return text;
}

}  // namespace parvane::e2e
