// What the fuzz targets share: a private working directory, whole-file
// helpers, a console that always has a key waiting, and the text a DOS text
// stream delivers from stored bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/scratch_dir.h"
#include "common/text_oracle.h"
#include "platform/conio/conio.h"

namespace fuzz {

// Stops the run with a message; libFuzzer then keeps the input.
[[noreturn]] void Fail(const char* what, const std::string& detail = "");
inline void Check(bool ok, const char* what) {
    if (!ok) Fail(what);
}
// The detail, a function giving a text, is made only on failure.
template <typename Detail>
void Check(bool ok, const char* what, const Detail& detail) {
    if (!ok) Fail(what, detail());
}

// A fresh directory under the system's temporary directory, made once per
// process, is the current directory while one of these lives; the fuzzer's
// own relative paths (the corpus) need the old one back afterwards.
class InWorkDir {
public:
    InWorkDir();

private:
    scratch::InDirectory here_;
};

// The names in the current directory, sorted.
std::vector<std::string> Entries();

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);

// A console with a key (Space) always waiting. It keeps the text of every
// screen shown since the last Forget().
class AlwaysKeyConsole : public conio::ConsoleDevice {
public:
    void Write(const char* text, std::size_t length) override { screen_.append(text, length); }
    void Clear() override { screen_ += '\f'; }
    conio::keys::KeyRead ReadKey() override { return conio::keys::KeyRead::Key(' '); }
    bool KeyWaiting() override { return true; }
    conio::keys::KeyWait::Type WaitKey() override { return conio::keys::KeyWait::KeyWaiting; }
    void Tone(unsigned) override {}
    void Sleep(unsigned) override {}
    unsigned long long ClockMs() override { return 0; }

    const std::string& Screen() const { return screen_; }
    void Forget() { screen_.clear(); }

private:
    std::string screen_;
};

// Installs the console once per process and returns it.
AlwaysKeyConsole& Console();

// What a text stream delivers from stored bytes (tests/common).
using oracle::Decode;
using oracle::Decoded;
inline std::string DecodedText(const std::string& raw) { return Decode(raw).text; }

// The lines of the decoded text: split at each LF; a last line without a LF
// is kept with its own text.
std::vector<std::string> Lines(const std::string& text);

// A readable form of bytes for failure messages.
std::string Shown(const std::string& bytes);

}  // namespace fuzz
