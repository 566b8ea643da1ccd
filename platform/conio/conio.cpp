// The console functions: each one goes to the installed console device, the
// terminal unless a test has put another one in its place.
#include "platform/conio/conio.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/conio/system.h"

namespace dos {

namespace {

ConsoleDevice* g_installed = nullptr;  // nullptr: the terminal

ConsoleDevice& Device() { return g_installed != nullptr ? *g_installed : SystemConsole(); }

[[noreturn]] void EndProgram() {
    ConsoleSuspend();
    std::exit(0);
}

EndOfInputHandler g_end_of_input = EndProgram;

// Formatted texts up to this size need no allocation.
constexpr std::size_t FormatBufferSize = 1024;

}  // namespace

void clrscr() { Device().Clear(); }

int printf(const char* format, ...) {
    char local[FormatBufferSize];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(local, sizeof local, format, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        return length;
    }
    const char* text = local;
    std::vector<char> large;
    if (static_cast<std::size_t>(length) >= sizeof local) {
        large.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(large.data(), large.size(), format, again);
        text = large.data();
    }
    va_end(again);
    if (length > 0) {
        std::string shown = VisibleText(std::string_view(text, static_cast<std::size_t>(length)));
        Device().Write(shown.data(), shown.size());
    }
    return length;
}

int getch() { return Device().ReadKey(); }

int kbhit() { return Device().KeyWaiting() ? 1 : 0; }

void kbwait() { Device().WaitKey(); }

void sound(unsigned hertz) { Device().Tone(hertz); }

void delay(unsigned milliseconds) { Device().Sleep(milliseconds); }

void nosound() { Device().Tone(0); }

ConsoleDevice* SetConsole(ConsoleDevice* device) {
    ConsoleDevice* previous = g_installed;
    g_installed = device;
    return previous;
}

void SetEndOfInput(EndOfInputHandler handler) {
    g_end_of_input = handler != nullptr ? handler : EndProgram;
}

void EndOfInput() {
    g_end_of_input();
    // A handler must not return; should one do so anyway, end here.
    EndProgram();
}

void ConsoleSuspend() { SystemSuspend(); }

void ConsoleResume() { SystemResume(); }

std::string VisibleText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n' || c == '\b' || c == '\a') {
            shown += static_cast<char>(c);
        } else if (c < 0x20) {
            shown += '^';
            shown += static_cast<char>(c + '@');
        } else if (c == 0x7F) {
            shown += "^?";
        } else if (c == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // A C1 control in UTF-8, shown as cat -v shows the byte 0x80 + c.
            shown += "M-^";
            shown += static_cast<char>(static_cast<unsigned char>(text[i + 1]) - 0x80 + '@');
            ++i;
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

}  // namespace dos
