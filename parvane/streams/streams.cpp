// The line reader: one line of a text stream into its own buffer, with the
// rest of an over-long line skipped.
#include "parvane/streams/streams.h"

#include <cstring>

namespace parvane {

const char OutOfFileText[] = "  [File Error: The Requested Segment Extends Out Of File!]  ";

namespace {

constexpr std::size_t Size = LineSize;

char Line[Size];

// Consumes the rest of an over-long line through its line feed; false when
// the data ends first.
bool SkipRestOfLine(FILE* stream) {
    char rest[LineSize];
    for (;;) {
        std::size_t got = freadline(stream, rest, sizeof rest);
        if (got == 0) return false;
        if (rest[got - 1] == '\n') return true;
    }
}

char* OutOfFile(char* line, long* length) {
    std::memcpy(line, OutOfFileText, sizeof OutOfFileText);
    if (length) *length = sizeof OutOfFileText - 1;
    return line;
}

}  // namespace

char* ReadToEndOfLine(FILE* stream, char* line, long* length) {
    std::size_t got = freadline(stream, line, Size);
    if (got == 0) return OutOfFile(line, length);
    if (line[got - 1] == '\n') {
        line[--got] = '\0';
    } else if (got < Size - 1 || !SkipRestOfLine(stream)) {
        // The data ended before a line feed.
        return OutOfFile(line, length);
    }
    if (length) *length = static_cast<long>(got);
    return line;
}

char* ReadToEndOfLine(FILE* stream, long* length) { return ReadToEndOfLine(stream, Line, length); }

}  // namespace parvane
