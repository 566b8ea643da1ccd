// Reading a text stream line by line, and the small stream operations named
// after the Windows file functions.
#pragma once

#include "platform/platform.h"

namespace parvane {

// A line holds at most LineSize - 1 characters.
const int LineSize = 300;

// Returned in place of a line when the data ends before a line feed.
extern const char OutOfFileText[];

// Reads the next line, without its line feed, into the reader's own buffer,
// valid until the next call. A line longer than LineSize - 1 characters is
// cut there, and the rest of it is consumed. When the data ends before a
// line feed, the out-of-file text comes back instead. When length is given
// it receives the count of characters returned (a line may hold NUL bytes).
char* ReadToEndOfLine(FILE* stream, long* length = nullptr);

// What ReadToEndOfLine does with anything but a whole line that fits:
// got characters are in line, the last one not a line feed.
char* FinishLine(FILE* stream, char* line, std::size_t got, long* length);

// The same into the caller's buffer of LineSize characters, so that a line
// can be read straight to where it is used; returns line. Inline, as the
// translator reads every bid line with it.
DOS_ALWAYS_INLINE char* ReadToEndOfLine(FILE* stream, char* line, long* length) {
    std::size_t got = freadline(stream, line, LineSize);
    if (got == 0 || line[got - 1] != '\n') return FinishLine(stream, line, got, length);
    line[--got] = '\0';
    if (length) *length = static_cast<long>(got);
    return line;
}

// The three below run once or twice for every bid line, so they are inline
// over the stream's own inline operations.

// Reads count bytes into buffer; returns how far the position advanced
// (0 at the end of the data or on a failed read).
DOS_ALWAYS_INLINE long _lread(FILE* stream, void* buffer, long count) {
    long before = ftell(stream);
    fread(buffer, 1, static_cast<std::size_t>(count), stream);
    return ftell(stream) - before;
}

// Moves the position by offset from origin (0 start, 1 current, 2 end);
// returns the position then.
DOS_ALWAYS_INLINE long _llseek(FILE* stream, long offset, int origin) {
    fseek(stream, offset, origin);
    return ftell(stream);
}

// Writes text unchanged (a "\n" in it is stored as CR LF); EOF when the
// write failed, else 0.
DOS_ALWAYS_INLINE int WriteToFile(FILE* stream, const char* text) {
    return fputs(text, stream) == EOF ? EOF : 0;
}
DOS_ALWAYS_INLINE int WriteToFile(FILE* stream, const char* text, long length) {
    std::size_t size = static_cast<std::size_t>(length);
    return fwrite(text, 1, size, stream) == size ? 0 : EOF;
}

}  // namespace parvane
