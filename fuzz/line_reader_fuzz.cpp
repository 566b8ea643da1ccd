// The line reader over arbitrary file bytes.
//
// The input is a bid sheet. It is read and turned into a script as the
// translator does it (a look-ahead of one character with fpeekc, or _lread
// and a step back with _llseek, then the line copied whole from buffer to buffer with
// fcopyline or, where that declines, read with ReadToEndOfLine and written
// with WriteToFile), and every result is checked against what the stored
// bytes say: each line is the text up to its line feed, cut to 299
// characters, or the out-of-file text when the data ends first; fpeekc
// gives nothing but the next character when it is the next byte; each
// look-ahead reports how far the position moved, and after the step back the
// same character comes again; fcopyline takes only a line of under 64
// characters ending in LF or CR LF with no other CR and no 0x1A, leaves the
// stream where the general read would, and changes nothing when it declines;
// the script holds every line between its fixed texts. Then the same bytes
// are read whole with freadline and with fread, into large buffers and into
// small ones of a size the input's last byte picks; they must deliver the
// same text and store nothing outside the buffer (fread nothing behind what
// it delivered). Before all that, the byte scan both directions use is held
// against the byte loop on the input's own bytes, in a block of exactly
// their size, and so is the store of written text with its line feeds as
// CR LF.
//
// An input that begins with 0xFF is put behind 256 bytes or less short of a
// stream buffer's size of long lines (its second byte says how many), so
// that its own bytes straddle the end of a stream's buffer. One that begins
// with 0xFE is the sheet from its third byte on, and the script starts with
// as many bytes short of its buffer's end, so that its lines straddle that.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/support.h"
#include "parvane/streams/streams.h"
#include "parvane/translator/frame.h"
#include "platform/dosfile/scan.h"

namespace {

using parvane::FILE;
using parvane::LineSize;
using parvane::OutOfFileText;

constexpr const char* SheetName = "BIDS.TXT";
constexpr const char* ScriptName = "BIDS.ASP";
constexpr std::size_t BufferEdge = dosfile::StreamBufferSize;
constexpr unsigned char Canary = 0xA5;

std::string Sheet(const std::uint8_t* data, std::size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    if (size >= 2 && data[0] == 0xFE) return input.substr(2);
    if (size < 2 || data[0] != 0xFF) return input;
    const std::string padding_line = std::string(200, 'P') + "\r\n";
    std::size_t padding = BufferEdge - 256 + data[1];
    std::string sheet;
    while (sheet.size() + padding_line.size() <= padding) sheet += padding_line;
    sheet.append(padding - sheet.size(), 'p');
    return sheet + input.substr(2);
}

// Bytes written to the script before its first line.
std::string ScriptPadding(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || data[0] != 0xFE) return "";
    return std::string(BufferEdge - 256 + data[1], 'h');
}

// The script's texts around a line, as the translator has them.
constexpr char Prefix[] = "TRANSMIT \"";
constexpr char Suffix[] = "^M\"\n";
constexpr char WaitLine[] = "WAITFOR \"FOS >\"\n";
const parvane::LineFrame Frame = parvane::FrameOf(Prefix, Suffix, WaitLine);

// Whether fcopyline may take the line whose stored bytes are raw[from, lf],
// lf the offset of its LF: a window of 64 bytes holds it, and no CR but one
// just in front of the LF, and no 0x1A, stands in it.
bool Copyable(const std::string& raw, long from, long lf) {
    if (lf - from >= 64) return false;
    for (long i = from; i < lf; ++i) {
        char b = raw[static_cast<std::size_t>(i)];
        if (b == '\x1a' || (b == '\r' && i != lf - 1)) return false;
    }
    return true;
}

// The line that starts at decoded character k, as ReadToEndOfLine gives it,
// and the index of the character behind its line feed (npos: none).
std::string ExpectedLine(const std::string& text, std::size_t k, std::size_t* next) {
    std::size_t end = text.find('\n', k);
    if (end == std::string::npos) {
        *next = std::string::npos;
        return OutOfFileText;
    }
    *next = end + 1;
    return text.substr(k, std::min<std::size_t>(end - k, LineSize - 1));
}

