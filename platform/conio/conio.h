// Console services in the manner of the DOS console library: clear screen,
// formatted output, single keys without echo, a test for a waiting key, and
// the PC speaker. On a POSIX terminal the keyboard is presented as a DOS
// keyboard: Enter is 13, Backspace is 8, cursor and function keys arrive as
// 0 followed by their scan code, one code per getch.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dos {

// Clears the screen and homes the cursor. When standard output is not a
// terminal a form feed marks the new screen instead.
void clrscr();

// Formats with the directives %s, %c and %% and puts the text on screen at
// once. Control characters other than line feed, backspace and bell are shown
// in a visible caret form, so printed data can't reprogram the terminal.
int printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Waits for one key and returns its code (0 to 255) without echo.
int getch();

// Non-zero when a key is waiting; returns at once and consumes nothing.
int kbhit();

// Blocks (without spinning) until a key is waiting; consumes nothing.
void kbwait();

void sound(unsigned hertz);
void delay(unsigned milliseconds);
void nosound();

// What the console is made of. The terminal device is used unless another
// one is installed; tests install a scripted one.
class ConsoleDevice {
public:
    virtual ~ConsoleDevice() = default;
    virtual void Write(const char* text, std::size_t length) = 0;
    virtual void Clear() = 0;
    virtual int ReadKey() = 0;      // blocks; calls EndOfInput() when input ends
    virtual bool KeyWaiting() = 0;  // returns at once
    virtual void WaitKey() = 0;     // blocks until KeyWaiting(); EndOfInput() at end
    virtual void Tone(unsigned hertz) = 0;  // 0 ends the tone
    virtual void Sleep(unsigned milliseconds) = 0;
};

// Installs a device (nullptr goes back to the terminal) and returns the
// previous one.
ConsoleDevice* SetConsole(ConsoleDevice* device);

// Called when standard input has ended and a key is needed. The handler must
// not return; the default one (also installed by nullptr) gives the terminal
// back and ends the program with status 0.
using EndOfInputHandler = void (*)();
void SetEndOfInput(EndOfInputHandler handler);
[[noreturn]] void EndOfInput();

// Gives the terminal back as it was (before another program runs in place of
// this one) and takes it again (when that failed).
void ConsoleSuspend();
void ConsoleResume();

// The visible form of printed text: control characters other than LF, BS and
// BEL become caret notation (^[ for ESC, ^? for DEL), and UTF-8 encoded C1
// controls (C2 80 to C2 9F) become M- notation (M-^[ for CSI).
std::string VisibleText(std::string_view text);

}  // namespace dos
