// The console on Windows.
//
// Keys: the console's input is read as key events (not through the C
// runtime, whose _kbhit sees nothing before a first _getch under some
// consoles), without line editing and echo; Ctrl-C and Ctrl-Break stay
// signals. Piped or redirected keys are read as bytes. A test for a waiting
// key asks the system only every so many calls or milliseconds, so the
// per-line poll of a batch run costs no system call; keys typed ahead are
// seen at the first test, and waiting for a key blocks in the system.
//
// Every way out gives the console its modes back: normal exit, Ctrl-C,
// Ctrl-Break, closing the window, and running another program.
#include "platform/windows/console.h"
#include "platform/conio/system.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace dos::windows {

namespace {

// DOS scan codes of the cursor and function keys.
int ScanCode(unsigned virtual_key) {
    switch (virtual_key) {
    case VK_HOME: return 71;
    case VK_UP: return 72;
    case VK_PRIOR: return 73;
    case VK_LEFT: return 75;
    case VK_RIGHT: return 77;
    case VK_END: return 79;
    case VK_DOWN: return 80;
    case VK_NEXT: return 81;
    case VK_INSERT: return 82;
    case VK_DELETE: return 83;
    case VK_F11: return 133;
    case VK_F12: return 134;
    default:
        if (virtual_key >= VK_F1 && virtual_key <= VK_F10) return 59 + static_cast<int>(virtual_key - VK_F1);
        return 0;
    }
}

// The UTF-8 bytes of one code point; their count.
std::size_t Utf8(unsigned long point, int* out) {
    if (point < 0x80) {
        out[0] = static_cast<int>(point);
        return 1;
    }
    if (point < 0x800) {
        out[0] = static_cast<int>(0xC0 | (point >> 6));
        out[1] = static_cast<int>(0x80 | (point & 0x3F));
        return 2;
    }
    if (point < 0x10000) {
        out[0] = static_cast<int>(0xE0 | (point >> 12));
        out[1] = static_cast<int>(0x80 | ((point >> 6) & 0x3F));
        out[2] = static_cast<int>(0x80 | (point & 0x3F));
        return 3;
    }
    out[0] = static_cast<int>(0xF0 | (point >> 18));
    out[1] = static_cast<int>(0x80 | ((point >> 12) & 0x3F));
    out[2] = static_cast<int>(0x80 | ((point >> 6) & 0x3F));
    out[3] = static_cast<int>(0x80 | (point & 0x3F));
    return 4;
}

unsigned long long NowMs() { return GetTickCount64(); }

}  // namespace

std::size_t KeyTranslator::Translate(const KeyEvent& event, int* codes, std::size_t max) {
    if (!event.down) return 0;
    int one[4];
    std::size_t n = 0;
    bool alt = event.modifiers & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED);
    bool ctrl = event.modifiers & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED);
    wchar_t c = event.character;
    if (c == 0) {
        int scan = ScanCode(event.virtual_key);
        if (scan == 0) return 0;  // a modifier alone, or a key DOS has no code for
        one[0] = 0;
        one[1] = scan;
        n = 2;
    } else if (alt && !ctrl) {
        return 0;  // Alt and a key, as the terminal side drops them
    } else if (c >= 0xD800 && c <= 0xDBFF) {
        high_surrogate_ = c;
        return 0;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
        if (high_surrogate_ == 0) return 0;
        unsigned long point = 0x10000 + ((static_cast<unsigned long>(high_surrogate_) - 0xD800) << 10) +
                              (static_cast<unsigned long>(c) - 0xDC00);
        high_surrogate_ = 0;
        n = Utf8(point, one);
    } else if (c == 127) {
        one[0] = 8;
        n = 1;
    } else if (c == '\n') {
        one[0] = 13;  // Ctrl-Enter types a line feed
        n = 1;
    } else {
        n = Utf8(c, one);
    }
    std::size_t count = 0;
    unsigned repeat = event.repeat == 0 ? 1 : event.repeat;
    for (unsigned r = 0; r < repeat && count + n <= max; ++r) {
        for (std::size_t i = 0; i < n; ++i) codes[count++] = one[i];
    }
    return count;
}

int ByteKey(unsigned char byte) {
    if (byte == '\n') return 13;
    if (byte == 127) return 8;
    return byte;
}

// ================================================================ WindowsConsole

