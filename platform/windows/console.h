// The console on Windows: keys from the console's input events (or the
// bytes of a pipe or file on standard input) handed over as a DOS keyboard
// gives them, and text written to the console. Only the console layer and
// its tests include this.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/conio/conio.h"
#include "platform/conio/keys.h"

namespace windows {

namespace keys = conio::keys;
namespace Glyphs = conio::Glyphs;
using sys::ConsoleDevice;

// One key event of the console input, as the console reports it.
struct KeyEvent {
    bool down = true;
    unsigned repeat = 1;
    unsigned virtual_key = 0;     // VK_ code
    wchar_t character = 0;        // the UTF-16 unit the key types; 0 for none
    unsigned long modifiers = 0;  // the console's control key state
};

// Turns key events into the codes of a DOS keyboard, as its BIOS gives
// them: Enter 13, Backspace 8, Esc 27, Tab 9, Ctrl-Enter 10, Ctrl-Backspace
// 127 (these also from an event with no character, as wine gives Esc), a
// cursor or function key 0 and its scan code, Alt with a letter, a digit,
// '-', '=' or F1 to F10 0 and the scan code the BIOS gives it (Alt-1 is 0
// and 120), a character beyond ASCII the bytes of its UTF-8 form. Modifier
// keys alone, key releases and Alt with any other key give nothing; AltGr
// types its character.
class KeyTranslator {
public:
    // Writes the codes of one event into codes (room for max) and returns
    // their count; a repeat count repeats them as far as room goes.
    std::size_t Translate(const KeyEvent& event, unsigned char* codes, std::size_t max);

private:
    wchar_t high_surrogate_ = 0;  // the first half of a character
};

class PipeReader;

// The console device over an input and an output handle (not owned). The
// input may be the console, a pipe, a file or a device such as NUL (each
// byte of those one key, keys::RedirectedKey); the output the console or
// anything else, which gets text lines ended by CR LF, a form feed for a
// new screen and bytes above 127 as themselves, the code page 437 bytes
// they are. Console modes are Console()'s business
// (systemconsole.cpp).
class WindowsConsole : public ConsoleDevice {
public:
    WindowsConsole(void* in, void* out);
    ~WindowsConsole() override;

    void Write(const char* text, std::size_t length) override;
    void Clear() override;
    keys::KeyRead ReadKey() override;
    bool KeyWaiting() override;
    bool NoMoreKeys() override { return queue_.Empty() && ended_; }
    keys::KeyWait::Type WaitKey() override;
    void Tone(unsigned hertz) override;
    void Sleep(unsigned milliseconds) override;
    // The system's tick count: a few milliseconds coarse, and no system
    // call.
    unsigned long long ClockMs() override;
    // The width of the console's screen buffer, where its lines wrap; 0
    // when the output is no console.
    int Columns() override;
    // A console takes text as UTF-16, whatever its code page: bytes from
    // files show as the glyphs the DOS screen gave them.
    Glyphs::Type GlyphForm() override {
        return out_is_console_ ? Glyphs::Utf8Screen : Glyphs::Cp437Text;
    }
    // True once after the console's buffer changed its size.
    bool TakeScreenLost() override;

private:
    // Reader: a pipe that can't be asked how much it holds (a Unix pipe
    // under wine), read by a thread of its own.
    enum class Input { Console, Pipe, Reader, Stream, None };
    static constexpr std::size_t QueueSize = 512;
    static constexpr std::size_t ReadSize = 128;  // bytes or events per read

    void TakeEvents(unsigned long available);
    void TakeBytes(unsigned long available);
    void StartReader();
    void TakeFromReader(bool wait);
    bool Poll();   // reads what has come, never blocks
    bool Await();  // blocks until keys are queued; false at the end or
                   // when the screen was lost
    void WriteBytes(const char* bytes, std::size_t length);
    void WriteLines(const char* text, std::size_t length);
    void WriteText(const char* text, std::size_t length);
    void MoveCursor(const char* sequence, std::size_t length);

    void* in_;
    void* out_;
    Input kind_;
    bool out_is_console_;
    bool ended_ = false;
    bool screen_lost_ = false;
    // The last cursor sequence went up a row: the column that follows is
    // on that row.
    bool went_up_ = false;
    KeyTranslator translator_;
    std::shared_ptr<PipeReader> reader_;
    bool reader_first_look_ = true;
    keys::KeyRing<QueueSize> queue_;
    unsigned tone_ = 0;  // hertz of the tone asked for, 0 for none
};

}  // namespace windows
