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
// A stream is one buffer of the side's size and a few pointers into it. The
// operations the translator runs for every bid line (a character read, a
// look-ahead and the step back, a write) are inline below: each handles the
// common case over the buffer and leaves everything else (refilling,
// flushing, CR inside a line, the end of the data, errors) to one function
// out of line. Where the side has the wide scans (scan.h), fcopyline copies
// a short line in one 64-byte window from buffer to buffer: that extra is at
// the end. The system's files are reached through platform/system.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/conio/format.h"
#include "platform/dosfile/scan.h"
#include "platform/system.h"

namespace dosfile {

// EOF and the origins SEEK_SET, SEEK_CUR, SEEK_END are the C library's.
const int O_TEXT = 0x4000;
const int O_BINARY = 0x8000;

// Each stream reads and writes the file in blocks of this size (the side's).
// Pointers into a buffer differ by a std::ptrdiff_t, which has half the range
// of a std::size_t: under 32 KiB with 16 bits.
const std::size_t StreamBufferSize = sys::StreamBufferSize;
static_assert(StreamBufferSize <= static_cast<std::size_t>(-1) / 2,
              "a stream's buffer fits the difference of two pointers");

// While reading, buffer[0, rend) holds the file's bytes as stored from the
// offset `base` on and pos is the next one to deliver; while writing,
// buffer[0, pos) holds translated bytes to be written at `base`, with room up
// to wend. The pointers that the other direction uses are parked at the
// buffer's start, so that the inline tests fail and the slow path switches.
// A stream is one block of the heap (std::malloc), its buffer inline.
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
    unsigned char buffer[StreamBufferSize];
};

// The out-of-line halves of the inline operations.
int GetcSlowly(FILE* stream);
std::size_t ReadSlowly(void* buffer, std::size_t size, std::size_t count, FILE* stream);
int SeekSlowly(FILE* stream, long offset, int origin);
bool WriteSlowly(FILE* stream, const unsigned char* bytes, std::size_t n);

#if defined(PARVANE_WIDE_SCANS)
// The wide extra, at the end: true when it took the line.
DOS_ALWAYS_INLINE bool CopyLineInWindow(FILE* from, FILE* to, const unsigned char* front,
                                        std::size_t front_size, const unsigned char* back,
                                        std::size_t back_size);
#endif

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
std::size_t freadline(FILE* stream, char* buffer, std::size_t size);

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
    const unsigned char* bytes = static_cast<const unsigned char*>(buffer);
    // The common case: text that the buffer's room takes even when every
    // byte is a LF. There is no room while the stream reads, nor after a
    // failed write.
    std::ptrdiff_t room = stream->wend - stream->pos;
    if (size == 1 && stream->text && room > 0 && count <= static_cast<std::size_t>(room) / 2) {
        stream->pos = scan::StoreTranslated(stream->pos, bytes, count);
        return count;
    }
    if (size == 0 || count == 0) return 0;
    if (count > static_cast<std::size_t>(-1) / size) return 0;
    return WriteSlowly(stream, bytes, size * count) ? count : 0;
}

// What fcopyline stores in front of a line and behind it is moved as a
// block of these sizes.
const std::size_t CopyFrontBlock = 16;
const std::size_t CopyBackBlock = 48;

// Copies the line at from's position to `to`, between bytes of the caller's:
// front[0, front_size) in front of the line's characters, back[0, back_size)
// behind them, stored as they stand (the bytes a text stream stores for the
// caller's texts). front holds CopyFrontBlock bytes and back CopyBackBlock,
// each moved whole. Only a plain line that lies whole in from's buffer is
// copied, straight from the one buffer into the other: both streams in
// text mode, from reading and to writing with room in its buffer, and the
// line, found in one window of 64 bytes, ending in LF or CR LF with no
// other CR and no 0x1A in it. Then from stands behind the line's LF, just
// as after freadline, and true comes back. For every other line, and for
// every line where the side has no wide scans, nothing is done and false
// comes back: the caller reads and writes that one the general way.
DOS_ALWAYS_INLINE bool fcopyline(FILE* from, FILE* to, const unsigned char* front,
                                 std::size_t front_size, const unsigned char* back,
                                 std::size_t back_size) {
#if defined(PARVANE_WIDE_SCANS)
    return CopyLineInWindow(from, to, front, front_size, back, back_size);
#else
    (void)from, (void)to, (void)front, (void)front_size, (void)back, (void)back_size;
    return false;
#endif
}

// Writes a NUL-terminated text; EOF on error, else a non-negative value.
DOS_ALWAYS_INLINE int fputs(const char* text, FILE* stream) {
    std::size_t n = std::strlen(text);
    if (n == 0) return 0;
    return fwrite(text, 1, n, stream) == n ? 0 : EOF;
}

// Formats with %s, %c and %% and writes the result; EOF on error, else the
// count of characters formatted.
int fprintf(FILE* stream, const char* format, ...) PARVANE_PRINTF(2, 3);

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

// ---------------------------------------------------------------- the wide extra

#if defined(PARVANE_WIDE_SCANS)

// fcopyline where the side has the wide scans.
DOS_ALWAYS_INLINE bool CopyLineInWindow(FILE* from, FILE* to, const unsigned char* front,
                                        std::size_t front_size, const unsigned char* back,
                                        std::size_t back_size) {
    const std::size_t room = CopyFrontBlock + 64 + CopyBackBlock;
    const unsigned char* p = from->pos;
    unsigned char* out = to->pos;
    if (from->rend - p < 64 || to->wend - out < static_cast<std::ptrdiff_t>(room) || !from->text ||
        !to->text)
        return false;
    // The line ends at the first LF, and the next line's place depends on
    // that alone; the test for a CR or 0x1A in front of it is a branch.
    const scan::Window whole = scan::WindowOf(64);
    std::uint64_t lf = scan::LineFeeds(p, whole);
    if (lf == 0) return false;
    std::size_t end = scan::LowestBit(lf);
    const std::uint64_t one = 1;
    std::uint64_t others = scan::Stops(p, whole) & ((one << end) - 1);  // CR, 0x1A in front
    bool cr = others != 0;  // then only the CR of a CR LF may stand there
    if (cr && (others != one << (end - 1) || p[end - 1] != scan::CR)) return false;
    std::size_t n = end - cr;
    // Each store covers the slack the one before left behind it.
    std::memcpy(out, front, CopyFrontBlock);
    scan::CopyWindow(out + front_size, p, whole);
    std::memcpy(out + front_size + n, back, CopyBackBlock);
    to->pos = out + front_size + n + back_size;
    from->pos += end + 1;
    return true;
}

#endif  // PARVANE_WIDE_SCANS

}  // namespace dosfile