// The bytes a reading thread has taken from a pipe. The thread owns a share
// of it, so the console may go while the thread still blocks in a read.
struct WindowsConsole::Reader {
    static constexpr std::size_t Size = 256;
    HANDLE in;
    std::mutex lock;
    std::condition_variable changed;
    unsigned char bytes[Size];
    std::size_t count = 0;
    bool ended = false;
    bool abandoned = false;
    std::atomic<std::size_t> waiting{0};  // count, read without the lock

    void Run() {
        for (;;) {
            std::size_t room;
            {
                std::unique_lock<std::mutex> held(lock);
                changed.wait(held, [this] { return count < Size || abandoned; });
                if (abandoned) return;
                room = Size - count;
            }
            unsigned char chunk[Size];
            DWORD got = 0;
            bool ok = ReadFile(in, chunk, static_cast<DWORD>(room), &got, nullptr) && got > 0;
            std::lock_guard<std::mutex> held(lock);
            if (!ok) {
                ended = true;
                changed.notify_all();
                return;
            }
            for (DWORD i = 0; i < got; ++i) bytes[count++] = chunk[i];
            waiting.store(count, std::memory_order_release);
            changed.notify_all();
        }
    }
};

WindowsConsole::~WindowsConsole() {
    if (reader_) {
        std::lock_guard<std::mutex> held(reader_->lock);
        reader_->abandoned = true;
        reader_->changed.notify_all();
    }
}

void WindowsConsole::StartReader() {
    reader_ = std::make_shared<Reader>();
    reader_->in = in_;
    kind_ = Input::Reader;
    std::thread([reader = reader_] { reader->Run(); }).detach();
}

// Moves what the thread has read into the queue; with wait, blocks (in the
// system, no spinning) until there is something or the input has ended.
bool WindowsConsole::TakeFromReader(bool wait) {
    auto ready = [this] { return reader_->count > 0 || reader_->ended; };
    if (!wait && !reader_first_look_ && reader_->waiting.load(std::memory_order_acquire) == 0) {
        std::lock_guard<std::mutex> held(reader_->lock);
        if (reader_->ended && reader_->count == 0) ended_ = true;
        return false;
    }
    std::unique_lock<std::mutex> held(reader_->lock);
    if (wait) {
        reader_->changed.wait(held, ready);
    } else if (reader_first_look_) {
        // Keys piped ahead are in the pipe already: give the thread the
        // moment it needs to read them, once.
        reader_->changed.wait_for(held, std::chrono::milliseconds(FirstLookMs), ready);
    }
    reader_first_look_ = false;
    std::size_t n = reader_->count;
    if (n > QueueSize - count_) n = QueueSize - count_;
    for (std::size_t i = 0; i < n; ++i) Push(ByteKey(reader_->bytes[i]));
    std::memmove(reader_->bytes, reader_->bytes + n, reader_->count - n);
    reader_->count -= n;
    reader_->waiting.store(reader_->count, std::memory_order_release);
    if (reader_->ended && reader_->count == 0) ended_ = true;
    reader_->changed.notify_all();
    return n > 0;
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

void WindowsConsole::Push(int code) {
    if (count_ == QueueSize) return;
    queue_[(head_ + count_) % QueueSize] = code;
    ++count_;
}

int WindowsConsole::Pop() {
    int code = queue_[head_];
    head_ = (head_ + 1) % QueueSize;
    --count_;
    return code;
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
        if (records[i].EventType != KEY_EVENT) continue;
        const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
        KeyEvent event;
        event.down = key.bKeyDown != 0;
        event.repeat = key.wRepeatCount;
        event.virtual_key = key.wVirtualKeyCode;
        event.character = key.uChar.UnicodeChar;
        event.modifiers = key.dwControlKeyState;
        int codes[16];
        std::size_t n = translator_.Translate(event, codes, sizeof codes / sizeof codes[0]);
        for (std::size_t k = 0; k < n; ++k) Push(codes[k]);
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
    for (DWORD i = 0; i < got; ++i) Push(ByteKey(bytes[i]));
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
    case Input::Reader:
        TakeFromReader(false);
        break;
    case Input::Stream:
        TakeBytes(ReadSize);  // a file never blocks
        break;
    case Input::None:
        ended_ = true;
        break;
    }
    return count_ > 0;
}

bool WindowsConsole::Await() {
    while (count_ == 0 && !ended_) {
        switch (kind_) {
        case Input::Console:
            // Signalled while input events are waiting.
            if (WaitForSingleObject(in_, INFINITE) == WAIT_FAILED) ended_ = true;
            else Poll();
            break;
        case Input::Pipe:
        case Input::Stream:
            TakeBytes(ReadSize);  // blocks until bytes come or the input ends
            break;
        case Input::Reader:
            TakeFromReader(true);
            break;
        case Input::None:
            ended_ = true;
            break;
        }
    }
    LookAgain();
    return count_ > 0;
}

