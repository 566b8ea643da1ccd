// The console on Windows: keys and text. The console's input is read as
// key events (not through the C runtime, whose _kbhit sees nothing before a
// first _getch under some consoles); piped or redirected keys are read as
// bytes. A test for a waiting key asks the system once; waiting for a key
// blocks in the system. The console's modes and Ctrl-C are
// systemconsole.cpp's.
#include "platform/windows/console.h"
#include "platform/system.h"
#include "platform/windows/pipereader.h"
#include "platform/windows/win32.h"

#include <windows.h>

#include <cstring>
#include <optional>

namespace windows {

namespace {

using namespace keys;

// The DOS scan code of a cursor or function key; none for other keys.
std::optional<unsigned char> ScanCode(unsigned virtual_key) {
    switch (virtual_key) {
    case VK_HOME: return Home;
    case VK_UP: return Up;
    case VK_PRIOR: return PgUp;
    case VK_LEFT: return Left;
    case VK_RIGHT: return Right;
    case VK_END: return End;
    case VK_DOWN: return Down;
    case VK_NEXT: return PgDn;
    case VK_INSERT: return Ins;
    case VK_DELETE: return Del;
    case VK_F11: return F11;
    case VK_F12: return F12;
    default:
        if (virtual_key >= VK_F1 && virtual_key <= VK_F10)
            return static_cast<unsigned char>(F1 + (virtual_key - VK_F1));
        return std::nullopt;
    }
}

// The scan code the DOS BIOS gives for Alt and a key: a letter's is its
// key's, the row of digits, '-', '=' and F1 to F10 have codes of their own
// (Alt-1 is 120, the code of 'x'). None for keys the BIOS has no Alt code
// for.
std::optional<unsigned char> AltScanCode(unsigned virtual_key) {
    // clang-format off
    static const unsigned char Letters[26] = {
        30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A to M
        49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N to Z
    };
    // clang-format on
    if (virtual_key >= 'A' && virtual_key <= 'Z') return Letters[virtual_key - 'A'];
    if (virtual_key >= '1' && virtual_key <= '9')
        return static_cast<unsigned char>(120 + (virtual_key - '1'));
    if (virtual_key >= VK_F1 && virtual_key <= VK_F10)
        return static_cast<unsigned char>(104 + (virtual_key - VK_F1));
    switch (virtual_key) {
    case '0': return 129;
    case VK_OEM_MINUS: return 130;
    case VK_OEM_PLUS: return 131;  // the key of '=' and '+'
    default: return std::nullopt;
    }
}

// The code of a key the program knows by its code, for an event that
// carries no character: wine hands Esc over so, as a virtual key alone.
// Ctrl-Enter and Ctrl-Backspace as the BIOS gives them; no Ctrl-Tab,
// which the BIOS gives as an extended key.
std::optional<unsigned char> KnownKey(unsigned virtual_key, bool ctrl) {
    switch (virtual_key) {
    case VK_ESCAPE: return Esc;
    case VK_RETURN: return static_cast<unsigned char>(ctrl ? '\n' : Enter);
    case VK_BACK: return static_cast<unsigned char>(ctrl ? 127 : Backspace);
    case VK_TAB:
        if (ctrl) return std::nullopt;
        return static_cast<unsigned char>('\t');
    default: return std::nullopt;
    }
}

// An extended key as it arrives, 0 and its scan code; nothing without one.
std::size_t Extended(std::optional<unsigned char> scan, unsigned char* one) {
    if (!scan) return 0;
    one[0] = 0;
    one[1] = *scan;
    return 2;
}

// The codes of a key pressed, before any repeat; their count.
std::size_t Codes(const KeyEvent& event, wchar_t& high_surrogate, unsigned char* one) {
    bool alt = event.modifiers & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED);
    bool ctrl = event.modifiers & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED);
    wchar_t c = event.character;
    // Alt and a key, as the BIOS gives it, whatever the key types.
    if (alt && !ctrl) return Extended(AltScanCode(event.virtual_key), one);
    // Without a character: a key known by its code, a cursor or function
    // key, or nothing for a modifier alone or a key DOS has no code for.
    if (c == 0) {
        if (std::optional<unsigned char> known = KnownKey(event.virtual_key, ctrl)) {
            one[0] = *known;
            return 1;
        }
        return Extended(ScanCode(event.virtual_key), one);
    }
    if (c >= 0xD800 && c <= 0xDBFF) {
        high_surrogate = c;
        return 0;
    }
    if (c >= 0xDC00 && c <= 0xDFFF) {
        if (high_surrogate == 0) return 0;
        unsigned long point = 0x10000 +
                              ((static_cast<unsigned long>(high_surrogate) - 0xD800) << 10) +
                              (static_cast<unsigned long>(c) - 0xDC00);
        high_surrogate = 0;
        return EncodeUtf8(point, one);
    }
    // Ctrl-Enter types 10 and Ctrl-Backspace 127, as the BIOS gives them.
    return EncodeUtf8(c, one);
}

}  // namespace

