// Buffered DOS text streams over POSIX descriptors.
//
// Each stream owns one fixed buffer. While reading, the buffer holds the
// bytes of the file as stored, from the file offset `base` on, and the
// translation (CR dropped, 0x1A ends the data) happens as characters are
// delivered; so a position is always `base` plus an index into the buffer,
// and a seek that stays inside the buffer only moves that index. While
// writing, the buffer holds bytes already translated (LF stored as CR LF),
// waiting to be written at `base`.
#include "platform/dosfile/dosfile.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#ifdef _WIN32
#include "platform/windows/posix_shim.h"
#endif

namespace dos {

namespace {

constexpr std::size_t BufferSize = 64 * 1024;
// CR bytes that a read passed and must give back, because no character
// followed them, stay in the buffer across a refill when there are at most
// this many; a longer run is read again from the file instead.
constexpr std::size_t KeepLimit = BufferSize / 2;

constexpr unsigned char CR = 0x0D;
constexpr unsigned char LF = 0x0A;
constexpr unsigned char CtrlZ = 0x1A;

enum class Direction { Reading, Writing };

}  // namespace

struct FILE {
    FILE* prev;
    FILE* next;
    int fd;
    bool readable;
    bool writable;
    bool text;
    bool at_end;        // a read has met the end of the data
    bool read_failed;
    bool write_failed;  // stays set: every later write and the close report it
    int write_errno;
    Direction direction;
    off_t base;           // file offset of buffer[0]
    off_t kernel;         // the descriptor's own offset; -1 when not known
    std::size_t length;   // bytes read into the buffer, or waiting to be written
    std::size_t index;    // next byte to deliver, while reading
    unsigned char buffer[BufferSize];
};

namespace {

FILE* OpenStreams = nullptr;
bool ExitFlushRegistered = false;

void FlushAtExit() { flushall(); }

void Link(FILE* s) {
    s->prev = nullptr;
    s->next = OpenStreams;
    if (OpenStreams) OpenStreams->prev = s;
    OpenStreams = s;
}

void Unlink(FILE* s) {
    if (s->prev) s->prev->next = s->next;
    else OpenStreams = s->next;
    if (s->next) s->next->prev = s->prev;
}

off_t Position(const FILE* s) {
    std::size_t used = s->direction == Direction::Writing ? s->length : s->index;
    return s->base + static_cast<off_t>(used);
}

bool InBuffer(const FILE* s, off_t at) {
    return s->direction == Direction::Reading && at >= s->base &&
           at <= s->base + static_cast<off_t>(s->length);
}

// Moves a reading stream to a file offset: inside the buffer by the index
// alone, elsewhere by giving up the buffer (the next read fetches the bytes).
void MoveTo(FILE* s, off_t at) {
    if (InBuffer(s, at)) {
        s->index = static_cast<std::size_t>(at - s->base);
    } else {
        s->base = at;
        s->length = 0;
        s->index = 0;
    }
}

// Writes the waiting bytes at their place in the file. false when a write
// failed; the bytes are given up then, and the failure is remembered.
bool FlushOutput(FILE* s) {
    if (s->direction != Direction::Writing || s->length == 0) return true;
    bool ok = true;
    if (s->kernel != s->base) {
        if (::lseek(s->fd, s->base, SEEK_SET) < 0) ok = false;
        else s->kernel = s->base;
    }
    std::size_t done = 0;
    while (ok && done < s->length) {
        ssize_t n = ::write(s->fd, s->buffer + done, s->length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
        s->kernel += n;
    }
    if (!ok) {
        s->write_failed = true;
        s->write_errno = errno;
        s->kernel = -1;
    }
    s->base += static_cast<off_t>(s->length);
    s->length = 0;
    return ok;
}

// Makes the stream ready to read at its position; pending output goes first.
bool BeginRead(FILE* s) {
    if (!s->readable) {
        s->read_failed = true;
        errno = EBADF;
        return false;
    }
    if (s->direction == Direction::Writing) {
        bool ok = FlushOutput(s);
        s->direction = Direction::Reading;
        s->length = 0;
        s->index = 0;
        if (!ok) return false;
    }
    return true;
}

// Makes the stream ready to write at its position; read-ahead is given up.
bool BeginWrite(FILE* s) {
    if (!s->writable) {
        s->write_failed = true;
        s->write_errno = EBADF;
    }
    if (s->write_failed) {
        errno = s->write_errno;
        return false;
    }
    if (s->direction == Direction::Reading) {
        s->base += static_cast<off_t>(s->index);
        s->length = 0;
        s->index = 0;
        s->direction = Direction::Writing;
    }
    return true;
}

// Reads more of the file behind the buffered bytes; called when all of them
// have been delivered. The bytes from file offset `keep` on stay in the
// buffer if they are few enough. Returns the count of new bytes, 0 at the end
// of the file, -1 on a read error.
ssize_t Fill(FILE* s, off_t keep) {
    std::size_t from = s->length;
    if (InBuffer(s, keep)) {
        std::size_t at = static_cast<std::size_t>(keep - s->base);
        if (s->length - at <= KeepLimit) from = at;
    }
    std::memmove(s->buffer, s->buffer + from, s->length - from);
    s->base += static_cast<off_t>(from);
    s->length -= from;
    s->index -= from;

    off_t end = s->base + static_cast<off_t>(s->length);
    if (s->kernel != end) {
        if (::lseek(s->fd, end, SEEK_SET) < 0) {
            s->read_failed = true;
            return -1;
        }
        s->kernel = end;
    }
    for (;;) {
        ssize_t n = ::read(s->fd, s->buffer + s->length, BufferSize - s->length);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            s->read_failed = true;
            s->kernel = -1;
            return -1;
        }
        s->length += static_cast<std::size_t>(n);
        s->kernel += n;
        return n;
    }
}

// Lines are short, so the scans for the bytes a read or write must stop at
// and the copies of the runs between them go sixteen bytes at a time, inline:
// a call to memchr or memcpy costs more than the work on such a run. Nothing
// is read or written outside the ranges given; a range's last chunk overlaps
// the one before it instead.
constexpr std::size_t ChunkSize = 16;

#if defined(__SSE2__)
using Chunk = __m128i;

Chunk LoadChunk(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

void StoreChunk(unsigned char* p, Chunk c) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), c); }

