// The out-of-line half of the DOS text streams: opening and closing, refill
// and flush, the general read that every inline read falls back on, seeks
// and the rare operations. The system's files are reached only through
// platform/system.h, so this file is the same on every system.
#include "platform/dosfile/dosfile.h"
#include "platform/system.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>

#include "platform/conio/format.h"

namespace dosfile {

namespace {

using scan::CR;
using scan::CtrlZ;
using scan::LF;

// CR bytes that a read passed and must give back, because no character
// followed them, stay in the buffer across a refill when there are at most
// this many; a longer run is read again from the file instead.
const std::size_t KeepLimit = StreamBufferSize / 2;

std::size_t Smaller(std::size_t a, std::size_t b) { return a < b ? a : b; }

// A file's reads and writes, for the rule by which the system's answers are
// taken (platform/system.h).
struct ReadFrom {
    explicit ReadFrom(sys::Handle handle) : file(handle) {}
    long operator()(void* to, std::size_t n) const { return sys::Read(file, to, n); }
    sys::Handle file;
};

struct WriteTo {
    explicit WriteTo(sys::Handle handle) : file(handle) {}
    long operator()(const void* from, std::size_t n) const { return sys::Write(file, from, n); }
    sys::Handle file;
};

// fprintf's pieces of text, written as they come: to a file, a value is
// text like any other.
struct WritePieces {
    explicit WritePieces(FILE* stream) : to(stream) {}
    bool operator()(conio::Piece::Type, const char* text, std::size_t n) const {
        return fwrite(text, 1, n, to) == n;
    }
    FILE* to;
};

FILE* OpenStreams = nullptr;
bool ExitFlushRegistered = false;

void FlushAtExit() { flushall(); }

std::int64_t Position(const FILE* s) { return s->base + (s->pos - s->buffer); }

std::size_t Buffered(const FILE* s) { return static_cast<std::size_t>(s->rend - s->buffer); }

bool InBuffer(const FILE* s, std::int64_t at) {
    return !s->writing && at >= s->base && at <= s->base + static_cast<std::int64_t>(Buffered(s));
}

// An empty read buffer at a file offset.
void ReadAt(FILE* s, std::int64_t at) {
    s->writing = false;
    s->base = at;
    s->pos = s->rend = s->wend = s->buffer;
}

// Moves a reading stream to a file offset: inside the buffer by the pointer
// alone, elsewhere by giving up the buffer (the next read fetches the bytes).
void MoveTo(FILE* s, std::int64_t at) {
    if (InBuffer(s, at))
        s->pos = s->buffer + (at - s->base);
    else
        ReadAt(s, at);
}

// Writes the waiting bytes at their place in the file. false when a write
// failed; the bytes are given up then, the failure is remembered, and the
// stream has no more room, so that every later write comes here to fail.
bool FlushOutput(FILE* s) {
    if (!s->writing || s->pos == s->buffer) return true;
    std::size_t length = static_cast<std::size_t>(s->pos - s->buffer);
    bool ok = s->kernel == s->base || sys::Seek(s->handle, s->base);
    ok = ok && sys::WriteAllBy(WriteTo(s->handle), s->buffer, length);
    if (ok) {
        s->kernel = s->base + static_cast<std::int64_t>(length);
    } else {
        s->write_failed = true;
        s->write_errno = errno;
        s->kernel = -1;
        s->wend = s->buffer;
    }
    s->base += static_cast<std::int64_t>(length);
    s->pos = s->buffer;
    return ok;
}

// Makes the stream ready to read at its position; pending output goes first.
bool BeginRead(FILE* s) {
    if (!s->readable) {
        s->read_failed = true;
        s->read_errno = errno = EBADF;
        return false;
    }
    if (!s->writing) return true;
    bool ok = FlushOutput(s);
    ReadAt(s, s->base);
    return ok;
}

// Makes the stream ready to write at its position; read-ahead is given up.
bool BeginWrite(FILE* s) {
    if (!s->writable && !s->write_failed) {
        s->write_failed = true;
        s->write_errno = EBADF;
    }
    if (s->write_failed) {
        errno = s->write_errno;
        return false;
    }
    if (!s->writing) {
        s->base = Position(s);
        s->writing = true;
        s->pos = s->rend = s->buffer;
        s->wend = s->buffer + StreamBufferSize;
    }
    return true;
}

// Reads more of the file behind the buffered bytes; called when all of them
// have been looked at. The bytes from file offset `keep` on stay in the
// buffer if they are few enough. Returns the count of new bytes, 0 at the end
// of the file, -1 on a read error.
long Fill(FILE* s, std::int64_t keep) {
    std::size_t length = Buffered(s);
    std::size_t from = length;
    if (InBuffer(s, keep)) {
        std::size_t at = static_cast<std::size_t>(keep - s->base);
        if (length - at <= KeepLimit) from = at;
    }
    std::memmove(s->buffer, s->buffer + from, length - from);
    s->base += static_cast<std::int64_t>(from);
    s->pos -= from;
    s->rend -= from;

    std::int64_t end = Position(s) + (s->rend - s->pos);
    if (s->kernel != end && !sys::Seek(s->handle, end)) {
        s->read_failed = true;
        s->read_errno = errno;
        return -1;
    }
    s->kernel = end;
    long got = sys::ReadBy(ReadFrom(s->handle), s->rend, StreamBufferSize - (length - from));
    if (got < 0) {
        s->read_failed = true;
        s->read_errno = errno;
        s->kernel = -1;
        return -1;
    }
    s->rend += got;
    s->kernel += got;
    return got;
}

// Delivers up to `max` characters; with line, stops after a LF. CR bytes
// are consumed only together with a character behind them, so the position
// ends just behind the last character delivered (or where it was).
std::size_t ReadChars(FILE* s, unsigned char* out, std::size_t max, bool line) {
    if (max == 0 || !BeginRead(s)) return 0;
    std::int64_t mark = Position(s);
    std::size_t n = 0;
    while (n < max) {
        if (s->pos == s->rend) {
            if (Fill(s, mark) <= 0) {
                MoveTo(s, mark);
                break;
            }
        }
        std::size_t left = static_cast<std::size_t>(s->rend - s->pos);
        const unsigned char* limit = s->pos + Smaller(left, max - n);
        const unsigned char* stop = scan::FindStop(s->pos, limit);
        std::size_t run = static_cast<std::size_t>(stop - s->pos);
        std::memcpy(out + n, s->pos, run);
        n += run;
        s->pos += run;
        if (run > 0) mark = Position(s);
        if (stop == limit) continue;
        unsigned char c = *stop;
        if (c == LF || !s->text) {  // a character like any other, but it may end a line
            out[n++] = c;
            ++s->pos;
            mark = Position(s);
            if (line && c == LF) break;
        } else if (c == CtrlZ) {
            MoveTo(s, mark);
            break;
        } else {  // a CR: dropped
            ++s->pos;
        }
    }
    return n;
}

// Buffers bytes for writing, storing each LF as CR LF in text mode, and
// flushes as the buffer fills.
bool PutBytes(FILE* s, const unsigned char* p, std::size_t n) {
    while (n > 0) {
        if (s->wend - s->pos < 2 && !FlushOutput(s)) return false;
        std::size_t room = static_cast<std::size_t>(s->wend - s->pos);
        std::size_t take = Smaller(n, s->text ? room / 2 : room);
        if (s->text) {
            s->pos = scan::StoreTranslated(s->pos, p, take);
        } else {
            std::memcpy(s->pos, p, take);
            s->pos += take;
        }
        p += take;
        n -= take;
    }
    return true;
}

// Mode letters: "r" or "w" first, then "+", "b" and (with "w") "x", each
// at most once and in any order.
bool ParseMode(const char* mode, unsigned* flags, bool* text) {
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
    *flags = mode[0] == 'r' ? sys::OpenRead : sys::OpenWrite | sys::OpenCreate | sys::OpenTruncate;
    if (plus) *flags |= sys::OpenRead | sys::OpenWrite;
    if (exclusive) *flags |= sys::OpenExclusive;
    *text = !binary;
    return true;
}

// No stream, for an open that failed, with the reason.
FILE* Refused(int error) {
    errno = error;
    FILE* none = nullptr;  // wpp takes no nullptr in a return
    return none;
}

}  // namespace

FILE* OpenStream(const char* path, const char* mode, unsigned more) {
    unsigned flags = 0;
    bool text = true;
    if (!path || !ParseMode(mode, &flags, &text)) return Refused(EINVAL);
    flags |= more;
    FILE* s = static_cast<FILE*>(std::malloc(sizeof(FILE)));
    if (!s) return Refused(ENOMEM);
    s->handle = sys::Open(path, flags);
    if (s->handle == sys::NoHandle) {
        int error = errno;
        std::free(s);
        return Refused(error);
    }
    ReadAt(s, 0);
    s->kernel = 0;
    s->text = text;
    s->readable = (flags & sys::OpenRead) != 0;
    s->writable = (flags & sys::OpenWrite) != 0;
    s->read_failed = false;
    s->write_failed = false;
    s->read_errno = 0;
    s->write_errno = 0;
    s->prev = nullptr;
    s->next = OpenStreams;
    if (OpenStreams) OpenStreams->prev = s;
    OpenStreams = s;
    if (!ExitFlushRegistered) ExitFlushRegistered = std::atexit(FlushAtExit) == 0;
    return s;
}

FILE* fopen(const char* path, const char* mode) { return OpenStream(path, mode, 0); }

int fclose(FILE* s) {
    if (!s) {
        errno = EINVAL;
        return EOF;
    }
    FlushOutput(s);
    bool failed = s->write_failed;
    int error = s->write_errno;
    if (!sys::Close(s->handle)) {
        failed = true;
        error = errno;
    }
    if (s->prev)
        s->prev->next = s->next;
    else
        OpenStreams = s->next;
    if (s->next) s->next->prev = s->prev;
    std::free(s);
    if (!failed) return 0;
    errno = error;
    return EOF;
}

int GetcSlowly(FILE* s) {
    unsigned char c;
    return ReadChars(s, &c, 1, false) == 1 ? c : EOF;
}

std::size_t ReadSlowly(void* buffer, std::size_t size, std::size_t count, FILE* s) {
    if (size == 0 || count == 0) return 0;
    if (count > static_cast<std::size_t>(-1) / size) {
        errno = EINVAL;
        return 0;
    }
    return ReadChars(s, static_cast<unsigned char*>(buffer), size * count, false) / size;
}

std::size_t freadline(FILE* s, char* buffer, std::size_t size) {
    if (size == 0) return 0;
    std::size_t n = ReadChars(s, reinterpret_cast<unsigned char*>(buffer), size - 1, true);
    buffer[n] = '\0';
    return n;
}

bool WriteSlowly(FILE* s, const unsigned char* bytes, std::size_t n) {
    return BeginWrite(s) && PutBytes(s, bytes, n);
}

int fprintf(FILE* s, const char* format, ...) {
    if (!conio::FormatIsValid(format)) {
        errno = EINVAL;
        return EOF;
    }
    if (!BeginWrite(s)) return EOF;
    std::va_list args;
    va_start(args, format);
    long count = conio::Format(format, args, WritePieces(s));
    va_end(args);
    return count < 0 ? EOF : count > INT_MAX ? INT_MAX : static_cast<int>(count);
}

int SeekSlowly(FILE* s, long offset, int origin) {
    std::int64_t target = 0;
    switch (origin) {
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = Position(s) + offset; break;
    case SEEK_END: {
        if (!FlushOutput(s)) return -1;
        std::int64_t size = sys::Size(s->handle);
        if (size < 0) return -1;
        target = size + offset;
        break;
    }
    default: errno = EINVAL; return -1;
    }
    if (target < 0) {
        errno = EINVAL;
        return -1;
    }
    if (InBuffer(s, target)) {
        s->pos = s->buffer + (target - s->base);
        return 0;
    }
    if (!FlushOutput(s)) return -1;
    ReadAt(s, target);
    return 0;
}

// Every stream at once is flushall's job.
int fflush(FILE* s) {
    if (!s) {
        errno = EINVAL;
        return EOF;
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
    while (s->text) {
        if (s->pos == s->rend && Fill(s, Position(s)) <= 0) break;
        while (s->pos < s->rend && *s->pos == CR) ++s->pos;
        if (s->pos < s->rend) break;
    }
    return ftell(s);
}

int fdataleft(FILE* s) {
    if (!BeginRead(s)) return 0;
    std::int64_t mark = Position(s);
    int left = 0;
    for (;;) {
        if (s->pos == s->rend && Fill(s, mark) <= 0) break;
        while (s->text && s->pos < s->rend && *s->pos == CR) ++s->pos;
        if (s->pos < s->rend) {
            left = !s->text || *s->pos != CtrlZ;
            break;
        }
    }
    MoveTo(s, mark);
    return left;
}

int unlink(const char* path) { return sys::Remove(path, false) ? 0 : -1; }

}  // namespace dosfile