std::size_t KeyTranslator::Translate(const KeyEvent& event, unsigned char* codes, std::size_t max) {
    if (!event.down) return 0;
    unsigned char one[4];
    std::size_t n = Codes(event, high_surrogate_, one);
    std::size_t count = 0;
    unsigned repeat = event.repeat == 0 ? 1 : event.repeat;
    for (unsigned r = 0; r < repeat && n > 0 && count + n <= max; ++r) {
        for (std::size_t i = 0; i < n; ++i) codes[count++] = one[i];
    }
    return count;
}

// ================================================================ WindowsConsole

WindowsConsole::~WindowsConsole() {
    if (reader_) reader_->Abandon();
}

void WindowsConsole::StartReader() {
    reader_ = PipeReader::Start(in_);
    kind_ = Input::Reader;
}

// Moves what the thread has read into the queue; with wait, blocks (in the
// system, no spinning) until there is something or the input has ended.
// Keys piped ahead are in the pipe already at the first look: the thread is
// given the moment it needs to read them, once.
void WindowsConsole::TakeFromReader(bool wait) {
    PipeReader::Wait how = wait                 ? PipeReader::Wait::Yes
                           : reader_first_look_ ? PipeReader::Wait::Briefly
                                                : PipeReader::Wait::No;
    reader_first_look_ = false;
    unsigned char bytes[QueueSize];
    std::size_t n = reader_->Take(bytes, queue_.Room(), how);
    for (std::size_t i = 0; i < n; ++i) queue_.Push(RedirectedKey(bytes[i]));
    if (n == 0 && reader_->Ended()) ended_ = true;
}

WindowsConsole::WindowsConsole(void* in, void* out) : in_(in), out_(out) {
    DWORD mode = 0;
    if (in == nullptr || in == INVALID_HANDLE_VALUE) {
        kind_ = Input::None;
        ended_ = true;
    } else if (GetConsoleMode(in, &mode)) {
        kind_ = Input::Console;
    } else if (GetFileType(in) == FILE_TYPE_PIPE) {
        kind_ = Input::Pipe;
    } else {
        kind_ = Input::Stream;  // a file or a device such as NUL
    }
    out_is_console_ = out != nullptr && out != INVALID_HANDLE_VALUE && GetConsoleMode(out, &mode);
    DWORD available = 0;
    if (kind_ == Input::Pipe && !PeekNamedPipe(in, nullptr, 0, nullptr, &available, nullptr) &&
        GetLastError() != ERROR_BROKEN_PIPE)
        StartReader();  // from the start, so keys piped ahead are read by the first test
}

void WindowsConsole::TakeEvents(unsigned long available) {
    INPUT_RECORD records[ReadSize];
    DWORD want = available < ReadSize ? available : ReadSize;
    DWORD got = 0;
    if (!ReadConsoleInputW(in_, records, want, &got)) {
        ended_ = true;
        return;
    }
    for (DWORD i = 0; i < got; ++i) {
        if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) screen_lost_ = true;
        if (records[i].EventType != KEY_EVENT) continue;
        const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
        KeyEvent event;
        event.down = key.bKeyDown != 0;
        event.repeat = key.wRepeatCount;
        event.virtual_key = key.wVirtualKeyCode;
        event.character = key.uChar.UnicodeChar;
        event.modifiers = key.dwControlKeyState;
        unsigned char codes[16];
        std::size_t n = translator_.Translate(event, codes, sizeof codes);
        for (std::size_t k = 0; k < n; ++k) queue_.Push(codes[k]);
    }
}

