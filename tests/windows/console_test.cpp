// The Windows console's keys as a DOS keyboard gives them, and the console
// device over pipes, files and NUL: keys typed ahead, every byte one key,
// the line end of piped keys, the end of input, and what reaches an output
// that is no console.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/conio/conio.h"
#include "platform/windows/console.h"
#include "support/key_read.h"
#include "support/scratch.h"

namespace {

using conio::keys::KeyRead;
namespace KeyWait = conio::keys::KeyWait;
using windows::KeyEvent;
using windows::KeyTranslator;
using windows::WindowsConsole;
using namespace parvane::windows_testing;

KeyEvent Key(unsigned virtual_key, wchar_t character, unsigned long modifiers = 0) {
    KeyEvent event;
    event.virtual_key = virtual_key;
    event.character = character;
    event.modifiers = modifiers;
    return event;
}

std::vector<int> Codes(const std::vector<KeyEvent>& events) {
    KeyTranslator translator;
    std::vector<int> codes;
    for (const KeyEvent& event : events) {
        unsigned char out[32];
        std::size_t n = translator.Translate(event, out, sizeof out);
        codes.insert(codes.end(), out, out + n);
    }
    return codes;
}

struct KeyCase {
    const char* name;
    std::vector<KeyEvent> events;
    std::vector<int> codes;
};

TEST(KeyTranslator, ConsoleKeysBecomeDosKeyCodes) {
    KeyEvent released = Key('A', L'a');
    released.down = false;
    KeyEvent repeated = Key('B', L'b');
    repeated.repeat = 3;
    const KeyCase cases[] = {
        {"letters and digits",
         {Key('A', L'a'), Key('1', L'1'), Key(VK_OEM_5, L'\\')},
         {'a', '1', '\\'}},
        {"Enter, Backspace, Esc, Tab",
         {Key(VK_RETURN, L'\r'), Key(VK_BACK, L'\b'), Key(VK_ESCAPE, 27), Key(VK_TAB, L'\t')},
         {13, 8, 27, 9}},
        {"Ctrl-Backspace and Ctrl-Enter as the BIOS gives them",
         {Key(VK_BACK, 127, LEFT_CTRL_PRESSED), Key(VK_RETURN, L'\n', LEFT_CTRL_PRESSED)},
         {127, 10}},
        // Wine hands Esc over without its character; any of these may come so.
        {"Esc, Enter, Backspace and Tab without a character, by their virtual keys",
         {Key(VK_ESCAPE, 0), Key(VK_RETURN, 0), Key(VK_BACK, 0), Key(VK_TAB, 0),
          Key(VK_ESCAPE, 0, SHIFT_PRESSED)},
         {27, 13, 8, 9, 27}},
        {"Ctrl-Enter and Ctrl-Backspace without a character; no Ctrl-Tab",
         {Key(VK_RETURN, 0, RIGHT_CTRL_PRESSED), Key(VK_BACK, 0, LEFT_CTRL_PRESSED),
          Key(VK_TAB, 0, LEFT_CTRL_PRESSED)},
         {10, 127}},
        {"arrows",
         {Key(VK_UP, 0), Key(VK_DOWN, 0), Key(VK_RIGHT, 0), Key(VK_LEFT, 0)},
         {0, 72, 0, 80, 0, 77, 0, 75}},
        {"the editing keys",
         {Key(VK_HOME, 0), Key(VK_END, 0), Key(VK_PRIOR, 0), Key(VK_NEXT, 0), Key(VK_INSERT, 0),
          Key(VK_DELETE, 0)},
         {0, 71, 0, 79, 0, 73, 0, 81, 0, 82, 0, 83}},
        {"function keys",
         {Key(VK_F1, 0), Key(VK_F10, 0), Key(VK_F11, 0), Key(VK_F12, 0)},
         {0, 59, 0, 68, 0, 133, 0, 134}},
        {"a shifted arrow is the arrow", {Key(VK_LEFT, 0, SHIFT_PRESSED | ENHANCED_KEY)}, {0, 75}},
        {"modifiers alone give nothing",
         {Key(VK_SHIFT, 0), Key(VK_CONTROL, 0), Key(VK_MENU, 0), Key(VK_CAPITAL, 0)},
         {}},
        {"releases give nothing", {released}, {}},
        {"a repeat count repeats", {repeated}, {'b', 'b', 'b'}},
        {"Alt and a letter: 0 and the BIOS's scan code",
         {Key('X', L'x', LEFT_ALT_PRESSED), Key('Q', L'q', RIGHT_ALT_PRESSED),
          Key('A', L'A', LEFT_ALT_PRESSED | SHIFT_PRESSED), Key('M', 0, LEFT_ALT_PRESSED)},
         {0, 45, 0, 16, 0, 30, 0, 50}},
        {"Alt and the row of digits: 1 to 3 are the codes of x, y and z",
         {Key('1', L'1', LEFT_ALT_PRESSED), Key('3', L'3', LEFT_ALT_PRESSED),
          Key('0', L'0', LEFT_ALT_PRESSED), Key(VK_OEM_MINUS, L'-', LEFT_ALT_PRESSED),
          Key(VK_OEM_PLUS, L'=', LEFT_ALT_PRESSED)},
         {0, 'x', 0, 'z', 0, 129, 0, 130, 0, 131}},
        {"Alt and a function key",
         {Key(VK_F1, 0, LEFT_ALT_PRESSED), Key(VK_F10, 0, LEFT_ALT_PRESSED)},
         {0, 104, 0, 113}},
        {"Alt and a key without a BIOS code give nothing",
         {Key(VK_OEM_4, L'[', LEFT_ALT_PRESSED), Key(VK_RETURN, L'\r', LEFT_ALT_PRESSED),
          Key(VK_UP, 0, LEFT_ALT_PRESSED), Key(VK_ESCAPE, 0, LEFT_ALT_PRESSED)},
         {}},
        {"AltGr types its character",
         {Key('Q', L'@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED)},
         {'@'}},
        {"a character beyond ASCII as UTF-8", {Key(0, 0xE9)}, {0xC3, 0xA9}},
        {"a character beyond the BMP from its two halves",
         {Key(0, 0xD83D), Key(0, 0xDE00)},
         {0xF0, 0x9F, 0x98, 0x80}},
        {"a lone second half gives nothing", {Key(0, 0xDE00), Key('A', L'a')}, {'a'}},
    };
    for (const KeyCase& c : cases) EXPECT_EQ(Codes(c.events), c.codes) << c.name;
}

class ConsoleOnPipes : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CreatePipe(&in_read_, &in_write_, nullptr, 0));
        ASSERT_TRUE(CreatePipe(&out_read_, &out_write_, nullptr, 1 << 16));
    }
    void TearDown() override {
        for (HANDLE h : {in_read_, in_write_, out_read_, out_write_}) {
            if (h != nullptr) CloseHandle(h);
        }
    }
    void Type(const std::string& bytes) {
        DWORD done = 0;
        ASSERT_TRUE(
            WriteFile(in_write_, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr));
    }
    void EndInput() {
        CloseHandle(in_write_);
        in_write_ = nullptr;
    }
    std::string Written() {
        CloseHandle(out_write_);
        out_write_ = nullptr;
        std::string text;
        char buffer[256];
        DWORD got = 0;
        while (ReadFile(out_read_, buffer, sizeof buffer, &got, nullptr) && got > 0)
            text.append(buffer, got);
        return text;
    }
    HANDLE in_read_ = nullptr, in_write_ = nullptr, out_read_ = nullptr, out_write_ = nullptr;
};

