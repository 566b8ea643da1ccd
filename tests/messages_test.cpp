// The program's messages on standard error: names with bytes a terminal
// would act on or hide shown as escapes a reader can tell from the name,
// the reasons in the same words on every system, and on DOS rows that fit
// the screen. Plain text work, so it runs with every build's tests.
#include "platform/messages/messages.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <io.h>
#endif

namespace {

using messages::ErrorText;
using messages::EscapeText;
using messages::ReportError;
using messages::WrapMessage;

std::string Escaped(const std::string& text, bool utf8) {
    char out[4 * 200 + 1];
    EscapeText(text.c_str(), utf8, out, sizeof out);
    return out;
}

struct EscapeCase {
    const char* what;
    std::string name;
    std::string utf8;   // shown in a UTF-8 locale
    std::string ascii;  // shown everywhere else
};

TEST(EscapeText, ShowsWhatATerminalWouldActOnOrHideAsEscapes) {
    const EscapeCase cases[] = {
        {"a plain DOS path", "C:\\DATA\\JUNE.TXT", "C:\\DATA\\JUNE.TXT", "C:\\DATA\\JUNE.TXT"},
        {"backslashes before what looks like an escape stay as they are",
         "C:\\033\\x9b\\u202e\\x64", "C:\\033\\x9b\\u202e\\x64", "C:\\033\\x9b\\u202e\\x64"},
        {"blanks and punctuation", "/opt/Procomm Plus 4/a-b_c (1)!.asp",
         "/opt/Procomm Plus 4/a-b_c (1)!.asp", "/opt/Procomm Plus 4/a-b_c (1)!.asp"},
        {"a clear screen and a cursor move", "a\x1b[2J\x1b[5;1Hb", "a<1B>[2J<1B>[5;1Hb",
         "a<1B>[2J<1B>[5;1Hb"},
        {"a clipboard write ended by BEL", "\x1b]52;c;SGk=\x07", "<1B>]52;c;SGk=<07>",
         "<1B>]52;c;SGk=<07>"},
        {"the other C0 controls and DEL", "\x01\b\t\n\r\x1f\x7f", "<01><08><09><0A><0D><1F><7F>",
         "<01><08><09><0A><0D><1F><7F>"},
        {"a C1 control as a byte (CSI)",
         "a\x9b"
         "2Jb",
         "a<9B>2Jb", "a<9B>2Jb"},
        {"a C1 control in UTF-8",
         "a\xc2\x9b"
         "2Jb",
         "a<U+009B>2Jb", "a<C2><9B>2Jb"},
        {"a right-to-left override", "evil\xe2\x80\xaetxt.exe", "evil<U+202E>txt.exe",
         "evil<E2><80><AE>txt.exe"},
        {"the isolates", "\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9",
         "<U+2066><U+2067><U+2068><U+2069>", "<E2><81><A6><E2><81><A7><E2><81><A8><E2><81><A9>"},
        {"zero-width characters and marks", "a\xe2\x80\x8b\xe2\x80\x8d\xe2\x80\x8e\xe2\x80\x8f",
         "a<U+200B><U+200D><U+200E><U+200F>", "a<E2><80><8B><E2><80><8D><E2><80><8E><E2><80><8F>"},
        {"a byte order mark", "\xef\xbb\xbfVORN.INI", "<U+FEFF>VORN.INI", "<EF><BB><BF>VORN.INI"},
        {"a line separator", "a\xe2\x80\xa8z", "a<U+2028>z", "a<E2><80><A8>z"},
        {"a tag character beyond the first plane", "a\xf3\xa0\x81\x81", "a<U+E0041>",
         "a<F3><A0><81><81>"},
        {"letters beyond ASCII", "Caf\xc3\xa9 \xe6\x97\xa5.txt", "Caf\xc3\xa9 \xe6\x97\xa5.txt",
         "Caf<C3><A9> <E6><97><A5>.txt"},
        {"bytes that are no UTF-8", "\x80|\xc0\xaf|\xed\xa0\x80|\xf5|\xe2\x80",
         "<80>|<C0><AF>|<ED><A0><80>|<F5>|<E2><80>", "<80>|<C0><AF>|<ED><A0><80>|<F5>|<E2><80>"},
        {"a < of the name itself", "a<1B>b>", "a<3C>1B>b>", "a<3C>1B>b>"},
    };
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Escaped(c.name, true), c.utf8);
        EXPECT_EQ(Escaped(c.name, false), c.ascii);
    }
}

struct InvisibleCase {
    const char* what;
    std::string name;
    std::string shown;  // in a UTF-8 locale
};

