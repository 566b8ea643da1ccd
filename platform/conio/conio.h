// Console services in the manner of the DOS console library: clear screen,
// formatted output, single keys without echo, a test for a waiting key, and
// the PC speaker. On every system the keyboard is presented as a DOS
// keyboard (keys.h): Enter is 13, Backspace is 8, cursor and function keys
// arrive as 0 followed by their scan code, one code per getch. The calls go
// to a console device; each system provides its own (platform/system.h).
#pragma once

#include <cstddef>
#include <cstdio>

#include "platform/conio/display.h"
#include "platform/conio/format.h"
#include "platform/conio/keys.h"
#include "platform/system.h"

namespace conio {

// Clears the screen and homes the cursor. When standard output is not a
// terminal, or a dumb one, a form feed marks the new screen instead.
void clrscr();

// Formats with the directives %s, %c and %% and puts the text on screen at
// once; any other directive is shown as it stands. The format is the
// program's own text: in it line feed, carriage return and backspace move
// the cursor. What %s and %c bring in is data, from files and keys, and
// never acts on the terminal: each byte shows as one column (see
// display.h), so what a prompt shows of its entry matches the entry byte
// for byte. The one exception is a %c of 8: that is the program moving its
// cursor one column left, as "%c %c" with 8 and 8 erases the last character
// shown, also at the start of a wrapped row.
int printf(const char* format, ...) PARVANE_PRINTF(1, 2);

// Waits for one key and returns its code (0 to 255) without echo. Once
// standard input has ended it returns EOF, at once and at every later call.
int getch();

// How kbhit spaces its questions to the device, which may cost a system
// call each: the first test after any other console call asks; after that
// the device is asked at most once per KbhitLookMs of the device's clock.
// The clock is read at every test while tests come a millisecond or more
// apart, and at most at every KbhitTestsPerClockRead-th while they come
// faster, so that a loop that tests once per line stays cheap.
const unsigned KbhitLookMs = 10;
const int KbhitTestsPerClockRead = 16;

namespace detail {
// Tests left that answer "no key" at once, without the clock: set by a test
// that found none, cleared by every other console call.
extern int QuietTests;
int KbhitSlowly();
}  // namespace detail

// Non-zero when a key is waiting; returns at once and consumes nothing.
// Keys that came before the first test after other console calls are seen
// by it; a key that arrives while the program tests again and again is seen
// at the latest by the first test KbhitLookMs and a millisecond after it
// came, and by the very next test when tests come KbhitLookMs or more
// apart. Inline, as a loop may test once per line.
inline int kbhit() {
    if (detail::QuietTests > 0) {
        --detail::QuietTests;
        return 0;
    }
    return detail::KbhitSlowly();
}

// Blocks (without spinning) until a key is waiting; consumes nothing.
// Returns 0 then, or EOF when standard input has ended instead.
int kbwait();

// True once getch, kbwait or NoMoreKeys has found that standard input has ended: no key
// will come any more. A loop that reads keys ends then, and so does the
// program, with the status its state gives.
bool InputEnded();

// True when no key will come any more: input has ended, or the device finds
// its keys at their end now (a file of keys read to the end). Returns at
// once, for a loop that waits for something else and tests for keys
// between; from then on InputEnded() is true as well.
bool NoMoreKeys();

void sound(unsigned hertz);
void delay(unsigned milliseconds);
void nosound();

// What the console is made of: the system's device (sys::Console) unless
// another one is installed; tests install a scripted one.
using sys::ConsoleDevice;

// Installs a device (nullptr goes back to the system's console) and returns
// the previous one. The new device's input has not ended yet.
ConsoleDevice* SetConsole(ConsoleDevice* device);

// Gives the terminal back as it was (before another program runs in place of
// this one) and takes it again (when that failed).
void ConsoleSuspend();
void ConsoleResume();

// Ends the line the cursor stands in, if it stands in one, and gives the
// terminal back for good, so that what the program writes after it (on
// standard error, say) stands below the last screen, on a terminal in its
// own modes. The console is not used after it.
void ConsoleEnd();

// True when the cursor stands at the start of a line, so that a way out of
// the program (exit, a signal) ends the line only when one was begun. For
// the system's side; async-signal-safe.
bool ConsoleAtLineStart();

}  // namespace conio
