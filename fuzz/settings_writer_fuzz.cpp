// The settings writer over arbitrary settings files, sections, keys and
// values, in a directory of its own.
//
// The settings file, when there is one, has a mode of its own, and a stale
// temporary file may stand beside it, as a killed store leaves one; without
// a settings file, the file that stands there instead is "~parvane.tmp",
// which is no store's (it may be another settings file) and must be kept.
// After each store:
//   - the directory holds the settings file and nothing else (the stale
//     temporary file is gone and no new one is left behind) but for the
//     file kept, no message was shown, and the writer reports no failure;
//   - the settings file has kept its mode, or a new one has the mode of any
//     new file;
//   - the lines of the file are the old lines with the key line replaced, or
//     with the key line (after its section header when that was missing)
//     inserted in one place: every other line keeps its text and order;
//   - the bytes from a 0x1A on are kept;
//   - when the key line fits the reader's 189 characters, the reader gives
//     back the value stored;
//   - a section, key or value that can't be stored changes nothing, not even
//     the stale temporary file, and is reported as not storable.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/support.h"
#include "parvane/settings/profile.h"

namespace {

constexpr const char* SettingsName = "VORN.INI";
constexpr const char* OtherName = "~parvane.tmp";
constexpr mode_t SettingsMode = 0604;  // none that a file is given by default
constexpr std::size_t HeaderRoom = parvane::HeaderSize - 3;
constexpr std::size_t SearchRoom = parvane::SearchSize - 1;

using Lines = std::vector<std::string>;

// The program's own names are picked often, so that the fuzzer meets files
// where they stand.
std::string Pick(FuzzedDataProvider& in, std::initializer_list<const char*> names,
                 std::size_t longest) {
    std::size_t choice = in.ConsumeIntegralInRange<std::size_t>(0, names.size());
    if (choice < names.size()) return names.begin()[choice];
    std::string text = in.ConsumeRandomLengthString(longest);
    return text.substr(0, text.find('\0'));
}

bool BreaksLines(const std::string& text) {
    return text.find_first_of("\r\n\x1a") != std::string::npos;
}

bool Storable(const std::string& section, const std::string& key, const std::string& value) {
    return section.size() <= HeaderRoom && !BreaksLines(section) && !key.empty() && key[0] != '[' &&
           !BreaksLines(key) && !BreaksLines(value);
}

bool IsKeyLine(const std::string& line, const std::string& key) {
    return line.compare(0, key.size(), key) == 0 && line.size() > key.size() &&
           line[key.size()] == '=';
}

// True when after is before with `inserted` put in at one place, in place
// of a key line of key or in front of the line there.
bool OneChange(const Lines& before, const Lines& after, const Lines& inserted,
               const std::string& key) {
    for (std::size_t at = 0; at <= before.size(); ++at) {
        for (std::size_t removed = 0; removed <= 1; ++removed) {
            if (removed && (at == before.size() || !IsKeyLine(before[at], key))) continue;
            Lines candidate(before.begin(), before.begin() + static_cast<long>(at));
            candidate.insert(candidate.end(), inserted.begin(), inserted.end());
            candidate.insert(candidate.end(), before.begin() + static_cast<long>(at + removed),
                             before.end());
            if (candidate == after) return true;
        }
    }
    return false;
}

std::string Tail(const std::string& bytes) {
    std::size_t end = bytes.find('\x1a');
    return end == std::string::npos ? "" : bytes.substr(end);
}

std::string Describe(const std::string& section, const std::string& key, const std::string& value,
                     const std::string& before, const std::string& after) {
    return "section " + fuzz::Shown(section) + "\nkey " + fuzz::Shown(key) + "\nvalue " +
           fuzz::Shown(value) + "\nbefore " + fuzz::Shown(before) + "\nafter  " +
           fuzz::Shown(after);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InWorkDir here;
    fuzz::AlwaysKeyConsole& console = fuzz::Console();
    console.Forget();

    FuzzedDataProvider in(data, size);
    // Bit 0: the settings file exists; bit 1: a stale temporary file.
    const std::uint8_t setup = in.ConsumeIntegral<std::uint8_t>();
    const bool exists = setup & 1;
    const bool stale = setup & 2;
    const std::string section = Pick(in, {"FilePaths", "Compile"}, 110);
    const std::string key = Pick(in, {"InputFile", "OutputFile", "CompileYN", "CompileFile"}, 200);
    const std::string value = Pick(in, {"TRUE", "FALSE", "C:\\DATA\\JUNE.TXT"}, 300);
    const std::string before = in.ConsumeRemainingBytesAsString();

    for (const std::string& name : fuzz::Entries()) ::unlink(name.c_str());
    if (exists) {
        fuzz::WriteBytes(SettingsName, before);
        ::chmod(SettingsName, SettingsMode);
    }
    // A store's temporary name holds the settings file's identity.
    std::string staleName = OtherName;
    struct ::stat made {};
    char temp[256];
    if (exists && ::stat(SettingsName, &made) == 0 &&
        parvane::TemporaryFileName(SettingsName, made.st_ino, SettingsName, temp, sizeof temp))
        staleName = temp;
    const bool kept = stale && !exists;  // another file's, under a temporary-looking name
    if (stale) fuzz::WriteBytes(staleName, "[Compile]\r\nCompileYN=STALE\r\n");

    const parvane::StoreFailure::Type failure = parvane::WritePrivateProfileString(
        section.c_str(), key.c_str(), value.c_str(), SettingsName, SettingsName);

    const std::vector<std::string> entries = fuzz::Entries();
    const bool written = std::find(entries.begin(), entries.end(), SettingsName) != entries.end();
    const std::string after = written ? fuzz::ReadBytes(SettingsName) : "";
    const std::string what = Describe(section, key, value, exists ? before : "(none)", after);

    fuzz::Check(console.Screen().empty(), "the writer showed a message",
                [&] { return fuzz::Shown(console.Screen()) + "\n" + what; });

    const bool storable = Storable(section, key, value);
    fuzz::Check(
        failure == (storable ? parvane::StoreFailure::None : parvane::StoreFailure::NotStorable),
        "the writer reports what it did", [&] { return what; });
    if (!storable) {
        bool temp_kept = std::find(entries.begin(), entries.end(), staleName) != entries.end();
        fuzz::Check(written == exists && (!exists || after == before) && temp_kept == stale &&
                        entries.size() == static_cast<std::size_t>(exists + stale),
                    "what can't be stored changes nothing", [&] { return what; });
        return 0;
    }
    fuzz::Check(entries.size() == 1u + kept && written &&
                    (!kept || fuzz::ReadBytes(OtherName) == "[Compile]\r\nCompileYN=STALE\r\n"),
                "only the settings file is left in the directory, and another's kept",
                [&] { return what; });
    struct ::stat info {};
    mode_t mask = ::umask(0);
    ::umask(mask);
    fuzz::Check(::stat(SettingsName, &info) == 0 &&
                    (info.st_mode & 07777) == (exists ? SettingsMode : 0666 & ~mask),
                "the settings file keeps its mode", [&] { return what; });

    const std::string line = key + "=" + value;
    const Lines old_lines = fuzz::Lines(fuzz::DecodedText(exists ? before : ""));
    const Lines new_lines = fuzz::Lines(fuzz::DecodedText(after));
    // No change at all is right only when the key line was there already.
    bool unchanged = new_lines == old_lines &&
                     std::find(old_lines.begin(), old_lines.end(), line) != old_lines.end();
    bool one_change = unchanged || OneChange(old_lines, new_lines, {line}, key) ||
                      OneChange(old_lines, new_lines, {"[" + section + "]", line}, key);
    fuzz::Check(one_change, "the other lines keep their text and order", [&] { return what; });
    fuzz::Check(Tail(after) == Tail(exists ? before : ""), "the bytes from a 0x1A on are kept",
                [&] { return what; });

    if (line.size() <= SearchRoom) {
        char back[300];
        parvane::GetPrivateProfileString(section.c_str(), key.c_str(), "\x01unset", back,
                                         sizeof back, SettingsName);
        fuzz::Check(back == value, "the reader gives back the value stored",
                    [&] { return "read " + fuzz::Shown(back) + "\n" + what; });
    }
    return 0;
}
