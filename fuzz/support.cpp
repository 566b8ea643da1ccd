#include "fuzz/support.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace fuzz {

void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "\nPROPERTY FAILED: %s\n%s\n", what, detail.c_str());
    std::abort();
}

namespace {

std::string g_work_dir;

// At exit the directory goes, with the files a run left in it.
void RemoveWorkDir() {
    if (DIR* dir = opendir(g_work_dir.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") unlink((g_work_dir + "/" + name).c_str());
        }
        closedir(dir);
    }
    rmdir(g_work_dir.c_str());
}

const std::string& WorkDir() {
    if (g_work_dir.empty()) {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/parvane-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) Fail("mkdtemp", pattern);
        g_work_dir = pattern;
        std::atexit(RemoveWorkDir);
    }
    return g_work_dir;
}

}  // namespace

InWorkDir::InWorkDir() : previous_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    Check(previous_ >= 0, "opening the current directory");
    if (chdir(WorkDir().c_str()) != 0) Fail("chdir", WorkDir());
}

InWorkDir::~InWorkDir() {
    if (fchdir(previous_) != 0) Fail("chdir back");
    close(previous_);
}

std::vector<std::string> Entries() {
    std::vector<std::string> names;
    DIR* dir = opendir(".");
    Check(dir != nullptr, "opendir");
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) Fail("writing a file", path);
}

AlwaysKeyConsole& Console() {
    static AlwaysKeyConsole* console = [] {
        auto* device = new AlwaysKeyConsole;
        dos::SetConsole(device);
        return device;
    }();
    return *console;
}

Decoded Decode(const std::string& raw) {
    Decoded out;
    std::size_t end = std::min(raw.find('\x1a'), raw.size());
    out.text.reserve(end);
    out.offset.reserve(end);
    for (std::size_t i = 0; i < end; ++i) {
        if (raw[i] == '\r') continue;
        out.text += raw[i];
        out.offset.push_back(static_cast<long>(i));
    }
    return out;
}

std::string DecodedText(const std::string& raw) { return Decode(raw).text; }

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string Shown(const std::string& bytes) {
    std::string shown;
    for (unsigned char c : bytes) {
        if (c == '\\') {
            shown += "\\\\";
        } else if (c >= 0x20 && c < 0x7f) {
            shown += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            shown += hex;
        }
    }
    return shown;
}

}  // namespace fuzz
