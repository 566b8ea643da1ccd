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

char* OutOfFile(char* line, long* length) {
    std::memcpy(line, OutOfFileText, sizeof OutOfFileText);
    if (length) *length = sizeof OutOfFileText - 1;
    return line;
}

}  // namespace

char* FinishLine(FILE* stream, char* line, std::size_t got, long* length) {
    // A line cut at the limit counts when the rest of it ends in a line
    // feed; otherwise the data ended before one.
    if (got < LineSize - 1 || !SkipRestOfLine(stream)) return OutOfFile(line, length);
    if (length) *length = static_cast<long>(got);
    return line;
}

char* ReadToEndOfLine(FILE* stream, long* length) { return ReadToEndOfLine(stream, Line, length); }

}  // namespace parvane
