// Buffered file streams with the DOS text conventions.
//
// Text mode (the default):
//   - reading drops every CR byte wherever it stands, and a 0x1A byte ends
//     the data (nothing behind it is ever delivered);
//   - writing stores every LF as CR LF, all other bytes unchanged;
//   - positions, told and sought, are byte offsets in the file as stored.
// Binary mode ("b" in the mode, or setmode): bytes pass unchanged both ways.
//
// A read that delivers nothing leaves the position where it was: CR bytes
// in front of the end of the data are not consumed by a read that finds no
// character behind them.
//
// A stream is one buffer and a few pointers into it. The operations a text
// file is read and written with line by line are inline below: each handles
// the common case over the buffer and leaves everything else (refilling,
// flushing, CR inside a line, the end of the data, errors) to one function
// out of line. The system's files are reached through platform/system.h.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "platform/dosfile/scan.h"
#include "platform/system.h"

namespace dosfile {

// EOF and the origins SEEK_SET, SEEK_CUR, SEEK_END are the C library's.
constexpr int O_TEXT = 0x4000;
constexpr int O_BINARY = 0x8000;

// Each stream reads and writes the file in blocks of this size (the side's).
const std::size_t StreamBufferSize = sys::StreamBufferSize;

// While reading, buffer[0, rend) holds the file's bytes as stored from the
// offset `base` on and pos is the next one to deliver; while writing,
// buffer[0, pos) holds translated bytes to be written at `base`, with room up
// to wend. The pointers that the other direction uses are parked at the
// buffer's start, so that the inline tests fail and the slow path switches.
struct FILE {
    unsigned char* pos;
    unsigned char* rend;  // reading: end of the bytes read; writing: buffer
    unsigned char* wend;  // writing: end of the room (buffer after a failed write)
    std::int64_t base;    // file offset of buffer[0]
    std::int64_t kernel;  // the file's own offset; -1 when not known
    sys::Handle handle;
    bool writing;
    bool text;
    bool readable;
    bool writable;
    bool read_failed;
    bool write_failed;  // stays set: every later write and the close report it
    int read_errno;     // of the last failed read
    int write_errno;
    FILE* prev;
    FILE* next;
    // On a cache line, so that the system's copies in and out of it run whole lines.
    alignas(64) unsigned char buffer[StreamBufferSize];
};

// The out-of-line halves of the inline operations.
int GetcSlowly(FILE* stream);
std::size_t ReadSlowly(void* buffer, std::size_t size, std::size_t count, FILE* stream);
std::size_t ReadLineSlowly(FILE* stream, char* buffer, std::size_t size);
int SeekSlowly(FILE* stream, long offset, int origin);
bool WriteSlowly(FILE* stream, const unsigned char* bytes, std::size_t n);

// Modes "r", "w", "r+", "w+", each optionally with "b" (binary) and, for the
// "w" modes, "x": create exclusively, never through a symbolic link, readable
// and writable by the owner only. Returns nullptr (errno set) on failure.
// Backslashes in the path are directory separators; directories can't be
// opened as streams.
FILE* fopen(const char* path, const char* mode);

// fopen with more open flags (sys::OpenFlags), such as sys::OpenRealName.
FILE* OpenStream(const char* path, const char* mode, unsigned flags);

// Flushes and closes; EOF when a write or the close failed, else 0.
int fclose(FILE* stream);

DOS_ALWAYS_INLINE long ftell(FILE* stream) {
    return static_cast<long>(stream->base + (stream->pos - stream->buffer));
}

// One character, or EOF at the end of the data.
DOS_ALWAYS_INLINE int fgetc(FILE* stream) {
    if (stream->pos < stream->rend) {
        unsigned char c = *stream->pos;
        if ((c != scan::CR && c != scan::CtrlZ) || !stream->text) {
            ++stream->pos;
            return c;
        }
    }
    return GetcSlowly(stream);
}

// The character fgetc would deliver by passing one byte, when the buffer
// holds it; EOF otherwise, which says nothing about the data. Moves nothing.
DOS_ALWAYS_INLINE int fpeekc(FILE* stream) {
    if (stream->pos < stream->rend) {
        unsigned char c = *stream->pos;
        if ((c != scan::CR && c != scan::CtrlZ) || !stream->text) return c;
    }
    return EOF;
}

// Reads up to count items of size bytes; returns whole items delivered.
DOS_ALWAYS_INLINE std::size_t fread(void* buffer, std::size_t size, std::size_t count,
                                    FILE* stream) {
    if (size == 1 && count == 1) {
        int c = fgetc(stream);
        if (c == EOF) return 0;
        *static_cast<unsigned char*>(buffer) = static_cast<unsigned char>(c);
        return 1;
    }
    return ReadSlowly(buffer, size, count, stream);
}

// Reads characters up to and including a LF, at most size - 1 of them, and
// terminates them; returns their count (a line may hold NUL bytes), 0 at the
// end of the data. Bytes of the buffer behind the terminator may change.
DOS_ALWAYS_INLINE std::size_t freadline(FILE* stream, char* buffer, std::size_t size) {
    // The common case: a text line of up to 62 characters that ends with LF
    // or CR LF in the buffer, looked at and copied as one window of 64
    // bytes, so that lines of any length up to there take the same steps.
    const unsigned char* p = stream->pos;
    if (size >= 64 && stream->rend - p > 64 && stream->text) {
        constexpr scan::Window Whole = scan::WindowOf(64);
        std::uint64_t bits = scan::Stops(p, Whole);
        auto out = reinterpret_cast<unsigned char*>(buffer);
        scan::CopyWindow(out, p, Whole);
        if (bits != 0) {
            std::size_t k = static_cast<std::size_t>(std::countr_zero(bits));  // p[k + 1] is data
            std::size_t next = p[k] == scan::LF                           ? k + 1
                               : p[k] == scan::CR && p[k + 1] == scan::LF ? k + 2
                                                                          : 0;
            if (next != 0 && k + 1 < size) {
                out[k] = '\n';
                out[k + 1] = '\0';
                stream->pos += next;
                return k + 1;
            }
        }
    }
    return ReadLineSlowly(stream, buffer, size);
}

// Moves the position; whatever was read ahead is given up, but a move that
// stays inside the buffer does not read the file again. 0 on success.
DOS_ALWAYS_INLINE int fseek(FILE* stream, long offset, int origin) {
    // A step inside the read buffer, such as the step back after a look-ahead.
    if (origin == SEEK_CUR && !stream->writing && offset >= stream->buffer - stream->pos &&
        offset <= stream->rend - stream->pos) {
        stream->pos += offset;
        return 0;
    }
    return SeekSlowly(stream, offset, origin);
}

// Writes count items of size bytes; returns items accepted (count unless an
// error has occurred on the stream).
DOS_ALWAYS_INLINE std::size_t fwrite(const void* buffer, std::size_t size, std::size_t count,
                                     FILE* stream) {
    auto bytes = static_cast<const unsigned char*>(buffer);
    // The common case: a text line of 16 to 64 bytes whose one LF ends it,
    // stored as one window and its CR LF.
    if (size == 1 && count - 16 <= 48 && stream->wend - stream->pos > 64 && stream->text) {
        scan::Window w = scan::WindowOf(count);
        if (scan::LineFeeds(bytes, w) == std::uint64_t{1} << (count - 1)) {
            scan::CopyWindow(stream->pos, bytes, w);
            stream->pos[count - 1] = scan::CR;
            stream->pos[count] = scan::LF;
            stream->pos += count + 1;
            return count;
        }
    }
    if (size == 1 && stream->text &&
        static_cast<std::ptrdiff_t>(count) <= (stream->wend - stream->pos) / 2) {
        stream->pos = scan::StoreTranslated(stream->pos, bytes, count);
        return count;
    }
    if (size == 0 || count == 0) return 0;
    if (count > SIZE_MAX / size) return 0;
    return WriteSlowly(stream, bytes, size * count) ? count : 0;
}

// The texts fcopyline writes in front of and behind a line, held as a text
// stream stores them (every LF as CR LF), each in a block of fixed size, so
// that they go out as a few fixed-size moves. Made at compile time.
struct LineFrame {
    unsigned char before[16];
    unsigned char after[48];
    std::size_t before_size;
    std::size_t after_size;
};

namespace detail {
// Stores text from to[n] on, as a text stream would; the end of what it stored.
// At compile time a text that would not fit is an error.
template <std::size_t N>
consteval std::size_t StoreFrameText(unsigned char (&to)[N], std::size_t n, const char* text) {
    for (; *text != '\0'; ++text) {
        if (*text == '\n') to[n++] = scan::CR;
        to[n++] = static_cast<unsigned char>(*text);
    }
    return n;
}
}  // namespace detail

// The frame of the text `before` and of the texts `after`, one after the
// other.
consteval LineFrame FrameOf(const char* before, std::initializer_list<const char*> after) {
    LineFrame frame{};
    frame.before_size = detail::StoreFrameText(frame.before, 0, before);
    for (const char* text : after)
        frame.after_size = detail::StoreFrameText(frame.after, frame.after_size, text);
    return frame;
}

// Copies the line at from's position to `to`, framed: frame.before, the
// line's characters, frame.after. Only a plain line that lies whole in
// from's buffer is copied, straight from the one buffer into the other:
// both streams in text mode, from reading and to writing with room in its
// buffer, and the line, found in one window of 64 bytes, ending in LF or CR
// LF with no other CR and no 0x1A in it. Then from stands behind the line's
// LF, just as after freadline, and true comes back. For every other line
// nothing is done and false comes back: the caller reads and writes that
// one the general way.
DOS_ALWAYS_INLINE bool fcopyline(FILE* from, FILE* to, const LineFrame& frame) {
    constexpr std::size_t Room = sizeof frame.before + 64 + sizeof frame.after;
    const unsigned char* p = from->pos;
    unsigned char* out = to->pos;
    if (from->rend - p < 64 || to->wend - out < static_cast<std::ptrdiff_t>(Room) || !from->text ||
        !to->text)
        return false;
    // The line ends at the first LF, and the next line's place depends on
    // that alone; the test for a CR or 0x1A in front of it is a branch.
    constexpr scan::Window Whole = scan::WindowOf(64);
    std::uint64_t lf = scan::LineFeeds(p, Whole);
    if (lf == 0) return false;
    std::size_t end = static_cast<std::size_t>(std::countr_zero(lf));
    std::uint64_t others =
        scan::Stops(p, Whole) & ((std::uint64_t{1} << end) - 1);  // CR, 0x1A in front
    bool cr = others != 0;  // then only the CR of a CR LF may stand there
    if (cr && (others != std::uint64_t{1} << (end - 1) || p[end - 1] != scan::CR)) return false;
    std::size_t n = end - cr;
    // Each store covers the slack the one before left behind it.
    std::memcpy(out, frame.before, sizeof frame.before);
    scan::CopyWindow(out + frame.before_size, p, Whole);
    std::memcpy(out + frame.before_size + n, frame.after, sizeof frame.after);
    to->pos = out + frame.before_size + n + frame.after_size;
    from->pos += end + 1;
    return true;
}

// Writes a NUL-terminated text; EOF on error, else a non-negative value.
DOS_ALWAYS_INLINE int fputs(const char* text, FILE* stream) {
    std::size_t n = std::strlen(text);
    if (n == 0) return 0;
    return fwrite(text, 1, n, stream) == n ? 0 : EOF;
}

// Formats with %s, %c and %% and writes the result; EOF on error, else the
// count of characters formatted.
int fprintf(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));

int fflush(FILE* stream);
int flushall();  // flushes every open stream; the count of streams
inline int ferror(FILE* stream) { return stream->read_failed || stream->write_failed; }
// The errno of what ferror reports: the first failed write, else the last
// failed read; 0 when nothing failed.
inline int StreamError(FILE* stream) {
    return stream->write_failed  ? stream->write_errno
           : stream->read_failed ? stream->read_errno
                                 : 0;
}
inline sys::Handle fileno(FILE* stream) { return stream->handle; }

// Switches a stream between O_TEXT and O_BINARY; returns the previous mode.
int setmode(FILE* stream, int mode);

// Consumes CR bytes up to the next character or the end of the data and
// returns the position then: the byte offset of the next line's first
// character when the stream stands at a line's start.
long fskipcr(FILE* stream);

// Non-zero when at least one more character can be read (CR bytes don't
// count, nothing behind a 0x1A counts). Moves nothing.
int fdataleft(FILE* stream);

int unlink(const char* path);

}  // namespace dosfile