void WindowsConsole::TakeBytes(unsigned long available) {
    unsigned char bytes[ReadSize];
    DWORD want = available < ReadSize ? available : ReadSize;
    DWORD got = 0;
    if (!ReadFile(in_, bytes, want, &got, nullptr) || got == 0) {
        // End of file, or the writer of the pipe has gone.
        ended_ = true;
        return;
    }
    for (DWORD i = 0; i < got; ++i) queue_.Push(RedirectedKey(bytes[i]));
}

bool WindowsConsole::Poll() {
    if (ended_) return false;
    switch (kind_) {
    case Input::Console: {
        DWORD events = 0;
        if (!GetNumberOfConsoleInputEvents(in_, &events)) {
            ended_ = true;
        } else if (events > 0) {
            TakeEvents(events);
        }
        break;
    }
    case Input::Pipe: {
        DWORD available = 0;
        if (!PeekNamedPipe(in_, nullptr, 0, nullptr, &available, nullptr)) {
            DWORD error = GetLastError();
            if (error == ERROR_BROKEN_PIPE) {
                ended_ = true;
            } else {
                StartReader();
                TakeFromReader(false);
            }
        } else if (available > 0) {
            TakeBytes(available);
        }
        break;
    }
    case Input::Reader: TakeFromReader(false); break;
    case Input::Stream:
        TakeBytes(ReadSize);  // a file never blocks
        break;
    case Input::None: ended_ = true; break;
    }
    return !queue_.Empty();
}

bool WindowsConsole::Await() {
    while (queue_.Empty() && !ended_ && !screen_lost_) {
        switch (kind_) {
        case Input::Console:
            // Signalled while input events are waiting.
            if (WaitForSingleObject(in_, INFINITE) == WAIT_FAILED)
                ended_ = true;
            else
                Poll();
            break;
        case Input::Pipe:
        case Input::Stream:
            TakeBytes(ReadSize);  // blocks until bytes come or the input ends
            break;
        case Input::Reader: TakeFromReader(true); break;
        case Input::None: ended_ = true; break;
        }
    }
    return !queue_.Empty();
}

bool WindowsConsole::KeyWaiting() {
    if (!queue_.Empty()) return true;
    return Poll();
}

KeyRead WindowsConsole::ReadKey() {
    if (Await()) return KeyRead::Key(queue_.Pop());
    if (screen_lost_) return KeyRead::ScreenLost();
    return KeyRead::Ended();
}

KeyWait::Type WindowsConsole::WaitKey() {
    if (Await()) return KeyWait::KeyWaiting;
    if (screen_lost_) return KeyWait::ScreenLost;
    return KeyWait::Ended;
}

bool WindowsConsole::TakeScreenLost() {
    bool lost = screen_lost_;
    screen_lost_ = false;
    return lost;
}

unsigned long long WindowsConsole::ClockMs() { return GetTickCount64(); }

int WindowsConsole::Columns() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!out_is_console_ || !GetConsoleScreenBufferInfo(out_, &info)) return 0;
    return info.dwSize.X;
}

namespace {

// One write to the output, as sys::WriteAllBy makes them, of 64 KiB at
// most.
struct WriteTo {
    HANDLE out;
    long operator()(const void* bytes, std::size_t length) const {
        DWORD want = length > 0x10000 ? 0x10000 : static_cast<DWORD>(length);
        DWORD done = 0;
        if (!WriteFile(out, bytes, want, &done, nullptr)) return SetErrnoFromLastError();
        return static_cast<long>(done);
    }
};

}  // namespace

// Output that fails or takes no more is gone: there is nothing to report to.
void WindowsConsole::WriteBytes(const char* bytes, std::size_t length) {
    sys::WriteAllBy(WriteTo{out_}, bytes, length);
}

