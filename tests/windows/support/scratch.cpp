/*
 * Gives a test a directory of its own and whole-file helpers to use in it. Paths are held as UTF-8
 * strings and turned into fs::path for the file system calls, so the ANSI code page has no say in
 * how a name is read. A file that cannot be opened for reading, or cannot be written, throws.
 */
#include "support/scratch.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace parvane::windows_testing {

fs::path Utf8Path(const std::string& name) {
    return fs::path(std::u8string(name.begin(), name.end()));
}

namespace {

std::string Utf8(const fs::path& path) {
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace

Scratch::Scratch() {
    static std::atomic<unsigned> serial{0};
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    fs::path base =
        fs::temp_directory_path() / ("parvane-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                                     std::to_string(now.QuadPart) + "-" + std::to_string(serial++));
    // create_directories returns false for a directory already there, so a leftover with the same
    // name is refused, not reused.
    if (!fs::create_directories(base)) throw std::runtime_error("no fresh scratch directory");
    dir_ = Utf8(fs::canonical(base).make_preferred());
}

Scratch::~Scratch() {
    // The error_code overload keeps a failed removal, such as a file still open, from throwing out
    // of the destructor.
    std::error_code ignored;
    fs::remove_all(Utf8Path(dir_), ignored);
}

std::string ReadBytes(const std::string& name) {
    std::ifstream in(Utf8Path(name), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + name);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& name, const std::string& bytes) {
    std::ofstream out(Utf8Path(name), std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush()) throw std::runtime_error("cannot write " + name);
}

bool Exists(const std::string& name) { return fs::exists(Utf8Path(name)); }

void MakeDirectory(const std::string& name) { fs::create_directory(Utf8Path(name)); }

std::string LinksDir() {
    const char* links = std::getenv("PARVANE_LINKS");
    std::string dir = links != nullptr ? links : "";
    for (char& c : dir) {
        if (c == '/') c = '\\';
    }
    return dir;
}

}  // namespace parvane::windows_testing
