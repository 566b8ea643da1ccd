// A console for tests: keys come from a script, the screen is a transcript.
// A clear screen shows as "\f" in the transcript and the bell as "\a".
// Running out of keys throws OutOfKeys, so a test fails at once instead of
// hanging, unless the test ended the input (EndInput). Its clock stands
// still but for the time the program sleeps.
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/conio/conio.h"

namespace parvane::testing {

struct OutOfKeys : std::runtime_error {
    OutOfKeys() : std::runtime_error("the program waits for a key the script does not hold") {}
};

class ScriptedConsole : public conio::ConsoleDevice {
public:
    ScriptedConsole();
    ~ScriptedConsole() override;

    // Keys pending from the start.
    void Type(const std::string& keys);
    void Type(std::initializer_list<int> codes);
    // Keys that become pending when text first appears on screen.
    void TypeWhenShown(const std::string& text, const std::string& keys);
    // The input ends after the keys typed: no key comes after them.
    void EndInput() { ended_ = true; }

    const std::string& Screen() const { return screen_; }
    // The text since the last clear screen.
    std::string CurrentScreen() const;
    int Beeps() const { return beeps_; }
    std::size_t KeysLeft() const { return keys_.size(); }
    void ClearScreen() { screen_.clear(); }

    void Write(const char* text, std::size_t length) override;
    void Clear() override;
    conio::keys::KeyRead ReadKey() override;
    bool KeyWaiting() override;
    bool NoMoreKeys() override { return keys_.empty() && ended_; }
    conio::keys::KeyWait::Type WaitKey() override;
    void Tone(unsigned hertz) override;
    void Sleep(unsigned milliseconds) override { clock_ms_ += milliseconds; }
    unsigned long long ClockMs() override { return clock_ms_; }

private:
    void Shown();

    std::deque<unsigned char> keys_;
    unsigned long long clock_ms_ = 0;
    std::vector<std::pair<std::string, std::string>> triggers_;
    std::string screen_;
    int beeps_ = 0;
    bool ended_ = false;
    conio::ConsoleDevice* previous_ = nullptr;
};

}  // namespace parvane::testing