// Bit i set when byte i of the chunk is b.
unsigned Matches(Chunk c, unsigned char b) {
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(c, _mm_set1_epi8(static_cast<char>(b)))));
}
#else
struct Chunk {
    unsigned char bytes[ChunkSize];
};

Chunk LoadChunk(const unsigned char* p) {
    Chunk c;
    std::memcpy(c.bytes, p, ChunkSize);
    return c;
}

void StoreChunk(unsigned char* p, Chunk c) { std::memcpy(p, c.bytes, ChunkSize); }

unsigned Matches(Chunk c, unsigned char b) {
    unsigned bits = 0;
    for (std::size_t i = 0; i < ChunkSize; ++i) bits |= unsigned{c.bytes[i] == b} << i;
    return bits;
}
#endif

template <unsigned char... Stop>
unsigned StopBits(Chunk c) {
    return (Matches(c, Stop) | ...);
}

// Index of the first byte of p[0, n) that is one of Stop; n when none is.
template <unsigned char... Stop>
std::size_t FindFirst(const unsigned char* p, std::size_t n) {
    if (n < ChunkSize) {
        std::size_t i = 0;
        while (i < n && ((p[i] != Stop) && ...)) ++i;
        return i;
    }
    std::size_t i = 0;
    for (; i + ChunkSize <= n; i += ChunkSize) {
        unsigned bits = StopBits<Stop...>(LoadChunk(p + i));
        if (bits) return i + static_cast<std::size_t>(std::countr_zero(bits));
    }
    if (i == n) return n;
    // The last chunk ends at n; its bytes in front of i were scanned already.
    unsigned bits = StopBits<Stop...>(LoadChunk(p + n - ChunkSize)) >> (i - (n - ChunkSize));
    return bits ? i + static_cast<std::size_t>(std::countr_zero(bits)) : n;
}

