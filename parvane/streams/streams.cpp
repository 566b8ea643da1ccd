// The line reader: one line of a text stream into its own buffer, with the
// rest of an over-long line skipped.
#include "parvane/streams/streams.h"

#include <cstring>

namespace parvane {

const char OutOfFileText[] = "  [File Error: The Requested Segment Extends Out Of File!]  ";

namespace {

char Line[LineSize];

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

char* OutOfFile(long* length) {
    std::memcpy(Line, OutOfFileText, sizeof OutOfFileText);
    if (length) *length = sizeof OutOfFileText - 1;
    return Line;
}

}  // namespace

char* ReadToEndOfLine(FILE* stream, long* length) {
    std::size_t got = freadline(stream, Line, sizeof Line);
    if (got == 0) return OutOfFile(length);
    if (Line[got - 1] == '\n') {
        Line[--got] = '\0';
    } else if (got < sizeof Line - 1 || !SkipRestOfLine(stream)) {
        // The data ended before a line feed.
        return OutOfFile(length);
    }
    if (length) *length = static_cast<long>(got);
    return Line;
}

}  // namespace parvane
