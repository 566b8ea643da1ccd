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

// A range of code points of one plane of 65536, by their low 16 bits: half
// the room, for the long table of the marks.
struct PlaneRange {
    unsigned short first;
    unsigned short last;
};

// The ranges below are Unicode 15.0's, as tools/unicode-ranges.py prints
// them from the Unicode Character Database.

// The characters a terminal shows as nothing or acts on: the C1 controls,
// Unicode's format characters (bidi controls and isolates, zero-width
// spaces and joiners, the byte order mark, ...) and separators, and the
// default-ignorable code points, which a terminal may show as nothing
// (Hangul fillers, variation selectors, tags, the combining grapheme
// joiner, and those not yet given out).
const Range Hidden[] = {
    {0x0080, 0x009F},   {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x0600, 0x0605},
    {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},
    {0x08E2, 0x08E2},   {0x115F, 0x1160},   {0x17B4, 0x17B5},   {0x180B, 0x180F},
    {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x206F},   {0x3164, 0x3164},
    {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFFB},
    {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
};

// The space separators beyond ASCII's blank: a mark after one has no
// letter to sit on.
const Range Spaces[] = {
    {0x00A0, 0x00A0}, {0x1680, 0x1680}, {0x2000, 0x200A},
    {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000},
};

// The combining marks (nonspacing, spacing and enclosing) that are not
// hidden, of the first plane and of the second. No other plane has any.
const PlaneRange MarksPlane0[] = {
    {0x0300, 0x034E}, {0x0350, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05BF},
    {0x05C1, 0x05C2}, {0x05C4, 0x05C5}, {0x05C7, 0x05C7}, {0x0610, 0x061A}, {0x064B, 0x065F},
    {0x0670, 0x0670}, {0x06D6, 0x06DC}, {0x06DF, 0x06E4}, {0x06E7, 0x06E8}, {0x06EA, 0x06ED},
    {0x0711, 0x0711}, {0x0730, 0x074A}, {0x07A6, 0x07B0}, {0x07EB, 0x07F3}, {0x07FD, 0x07FD},
    {0x0816, 0x0819}, {0x081B, 0x0823}, {0x0825, 0x0827}, {0x0829, 0x082D}, {0x0859, 0x085B},
    {0x0898, 0x089F}, {0x08CA, 0x08E1}, {0x08E3, 0x0903}, {0x093A, 0x093C}, {0x093E, 0x094F},
    {0x0951, 0x0957}, {0x0962, 0x0963}, {0x0981, 0x0983}, {0x09BC, 0x09BC}, {0x09BE, 0x09C4},
    {0x09C7, 0x09C8}, {0x09CB, 0x09CD}, {0x09D7, 0x09D7}, {0x09E2, 0x09E3}, {0x09FE, 0x09FE},
    {0x0A01, 0x0A03}, {0x0A3C, 0x0A3C}, {0x0A3E, 0x0A42}, {0x0A47, 0x0A48}, {0x0A4B, 0x0A4D},
    {0x0A51, 0x0A51}, {0x0A70, 0x0A71}, {0x0A75, 0x0A75}, {0x0A81, 0x0A83}, {0x0ABC, 0x0ABC},
    {0x0ABE, 0x0AC5}, {0x0AC7, 0x0AC9}, {0x0ACB, 0x0ACD}, {0x0AE2, 0x0AE3}, {0x0AFA, 0x0AFF},
    {0x0B01, 0x0B03}, {0x0B3C, 0x0B3C}, {0x0B3E, 0x0B44}, {0x0B47, 0x0B48}, {0x0B4B, 0x0B4D},
    {0x0B55, 0x0B57}, {0x0B62, 0x0B63}, {0x0B82, 0x0B82}, {0x0BBE, 0x0BC2}, {0x0BC6, 0x0BC8},
    {0x0BCA, 0x0BCD}, {0x0BD7, 0x0BD7}, {0x0C00, 0x0C04}, {0x0C3C, 0x0C3C}, {0x0C3E, 0x0C44},
    {0x0C46, 0x0C48}, {0x0C4A, 0x0C4D}, {0x0C55, 0x0C56}, {0x0C62, 0x0C63}, {0x0C81, 0x0C83},
    {0x0CBC, 0x0CBC}, {0x0CBE, 0x0CC4}, {0x0CC6, 0x0CC8}, {0x0CCA, 0x0CCD}, {0x0CD5, 0x0CD6},
    {0x0CE2, 0x0CE3}, {0x0CF3, 0x0CF3}, {0x0D00, 0x0D03}, {0x0D3B, 0x0D3C}, {0x0D3E, 0x0D44},
    {0x0D46, 0x0D48}, {0x0D4A, 0x0D4D}, {0x0D57, 0x0D57}, {0x0D62, 0x0D63}, {0x0D81, 0x0D83},
    {0x0DCA, 0x0DCA}, {0x0DCF, 0x0DD4}, {0x0DD6, 0x0DD6}, {0x0DD8, 0x0DDF}, {0x0DF2, 0x0DF3},
    {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x0EB1, 0x0EB1}, {0x0EB4, 0x0EBC},
    {0x0EC8, 0x0ECE}, {0x0F18, 0x0F19}, {0x0F35, 0x0F35}, {0x0F37, 0x0F37}, {0x0F39, 0x0F39},
    {0x0F3E, 0x0F3F}, {0x0F71, 0x0F84}, {0x0F86, 0x0F87}, {0x0F8D, 0x0F97}, {0x0F99, 0x0FBC},
    {0x0FC6, 0x0FC6}, {0x102B, 0x103E}, {0x1056, 0x1059}, {0x105E, 0x1060}, {0x1062, 0x1064},
    {0x1067, 0x106D}, {0x1071, 0x1074}, {0x1082, 0x108D}, {0x108F, 0x108F}, {0x109A, 0x109D},
    {0x135D, 0x135F}, {0x1712, 0x1715}, {0x1732, 0x1734}, {0x1752, 0x1753}, {0x1772, 0x1773},
    {0x17B6, 0x17D3}, {0x17DD, 0x17DD}, {0x1885, 0x1886}, {0x18A9, 0x18A9}, {0x1920, 0x192B},
    {0x1930, 0x193B}, {0x1A17, 0x1A1B}, {0x1A55, 0x1A5E}, {0x1A60, 0x1A7C}, {0x1A7F, 0x1A7F},
    {0x1AB0, 0x1ACE}, {0x1B00, 0x1B04}, {0x1B34, 0x1B44}, {0x1B6B, 0x1B73}, {0x1B80, 0x1B82},
    {0x1BA1, 0x1BAD}, {0x1BE6, 0x1BF3}, {0x1C24, 0x1C37}, {0x1CD0, 0x1CD2}, {0x1CD4, 0x1CE8},
    {0x1CED, 0x1CED}, {0x1CF4, 0x1CF4}, {0x1CF7, 0x1CF9}, {0x1DC0, 0x1DFF}, {0x20D0, 0x20F0},
    {0x2CEF, 0x2CF1}, {0x2D7F, 0x2D7F}, {0x2DE0, 0x2DFF}, {0x302A, 0x302F}, {0x3099, 0x309A},
    {0xA66F, 0xA672}, {0xA674, 0xA67D}, {0xA69E, 0xA69F}, {0xA6F0, 0xA6F1}, {0xA802, 0xA802},
    {0xA806, 0xA806}, {0xA80B, 0xA80B}, {0xA823, 0xA827}, {0xA82C, 0xA82C}, {0xA880, 0xA881},
    {0xA8B4, 0xA8C5}, {0xA8E0, 0xA8F1}, {0xA8FF, 0xA8FF}, {0xA926, 0xA92D}, {0xA947, 0xA953},
    {0xA980, 0xA983}, {0xA9B3, 0xA9C0}, {0xA9E5, 0xA9E5}, {0xAA29, 0xAA36}, {0xAA43, 0xAA43},
    {0xAA4C, 0xAA4D}, {0xAA7B, 0xAA7D}, {0xAAB0, 0xAAB0}, {0xAAB2, 0xAAB4}, {0xAAB7, 0xAAB8},
    {0xAABE, 0xAABF}, {0xAAC1, 0xAAC1}, {0xAAEB, 0xAAEF}, {0xAAF5, 0xAAF6}, {0xABE3, 0xABEA},
    {0xABEC, 0xABED}, {0xFB1E, 0xFB1E}, {0xFE20, 0xFE2F},
};
const PlaneRange MarksPlane1[] = {
    {0x01FD, 0x01FD}, {0x02E0, 0x02E0}, {0x0376, 0x037A}, {0x0A01, 0x0A03}, {0x0A05, 0x0A06},
    {0x0A0C, 0x0A0F}, {0x0A38, 0x0A3A}, {0x0A3F, 0x0A3F}, {0x0AE5, 0x0AE6}, {0x0D24, 0x0D27},
    {0x0EAB, 0x0EAC}, {0x0EFD, 0x0EFF}, {0x0F46, 0x0F50}, {0x0F82, 0x0F85}, {0x1000, 0x1002},
    {0x1038, 0x1046}, {0x1070, 0x1070}, {0x1073, 0x1074}, {0x107F, 0x1082}, {0x10B0, 0x10BA},
    {0x10C2, 0x10C2}, {0x1100, 0x1102}, {0x1127, 0x1134}, {0x1145, 0x1146}, {0x1173, 0x1173},
    {0x1180, 0x1182}, {0x11B3, 0x11C0}, {0x11C9, 0x11CC}, {0x11CE, 0x11CF}, {0x122C, 0x1237},
    {0x123E, 0x123E}, {0x1241, 0x1241}, {0x12DF, 0x12EA}, {0x1300, 0x1303}, {0x133B, 0x133C},
    {0x133E, 0x1344}, {0x1347, 0x1348}, {0x134B, 0x134D}, {0x1357, 0x1357}, {0x1362, 0x1363},
    {0x1366, 0x136C}, {0x1370, 0x1374}, {0x1435, 0x1446}, {0x145E, 0x145E}, {0x14B0, 0x14C3},
    {0x15AF, 0x15B5}, {0x15B8, 0x15C0}, {0x15DC, 0x15DD}, {0x1630, 0x1640}, {0x16AB, 0x16B7},
    {0x171D, 0x172B}, {0x182C, 0x183A}, {0x1930, 0x1935}, {0x1937, 0x1938}, {0x193B, 0x193E},
    {0x1940, 0x1940}, {0x1942, 0x1943}, {0x19D1, 0x19D7}, {0x19DA, 0x19E0}, {0x19E4, 0x19E4},
    {0x1A01, 0x1A0A}, {0x1A33, 0x1A39}, {0x1A3B, 0x1A3E}, {0x1A47, 0x1A47}, {0x1A51, 0x1A5B},
    {0x1A8A, 0x1A99}, {0x1C2F, 0x1C36}, {0x1C38, 0x1C3F}, {0x1C92, 0x1CA7}, {0x1CA9, 0x1CB6},
    {0x1D31, 0x1D36}, {0x1D3A, 0x1D3A}, {0x1D3C, 0x1D3D}, {0x1D3F, 0x1D45}, {0x1D47, 0x1D47},
    {0x1D8A, 0x1D8E}, {0x1D90, 0x1D91}, {0x1D93, 0x1D97}, {0x1EF3, 0x1EF6}, {0x1F00, 0x1F01},
    {0x1F03, 0x1F03}, {0x1F34, 0x1F3A}, {0x1F3E, 0x1F42}, {0x3440, 0x3440}, {0x3447, 0x3455},
    {0x6AF0, 0x6AF4}, {0x6B30, 0x6B36}, {0x6F4F, 0x6F4F}, {0x6F51, 0x6F87}, {0x6F8F, 0x6F92},
    {0x6FE4, 0x6FE4}, {0x6FF0, 0x6FF1}, {0xBC9D, 0xBC9E}, {0xCF00, 0xCF2D}, {0xCF30, 0xCF46},
    {0xD165, 0xD169}, {0xD16D, 0xD172}, {0xD17B, 0xD182}, {0xD185, 0xD18B}, {0xD1AA, 0xD1AD},
    {0xD242, 0xD244}, {0xDA00, 0xDA36}, {0xDA3B, 0xDA6C}, {0xDA75, 0xDA75}, {0xDA84, 0xDA84},
    {0xDA9B, 0xDA9F}, {0xDAA1, 0xDAAF}, {0xE000, 0xE006}, {0xE008, 0xE018}, {0xE01B, 0xE021},
    {0xE023, 0xE024}, {0xE026, 0xE02A}, {0xE08F, 0xE08F}, {0xE130, 0xE136}, {0xE2AE, 0xE2AE},
    {0xE2EC, 0xE2EF}, {0xE4EC, 0xE4EF}, {0xE8D0, 0xE8D6}, {0xE944, 0xE94A},
};

// True when code lies in one of count ranges.
bool InRanges(const Range* ranges, std::size_t count, unsigned long code) {
    for (std::size_t i = 0; i < count; ++i)
        if (code >= ranges[i].first && code <= ranges[i].last) return true;
    return false;
}

// True when low lies in one of count sorted ranges: a binary search.
bool InPlane(const PlaneRange* ranges, std::size_t count, unsigned short low) {
    std::size_t first = 0;
    std::size_t end = count;
    while (first < end) {
        std::size_t middle = first + (end - first) / 2;
        if (low > ranges[middle].last)
            first = middle + 1;
        else if (low < ranges[middle].first)
            end = middle;
        else
            return true;
    }
    return false;
}

bool IsHidden(unsigned long code) {
    return InRanges(Hidden, sizeof Hidden / sizeof Hidden[0], code);
}

bool IsSpace(unsigned long code) {
    return InRanges(Spaces, sizeof Spaces / sizeof Spaces[0], code);
}

bool IsMark(unsigned long code) {
    const unsigned short low = static_cast<unsigned short>(code & 0xFFFF);
    if (code <= 0xFFFF)
        return InPlane(MarksPlane0, sizeof MarksPlane0 / sizeof MarksPlane0[0], low);
    if (code <= 0x1FFFF)
        return InPlane(MarksPlane1, sizeof MarksPlane1 / sizeof MarksPlane1[0], low);
    return false;
}

// True when a combining mark may follow the ASCII character byte and show
// on it: a letter or a digit. After a blank, punctuation or a control it
// begins a name, or stands alone, and shows as a blank or not at all.
bool CarriesMarks(unsigned char byte) {
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= 'a' && byte <= 'z');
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

// A combining mark is shown as it stands only on a character it can sit
// on: one shown as it stands that is a letter or digit, or beyond ASCII
// and no blank (a mark, too, so that marks stack). Else it is a leading
// mark, at the start of the text or of a name, and shows as a blank.
std::size_t EscapeText(const char* text, bool utf8, char* out, std::size_t size) {
    Out escaped(out, size);
    const unsigned char* at = reinterpret_cast<const unsigned char*>(text);
    bool carries = false;  // a mark here would sit on the character before
    while (*at != '\0' && !escaped.full) {
        const unsigned char byte = *at;
        if (byte < 0x80) {
            if (byte < 0x20 || byte == 0x7F || byte == '<')
                PutByte(escaped, byte);
            else
                escaped.Put(reinterpret_cast<const char*>(at), 1);
            carries = CarriesMarks(byte);
            ++at;
            continue;
        }
        unsigned long code = 0;
        std::size_t length = utf8 ? DecodeUtf8(at, code) : 0;
        bool shown = length > 0 && !IsHidden(code) && (carries || !IsMark(code));
        if (length == 0)
            PutByte(escaped, byte);
        else if (shown)
            escaped.Put(reinterpret_cast<const char*>(at), length);
        else
            PutCodePoint(escaped, code);
        carries = shown && !IsSpace(code);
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
