// The console on DOS: keys as the BIOS delivers them (an extended key is 0
// and then its scan code, so nothing needs decoding), text through DOS
// standard output, the tone through the PC speaker. Redirected input is a
// file of key bytes (keys::RedirectedKey); redirected output receives the
// screens' texts, a form feed for each new screen, lines ended CR LF.
#include "platform/conio/conio.h"
#include "platform/system.h"

#include "platform/conio/display.h"
#include "platform/conio/keys.h"
#include "platform/dos32/critical.h"

// pc.h before conio.h, which renames kbhit.
#include <pc.h>
#include <conio.h>
#include <dos.h>
#include <dpmi.h>
#include <fcntl.h>
#include <io.h>
#include <sys/exceptn.h>
#include <unistd.h>

#include <time.h>

#include <csignal>
#include <cstdlib>

// pc.h and conio.h make macros of these names; the console calls the
// library's functions by their own names.
#undef nosound
#undef kbhit

namespace dos32 {

namespace keys = conio::keys;
namespace Glyphs = conio::Glyphs;
using conio::GlyphOf;
using sys::ConsoleDevice;

namespace {

constexpr int StandardInput = 0;
constexpr int StandardOutput = 1;
constexpr int CtrlC = 3;
constexpr unsigned long long MsPerTick = 55;  // the BIOS clock's tick, 18.2 a second

// A Ctrl-C or Ctrl-Break that DOS or the BIOS reported (INT 23h, INT 1Bh)
// takes effect here, as a Ctrl-C read as a key does.
void ActOnBreak() {
    if (TakeBreak()) std::raise(SIGINT);
}

// One write to standard output, as sys::WriteAllBy makes them.
long WriteOnce(const void* bytes, std::size_t length) {
    return ::write(StandardOutput, bytes, length);
}

// A full disk or a closed output takes no more: nothing more is shown.
void WriteOut(const char* bytes, std::size_t length) { sys::WriteAllBy(WriteOnce, bytes, length); }

class DosConsole : public ConsoleDevice {
public:
    DosConsole()
        : keyboard_(::isatty(StandardInput) != 0), screen_(::isatty(StandardOutput) != 0) {}

    void Write(const char* text, std::size_t length) override;
    void Clear() override;
    keys::KeyRead ReadKey() override;
    bool KeyWaiting() override;
    bool NoMoreKeys() override;
    keys::KeyWait::Type WaitKey() override;
    void Tone(unsigned hertz) override { ::sound(static_cast<int>(hertz)); }
    void Sleep(unsigned milliseconds) override { ::delay(milliseconds); }
    // The BIOS clock: coarse, but read from memory without a call of DOS.
    unsigned long long ClockMs() override {
        return static_cast<unsigned long long>(::rawclock()) * MsPerTick;
    }
    int Columns() override { return screen_ ? ::ScreenCols() : 0; }
    // The DOS screen shows every byte as its glyph: the display's UTF-8 is
    // turned back into those bytes here. Redirected output gets the bytes
    // above 127 as they are, the code page's own.
    Glyphs::Type GlyphForm() override { return screen_ ? Glyphs::Utf8Screen : Glyphs::Cp437Text; }

private:
    void WriteRun(const char* text, std::size_t length);
    std::size_t Sequence(const char* text, std::size_t length);
    std::size_t Glyph(const char* text, std::size_t length);
    void PutGlyph(unsigned char byte);

    bool keyboard_;         // input is the keyboard, not a file of keys
    bool screen_;           // output is the screen, not a file
    bool wrapped_ = false;  // the last glyph filled a row, and the cursor went on to the next
    // A file of keys: its length and the position of the next key, asked
    // once and then counted, so a test for a key costs no call of DOS.
    long keys_length_ = -1;
    long keys_read_ = 0;
};

// Line feeds go out as CR LF, as DOS text does. On the screen the cursor
// sequences the display makes are carried out here: DOS's console has none.
void DosConsole::Write(const char* text, std::size_t length) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] == '\n') {
            WriteRun(text + start, i - start);
            WriteOut("\r\n", 2);
            wrapped_ = false;
            start = i + 1;
        } else if (text[i] == '\x1b' && screen_) {
            WriteRun(text + start, i - start);
            i += Sequence(text + i, length - i) - 1;
            start = i + 1;
        } else if (static_cast<unsigned char>(text[i]) >= 0x80 && screen_) {
            WriteRun(text + start, i - start);
            i += Glyph(text + i, length - i) - 1;
            start = i + 1;
        }
    }
    WriteRun(text + start, length - start);
}

void DosConsole::WriteRun(const char* text, std::size_t length) {
    if (length == 0) return;
    WriteOut(text, length);
    if (!screen_) return;
    // A glyph in the last column moves the DOS cursor to the next row at
    // once, where a terminal waits for the next glyph. The display counts as
    // a terminal does, so a move that follows must start from the row above.
    char last = text[length - 1];
    wrapped_ = last != '\r' && last != '\b' && last != '\a' && ::wherex() == 1;
}

// "ESC [ A" (up one row) or "ESC [ n G" (to column n of this row): carried
// out, and the count of bytes they took. Anything else is dropped whole.
std::size_t DosConsole::Sequence(const char* text, std::size_t length) {
    std::size_t i = 1;
    if (i < length && text[i] == '[') ++i;
    int number = 0;
    while (i < length && text[i] >= '0' && text[i] <= '9') number = number * 10 + (text[i++] - '0');
    if (i >= length) return length;
    int row = ::wherey() - (wrapped_ ? 1 : 0);
    if (row < 1) row = 1;
    if (text[i] == 'A')
        ::gotoxy(::wherex(), row > 1 ? row - 1 : 1);
    else if (text[i] == 'G')
        ::gotoxy(number > 0 ? number : 1, row);
    wrapped_ = false;
    return i + 1;
}

