#include "support/scripted_console.h"

namespace parvane::testing {

ScriptedConsole::ScriptedConsole() { previous_ = conio::SetConsole(this); }

ScriptedConsole::~ScriptedConsole() { conio::SetConsole(previous_); }

void ScriptedConsole::Type(const std::string& keys) {
    for (unsigned char c : keys) keys_.push_back(c);
}

void ScriptedConsole::Type(std::initializer_list<int> codes) {
    for (int c : codes) keys_.push_back(static_cast<unsigned char>(c));
}

void ScriptedConsole::TypeWhenShown(const std::string& text, const std::string& keys) {
    triggers_.emplace_back(text, keys);
    Shown();
}

std::string ScriptedConsole::CurrentScreen() const {
    auto clear = screen_.rfind('\f');
    return clear == std::string::npos ? screen_ : screen_.substr(clear + 1);
}

void ScriptedConsole::Shown() {
    for (auto it = triggers_.begin(); it != triggers_.end();) {
        if (screen_.find(it->first) != std::string::npos) {
            Type(it->second);
            it = triggers_.erase(it);
        } else {
            ++it;
        }
    }
}

void ScriptedConsole::Write(const char* text, std::size_t length) {
    screen_.append(text, length);
    Shown();
}

void ScriptedConsole::Clear() { screen_ += '\f'; }

conio::keys::KeyRead ScriptedConsole::ReadKey() {
    if (keys_.empty() && ended_) return conio::keys::KeyRead::Ended();
    if (keys_.empty()) throw OutOfKeys();
    unsigned char key = keys_.front();
    keys_.pop_front();
    return conio::keys::KeyRead::Key(key);
}

bool ScriptedConsole::KeyWaiting() { return !keys_.empty(); }

conio::keys::KeyWait::Type ScriptedConsole::WaitKey() {
    if (keys_.empty() && ended_) return conio::keys::KeyWait::Ended;
    if (keys_.empty()) throw OutOfKeys();
    return conio::keys::KeyWait::KeyWaiting;
}

void ScriptedConsole::Tone(unsigned hertz) {
    if (hertz > 0) {
        screen_ += '\a';
        ++beeps_;
    }
}

}  // namespace parvane::testing