// What a terminal shows as a blank or as nothing: every default-ignorable
// code point, wherever it stands, and a combining mark that has no letter
// or digit to sit on, at the start of a name or after a blank, punctuation
// or an escape. Each with the characters at the edges of its class, which
// stay as they are.
TEST(EscapeText, ShowsIgnorableCharactersAndLeadingMarksAsEscapes) {
    const InvisibleCase cases[] = {
        {"a Hangul choseong filler at the start of a name", "\xe1\x85\x9fVORN.INI",
         "<U+115F>VORN.INI"},
        {"a Hangul filler inside a name", "bids\xe3\x85\xa4.txt", "bids<U+3164>.txt"},
        {"an emoji's variation selector", "\xe2\x9d\xa4\xef\xb8\x8f.asp",
         "\xe2\x9d\xa4<U+FE0F>.asp"},
        {"a combining mark at the start of a name",
         "\xcc\x81"
         "bids.txt",
         "<U+0301>bids.txt"},
        {"the Hangul jamo fillers, not the letters beside them",
         "\xe1\x85\x9e\xe1\x85\x9f\xe1\x85\xa0\xe1\x85\xa1",
         "\xe1\x85\x9e<U+115F><U+1160>\xe1\x85\xa1"},
        {"the Hangul filler and the halfwidth one",
         "\xe3\x85\xa3\xe3\x85\xa4\xe3\x85\xa5 \xef\xbe\x9f\xef\xbe\xa0\xef\xbe\xa1",
         "\xe3\x85\xa3<U+3164>\xe3\x85\xa5 \xef\xbe\x9f<U+FFA0>\xef\xbe\xa1"},
        {"variation selectors, not the comma after them", "a\xef\xb8\x80\xef\xb8\x8f\xef\xb8\x90",
         "a<U+FE00><U+FE0F>\xef\xb8\x90"},
        {"Mongolian free variation selectors", "\xe1\xa0\x8a\xe1\xa0\x8b\xe1\xa0\x8f\xe1\xa0\x90",
         "\xe1\xa0\x8a<U+180B><U+180F>\xe1\xa0\x90"},
        {"the soft hyphen, not its neighbours", "\xc2\xac\xc2\xad\xc2\xae",
         "\xc2\xac<U+00AD>\xc2\xae"},
        {"Khmer inherent vowels, not the vowel sign after them",
         "\xe1\x9e\x80\xe1\x9e\xb6\xe1\x9e\xb4\xe1\x9e\xb5",
         "\xe1\x9e\x80\xe1\x9e\xb6<U+17B4><U+17B5>"},
        {"the combining grapheme joiner, a mark that is ignorable", "a\xcd\x8e\xcd\x8f",
         "a\xcd\x8e<U+034F>"},
        {"ignorable code points not yet given out",
         "\xe2\x81\xa5\xef\xbf\xb0\xef\xbf\xb8\xef\xbf\xbc",
         "<U+2065><U+FFF0><U+FFF8>\xef\xbf\xbc"},
        {"the ignorable end of plane 14, not what follows",
         "\xf3\xa0\x80\x80\xf3\xa0\x84\x80\xf3\xa0\xbf\xbf\xf3\xa1\x80\x80",
         "<U+E0000><U+E0100><U+E0FFF>\xf3\xa1\x80\x80"},
        {"marks on letters and digits",
         "Cafe\xcc\x81 a\xcc\x81\xcc\xa3 1\xe2\x83\x9d \xce\xb1\xcc\x81",
         "Cafe\xcc\x81 a\xcc\x81\xcc\xa3 1\xe2\x83\x9d \xce\xb1\xcc\x81"},
        {"a mark after a blank, a quote, a slash, a dot",
         "reading \xcc\x81x '\xcc\x81x' dir/\xcc\x81x .\xcc\x81",
         "reading <U+0301>x '<U+0301>x' dir/<U+0301>x .<U+0301>"},
        {"every mark of a leading run", "\xcc\x81\xcc\xa3x", "<U+0301><U+0323>x"},
        {"a mark after a space beyond ASCII", "\xc2\xa0\xcc\x81 \xe3\x80\x80\xcc\x81",
         "\xc2\xa0<U+0301> \xe3\x80\x80<U+0301>"},
        {"the first combining marks' block and its neighbours",
         " \xcb\xbf \xcc\x80 \xcd\xaf \xcd\xb0", " \xcb\xbf <U+0300> <U+036F> \xcd\xb0"},
        {"spacing and enclosing marks", " \xe0\xa4\x83 \xe0\xa4\x95\xe0\xa4\x83 \xe2\x83\x9d",
         " <U+0903> \xe0\xa4\x95\xe0\xa4\x83 <U+20DD>"},
        {"marks beyond the first plane",
         " \xf0\x90\x87\xbc \xf0\x90\x87\xbd \xf0\x9e\xa5\x8a \xf0\x9e\xa5\x8b "
         "\xf0\x9d\x85\x98\xf0\x9d\x85\xa5",
         " \xf0\x90\x87\xbc <U+101FD> <U+1E94A> \xf0\x9e\xa5\x8b \xf0\x9d\x85\x98\xf0\x9d\x85\xa5"},
        {"a mark after an escape", "\x1b\xcc\x81 \xe2\x80\x8b\xcc\x81 \xff\xcc\x81",
         "<1B><U+0301> <U+200B><U+0301> <FF><U+0301>"},
    };
    for (const InvisibleCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Escaped(c.name, true), c.shown);
    }
}

