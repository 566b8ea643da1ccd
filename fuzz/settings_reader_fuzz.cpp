// The settings reader over arbitrary settings files.
//
// The input is the settings file. Every key of the program is read, and
// keys of the sections the file itself names, into destinations of several
// sizes with a guard behind them. Whatever the file holds, the destination
// is terminated within its size, nothing is written behind it, and what it
// receives is the default or a value that stands in the file behind its key
// name and "=".
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/support.h"
#include "parvane/settings/profile.h"

namespace {

constexpr const char* SettingsName = "VORN.INI";
constexpr const char* Default = "<default>";
constexpr unsigned char Canary = 0x5A;
constexpr int Sizes[] = {1, 2, 5, 144, 190, 300};

struct Query {
    std::string section;
    std::string key;
};

// The text as a C string sees it: up to its first NUL.
std::string AsCString(const std::string& text) { return text.substr(0, text.find('\0')); }

// The program's own keys, and for each section header in the file the key
// names of the lines that follow it, so that the fuzzer soon finds values.
std::vector<Query> Queries(const std::string& text) {
    std::vector<Query> queries = {{"FilePaths", "InputFile"},
                                  {"FilePaths", "OutputFile"},
                                  {"Compile", "CompileYN"},
                                  {"Compile", "CompileFile"}};
    std::string section;
    for (const std::string& line : fuzz::Lines(text)) {
        if (queries.size() >= 16) break;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            section = AsCString(line.substr(1, line.size() - 2));
        } else if (std::size_t eq = line.find('='); eq != std::string::npos && !section.empty()) {
            queries.push_back({section, AsCString(line.substr(0, eq))});
        }
    }
    return queries;
}

void ReadOne(const Query& q, int size, const std::string& text) {
    std::vector<unsigned char> buffer(static_cast<std::size_t>(size) + 16, Canary);
    char* destination = reinterpret_cast<char*>(buffer.data());
    parvane::GetPrivateProfileString(q.section.c_str(), q.key.c_str(), Default, destination, size,
                                     SettingsName);
    std::string where =
        "[" + fuzz::Shown(q.section) + "] " + fuzz::Shown(q.key) + " size " + std::to_string(size);
    std::size_t length = strnlen(destination, static_cast<std::size_t>(size));
    fuzz::Check(length < static_cast<std::size_t>(size), "the destination is terminated",
                [&] { return where; });
    for (std::size_t i = static_cast<std::size_t>(size); i < buffer.size(); ++i) {
        fuzz::Check(buffer[i] == Canary, "written behind the destination", [&] { return where; });
    }
    std::string value(destination, length);
    std::string cut_default = std::string(Default).substr(0, static_cast<std::size_t>(size) - 1);
    bool from_file = text.find(q.key + "=" + value) != std::string::npos;
    fuzz::Check(value == cut_default || from_file, "the value stands in the file behind its key",
                [&] { return where + " gave " + fuzz::Shown(value); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InWorkDir here;
    fuzz::Console();
    const std::string file(reinterpret_cast<const char*>(data), size);
    fuzz::WriteBytes(SettingsName, file);
    const std::string text = fuzz::DecodedText(file);
    for (const Query& q : Queries(text)) {
        for (int s : Sizes) ReadOne(q, s, text);
    }
    fuzz::Check(fuzz::ReadBytes(SettingsName) == file, "the reader leaves the file alone");
    return 0;
}
