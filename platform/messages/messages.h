// What the program says on standard error: one message per failure, the
// program's name first, the same words on every system, and nothing in it
// that a terminal would act on or hide.
#pragma once

#include <cstddef>

namespace messages {

// The longest text a message carries; a longer one is cut there.
const std::size_t MessageLimit = 512;

// Writes text as one message on standard error: "parvane: " (on DOS
// "PARVANE: "), the text with its unprintable characters escaped
// (EscapeText), and a line end. On DOS the message is broken at spaces into
// rows that fit the 80-column screen (WrapMessage). False when the write or
// the flush failed.
bool ReportError(const char* text);

// The reason for an error number, in the same words on every system: the
// GNU C library's text for the errors a file or a program start gives
// ("No such file or directory"), else this system's own text, without the
// error's name that DJGPP puts behind it (" (ENOENT)").
const char* ErrorText(int error);

// Copies text into out (size characters, terminated) with every character
// a terminal could act on or could hide shown as an escape that no name
// holds as it stands: a byte as "<" two hex digits ">" ("<1B>" for ESC), a
// character of a UTF-8 text as "<U+" its code point ">" ("<U+202E>"), and a
// "<" of the text itself as "<3C>". Escaped are the C0 controls, DEL and
// the C1 controls; with utf8 also the format characters and separators
// (bidi controls, zero-width characters, U+FEFF, ...), the default-ignorable
// code points (Hangul fillers, variation selectors, ...), a combining mark
// with no letter or digit before it to sit on (at the start, after a blank,
// punctuation or an escape: a leading mark, as at the start of a name), and
// every byte that is no part of a UTF-8 character; without utf8 every byte
// above 127. Everything else, the backslash included, stays as it is. An escape that
// does not fit whole is left off, and so is the rest. Returns the length
// written.
std::size_t EscapeText(const char* text, bool utf8, char* out, std::size_t size);

// Copies a message of one line into out (size characters, terminated) in
// rows of at most columns - 1 characters, so that none fills a row of the
// screen and wraps by itself: each row is broken at its last space, which
// the line end takes the place of, or at its end when it has none, and
// every row after the first is indented by two spaces. With columns 0 the
// message stays one line. Returns the length written.
std::size_t WrapMessage(const char* message, int columns, char* out, std::size_t size);

}  // namespace messages