// A buffer too small for the whole text takes what fits, never half an
// escape, and nothing is written behind it.
TEST(EscapeText, KeepsToItsBufferAndNeverCutsAnEscape) {
    const char* const text = "ab\x1b[2J";
    const std::string whole = "ab<1B>[2J";
    for (std::size_t size = 1; size <= whole.size() + 1; ++size) {
        SCOPED_TRACE(size);
        char out[16];
        std::memset(out, '#', sizeof out);
        std::size_t length = EscapeText(text, false, out, size);
        std::string got(out, length);
        EXPECT_EQ(std::strlen(out), length);
        EXPECT_EQ(whole.substr(0, got.size()), got);
        EXPECT_NE(got, "ab<");
        EXPECT_NE(got, "ab<1");
        EXPECT_NE(got, "ab<1B");
        EXPECT_LT(length, size);
        for (std::size_t i = size; i < sizeof out; ++i) EXPECT_EQ(out[i], '#') << i;
    }
}

std::string Wrapped(const std::string& message, int columns) {
    char out[4096];
    WrapMessage(message.c_str(), columns, out, sizeof out);
    return out;
}

TEST(WrapMessage, BreaksAtTheLastSpaceThatKeepsARowShorterThanTheScreen) {
    const std::string path = "C:\\PROCOMM\\ASPECT\\COMPILER\\ASPCOMP.EXE";
    struct Case {
        const char* what;
        std::string message;
        int columns;
        std::string rows;
    } cases[] = {
        {"a short message", "PARVANE: BIDS.TXT: No such file or directory", 80,
         "PARVANE: BIDS.TXT: No such file or directory"},
        {"79 characters fit", std::string(79, 'x'), 80, std::string(79, 'x')},
        {"80 would fill the row and break at the last space",
         std::string(70, 'x') + " " + std::string(9, 'y'), 80,
         std::string(70, 'x') + "\n  " + std::string(9, 'y')},
        {"at a word",
         "PARVANE: the compiler " + path + " could not be started: No such file or directory", 80,
         "PARVANE: the compiler " + path +
             " could not be\n"
             "  started: No such file or directory"},
        {"a word longer than a row is cut where the row ends", std::string(100, 'z') + " end", 80,
         std::string(79, 'z') + "\n  " + std::string(21, 'z') + " end"},
        {"rows after the first are indented and fit too",
         "one two three four five six seven eight nine", 16,
         "one two three\n  four five six\n  seven eight\n  nine"},
        {"no screen: one line", std::string(200, 'w') + " end", 0, std::string(200, 'w') + " end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Wrapped(c.message, c.columns), c.rows);
    }
}

// Whatever the words, every row fits, and taking the breaks out gives the
// message back.
TEST(WrapMessage, EveryRowFitsAndNothingIsLost) {
    std::string message;
    unsigned seed = 7;
    for (int i = 0; i < 60; ++i) {
        seed = seed * 1103515245u + 12345u;
        message += std::string(1 + (seed >> 16) % 23, static_cast<char>('a' + i % 26));
        message += ' ';
    }
    message += "end";
    for (int columns : {80, 40, 20, 8}) {
        SCOPED_TRACE(columns);
        std::string rows = Wrapped(message, columns);
        std::string joined;
        std::size_t start = 0;
        for (bool first = true; start <= rows.size(); first = false) {
            std::size_t end = rows.find('\n', start);
            if (end == std::string::npos) end = rows.size();
            std::string row = rows.substr(start, end - start);
            EXPECT_LE(row.size(), static_cast<std::size_t>(columns - 1)) << row;
            if (!first) {
                ASSERT_EQ(row.substr(0, 2), "  ") << row;
                row = row.substr(2);
                if (joined.size() < message.size() && message[joined.size()] == ' ') joined += ' ';
            }
            joined += row;
            start = end + 1;
        }
        EXPECT_EQ(joined, message);
    }
}

TEST(ErrorText, TheSameWordsOnEverySystem) {
    struct Case {
        int error;
        const char* text;
    } cases[] = {
        {ENOENT, "No such file or directory"},
        {EACCES, "Permission denied"},
        {EISDIR, "Is a directory"},
        {ENOTDIR, "Not a directory"},
        {ENOSPC, "No space left on device"},
        {EIO, "Input/output error"},
        {ENOEXEC, "Exec format error"},
        {ENAMETOOLONG, "File name too long"},
        {E2BIG, "Argument list too long"},
        {EROFS, "Read-only file system"},
        {EINVAL, "Invalid argument"},
        {EMFILE, "Too many open files"},
    };
    for (const auto& c : cases) EXPECT_STREQ(ErrorText(c.error), c.text) << c.error;
}

// An error outside the program's own list keeps the system's words, but
// not the error's name that DJGPP puts behind them.
TEST(ErrorText, OtherErrorsInTheSystemsWordsWithoutTheErrorsName) {
    std::string system = std::strerror(EDOM);
    std::string text = ErrorText(EDOM);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find("(E"), std::string::npos) << text;
    EXPECT_EQ(system.substr(0, text.size()), text);
}