// Output that is no console is text as Windows writes it: every line
// feed goes out as CR LF.
void WindowsConsole::WriteLines(const char* text, std::size_t length) {
    while (length > 0) {
        const char* feed = static_cast<const char*>(std::memchr(text, '\n', length));
        std::size_t line = feed != nullptr ? static_cast<std::size_t>(feed - text) : length;
        WriteBytes(text, line);
        if (feed == nullptr) return;
        WriteBytes("\r\n", 2);
        text += line + 1;
        length -= line + 1;
    }
}

// Text is UTF-8 and may hold the display's two cursor sequences, which a
// console without escape sequences can't take: they are carried out here.
void WindowsConsole::Write(const char* text, std::size_t length) {
    if (!out_is_console_) {
        WriteLines(text, length);
        return;
    }
    while (length > 0) {
        const char* escape = static_cast<const char*>(std::memchr(text, '\x1b', length));
        std::size_t plain = escape != nullptr ? static_cast<std::size_t>(escape - text) : length;
        if (plain > 0) {
            WriteText(text, plain);
            went_up_ = false;
        }
        text += plain;
        length -= plain;
        if (length == 0) return;
        // "ESC [ A" or "ESC [ digits G", whole in one write.
        std::size_t end = 2;
        while (end < length && text[end] >= '0' && text[end] <= '9') ++end;
        if (end < length) ++end;
        MoveCursor(text, end);
        text += end;
        length -= end;
    }
}

// Up one row, or to a column of the row the display means. A console that
// wraps at once (as the Windows console does) has moved to the next row
// when the last column is written, while the display counts the cursor as
// still on that row: a column asked for then is on the row above.
void WindowsConsole::MoveCursor(const char* sequence, std::size_t length) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (length < 3 || sequence[1] != '[' || !GetConsoleScreenBufferInfo(out_, &info)) return;
    COORD at = info.dwCursorPosition;
    char final_byte = sequence[length - 1];
    if (final_byte == 'A') {
        if (at.Y > 0) --at.Y;
        went_up_ = true;
    } else if (final_byte == 'G') {
        int column = 0;
        for (std::size_t i = 2; i + 1 < length && column < 10000; ++i)
            column = column * 10 + (sequence[i] - '0');
        if (column < 1) column = 1;
        if (column > info.dwSize.X) column = info.dwSize.X;
        if (!went_up_ && at.X == 0 && column > 1 && at.Y > 0) --at.Y;
        at.X = static_cast<SHORT>(column - 1);
        went_up_ = false;
    } else {
        return;
    }
    SetConsoleCursorPosition(out_, at);
}

// The console takes text as UTF-16, whatever its code page, in pieces that
// never split a character.
void WindowsConsole::WriteText(const char* text, std::size_t length) {
    constexpr std::size_t Piece = 1024;
    wchar_t wide[Piece];
    while (length > 0) {
        std::size_t n = length < Piece ? length : Piece;
        if (n < length) {
            std::size_t cut = n;
            while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
            if (cut > 0) n = cut;
        }
        int units = MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(n), wide, Piece);
        DWORD done = 0;
        if (units > 0) WriteConsoleW(out_, wide, static_cast<DWORD>(units), &done, nullptr);
        text += n;
        length -= n;
    }
}

void WindowsConsole::Clear() {
    if (!out_is_console_) {
        WriteBytes("\f", 1);
        return;
    }
    CONSOLE_SCREEN_BUFFER_INFO info;
    COORD home = {0, 0};
    if (GetConsoleScreenBufferInfo(out_, &info)) {
        DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
        DWORD done = 0;
        FillConsoleOutputCharacterW(out_, L' ', cells, home, &done);
        FillConsoleOutputAttribute(out_, info.wAttributes, cells, home, &done);
    }
    SetConsoleCursorPosition(out_, home);
}

void WindowsConsole::Tone(unsigned hertz) { tone_ = hertz; }

// A tone asked for sounds for the time waited; where Beep returns at once
// (no speaker, or a console that only rings its bell) the rest is waited.
void WindowsConsole::Sleep(unsigned milliseconds) {
    unsigned long long until = GetTickCount64() + milliseconds;
    if (tone_ >= 37 && tone_ <= 32767 && milliseconds > 0) Beep(tone_, milliseconds);
    unsigned long long now = GetTickCount64();
    if (now < until) ::Sleep(static_cast<DWORD>(until - now));
}

}  // namespace windows