template <typename Word>
void CopyPair(unsigned char* to, const unsigned char* from, std::size_t n) {
    Word head;
    Word tail;
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, from + n - sizeof tail, sizeof tail);
    std::memcpy(to, &head, sizeof head);
    std::memcpy(to + n - sizeof tail, &tail, sizeof tail);
}

// Copies n bytes between buffers that don't overlap.
void CopyBytes(unsigned char* to, const unsigned char* from, std::size_t n) {
    if (n > 4 * ChunkSize) {
        std::memcpy(to, from, n);
    } else if (n >= ChunkSize) {
        for (std::size_t i = 0; i + ChunkSize < n; i += ChunkSize)
            StoreChunk(to + i, LoadChunk(from + i));
        StoreChunk(to + n - ChunkSize, LoadChunk(from + n - ChunkSize));
    } else if (n >= 8) {
        CopyPair<std::uint64_t>(to, from, n);
    } else if (n >= 4) {
        CopyPair<std::uint32_t>(to, from, n);
    } else if (n >= 2) {
        CopyPair<std::uint16_t>(to, from, n);
    } else if (n == 1) {
        to[0] = from[0];
    }
}

// Copies the bytes of from[0, n) in front of the first byte a read must stop
// at (CR and 0x1A in text mode, LF at a line's end) to `to`, which has room
// for n bytes, and returns their count: n when there is no stop.
template <bool StopAtCr, bool StopAtLf>
std::size_t CopyToStop(const unsigned char* from, std::size_t n, unsigned char* to) {
    std::size_t stop = n;
    if (StopAtCr && StopAtLf) stop = FindFirst<CR, CtrlZ, LF>(from, n);
    else if (StopAtCr) stop = FindFirst<CR, CtrlZ>(from, n);
    else if (StopAtLf) stop = FindFirst<LF>(from, n);
    CopyBytes(to, from, stop);
    return stop;
}

// Delivers up to `max` characters; with Line, stops after a LF. CR bytes
// are consumed only together with a character behind them, so the position
// ends just behind the last character delivered (or where it was).
template <bool Text, bool Line>
std::size_t ReadCharsAs(FILE* s, unsigned char* out, std::size_t max) {
    off_t mark = Position(s);
    std::size_t n = 0;
    while (n < max) {
        if (s->index == s->length) {
            ssize_t got = Fill(s, mark);
            if (got <= 0) {
                if (got == 0) s->at_end = true;
                MoveTo(s, mark);
                break;
            }
        }
        std::size_t span = std::min(s->length - s->index, max - n);
        std::size_t plain = CopyToStop<Text, Line>(s->buffer + s->index, span, out + n);
        n += plain;
        s->index += plain;
        if (plain > 0) mark = Position(s);
        if (plain == span) continue;
        // A stop byte, with room for one more character (plain < span).
        unsigned char c = s->buffer[s->index];
        if (Line && c == LF) {
            out[n++] = LF;
            ++s->index;
            break;
        }
        if (c == CtrlZ) {
            s->at_end = true;
            MoveTo(s, mark);
            break;
        }
        // A CR: dropped. Behind it, most often, the line's LF.
        ++s->index;
        if (Line && s->index < s->length && s->buffer[s->index] == LF) {
            out[n++] = LF;
            ++s->index;
            break;
        }
    }
    return n;
}

// Delivers up to `max` characters of a block.
std::size_t ReadChars(FILE* s, unsigned char* out, std::size_t max) {
    if (max == 0 || !BeginRead(s)) return 0;
    return s->text ? ReadCharsAs<true, false>(s, out, max) : ReadCharsAs<false, false>(s, out, max);
}

// Writes the waiting bytes, `*length` of them, and empties the buffer.
bool Flush(FILE* s, std::size_t* length) {
    s->length = *length;
    bool ok = FlushOutput(s);
    *length = 0;
    return ok;
}