void ReadAsTheTranslator(const std::string& raw, const fuzz::Decoded& chars,
                         const std::string& padding) {
    FILE* in = parvane::fopen(SheetName, "r");
    FILE* out = parvane::fopen(ScriptName, "w");
    fuzz::Check(in != nullptr && out != nullptr, "opening the sheet and the script");
    parvane::WriteToFile(out, padding.c_str(), static_cast<long>(padding.size()));
    std::string script = padding;  // what the script must hold, as written
    long position = 0;
    std::size_t k = 0;  // the next character to deliver
    for (int turn = 0;; ++turn) {
        // What the look-ahead can take from the buffer: the next character
        // when it is the next byte, or nothing.
        int waiting = parvane::fpeekc(in);
        fuzz::Check(waiting == EOF || (k < chars.text.size() && chars.offset[k] == position &&
                                       waiting == static_cast<unsigned char>(chars.text[k])),
                    "fpeekc gives only the character one byte on");
        fuzz::Check(parvane::ftell(in) == position, "fpeekc moves nothing");
        char look = '?';
        long moved = parvane::_lread(in, &look, 1);
        if (k >= chars.text.size()) {
            fuzz::Check(moved == 0, "_lread at the end of the data returns 0");
            fuzz::Check(look == '?', "_lread at the end of the data leaves the buffer");
            fuzz::Check(parvane::ftell(in) == position, "_lread at the end moves nothing");
            break;
        }
        fuzz::Check(moved == chars.offset[k] + 1 - position, "_lread reports the bytes passed",
                    [&] { return std::to_string(moved) + " at " + std::to_string(position); });
        fuzz::Check(look == chars.text[k], "_lread delivers the next character");
        long back = parvane::_llseek(in, -1, 1);
        fuzz::Check(back == chars.offset[k], "_llseek steps back onto the character");
        position = back;
        if (turn % 2 == 1) {
            // Step back again and again: the same character every time.
            char again = '?';
            fuzz::Check(parvane::_lread(in, &again, 1) == 1 && again == look,
                        "the character after a step back is the same");
            fuzz::Check(parvane::_llseek(in, -1, 1) == position, "a second step back");
        }

        std::size_t next = 0;
        std::string expected = ExpectedLine(chars.text, k, &next);
        script += Prefix + expected + Suffix + WaitLine;
        const long written = parvane::ftell(out);
        if (parvane::CopyLine(in, out, Frame)) {
            fuzz::Check(
                next != std::string::npos && Copyable(raw, position, chars.offset[next - 1]),
                "fcopyline takes only a plain line whole in a window",
                [&] { return "at " + std::to_string(position) + ": " + fuzz::Shown(expected); });
            fuzz::Check(
                parvane::ftell(out) - written ==
                    static_cast<long>(Frame.before_size + expected.size() + Frame.after_size),
                "fcopyline stores the framed line");
        } else {
            fuzz::Check(parvane::ftell(in) == position && parvane::ftell(out) == written,
                        "fcopyline that declines moves nothing");
            long length = -1;
            char* line = parvane::ReadToEndOfLine(in, &length);
            fuzz::Check(length >= 0 && length <= LineSize - 1,
                        "a line holds at most 299 characters",
                        [&] { return std::to_string(length); });
            fuzz::Check(line[length] == '\0', "the line is terminated");
            std::string got(line, static_cast<std::size_t>(length));
            fuzz::Check(got == expected, "ReadToEndOfLine returns the stored line", [&] {
                return "got " + fuzz::Shown(got) + "\nwanted " + fuzz::Shown(expected);
            });
            const std::string transmit = Prefix + got + Suffix;
            parvane::WriteToFile(out, transmit.c_str(), static_cast<long>(transmit.size()));
            parvane::WriteToFile(out, WaitLine);
        }
        if (next == std::string::npos) break;
        position = chars.offset[next - 1] + 1;
        fuzz::Check(parvane::ftell(in) == position, "the stream stands behind the line feed");
        k = next;
    }
    parvane::fclose(in);
    fuzz::Check(parvane::fclose(out) == 0, "the script is written");
    fuzz::Check(fuzz::ReadBytes(ScriptName) == oracle::Encode(script),
                "the script holds every line, framed");
}

