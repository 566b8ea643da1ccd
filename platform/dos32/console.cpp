// The console on DOS: keys as the BIOS delivers them (an extended key is 0
// and then its scan code, so nothing needs decoding), the cursor and the
// screen through DJGPP's conio, the tone through the PC speaker. Text
// through DOS standard output, and keys from a file where input is
// redirected, are as both DOS builds have them (platform/dos/console.h).
#include "platform/system.h"

#include "platform/conio/keys.h"
#include "platform/dos/calls.h"
#include "platform/dos/console.h"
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

class DosConsole : public ConsoleDevice {
public:
    DosConsole()
        : keyboard_(::isatty(StandardInput) != 0), output_(::isatty(StandardOutput) != 0) {}

    void Write(const char* text, std::size_t length) override { output_.Write(text, length); }
    void Clear() override { output_.Clear(); }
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
    int Columns() override { return output_.Columns(); }
    conio::Glyphs::Type GlyphForm() override { return output_.GlyphForm(); }

private:
    bool keyboard_;                // input is the keyboard, not a file of keys
    msdos::KeyFile key_file_;      // where it is a file of keys
    msdos::ConsoleWriter output_;  // to the screen, or to a file
};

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
    return key_file_.Read();
}

bool DosConsole::KeyWaiting() {
    ActOnBreak();
    return keyboard_ ? ::kbhit() != 0 : key_file_.Waiting();
}

// A file of keys read to its end holds none more; the keyboard and a device
// without a length always may.
bool DosConsole::NoMoreKeys() { return !keyboard_ && key_file_.AtEnd(); }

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
    msdos::EndLine();
    ReleaseDosInterrupts();
    std::_Exit(130);
}

void AtExit() {
    ::sound(0);
    msdos::EndLine();
}

}  // namespace

}  // namespace dos32

// The screen's calls of the shared DOS code (platform/dos/calls.h), through
// DJGPP's conio, whose window is the whole screen.
namespace msdos {

int ScreenColumns() { return ::ScreenCols(); }

void Cursor(int* column, int* row) {
    *column = ::wherex();
    *row = ::wherey();
}

void MoveCursor(int column, int row) { ::gotoxy(column, row); }

// Into video memory, in conio's colours.
void PutCharacter(unsigned char byte, int column, int row) {
    ::ScreenPutChar(byte, ::ScreenAttrib, column - 1, row - 1);
}

void ClearScreen() { ::clrscr(); }

bool InputLength(long* length, long* position) {
    long size = ::filelength(dos32::StandardInput);
    if (size < 0) return false;
    *length = size;
    *position = ::tell(dos32::StandardInput);
    return true;
}

}  // namespace msdos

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
