// The DOS text rules, one byte at a time.
#include "common/text_oracle.h"

#include <algorithm>

namespace oracle {

// A skipped CR adds to neither text nor offset, so the two stay equally long. For example, A CR LF
// 0x1A B gives the text A LF with offsets 0 and 2, and data_end 3.
Decoded Decode(const std::string& raw) {
    Decoded out;
    std::size_t i = 0;
    for (; i < raw.size() && raw[i] != '\x1a'; ++i) {
        if (raw[i] == '\r') continue;
        out.text += raw[i];
        out.offset.push_back(static_cast<long>(i));
    }
    out.data_end = static_cast<long>(i);
    return out;
}

std::string Encode(const std::string& text) {
    std::string stored;
    for (char c : text) {
        if (c == '\n') stored += '\r';
        stored += c;
    }
    return stored;
}

// What goes beyond limit is dropped, not carried into the next line: with limit 3, abcde LF f
// gives abc and then unterminated in place of f. CRs are gone before the cut, so they don't count
// towards limit.
std::vector<std::string> Lines(const std::string& raw, std::size_t limit,
                               const std::string& unterminated) {
    const std::string text = Decode(raw).text;
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            lines.push_back(unterminated);
            break;
        }
        lines.push_back(text.substr(at, std::min(end - at, limit)));
        at = end + 1;
    }
    return lines;
}

std::size_t FirstStop(const unsigned char* bytes, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        if (bytes[i] == '\n' || bytes[i] == '\r' || bytes[i] == 0x1a) return i;
    }
    return to;
}

}  // namespace oracle