// Stores p[0, n) at `to` with each LF as CR LF, in one pass, and returns
// the count of bytes stored. `to` has room for 2 * n bytes: a chunk stored
// whole never reaches past the bytes its own characters will fill.
std::size_t StoreTranslated(unsigned char* to, const unsigned char* p, std::size_t n) {
    std::size_t i = 0;
    std::size_t o = 0;
    while (i + ChunkSize <= n) {
        Chunk c = LoadChunk(p + i);
        StoreChunk(to + o, c);
        unsigned bits = Matches(c, LF);
        if (bits == 0) {
            i += ChunkSize;
            o += ChunkSize;
            continue;
        }
        std::size_t k = static_cast<std::size_t>(std::countr_zero(bits));
        to[o + k] = CR;
        to[o + k + 1] = LF;
        i += k + 1;
        o += k + 2;
    }
    for (; i < n; ++i) {
        if (p[i] == LF) to[o++] = CR;
        to[o++] = p[i];
    }
    return o;
}

// One character by the general path; kept out of line so that the common
// case in fgetc stays small enough to inline.
[[gnu::noinline]] int GetcSlowly(FILE* s) {
    unsigned char c;
    return ReadChars(s, &c, 1) == 1 ? c : EOF;
}

// Buffers bytes for writing, storing each LF as CR LF in text mode, and
// flushes as the buffer fills. The length is kept in a local: stores into
// the buffer could alias it.
[[gnu::noinline]] bool PutBytesSlowly(FILE* s, const unsigned char* p, std::size_t n) {
    std::size_t length = s->length;
    while (n > 0) {
        if (length == BufferSize && !Flush(s, &length)) return false;
        std::size_t span = std::min(n, BufferSize - length);
        std::size_t plain = s->text ? FindFirst<LF>(p, span) : span;
        CopyBytes(s->buffer + length, p, plain);
        length += plain;
        p += plain;
        n -= plain;
        if (plain < span) {  // a LF
            if (BufferSize - length < 2 && !Flush(s, &length)) return false;
            s->buffer[length] = CR;
            s->buffer[length + 1] = LF;
            length += 2;
            ++p;
            --n;
        }
    }
    s->length = length;
    return true;
}

// The common case, a text with room in the buffer even if it were all line
// feeds, goes in one pass.
bool PutBytes(FILE* s, const unsigned char* p, std::size_t n) {
    if (s->text && n <= (BufferSize - s->length) / 2) {
        s->length += StoreTranslated(s->buffer + s->length, p, n);
        return true;
    }
    return PutBytesSlowly(s, p, n);
}

bool PutText(FILE* s, const char* text, std::size_t n) {
    return PutBytes(s, reinterpret_cast<const unsigned char*>(text), n);
}

// Mode letters: "r" or "w" first, then "+", "b" and (with "w") "x", each
// at most once and in any order.
bool ParseMode(const char* mode, int* flags, mode_t* permissions, bool* text) {
    if (!mode || (mode[0] != 'r' && mode[0] != 'w')) return false;
    bool plus = false;
    bool binary = false;
    bool exclusive = false;
    for (const char* m = mode + 1; *m; ++m) {
        bool* seen = *m == '+' ? &plus : *m == 'b' ? &binary : *m == 'x' ? &exclusive : nullptr;
        if (!seen || *seen) return false;
        *seen = true;
    }
    if (exclusive && mode[0] != 'w') return false;
    int access = plus ? O_RDWR : mode[0] == 'r' ? O_RDONLY : O_WRONLY;
    *flags = access | O_CLOEXEC | O_NOCTTY;
    if (mode[0] == 'w') *flags |= O_CREAT | O_TRUNC;
    if (exclusive) *flags |= O_EXCL | O_NOFOLLOW;
    *permissions = exclusive ? 0600 : 0666;
    *text = !binary;
    return true;
}

}  // namespace

bool NativePath(const char* path, char* out, std::size_t size) {
    if (size == 0) return false;
    std::size_t i = 0;
    for (; path[i]; ++i) {
        if (i + 1 >= size) {
            out[i] = '\0';
            return false;
        }
        out[i] = path[i] == '\\' ? '/' : path[i];
    }
    out[i] = '\0';
    return true;
}