// Reads the whole sheet in pieces into a buffer of `room` bytes and a guard
// behind it; every byte not delivered must keep its canary.
void ReadWhole(const std::string& expected, std::size_t room, bool by_line) {
    FILE* in = parvane::fopen(SheetName, "r");
    fuzz::Check(in != nullptr, "opening the sheet");
    std::vector<unsigned char> buffer(room + 16);
    std::string text;
    for (;;) {
        std::fill(buffer.begin(), buffer.end(), Canary);
        char* chars = reinterpret_cast<char*>(buffer.data());
        std::size_t got =
            by_line ? parvane::freadline(in, chars, room) : parvane::fread(chars, 1, room, in);
        std::size_t used = got;
        if (by_line) {
            used = room;  // the bytes behind the terminator are the reader's
            fuzz::Check(got < room, "freadline keeps room for the terminator");
            fuzz::Check(chars[got] == '\0', "freadline terminates");
            fuzz::Check(got == 0 || chars[got - 1] == '\n' || got == room - 1 ||
                            text.size() + got == expected.size(),
                        "freadline stops only at a line feed, the limit or the end");
        } else {
            fuzz::Check(got <= room, "fread delivers at most the count");
        }
        const char* wrote_behind =
            by_line ? "freadline wrote behind the buffer" : "fread wrote behind what it delivered";
        for (std::size_t i = used; i < buffer.size(); ++i) {
            fuzz::Check(buffer[i] == Canary, wrote_behind, [&] {
                return "byte " + std::to_string(i) + " of " + std::to_string(room);
            });
        }
        text.append(chars, got);
        if (got == 0) break;
    }
    fuzz::Check(text == expected, by_line ? "freadline delivers the decoded text"
                                          : "fread delivers the decoded text");
    parvane::fclose(in);
}

// The scan from every start near the front and from the middle, and the
// translated store, against the byte loops; the blocks are exactly as large
// as they may be used, so that a read or write outside them is caught.
void CheckScan(const std::uint8_t* data, std::size_t size) {
    std::vector<unsigned char> bytes(data, data + size);
    const unsigned char* p = bytes.data();
    for (std::size_t from = 0; from <= size; from = from < 80 ? from + 1 : from + size / 2 + 1) {
        std::size_t found =
            static_cast<std::size_t>(dosfile::scan::FindStop(p + from, p + size) - p);
        fuzz::Check(
            found == oracle::FirstStop(p, from, size), "FindStop finds the first stop",
            [&] { return "from " + std::to_string(from) + " got " + std::to_string(found); });
    }
    std::vector<unsigned char> stored(2 * size);
    unsigned char* end = dosfile::scan::StoreTranslated(stored.data(), p, size);
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzz::Check(std::string(stored.data(), end) == oracle::Encode(text),
                "StoreTranslated stores LF as CR LF and nothing else");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckScan(data, size);
    fuzz::InWorkDir here;
    const std::string sheet = Sheet(data, size);
    fuzz::WriteBytes(SheetName, sheet);
    const fuzz::Decoded chars = fuzz::Decode(sheet);
    const std::string& text = chars.text;

    ReadAsTheTranslator(sheet, chars, ScriptPadding(data, size));

    ReadWhole(text, LineSize, true);
    ReadWhole(text, 4096, false);
    if (sheet.size() == size) {
        // Small buffers too, where reading them all costs little.
        std::size_t room = size > 0 ? 2 + data[size - 1] % 40 : 2;
        ReadWhole(text, room, true);
        ReadWhole(text, room - 1, false);
    }
    return 0;
}