// Piped keys are bytes, one key each: no escape sequence, 127 no
// Backspace; a line feed is Enter.
TEST_F(ConsoleOnPipes, KeysTypedAheadAreSeenAtTheFirstTestAndNotConsumed) {
    WindowsConsole console(in_read_, out_write_);
    Type("y\n\x7f\x1b[A");
    EXPECT_TRUE(console.KeyWaiting());
    EXPECT_TRUE(console.KeyWaiting());
    std::vector<int> keys;
    while (console.KeyWaiting()) keys.push_back(console.ReadKey().Code());
    EXPECT_EQ(keys, (std::vector<int>{'y', 13, 127, 27, '[', 'A'}));
}

TEST_F(ConsoleOnPipes, AKeyTypedLaterIsSeenAtTheNextTest) {
    WindowsConsole console(in_read_, out_write_);
    EXPECT_FALSE(console.KeyWaiting());
    EXPECT_FALSE(console.NoMoreKeys()) << "the pipe is still open";
    Type("n");
    EXPECT_TRUE(console.KeyWaiting());
    EXPECT_EQ(console.WaitKey(), KeyWait::KeyWaiting);
    EXPECT_EQ(console.ReadKey(), KeyRead::Key('n'));
}

TEST_F(ConsoleOnPipes, TheEndOfInputComesAfterTheLastKey) {
    WindowsConsole console(in_read_, out_write_);
    Type("a");
    EndInput();
    EXPECT_TRUE(console.KeyWaiting());
    EXPECT_FALSE(console.NoMoreKeys()) << "a key is left";
    EXPECT_EQ(console.ReadKey(), KeyRead::Key('a'));
    EXPECT_FALSE(console.KeyWaiting());
    EXPECT_TRUE(console.NoMoreKeys());
    EXPECT_EQ(console.ReadKey(), KeyRead::Ended());
    EXPECT_EQ(console.WaitKey(), KeyWait::Ended);
    EXPECT_EQ(console.ReadKey(), KeyRead::Ended()) << "and stays ended";
}

