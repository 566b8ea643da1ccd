// The console in real-mode DOS: keys as the BIOS delivers them (INT 16h: an
// extended key is 0 and then its scan code, so nothing needs decoding), the
// cursor and the screen through the BIOS (INT 10h), the tone through the PC
// speaker. Text through DOS standard output, and keys from a file where
// input is redirected, are as both DOS builds have them
// (platform/dos/console.h).
#include "platform/system.h"

#include <conio.h>
#include <dos.h>
#include <i86.h>

#include <cstdlib>

#include "platform/conio/keys.h"
#include "platform/dos/calls.h"
#include "platform/dos/console.h"
#include "platform/dos16/dos16.h"

namespace dos16 {

namespace keys = conio::keys;
using sys::ConsoleDevice;

namespace {

const int StandardInput = 0;
const int StandardOutput = 1;
const unsigned char CtrlC = 3;
const unsigned ExitInterrupted = 130;  // as a shell reports a program Ctrl-C ended

// A handle's device information (4400h): a character device, the console's
// input and output, NUL.
const int CharacterDevice = 0x80;
const int ConsoleInput = 0x01;
const int ConsoleOutput = 0x02;
const int NulDevice = 0x04;

// The PC speaker: the timer's channel 2 and the port that gates it.
const unsigned TimerControl = 0x43;
const unsigned TimerChannel2 = 0x42;
const unsigned SpeakerPort = 0x61;
const unsigned long TimerHertz = 1193182UL;

// ---------------------------------------------------------------- the BIOS's screen

union REGS Video(unsigned char function, union REGS regs) {
    regs.h.ah = function;
    int86(0x10, &regs, &regs);
    return regs;
}

union REGS NoRegisters() {
    union REGS regs;
    regs.w.ax = regs.w.bx = regs.w.cx = regs.w.dx = 0;
    return regs;
}

// The page shown (the BIOS's data area), which the cursor calls name.
unsigned char Page() { return *static_cast<unsigned char __far*>(MK_FP(0x40, 0x62)); }

// The rows: the BIOS's data area holds the last row's number from the EGA
// on; before it, 25.
int ScreenRows() {
    unsigned char last = *static_cast<unsigned char __far*>(MK_FP(0x40, 0x84));
    return last >= 24 ? last + 1 : 25;
}

// ---------------------------------------------------------------- the BIOS's keyboard

// The key the BIOS holds next, not taken (its scan code and character), or
// -1 when it holds none: function 01h sets the zero flag then.
long BiosPeekKey() {
    union REGPACK regs;
    regs.w.ax = 0x0100;
    intr(0x16, &regs);
    return (regs.w.flags & INTR_ZF) != 0 ? -1L : static_cast<long>(regs.w.ax);
}

unsigned BiosReadKey() {
    union REGS regs = NoRegisters();
    regs.h.ah = 0x00;
    int86(0x16, &regs, &regs);
    return regs.w.ax;
}

// ---------------------------------------------------------------- the way out

bool g_tone = false;  // the speaker sounds

void Silence() {
    if (!g_tone) return;
    outp(SpeakerPort, inp(SpeakerPort) & 0xFC);
    g_tone = false;
}

// Ctrl-C and Ctrl-Break: the tone ends, the line is ended, and the program
// ends with status 130.
void Interrupted() {
    Silence();
    msdos::EndLine();
    Leave(ExitInterrupted);
}

// A Ctrl-C or Ctrl-Break that DOS or the BIOS reported (INT 23h, INT 1Bh)
// takes effect here, as a Ctrl-C read as a key does.
void ActOnBreak() {
    if (TakeBreak()) Interrupted();
}

void AtExit() {
    Silence();
    msdos::EndLine();
}

int DeviceOf(int handle) { return msdos::DeviceInformation(handle); }

class DosConsole : public ConsoleDevice {
public:
    DosConsole();

    void Write(const char* text, std::size_t length) { output_.Write(text, length); }
    void Clear() { output_.Clear(); }
    keys::KeyRead ReadKey();
    bool KeyWaiting();
    bool NoMoreKeys();
    keys::KeyWait::Type WaitKey();
    void Tone(unsigned hertz);
    void Sleep(unsigned milliseconds) { Wait(milliseconds); }
    // The BIOS clock: coarse, but read from memory without a call.
    unsigned long long ClockMs() { return static_cast<unsigned long long>(Ticks()) * 55; }
    int Columns() { return output_.Columns(); }
    conio::Glyphs::Type GlyphForm() { return output_.GlyphForm(); }

private:
    bool KeyboardKeyWaiting();

