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

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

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

// Reads copy runs of plain bytes, up to the first byte a read must stop at:
// CR and 0x1A in text mode, and LF at a line's end. The copy goes eight
// bytes at a time and finds the stops with the classic zero-byte test on
// each word XOR the stop byte repeated. The test flags the first equal byte
// exactly (only bytes above it may be flagged falsely), so on a
// little-endian machine the lowest flag is the first stop.
constexpr std::uint64_t Ones = 0x0101010101010101u;
constexpr std::uint64_t Highs = 0x8080808080808080u;
constexpr bool WordCopy = std::endian::native == std::endian::little;

constexpr std::uint64_t ZeroBytes(std::uint64_t word) { return (word - Ones) & ~word & Highs; }

template <bool StopAtCr, bool StopAtLf>
constexpr bool IsStop(unsigned char c) {
    return (StopAtCr && (c == CR || c == CtrlZ)) || (StopAtLf && c == LF);
}

template <bool StopAtCr, bool StopAtLf>
constexpr std::uint64_t Stops(std::uint64_t word) {
    std::uint64_t flags = 0;
    if (StopAtCr) flags |= ZeroBytes(word ^ (Ones * CR)) | ZeroBytes(word ^ (Ones * CtrlZ));
    if (StopAtLf) flags |= ZeroBytes(word ^ (Ones * LF));
    return flags;
}

std::uint64_t Load(const unsigned char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}

void Store(unsigned char* p, std::uint64_t word) { std::memcpy(p, &word, 8); }

// Copies the bytes of from[0, n) in front of the first stop to `to`, which
// has room for n bytes, and returns their count: n when there is no stop.
// Nothing is stored at or behind the stop (the caller's buffer).
template <bool StopAtCr, bool StopAtLf>
std::size_t CopyToStop(const unsigned char* from, std::size_t n, unsigned char* to) {
    if (!StopAtCr && !StopAtLf) {
        std::memcpy(to, from, n);
        return n;
    }
    if (!WordCopy || n < 8) {
        std::size_t i = 0;
        for (; i < n && !IsStop<StopAtCr, StopAtLf>(from[i]); ++i) to[i] = from[i];
        return i;
    }
    // The last word may overlap bytes already copied: they hold no stop, so
    // they flag nothing, and they are stored again with the same values.
    for (std::size_t i = 0;; i += 8) {
        if (n - i < 8) i = n - 8;
        std::uint64_t word = Load(from + i);
        std::uint64_t flags = Stops<StopAtCr, StopAtLf>(word);
        if (flags == 0) {
            Store(to + i, word);
            if (i + 8 == n) return n;
            continue;
        }
        std::size_t stop = i + static_cast<std::size_t>(std::countr_zero(flags)) / 8;
        if (stop >= 8) {
            // The eight bytes in front of the stop, again overlapping.
            Store(to + stop - 8, Load(from + stop - 8));
        } else {
            for (; i < stop; ++i) to[i] = from[i];
        }
        return stop;
    }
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

// Buffers bytes for writing, storing each LF as CR LF in text mode.
bool PutBytes(FILE* s, const unsigned char* p, std::size_t n) {
    while (n > 0) {
        if (s->length == BufferSize && !FlushOutput(s)) return false;
        std::size_t span = std::min(n, BufferSize - s->length);
        std::size_t plain = span;
        if (s->text) {
            const void* lf = std::memchr(p, LF, span);
            if (lf) plain = static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - p);
        }
        std::memcpy(s->buffer + s->length, p, plain);
        s->length += plain;
        p += plain;
        n -= plain;
        if (plain < span) {  // a LF
            if (BufferSize - s->length < 2 && !FlushOutput(s)) return false;
            s->buffer[s->length++] = CR;
            s->buffer[s->length++] = LF;
            ++p;
            --n;
        }
    }
    return true;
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
    unsigned char c;
    return ReadChars(s, &c, 1) == 1 ? c : EOF;
}

// The common case of a text line read: the whole line, with at most the CR
// of its CR LF, lies in the buffer. False when the general path must run.
bool ReadWholeLine(FILE* s, unsigned char* out, std::size_t max, std::size_t* n) {
    const unsigned char* p = s->buffer + s->index;
    std::size_t avail = std::min(s->length - s->index, max + 1);
    const void* lf = std::memchr(p, LF, avail);
    if (!lf) return false;
    std::size_t raw = static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - p);
    std::size_t body = raw > 0 && p[raw - 1] == CR ? raw - 1 : raw;
    if (body + 1 > max || std::memchr(p, CR, body) || std::memchr(p, CtrlZ, body)) return false;
    std::memcpy(out, p, body);
    out[body] = LF;
    s->index += raw + 1;
    *n = body + 1;
    return true;
}

std::size_t freadline(FILE* s, char* buffer, std::size_t size) {
    if (size == 0) return 0;
    std::size_t n = 0;
    if (size > 1) {
        auto out = reinterpret_cast<unsigned char*>(buffer);
        bool whole = s->text && s->direction == Direction::Reading && s->readable &&
                     ReadWholeLine(s, out, size - 1, &n);
        if (!whole && BeginRead(s))
            n = s->text ? ReadCharsAs<true, true>(s, out, size - 1)
                        : ReadCharsAs<false, true>(s, out, size - 1);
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

int fseek(FILE* s, long offset, int origin) {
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
    if (InBuffer(s, target)) {
        s->index = static_cast<std::size_t>(target - s->base);
        s->at_end = false;
        return 0;
    }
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