FILE* fopen(const char* path, const char* mode) {
    int flags = 0;
    mode_t permissions = 0;
    bool text = true;
    if (!path || !ParseMode(mode, &flags, &permissions, &text)) {
        errno = EINVAL;
        return nullptr;
    }
    char native[PATH_MAX];
    if (!NativePath(path, native, sizeof native)) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    // Opening a FIFO for reading must not wait for a writer: the open does
    // not block, the reads that follow do.
    bool readOnly = (flags & O_ACCMODE) == O_RDONLY;
    int fd = ::open(native, readOnly ? flags | O_NONBLOCK : flags, permissions);
    if (fd < 0) return nullptr;
    if (readOnly) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    struct ::stat info;
    int error = ::fstat(fd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
    if (error) {
        ::close(fd);
        errno = error;
        return nullptr;
    }
    FILE* s = new (std::nothrow) FILE;
    if (!s) {
        ::close(fd);
        errno = ENOMEM;
        return nullptr;
    }
    int access = flags & O_ACCMODE;
    s->fd = fd;
    s->readable = access != O_WRONLY;
    s->writable = access != O_RDONLY;
    s->text = text;
    s->at_end = false;
    s->read_failed = false;
    s->write_failed = false;
    s->write_errno = 0;
    s->direction = Direction::Reading;
    s->base = 0;
    s->kernel = 0;
    s->length = 0;
    s->index = 0;
    Link(s);
    if (!ExitFlushRegistered) {
        ExitFlushRegistered = std::atexit(FlushAtExit) == 0;
    }
    return s;
}

int fclose(FILE* s) {
    if (!s) {
        errno = EINVAL;
        return EOF;
    }
    FlushOutput(s);
    bool failed = s->write_failed;
    int error = s->write_errno;
    if (::close(s->fd) != 0) {
        failed = true;
        error = errno;
    }
    Unlink(s);
    delete s;
    if (!failed) return 0;
    errno = error;
    return EOF;
}

std::size_t fread(void* buffer, std::size_t size, std::size_t count, FILE* s) {
    if (size == 0 || count == 0) return 0;
    if (count > SIZE_MAX / size) {
        errno = EINVAL;
        return 0;
    }
    if (size * count == 1) {
        // One character, the look-ahead of the line readers: no copy loop.
        int c = fgetc(s);
        if (c == EOF) return 0;
        *static_cast<unsigned char*>(buffer) = static_cast<unsigned char>(c);
        return 1;
    }
    std::size_t n = ReadChars(s, static_cast<unsigned char*>(buffer), size * count);
    return n / size;
}

std::size_t fwrite(const void* buffer, std::size_t size, std::size_t count, FILE* s) {
    if (size == 0 || count == 0) return 0;
    if (count > SIZE_MAX / size) {
        errno = EINVAL;
        return 0;
    }
    if (!BeginWrite(s)) return 0;
    return PutBytes(s, static_cast<const unsigned char*>(buffer), size * count) ? count : 0;
}

int fgetc(FILE* s) {
    // The common case, a plain byte in the buffer, costs no call.
    if (s->direction == Direction::Reading && s->index < s->length) {
        unsigned char c = s->buffer[s->index];
        if (!s->text || (c != CR && c != CtrlZ)) {
            ++s->index;
            return c;
        }
    }
    return GetcSlowly(s);
}

// The common case of a text line read: the whole line, with at most the CR
// of its CR LF, lies in the buffer, and `out` (room for max + 1 bytes) takes
// whole chunks up to the line's end. One pass scans and copies; nothing is
// stored behind the line. False when the general path must run: it delivers
// at least the chunks stored here.
bool ReadWholeLine(FILE* s, unsigned char* out, std::size_t max, std::size_t* n) {
    const unsigned char* p = s->buffer + s->index;
    std::size_t avail = s->length - s->index;
    std::size_t scan = std::min(avail, max + 1);  // bytes readable and storable
    for (std::size_t i = 0; i + ChunkSize <= scan; i += ChunkSize) {
        Chunk c = LoadChunk(p + i);
        unsigned bits = StopBits<CR, LF, CtrlZ>(c);
        if (bits == 0) {
            StoreChunk(out + i, c);
            continue;
        }
        std::size_t body = i + static_cast<std::size_t>(std::countr_zero(bits));
        std::size_t raw = body;  // index of the LF
        if (p[body] == CR) {
            if (body + 1 == avail || p[body + 1] != LF) return false;
            raw = body + 1;
        } else if (p[body] != LF) {
            return false;
        }
        if (body >= max) return false;
        // The line's last bytes, overlapping the chunk stored before them.
        if (body >= ChunkSize)
            StoreChunk(out + body - ChunkSize, LoadChunk(p + body - ChunkSize));
        else
            CopyBytes(out, p, body);
        out[body] = LF;
        s->index += raw + 1;
        *n = body + 1;
        return true;
    }
    return false;
}

// A line by the general path, into out (room for max + 1 bytes).
[[gnu::noinline]] std::size_t ReadLineSlowly(FILE* s, unsigned char* out, std::size_t max) {
    if (!BeginRead(s)) return 0;
    return s->text ? ReadCharsAs<true, true>(s, out, max) : ReadCharsAs<false, true>(s, out, max);
}

std::size_t freadline(FILE* s, char* buffer, std::size_t size) {
    if (size == 0) return 0;
    std::size_t n = 0;
    if (size > 1) {
        auto out = reinterpret_cast<unsigned char*>(buffer);
        bool whole = s->text && s->direction == Direction::Reading && s->readable &&
                     ReadWholeLine(s, out, size - 1, &n);
        if (!whole) n = ReadLineSlowly(s, out, size - 1);
    }
    buffer[n] = '\0';
    return n;
}

char* fgets(char* buffer, int size, FILE* s) {
    if (size <= 0) return nullptr;
    return freadline(s, buffer, static_cast<std::size_t>(size)) > 0 ? buffer : nullptr;
}

int fputs(const char* text, FILE* s) {
    if (!BeginWrite(s)) return EOF;
    return PutText(s, text, std::strlen(text)) ? 0 : EOF;
}

int fprintf(FILE* s, const char* format, ...) {
    for (const char* f = format; *f; ++f) {
        if (*f != '%') continue;
        ++f;
        if (*f != 's' && *f != 'c' && *f != '%') {
            errno = EINVAL;
            return EOF;
        }
    }
    if (!BeginWrite(s)) return EOF;

    va_list args;
    va_start(args, format);
    std::size_t count = 0;
    bool ok = true;
    const char* run = format;  // literal text not written yet
    const char* f = format;
    while (ok && *f) {
        if (*f != '%') {
            ++f;
            continue;
        }
        std::size_t literal = static_cast<std::size_t>(f - run);
        ok = PutText(s, run, literal);
        count += literal;
        ++f;
        if (ok && *f == 's') {
            const char* arg = va_arg(args, const char*);
            if (!arg) arg = "(null)";
            std::size_t length = std::strlen(arg);
            ok = PutText(s, arg, length);
            count += length;
        } else if (ok) {
            char c = *f == 'c' ? static_cast<char>(va_arg(args, int)) : '%';
            ok = PutText(s, &c, 1);
            ++count;
        }
        ++f;
        run = f;
    }
    va_end(args);
    if (ok) {
        std::size_t literal = std::strlen(run);
        ok = PutText(s, run, literal);
        count += literal;
    }
    if (!ok) return EOF;
    return count > INT_MAX ? INT_MAX : static_cast<int>(count);
}

namespace {

// A seek to a position inside a reading stream's buffer moves the index
// alone; false when the position lies outside it.
bool SeekInside(FILE* s, off_t target) {
    if (!InBuffer(s, target)) return false;
    s->index = static_cast<std::size_t>(target - s->base);
    s->at_end = false;
    return true;
}

[[gnu::noinline]] int SeekAnywhere(FILE* s, long offset, int origin) {
    off_t target = 0;
    switch (origin) {
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        target = Position(s) + offset;
        break;
    case SEEK_END: {
        if (!FlushOutput(s)) return -1;
        struct ::stat info;
        if (::fstat(s->fd, &info) != 0) return -1;
        target = info.st_size + offset;
        break;
    }
    default:
        errno = EINVAL;
        return -1;
    }
    if (target < 0) {
        errno = EINVAL;
        return -1;
    }
    if (SeekInside(s, target)) return 0;
    if (!FlushOutput(s)) return -1;
    if (::lseek(s->fd, target, SEEK_SET) < 0) return -1;
    s->kernel = target;
    s->direction = Direction::Reading;
    s->base = target;
    s->length = 0;
    s->index = 0;
    s->at_end = false;
    return 0;
}

}  // namespace

int fseek(FILE* s, long offset, int origin) {
    // A step inside the read buffer, such as the step back after a look-ahead.
    if (origin == SEEK_CUR && SeekInside(s, Position(s) + offset)) return 0;
    return SeekAnywhere(s, offset, origin);
}

long ftell(FILE* s) { return static_cast<long>(Position(s)); }

// Clears the end-of-data flag and a read failure; a write failure stays, so
// that the close still reports it.
void rewind(FILE* s) {
    fseek(s, 0, SEEK_SET);
    s->at_end = false;
    s->read_failed = false;
}

int fflush(FILE* s) {
    if (!s) {
        int result = 0;
        for (FILE* each = OpenStreams; each; each = each->next) {
            if (fflush(each) == EOF) result = EOF;
        }
        return result;
    }
    FlushOutput(s);
    if (!s->write_failed) return 0;
    errno = s->write_errno;
    return EOF;
}

int flushall() {
    int count = 0;
    for (FILE* s = OpenStreams; s; s = s->next) {
        FlushOutput(s);
        ++count;
    }
    return count;
}

int ferror(FILE* s) { return s->read_failed || s->write_failed; }

int feof(FILE* s) { return s->at_end; }

int fileno(FILE* s) { return s->fd; }

// Pending output is translated as it is buffered and read-ahead as it is
// delivered, so switching takes effect at the current position at once.
int setmode(FILE* s, int mode) {
    if (mode != O_TEXT && mode != O_BINARY) {
        errno = EINVAL;
        return -1;
    }
    int previous = s->text ? O_TEXT : O_BINARY;
    s->text = mode == O_TEXT;
    return previous;
}

long fskipcr(FILE* s) {
    if (!BeginRead(s)) return -1;
    if (s->text) {
        for (;;) {
            if (s->index == s->length && Fill(s, Position(s)) <= 0) break;
            while (s->index < s->length && s->buffer[s->index] == CR) ++s->index;
            if (s->index < s->length) break;
        }
    }
    return ftell(s);
}

int fdataleft(FILE* s) {
    if (!BeginRead(s)) return 0;
    off_t mark = Position(s);
    int left = 0;
    for (;;) {
        if (s->index == s->length && Fill(s, mark) <= 0) break;
        if (s->text) {
            while (s->index < s->length && s->buffer[s->index] == CR) ++s->index;
        }
        if (s->index < s->length) {
            left = !s->text || s->buffer[s->index] != CtrlZ;
            break;
        }
    }
    MoveTo(s, mark);
    return left;
}

// Streams on the descriptor write their pending output first and give up
// what they read ahead, so the cut is made where the callers see the data.
int chsize(int fd, long size) {
    bool flushed = true;
    for (FILE* s = OpenStreams; s; s = s->next) {
        if (s->fd != fd) continue;
        if (s->direction == Direction::Writing) {
            if (!FlushOutput(s)) flushed = false;
        } else {
            s->base = Position(s);
            s->length = 0;
            s->index = 0;
        }
    }
    if (::ftruncate(fd, size) != 0) return -1;
    return flushed ? 0 : -1;
}

int unlink(const char* path) {
    char native[PATH_MAX];
    if (!NativePath(path, native, sizeof native)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return ::unlink(native);
}

int stat(const char* path, struct ::stat* info) {
    char native[PATH_MAX];
    if (!NativePath(path, native, sizeof native)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return ::stat(native, info);
}

int fstat(int fd, struct ::stat* info) { return ::fstat(fd, info); }

}  // namespace dos

#ifdef _WIN32
#undef unlink
#undef stat
#undef fstat
namespace dos {
int unlink(const char* path) { return dos::ShimUnlink(path); }
int stat(const char* path, struct ::stat* info) { return ::ShimStat(path, info); }
int fstat(int fd, struct ::stat* info) { return ::ShimFstat(fd, info); }
}  // namespace dos
#endif
