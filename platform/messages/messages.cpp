// The program's messages on standard error, the same on every system but
// for the name, the screen's width and the character set, which each
// system's side tells (system.h).
#include "platform/messages/messages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/system.h"

namespace messages {

namespace {

// ---------------------------------------------------------------- error texts

struct Reason {
    int error;
    const char* text;
};

// The errors opening, reading, writing and starting a file can give, in
// the GNU C library's words; DJGPP and the Windows C runtime word several
// of them in their own way ("No space left on drive", "Input or output
// error").
const Reason Reasons[] = {
    {EPERM, "Operation not permitted"},
    {ENOENT, "No such file or directory"},
    {EIO, "Input/output error"},
    {ENXIO, "No such device or address"},
    {E2BIG, "Argument list too long"},
    {ENOEXEC, "Exec format error"},
    {EBADF, "Bad file descriptor"},
    {ENOMEM, "Cannot allocate memory"},
    {EACCES, "Permission denied"},
    {EFAULT, "Bad address"},
    {EBUSY, "Device or resource busy"},
    {EEXIST, "File exists"},
    {EXDEV, "Invalid cross-device link"},
    {ENODEV, "No such device"},
    {ENOTDIR, "Not a directory"},
    {EISDIR, "Is a directory"},
    {EINVAL, "Invalid argument"},
    {ENFILE, "Too many open files in system"},
    {EMFILE, "Too many open files"},
    {EFBIG, "File too large"},
    {ENOSPC, "No space left on device"},
    {EROFS, "Read-only file system"},
    {EPIPE, "Broken pipe"},
    {ENAMETOOLONG, "File name too long"},
    {EAGAIN, "Resource temporarily unavailable"},
    {EINTR, "Interrupted system call"},
#ifdef ETXTBSY
    {ETXTBSY, "Text file busy"},
#endif
#ifdef ELOOP
    {ELOOP, "Too many levels of symbolic links"},
#endif
#ifdef EDQUOT
    {EDQUOT, "Disk quota exceeded"},
#endif
};

// ---------------------------------------------------------------- escapes

// Writes into a buffer of a fixed size and never past it: what does not
// fit whole is left off, and so is everything after it.
struct Out {
    Out(char* buffer, std::size_t buffer_size)
        : text(buffer), size(buffer_size), length(0), full(false) {}

    char* text;
    std::size_t size;  // terminator included
    std::size_t length;
    bool full;

