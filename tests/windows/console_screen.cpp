// A helper of the scenarios under wine, which reads back what a program
// left on the console's screen:
//   console_screen SCREEN KEYS PROGRAM [ARGUMENTS...]
// runs PROGRAM in this console, its standard input from the file KEYS,
// waits for it, and writes the rows of the console's screen buffer from the
// top to the last one written into the file SCREEN, as UTF-8, one row a
// line ended by LF, the spaces at a row's end left off. Ends with the
// program's status, or with 125 when it could not be run.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::wstring Widen(const char* text) {
    int units = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units > 0 ? units : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), units);
    wide.resize(wide.size() - 1);
    return wide;
}

std::string Narrow(const std::wstring& wide) {
    int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                    0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), bytes,
                        nullptr, nullptr);
    return text;
}

// The rows that hold anything, from the first; spaces at their ends cut.
std::string Rows(HANDLE out) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out, &info)) return "<no screen buffer>\n";
    std::vector<std::wstring> rows;
    for (SHORT row = 0; row < info.dwSize.Y; ++row) {
        std::wstring cells(static_cast<std::size_t>(info.dwSize.X), L' ');
        DWORD got = 0;
        ReadConsoleOutputCharacterW(out, cells.data(), static_cast<DWORD>(cells.size()),
                                    COORD{0, row}, &got);
        cells.resize(got);
        while (!cells.empty() && cells.back() == L' ') cells.pop_back();
        rows.push_back(cells);
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    std::string text;
    for (const std::wstring& row : rows) text += Narrow(row) + "\n";
    return text;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: console_screen SCREEN KEYS PROGRAM [ARGUMENTS...]\n");
        return 125;
    }
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE keys = CreateFileW(Widen(argv[2]).c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit,
                              OPEN_EXISTING, 0, nullptr);
    HANDLE out =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherit, OPEN_EXISTING, 0, nullptr);
    if (keys == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "console_screen: no keys file or no console\n");
        return 125;
    }
    // The arguments are single words.
    std::string line = std::string("\"") + argv[3] + "\"";
    for (int i = 4; i < argc; ++i) line += std::string(" ") + argv[i];
    std::wstring wide_line = Widen(line.c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = keys;
    startup.hStdOutput = out;
    startup.hStdError = out;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(Widen(argv[3]).c_str(), wide_line.data(), nullptr, nullptr, TRUE, 0,
                        nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "console_screen: %s did not start\n", argv[3]);
        return 125;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 125;
    GetExitCodeProcess(process.hProcess, &status);
    std::string shown = Rows(out);
    std::FILE* screen = std::fopen(argv[1], "wb");
    if (screen == nullptr) return 125;
    std::fwrite(shown.data(), 1, shown.size(), screen);
    std::fclose(screen);
    return static_cast<int>(status);
}
