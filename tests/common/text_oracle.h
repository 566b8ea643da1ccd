// The obvious, byte-at-a-time statement of the DOS text rules, which the
// tests and the fuzz targets hold the streams against.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace oracle {

// What a text stream delivers from stored bytes: every CR dropped, nothing
// from the first 0x1A on; with the offset of each character's stored byte,
// and the offset where the data ends (the 0x1A's, or the size).
struct Decoded {
    std::string text;
    std::vector<long> offset;
    long data_end = 0;

    // The offset just behind the last character delivered (0 when none).
    long End() const { return offset.empty() ? 0 : offset.back() + 1; }
};
Decoded Decode(const std::string& raw);

// What a text stream stores for written text: every LF as CR LF.
std::string Encode(const std::string& text);

// The lines a line reader gives for stored bytes, one after another while
// characters are left: the text up to each line feed, cut to `limit`
// characters, and for a rest that no line feed ends, `unterminated`.
std::vector<std::string> Lines(const std::string& raw, std::size_t limit,
                               const std::string& unterminated);

// Index of the first LF, CR or 0x1A in bytes[from, to); to when none.
std::size_t FirstStop(const unsigned char* bytes, std::size_t from, std::size_t to);

}  // namespace oracle