    void Put(const char* part, std::size_t count) {
        if (full || length + count >= size) {
            full = true;
            return;
        }
        std::memcpy(text + length, part, count);
        length += count;
    }
    void Put(const char* part) { Put(part, std::strlen(part)); }
    void End() {
        if (size > 0) text[length] = '\0';
    }
};

const char Hex[] = "0123456789ABCDEF";

// "<1B>": a byte by its value.
void PutByte(Out& out, unsigned char byte) {
    char escape[4];
    escape[0] = '<';
    escape[1] = Hex[byte >> 4];
    escape[2] = Hex[byte & 15];
    escape[3] = '>';
    out.Put(escape, sizeof escape);
}

// "<U+202E>": a character by its code point, in at least four hex digits.
void PutCodePoint(Out& out, unsigned long code) {
    char escape[12];
    std::size_t length = 0;
    escape[length++] = '<';
    escape[length++] = 'U';
    escape[length++] = '+';
    int digits = 4;
    while (digits < 6 && (code >> (4 * digits)) != 0) ++digits;
    for (int digit = digits - 1; digit >= 0; --digit)
        escape[length++] = Hex[(code >> (4 * digit)) & 15];
    escape[length++] = '>';
    out.Put(escape, length);
}

struct Range {
    unsigned long first;
    unsigned long last;
};

// The characters a terminal shows as nothing or acts on: the C1 controls,
// and Unicode's format characters (bidi controls and isolates, zero-width
// spaces and joiners, the byte order mark, tags, ...) and separators.
const Range Hidden[] = {
    {0x0080, 0x009F},   {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},
    {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},
    {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x2064},
    {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
    {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
};

bool IsHidden(unsigned long code) {
    for (std::size_t i = 0; i < sizeof Hidden / sizeof Hidden[0]; ++i)
        if (code >= Hidden[i].first && code <= Hidden[i].last) return true;
    return false;
}

// The length of the UTF-8 character at text and its code point; 0 when the
// bytes there are no character (a stray continuation byte, a sequence cut
// short, too long a form, a surrogate, beyond U+10FFFF).
std::size_t DecodeUtf8(const unsigned char* text, unsigned long& code) {
    const unsigned char lead = text[0];
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text[1] < low || text[1] > high) return 0;
    code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((text[i] & 0xC0) != 0x80) return 0;
        code = (code << 6) | (text[i] & 0x3F);
    }
    return length;
}

}  // namespace

const char* ErrorText(int error) {
    for (std::size_t i = 0; i < sizeof Reasons / sizeof Reasons[0]; ++i)
        if (Reasons[i].error == error) return Reasons[i].text;
    // DJGPP ends its texts with the error's name in brackets.
    static char text[128];
    std::snprintf(text, sizeof text, "%s", sys::OwnErrorText(error));
    std::size_t length = std::strlen(text);
    char* name = std::strstr(text, " (E");
    if (name != nullptr && length > 0 && text[length - 1] == ')') *name = '\0';
    return text;
}

std::size_t EscapeText(const char* text, bool utf8, char* out, std::size_t size) {
    Out escaped(out, size);
    const unsigned char* at = reinterpret_cast<const unsigned char*>(text);
    while (*at != '\0' && !escaped.full) {
        const unsigned char byte = *at;
        if (byte < 0x80) {
            if (byte < 0x20 || byte == 0x7F || byte == '<')
                PutByte(escaped, byte);
            else
                escaped.Put(reinterpret_cast<const char*>(at), 1);
            ++at;
            continue;
        }
        unsigned long code = 0;
        std::size_t length = utf8 ? DecodeUtf8(at, code) : 0;
        if (length == 0)
            PutByte(escaped, byte);
        else if (IsHidden(code))
            PutCodePoint(escaped, code);
        else
            escaped.Put(reinterpret_cast<const char*>(at), length);
        at += length == 0 ? 1 : length;
    }
    escaped.End();
    return escaped.length;
}

std::size_t WrapMessage(const char* message, int columns, char* out, std::size_t size) {
    Out wrapped(out, size);
    if (columns <= 0) {
        wrapped.Put(message);
        wrapped.End();
        return wrapped.length;
    }
    const std::size_t row = columns > 1 ? static_cast<std::size_t>(columns - 1) : 1;
    const std::size_t Indent = 2;
    const char* rest = message;
    for (bool first = true; *rest != '\0' && !wrapped.full; first = false) {
        std::size_t room = first || row <= Indent ? row : row - Indent;
        if (!first) wrapped.Put("  ", row <= Indent ? 0 : Indent);
        std::size_t left = std::strlen(rest);
        if (left <= room) {
            wrapped.Put(rest, left);
            break;
        }
        std::size_t cut = room;
        while (cut > 0 && rest[cut] != ' ') --cut;
        if (cut == 0) {
            wrapped.Put(rest, room);  // one word longer than a row
            rest += room;
        } else {
            wrapped.Put(rest, cut);
            rest += cut + 1;
        }
        wrapped.Put("\n");
    }
    wrapped.End();
    return wrapped.length;
}

bool ReportError(const char* text) {
    char cut[MessageLimit + 1];
    std::snprintf(cut, sizeof cut, "%s", text);
    // The name, ": " and the text, each of whose bytes may take four.
    char line[32 + 4 * MessageLimit + 1];
    int name = std::snprintf(line, sizeof line, "%s: ", sys::ProgramName());
    if (name < 0 || static_cast<std::size_t>(name) >= sizeof line) return false;
    EscapeText(cut, sys::MessagesUtf8(), line + name, sizeof line - static_cast<std::size_t>(name));
    // Every row may take a line end and an indent more.
    char rows[2 * sizeof line];
    WrapMessage(line, sys::MessageColumns(), rows, sizeof rows);
    bool written = std::fputs(rows, stderr) != EOF && std::fputs("\n", stderr) != EOF;
    return std::fflush(stderr) == 0 && written;
}

}  // namespace messages
