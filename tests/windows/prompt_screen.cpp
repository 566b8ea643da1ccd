// The file-name prompt in a real console, for wine_sessions.py: run in a
// console of a given width, it types keys into its own console input (the
// letters of argv[1], then as many Backspaces as argv[2] says, then the
// letters of argv[3] and Enter), lets the prompt read them, and then
// compares what the console's screen buffer shows below the title with
// "File Name: " and the name the prompt returned. It ends with status 0
// when they match; otherwise with 1, and writes both into prompt_screen.txt.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "parvane/console/getfile.h"
#include "platform/conio/conio.h"

namespace {

INPUT_RECORD KeyDown(WORD virtual_key, wchar_t character) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = TRUE;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = virtual_key;
    record.Event.KeyEvent.uChar.UnicodeChar = character;
    return record;
}

void TypeLetters(std::vector<INPUT_RECORD>& keys, const char* letters) {
    for (const char* c = letters; *c != '\0'; ++c)
        keys.push_back(
            KeyDown(static_cast<WORD>(*c >= 'a' ? *c - 'a' + 'A' : *c), static_cast<wchar_t>(*c)));
}

// The screen buffer's rows from first to last, each as wide as the buffer,
// joined, with the spaces at the end cut off.
std::string RowsShown(HANDLE out, SHORT first, SHORT last) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out, &info)) return "<no screen buffer>";
    std::string text;
    for (SHORT row = first; row <= last; ++row) {
        std::vector<wchar_t> cells(static_cast<std::size_t>(info.dwSize.X));
        DWORD got = 0;
        ReadConsoleOutputCharacterW(out, cells.data(), static_cast<DWORD>(cells.size()),
                                    COORD{0, row}, &got);
        for (DWORD i = 0; i < got; ++i) text += cells[i] < 0x80 ? static_cast<char>(cells[i]) : '?';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

bool Type(HANDLE in, const std::vector<INPUT_RECORD>& keys) {
    DWORD written = 0;
    return WriteConsoleInputW(in, keys.data(), static_cast<DWORD>(keys.size()), &written) &&
           written == keys.size();
}

}  // namespace

// With COLUMNS and AT, the screen buffer takes that many columns once the
// first AT letters have been typed, and the rest of the keys come after.
int main(int argc, char* argv[]) {
    if (argc != 4 && argc != 6) {
        std::fprintf(stderr, "usage: prompt_screen LETTERS BACKSPACES LETTERS [COLUMNS AT]\n");
        return 2;
    }
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    std::vector<INPUT_RECORD> keys;
    TypeLetters(keys, argv[1]);
    for (int i = std::atoi(argv[2]); i > 0; --i) keys.push_back(KeyDown(VK_BACK, L'\b'));
    TypeLetters(keys, argv[3]);
    keys.push_back(KeyDown(VK_RETURN, L'\r'));
    int resize_to = argc == 6 ? std::atoi(argv[4]) : 0;
    std::size_t at = resize_to > 0 ? static_cast<std::size_t>(std::atoi(argv[5])) : keys.size();
    if (at > keys.size()) at = keys.size();
    std::vector<INPUT_RECORD> first(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(at));
    std::vector<INPUT_RECORD> rest(keys.begin() + static_cast<std::ptrdiff_t>(at), keys.end());
    if (!Type(in, first)) {
        std::fprintf(stderr, "no console input to type into\n");
        return 2;
    }
    std::thread resizer;
    if (resize_to > 0) {
        // The prompt has read the first keys long before; it waits for one.
        resizer = std::thread([=] {
            Sleep(500);
            CONSOLE_SCREEN_BUFFER_INFO info;
            GetConsoleScreenBufferInfo(out, &info);
            SetConsoleScreenBufferSize(out, COORD{static_cast<SHORT>(resize_to), info.dwSize.Y});
            Sleep(200);
            Type(in, rest);
        });
    }

    std::string name = parvane::GetFile("Input File", "BIDS.TXT", 0);
    if (resizer.joinable()) resizer.join();
    CONSOLE_SCREEN_BUFFER_INFO info;
    GetConsoleScreenBufferInfo(out, &info);
    // The title is the first row; the prompt's rows end with the one the
    // prompt's closing line feed left.
    std::string shown = RowsShown(out, 1, static_cast<SHORT>(info.dwCursorPosition.Y - 1));
    std::string expected = "File Name: " + name;
    if (shown == expected) return 0;
    if (std::FILE* report = std::fopen("prompt_screen.txt", "w")) {
        std::fprintf(report, "columns %d\nshown    [%s]\nexpected [%s]\n", info.dwSize.X,
                     shown.c_str(), expected.c_str());
        std::fclose(report);
    }
    return 1;
}