// Output that is no console is text as Windows writes it: lines end with
// CR LF, a form feed marks a new screen, bytes pass as they are, and the
// display sends the bytes above 127 as the code page 437 bytes they are.
TEST_F(ConsoleOnPipes, OutputThatIsNoConsoleGetsWindowsTextAndAFormFeedPerScreen) {
    WindowsConsole console(in_read_, out_write_);
    EXPECT_EQ(console.Columns(), 0);
    EXPECT_EQ(console.GlyphForm(), conio::Glyphs::Cp437Text);
    console.Clear();
    const std::string text = "Choice: \x8e\n\nEnd";
    console.Write(text.data(), text.size());
    EXPECT_EQ(Written(), "\fChoice: \x8e\r\n\r\nEnd");
}

TEST(ConsoleOnFiles, KeysFromAFileAndFromNulEndAsPipedKeysDo) {
    Scratch scratch;
    WriteBytes(scratch.Name("keys.txt"), "3x\r\n4\x7f\x1bOA");
    struct Case {
        std::string name;
        std::vector<int> keys;
    } cases[] = {
        {scratch.Name("keys.txt"), {'3', 'x', 13, 13, '4', 127, 27, 'O', 'A'}},
        {"NUL", {}},
    };
    for (const Case& c : cases) {
        std::wstring wide(c.name.begin(), c.name.end());
        HANDLE in = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                0, nullptr);
        ASSERT_NE(in, INVALID_HANDLE_VALUE) << c.name;
        WindowsConsole console(in, INVALID_HANDLE_VALUE);
        std::vector<int> keys;
        EXPECT_EQ(console.KeyWaiting(), !c.keys.empty()) << c.name;
        for (KeyRead read = console.ReadKey(); read.IsKey(); read = console.ReadKey())
            keys.push_back(read.Code());
        EXPECT_EQ(keys, c.keys) << c.name;
        EXPECT_TRUE(console.NoMoreKeys()) << c.name;
        CloseHandle(in);
    }
}

}  // namespace
