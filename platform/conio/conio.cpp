// The console functions: each one goes to the installed console device, the
// system's console unless a test has put another one in its place. Output
// passes through the display, which knows what the screen shows; kbhit
// spaces its questions to the device here, the same on every system.
#include "platform/conio/conio.h"

#include <csignal>
#include <cstdarg>

#include "platform/conio/display.h"
#include "platform/conio/format.h"
#include "platform/system.h"

namespace conio {

int detail::QuietTests = 0;

namespace {

ConsoleDevice* g_installed = nullptr;  // nullptr: the system's console

ConsoleDevice& Device() { return g_installed != nullptr ? *g_installed : sys::Console(); }

// kbhit's throttle (see KbhitLookMs): whether the next test asks the device
// whatever the time, when it was last asked, when the clock was last read,
// and how many tests to answer from the counter alone after a reading.
bool g_look_now = true;
unsigned long long g_last_look_ms = 0;
unsigned long long g_last_clock_ms = 0;
int g_quiet_span = 0;

// Called by every console call but kbhit: keys may have come meanwhile (or
// the call waited for them), so the next test asks the device.
void LookNextTime() {
    detail::QuietTests = 0;
    g_quiet_span = 0;
    g_look_now = true;
}

// The test asks the device on its first call after other console calls, or
// once the look interval has passed.
bool TimeToLook(unsigned long long now) {
    if (!g_look_now && now - g_last_look_ms < KbhitLookMs) return false;
    g_look_now = false;
    g_last_look_ms = now;
    return true;
}

// While the clock stands still between two readings, tests come quickly:
// the span of tests that skip it doubles, up to KbhitTestsPerClockRead - 1.
// Once it has moved, every test reads it again, so that slow tests (a line
// that takes long) each look as soon as the interval has passed.
void SpaceClockReadings(unsigned long long now) {
    if (now == g_last_clock_ms) {
        g_quiet_span = 2 * g_quiet_span + 1;
        if (g_quiet_span > KbhitTestsPerClockRead - 1) g_quiet_span = KbhitTestsPerClockRead - 1;
    } else {
        g_quiet_span = 0;
    }
    g_last_clock_ms = now;
    detail::QuietTests = g_quiet_span;
}

void ToDevice(const char* bytes, std::size_t length) { Device().Write(bytes, length); }

Display g_display(ToDevice);
bool g_shape_known = false;

// Read by signal handlers on the way out.
volatile std::sig_atomic_t g_at_line_start = 1;

void TakeShape() {
    ConsoleDevice& device = Device();
    g_display.SetShape(device.Columns(), device.GlyphForm());
    g_shape_known = true;
}

// The flag first: a signal that comes as soon as the text is on screen
// must find the cursor where the text left it.
void Done() {
    g_at_line_start = g_display.AtLineStart() ? 1 : 0;
    g_display.Flush();
}

// Hands printf's pieces to the display: the format's text as the program's
// own, %s and %c as data, but a %c of 8, which is the program moving its
// own cursor.
struct ToDisplay {
    bool operator()(Piece::Type piece, const char* text, std::size_t length) const {
        if (piece == Piece::Text)
            g_display.Text(text, length);
        else if (piece == Piece::Char && *text == '\b')
            g_display.Back();
        else
            g_display.Data(text, length);
        return true;
    }
};

// Clears the screen and shows again what it showed, in its new shape.
void Redraw() {
    g_display.Flush();
    Device().Clear();
    TakeShape();
    g_display.Replay();
    Done();
}

void RedrawIfLost() {
    if (Device().TakeScreenLost()) Redraw();
}

// Set when the device told that its input has ended; the device is not
// asked again after that.
bool g_input_ended = false;

}  // namespace

void clrscr() {
    LookNextTime();
    g_display.Flush();
    Device().Clear();
    g_display.Clear();
    TakeShape();
    Done();
}

int printf(const char* format, ...) {
    LookNextTime();
    if (!g_shape_known) TakeShape();
    std::va_list args;
    va_start(args, format);
    long count = Format(format, args, ToDisplay());
    va_end(args);
    Done();
    return static_cast<int>(count);
}

int getch() {
    LookNextTime();
    while (!g_input_ended) {
        keys::KeyRead read = Device().ReadKey();
        RedrawIfLost();
        if (read.IsKey()) return read.Code();
        if (read.IsEnded()) g_input_ended = true;
    }
    return EOF;
}

int detail::KbhitSlowly() {
    if (Device().TakeScreenLost()) {
        Redraw();
        LookNextTime();
    }
    unsigned long long now = Device().ClockMs();
    if (TimeToLook(now) && Device().KeyWaiting()) {
        // The key stays until it is read: the next test asks again and sees
        // it too.
        g_look_now = true;
        return 1;
    }
    SpaceClockReadings(now);
    return 0;
}

int kbwait() {
    LookNextTime();
    while (!g_input_ended) {
        keys::KeyWait::Type wait = Device().WaitKey();
        RedrawIfLost();
        if (wait == keys::KeyWait::KeyWaiting) return 0;
        if (wait == keys::KeyWait::Ended) g_input_ended = true;
    }
    return EOF;
}

bool InputEnded() { return g_input_ended; }

bool NoMoreKeys() {
    if (!g_input_ended && Device().NoMoreKeys()) g_input_ended = true;
    return g_input_ended;
}

void sound(unsigned hertz) {
    LookNextTime();
    Device().Tone(hertz);
}

void delay(unsigned milliseconds) {
    LookNextTime();
    Device().Sleep(milliseconds);
}

void nosound() {
    LookNextTime();
    Device().Tone(0);
}

ConsoleDevice* SetConsole(ConsoleDevice* device) {
    LookNextTime();
    g_display.Flush();
    ConsoleDevice* previous = g_installed;
    g_installed = device;
    // A new screen: what the old one showed is no longer there.
    g_display.Clear();
    g_shape_known = false;
    g_at_line_start = 1;
    g_input_ended = false;
    return previous;
}

void ConsoleSuspend() { sys::SuspendConsole(); }

void ConsoleResume() {
    LookNextTime();
    sys::ResumeConsole();
}

void ConsoleEnd() {
    if (g_at_line_start == 0) printf("\n");
    ConsoleSuspend();
}

bool ConsoleAtLineStart() { return g_at_line_start != 0; }

}  // namespace conio