#ifdef __DJGPP__
constexpr bool OnDos = true;
#else
constexpr bool OnDos = false;
#endif
#ifdef _WIN32
constexpr bool OnWindows = true;
#else
constexpr bool OnWindows = false;
#endif

// What ReportError writes on standard error, caught in a file opened as
// the system opens standard error (in text mode on DOS and Windows).
std::string Reported(const char* text) {
    const char* const name = "msgtest.txt";
    std::FILE* file = std::fopen(name, "w");
    EXPECT_NE(file, nullptr);
    if (file == nullptr) return "";
    std::fflush(stderr);
    int saved = dup(2);
    dup2(fileno(file), 2);
    bool written = ReportError(text);
    dup2(saved, 2);
    close(saved);
    std::fclose(file);
    EXPECT_TRUE(written);
    file = std::fopen(name, "rb");
    std::string bytes;
    char buffer[256];
    for (std::size_t got; file && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.append(buffer, got);
    if (file) std::fclose(file);
    std::remove(name);
    return bytes;
}

// Sets LC_ALL, or removes it for nullptr.
void SetLocale(const char* locale) {
#ifdef _WIN32
    _putenv_s("LC_ALL", locale ? locale : "");
#else
    if (locale)
        setenv("LC_ALL", locale, 1);
    else
        unsetenv("LC_ALL");
#endif
}

// The whole message: the name as this system's tools print theirs, the
// escapes, the system's line end; on DOS rows within 80 columns.
TEST(ReportError, OneMessageWithTheSystemsNameAndLineEnd) {
    const std::string name = OnDos ? "PARVANE: " : "parvane: ";
    const std::string end = OnDos || OnWindows ? "\r\n" : "\n";
    const char* saved = std::getenv("LC_ALL");
    const std::string before = saved ? saved : "";

    EXPECT_EQ(Reported("x\x1b[2J.txt: No such file or directory"),
              name + "x<1B>[2J.txt: No such file or directory" + end);

    const char* const override = "evil\xe2\x80\xaetxt.asp is not a regular file";
    SetLocale("C.UTF-8");
    const std::string inUtf8 = Reported(override);
    SetLocale("C");
    const std::string inAscii = Reported(override);
    EXPECT_EQ(inAscii, name + "evil<E2><80><AE>txt.asp is not a regular file" + end);
    if (OnDos || OnWindows)
        EXPECT_EQ(inUtf8, inAscii) << "no UTF-8 on this system's standard error";
    else
        EXPECT_EQ(inUtf8, name + "evil<U+202E>txt.asp is not a regular file" + end);
    SetLocale(saved ? before.c_str() : nullptr);

    const std::string compiler = "C:\\PROCOMM\\ASPECT\\COMPILER\\ASPCOMP.EXE";
    const std::string failure =
        "the compiler " + compiler + " could not be started: No such file or directory";
    if (OnDos)
        EXPECT_EQ(Reported(failure.c_str()), "PARVANE: the compiler " + compiler + " could not be" +
                                                 end + "  started: No such file or directory" +
                                                 end);
    else
        EXPECT_EQ(Reported(failure.c_str()), name + failure + end);
}

}  // namespace