bool WindowsConsole::KeyWaiting() {
    if (count_ > 0) return true;
    if (ended_) return false;
    unsigned long long now = NowMs();
    if (++polls_ < PollEveryCalls && now - last_poll_ms_ < PollEveryMs) return false;
    polls_ = 0;
    last_poll_ms_ = now;
    return Poll();
}

int WindowsConsole::ReadKey() {
    if (!Await()) return Ended;
    return Pop();
}

bool WindowsConsole::WaitKey() { return Await(); }

void WindowsConsole::WriteBytes(const char* bytes, std::size_t length) {
    while (length > 0) {
        DWORD want = length > 0x10000 ? 0x10000 : static_cast<DWORD>(length);
        DWORD done = 0;
        if (!WriteFile(out_, bytes, want, &done, nullptr) || done == 0) return;  // the screen is gone
        bytes += done;
        length -= done;
    }
}

// Text is UTF-8; the console takes it as UTF-16, whatever its code page,
// in pieces that never split a character.
void WindowsConsole::Write(const char* text, std::size_t length) {
    if (!out_is_console_) {
        WriteBytes(text, length);
        return;
    }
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
    unsigned long long until = NowMs() + milliseconds;
    if (tone_ >= 37 && tone_ <= 32767 && milliseconds > 0) Beep(tone_, milliseconds);
    unsigned long long now = NowMs();
    if (now < until) ::Sleep(static_cast<DWORD>(until - now));
}

// ================================================================ the process's console

namespace {

WindowsConsole* g_console = nullptr;
HANDLE g_in = nullptr;
HANDLE g_out = nullptr;
DWORD g_saved_in = 0;
DWORD g_saved_out = 0;
DWORD g_raw_in = 0;
DWORD g_raw_out = 0;
bool g_in_console = false;
bool g_out_console = false;
volatile LONG g_suspended = 0;  // another program has the console

void GiveBack() {
    if (g_in_console) SetConsoleMode(g_in, g_saved_in);
    if (g_out_console) SetConsoleMode(g_out, g_saved_out);
}

void TakeAgain() {
    if (g_in_console) SetConsoleMode(g_in, g_raw_in);
    if (g_out_console) SetConsoleMode(g_out, g_raw_out);
}

void AtExit() { GiveBack(); }

// Runs on a thread of its own. While another program runs, Ctrl-C and
// Ctrl-Break are that program's; this one waits for its status. Otherwise
// the console is given back and the process ends as Ctrl-C ends a console
// program; closing the window goes on to the default handler.
BOOL WINAPI OnControl(DWORD event) {
    bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
    if (interrupt && g_suspended) return TRUE;
    GiveBack();
    if (interrupt) ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
    return FALSE;
}

void SetUp() {
    g_in = GetStdHandle(STD_INPUT_HANDLE);
    g_out = GetStdHandle(STD_OUTPUT_HANDLE);
    g_in_console = g_in != INVALID_HANDLE_VALUE && g_in != nullptr && GetConsoleMode(g_in, &g_saved_in);
    g_out_console = g_out != INVALID_HANDLE_VALUE && g_out != nullptr && GetConsoleMode(g_out, &g_saved_out);
    // Single keys without echo; Ctrl-C stays a signal; cursor keys as key
    // events rather than escape sequences.
    g_raw_in = (g_saved_in & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                 ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT |
                                                 ENABLE_VIRTUAL_TERMINAL_INPUT)) |
               ENABLE_PROCESSED_INPUT;
    g_raw_out = g_saved_out | ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;
    SetConsoleCtrlHandler(OnControl, TRUE);
    std::atexit(AtExit);
    g_console = new WindowsConsole(g_in, g_out);  // lives as long as the process
    TakeAgain();
}

}  // namespace

}  // namespace dos::windows

namespace dos {

using namespace windows;

ConsoleDevice& SystemConsole() {
    if (g_console == nullptr) SetUp();
    return *g_console;
}

void SystemSuspend() {
    if (g_console == nullptr) return;
    InterlockedExchange(&g_suspended, 1);
    GiveBack();
}

void SystemResume() {
    if (g_console == nullptr) return;
    InterlockedExchange(&g_suspended, 0);
    TakeAgain();
    g_console->LookAgain();
}

}  // namespace dos