// The byte whose glyph a character of the display's UTF-8 is, put on the
// screen; the count of bytes the character took.
std::size_t DosConsole::Glyph(const char* text, std::size_t length) {
    auto lead = static_cast<unsigned char>(text[0]);
    std::size_t size = lead >= 0xE0 ? 3 : 2;
    if (size > length) return length;
    unsigned long point = lead & (size == 3 ? 0x0F : 0x1F);
    for (std::size_t i = 1; i < size; ++i)
        point = point << 6 | (static_cast<unsigned char>(text[i]) & 0x3F);
    unsigned char byte = '?';
    for (int code = 0; code < 256; ++code) {
        bool ascii = code >= 0x20 && code < 0x7F;
        if (!ascii && GlyphOf(static_cast<unsigned char>(code)) == point) {
            byte = static_cast<unsigned char>(code);
            break;
        }
    }
    PutGlyph(byte);
    return size;
}

// Bytes above 127 pass through DOS like any glyph; DOS would act on a
// control byte (bell, backspace, tab, line feed, return), so those go into
// video memory at the cursor, which then moves on as DOS moves it.
void DosConsole::PutGlyph(unsigned char byte) {
    if (byte >= 0x80) {
        WriteRun(reinterpret_cast<const char*>(&byte), 1);
        return;
    }
    int column = ::wherex();
    int row = ::wherey();
    ::ScreenPutChar(byte, ::ScreenAttrib, column - 1, row - 1);
    if (column < ::ScreenCols()) {
        ::gotoxy(column + 1, row);
        wrapped_ = false;
    } else {
        WriteOut("\r\n", 2);  // to the next row, scrolling at the bottom
        wrapped_ = true;
    }
}

void DosConsole::Clear() {
    wrapped_ = false;
    if (screen_)
        ::clrscr();
    else
        WriteOut("\f", 1);
}

keys::KeyRead DosConsole::ReadKey() {
    ActOnBreak();
    if (keyboard_) {
        // DOS's wait for a key would hide a Ctrl-Break: the program waits.
        WaitKey();
        int key = ::getch();
        // Ctrl-C read as a key: DOS's direct input doesn't act on it.
        if (key == CtrlC) std::raise(SIGINT);
        return keys::KeyRead::Key(static_cast<unsigned char>(key));
    }
    unsigned char byte = 0;
    if (::read(StandardInput, &byte, 1) != 1) return keys::KeyRead::Ended();
    ++keys_read_;
    return keys::KeyRead::Key(keys::RedirectedKey(byte));
}

// DOS says a key is waiting at the end of a redirected file: for a file
// the position tells whether a byte is left. A device without a length
// (AUX) is read, and answers when a byte comes; NUL has length 0.
bool DosConsole::KeyWaiting() {
    ActOnBreak();
    if (keyboard_) return ::kbhit() != 0;
    if (keys_length_ < 0) {
        keys_length_ = ::filelength(StandardInput);
        if (keys_length_ < 0) return true;
        keys_read_ = ::tell(StandardInput);
    }
    return keys_read_ < keys_length_;
}

// A file of keys read to its end holds none more; the keyboard and a device
// without a length always may.
bool DosConsole::NoMoreKeys() {
    return !keyboard_ && keys_length_ >= 0 && keys_read_ >= keys_length_;
}

// Gives the time away while waiting: under a multitasker (Windows, DOSBox,
// OS/2) the program then uses no processor. A file of keys holds its next
// key already or none more: its end is the end of input.
keys::KeyWait::Type DosConsole::WaitKey() {
    if (!keyboard_) return KeyWaiting() ? keys::KeyWait::KeyWaiting : keys::KeyWait::Ended;
    while (!::kbhit()) {
        ActOnBreak();
        __dpmi_yield();
    }
    ActOnBreak();  // the BIOS's Ctrl-Break key (0), which DOS drops
    return keys::KeyWait::KeyWaiting;
}

// Ctrl-C and Ctrl-Break: the tone ends, the line is ended, and the program
// ends with status 130, as a shell reports a program that Ctrl-C ended.
extern "C" void OnInterrupt(int) {
    ::sound(0);
    if (!conio::ConsoleAtLineStart()) WriteOut("\r\n", 2);
    ReleaseDosInterrupts();
    std::_Exit(130);
}

void AtExit() {
    ::sound(0);
    if (!conio::ConsoleAtLineStart()) WriteOut("\r\n", 2);
}

}  // namespace

}  // namespace dos32

namespace sys {

using namespace dos32;

ConsoleDevice& Console() {
    static DosConsole* console = [] {
        // Keys and text pass as bytes: the program's own rules apply, not
        // DOS's text mode (which would stop keys at a Ctrl-Z).
        ::setmode(StandardInput, O_BINARY);
        ::setmode(StandardOutput, O_BINARY);
        __djgpp_set_ctrl_c(1);
        std::signal(SIGINT, OnInterrupt);
        std::atexit(AtExit);
        return new DosConsole();
    }();
    return *console;
}

void SuspendConsole() { ::sound(0); }

void ResumeConsole() {}

}  // namespace sys