    bool keyboard_;                // input is the keyboard, not a file of keys
    msdos::KeyFile key_file_;      // where it is a file of keys
    msdos::ConsoleWriter output_;  // to the screen, or to a file
    // An extended key's scan code, read from the BIOS with the 0 in front
    // of it, for the next read; 0 when there is none.
    unsigned char pending_scan_;
};

// A handle of the console: a character device that is the console's input
// or output, as which says.
bool IsConsole(int handle, int which) {
    int device = DeviceOf(handle);
    return device != -1 && (device & CharacterDevice) != 0 && (device & which) != 0;
}

DosConsole::DosConsole()
    : keyboard_(IsConsole(StandardInput, ConsoleInput)),
      output_(IsConsole(StandardOutput, ConsoleOutput)),
      pending_scan_(0) {}

keys::KeyRead DosConsole::ReadKey() {
    ActOnBreak();
    if (keyboard_) {
        if (pending_scan_ != 0) {
            unsigned char scan = pending_scan_;
            pending_scan_ = 0;
            return keys::KeyRead::Key(scan);
        }
        // The BIOS's wait for a key would hide a Ctrl-Break: the program
        // waits, and drops the key 0 that the BIOS stores for a Ctrl-Break.
        for (;;) {
            WaitKey();
            unsigned key = BiosReadKey();
            if (key == 0) continue;
            unsigned char code = static_cast<unsigned char>(key & 0xFF);
            // Ctrl-C read as a key: the BIOS doesn't act on it.
            if (code == CtrlC) Interrupted();
            // An extended key: 0 now, its scan code at the next read, as
            // DOS's own key reads give it.
            if (code == 0 || code == 0xE0) {
                pending_scan_ = static_cast<unsigned char>(key >> 8);
                return keys::KeyRead::Key(0);
            }
            return keys::KeyRead::Key(code);
        }
    }
    return key_file_.Read();
}

// A key the BIOS holds, or the scan code of one read; the key 0 a
// Ctrl-Break left is no key (and goes).
bool DosConsole::KeyboardKeyWaiting() {
    if (pending_scan_ != 0) return true;
    for (long key = BiosPeekKey(); key != -1; key = BiosPeekKey()) {
        if (key != 0) return true;
        BiosReadKey();
    }
    return false;
}

bool DosConsole::KeyWaiting() {
    ActOnBreak();
    return keyboard_ ? KeyboardKeyWaiting() : key_file_.Waiting();
}

// A file of keys read to its end holds none more; the keyboard and a device
// without a length always may.
bool DosConsole::NoMoreKeys() { return !keyboard_ && key_file_.AtEnd(); }

// Gives the time away while waiting: under a multitasker (Windows, DOSBox,
// OS/2) the program then uses no processor. A file of keys holds its next
// key already or none more: its end is the end of input.
keys::KeyWait::Type DosConsole::WaitKey() {
    if (!keyboard_) return KeyWaiting() ? keys::KeyWait::KeyWaiting : keys::KeyWait::Ended;
    while (!KeyboardKeyWaiting()) {
        ActOnBreak();
        GiveTimeAway();
    }
    ActOnBreak();
    return keys::KeyWait::KeyWaiting;
}

// The timer's channel 2 at that frequency, gated to the speaker.
void DosConsole::Tone(unsigned hertz) {
    if (hertz == 0) {
        Silence();
        return;
    }
    unsigned long divisor = TimerHertz / hertz;
    if (divisor > 0xFFFF) divisor = 0xFFFF;
    outp(TimerControl, 0xB6);  // channel 2, both bytes, square wave
    outp(TimerChannel2, static_cast<int>(divisor & 0xFF));
    outp(TimerChannel2, static_cast<int>(divisor >> 8));
    outp(SpeakerPort, inp(SpeakerPort) | 0x03);
    g_tone = true;
}

}  // namespace

}  // namespace dos16

// The screen's calls of the shared DOS code (platform/dos/calls.h), through
// the BIOS, on the page shown.
namespace msdos {

using dos16::NoRegisters;
using dos16::Page;
using dos16::ScreenRows;
using dos16::Video;

int ScreenColumns() { return Video(0x0F, NoRegisters()).h.ah; }

void Cursor(int* column, int* row) {
    union REGS regs = NoRegisters();
    regs.h.bh = Page();
    regs = Video(0x03, regs);
    *column = regs.h.dl + 1;
    *row = regs.h.dh + 1;
}

void MoveCursor(int column, int row) {
    union REGS regs = NoRegisters();
    regs.h.bh = Page();
    regs.h.dl = static_cast<unsigned char>(column - 1);
    regs.h.dh = static_cast<unsigned char>(row - 1);
    Video(0x02, regs);
}

// The BIOS puts the glyph at the cursor, which stands at the place named,
// and leaves the cell's colours as they are.
void PutCharacter(unsigned char byte, int, int) {
    union REGS regs = NoRegisters();
    regs.h.al = byte;
    regs.h.bh = Page();
    regs.w.cx = 1;
    Video(0x0A, regs);
}

// The whole screen in the colours the cursor's cell has, the cursor home.
void ClearScreen() {
    union REGS regs = NoRegisters();
    regs.h.bh = Page();
    unsigned char colours = Video(0x08, regs).h.ah;
    regs = NoRegisters();
    regs.h.al = 0;  // the whole window
    regs.h.bh = colours;
    regs.h.dh = static_cast<unsigned char>(ScreenRows() - 1);
    regs.h.dl = static_cast<unsigned char>(ScreenColumns() - 1);
    Video(0x06, regs);
    MoveCursor(1, 1);
}

// Function 4400h tells a device from a file: of the devices NUL alone has a
// length, 0. A file's size is found by a move to its end, its position by a
// move of nothing (4201h).
bool InputLength(long* length, long* position) {
    int device = dos16::DeviceOf(dos16::StandardInput);
    if (device != -1 && (device & dos16::CharacterDevice) != 0) {
        if ((device & dos16::NulDevice) == 0) return false;
        *length = 0;
        *position = 0;
        return true;
    }
    std::int64_t size = sys::Size(dos16::StandardInput);
    if (size < 0) return false;
    dos16::Call call;
    call.regs.x.ax = 0x4201;
    call.regs.x.bx = dos16::StandardInput;
    if (!dos16::Dos(call)) return false;
    *length = static_cast<long>(size);
    *position =
        static_cast<long>(static_cast<unsigned long>(call.regs.x.dx) << 16 | call.regs.x.ax);
    return true;
}

}  // namespace msdos

namespace sys {

ConsoleDevice& Console() {
    static dos16::DosConsole* console = nullptr;
    if (console == nullptr) {
        std::atexit(dos16::AtExit);
        static dos16::DosConsole device;
        console = &device;
    }
    return *console;
}

void SuspendConsole() { dos16::Silence(); }

void ResumeConsole() {}

}  // namespace sys
