/*
 * Gives each test its own temporary directory and reads and writes whole files in it. Names travel
 * as UTF-8 strings and become paths through Utf8Path just before a file call. The rename probe
 * builds on the same helpers: it makes two files in a Scratch and tries to replace one while it is
 * open.
 */
#include "support/scratch.h"

#include <windows.h>

#include <atomic>
#include <cstring>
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
    // The serial keeps two directories apart even when one process reads the same counter value
    // twice.
    fs::path base =
        fs::temp_directory_path() / ("parvane-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                                     std::to_string(now.QuadPart) + "-" + std::to_string(serial++));
    // create_directories returns false for a directory that already exists, so a reused name
    // throws too.
    if (!fs::create_directories(base)) throw std::runtime_error("no fresh scratch directory");
    dir_ = Utf8(fs::canonical(base).make_preferred());
}

Scratch::~Scratch() {
    // The error_code overload reports a failed removal without throwing, which in a destructor
    // would end the program.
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

bool OneStepRenames() {
    Scratch scratch;
    const std::wstring from = Utf8Path(scratch.Name("from")).wstring();
    const std::wstring to = Utf8Path(scratch.Name("to")).wstring();
    WriteBytes(scratch.Name("from"), "from");
    WriteBytes(scratch.Name("to"), "to");
    constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    // This handle keeps the target open during the rename, which is the case being probed.
    HANDLE held =
        CreateFileW(to.c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE moved = CreateFileW(from.c_str(), DELETE | SYNCHRONIZE, ShareAll, nullptr, OPEN_EXISTING,
                               0, nullptr);
    // The structure already holds one wchar_t of FileName, which leaves room for the terminator.
    std::string block(sizeof(FILE_RENAME_INFO) + to.size() * sizeof(wchar_t), '\0');
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(block.data());
    info->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
    // The length is in bytes without the terminator: 20 UTF-16 units give 40.
    info->FileNameLength = static_cast<DWORD>(to.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, to.c_str(), (to.size() + 1) * sizeof(wchar_t));
    // FileRenameInfoEx, which the headers declare only for later targets.
    bool renamed = SetFileInformationByHandle(moved, static_cast<FILE_INFO_BY_HANDLE_CLASS>(22),
                                              info, static_cast<DWORD>(block.size())) != 0;
    // Both handles close before scratch is destroyed, so they cannot hold up its removal.
    CloseHandle(moved);
    CloseHandle(held);
    return renamed;
}

std::string LinksDir() {
    const char* links = std::getenv("PARVANE_LINKS");
    std::string dir = links != nullptr ? links : "";
    for (char& c : dir) {
        if (c == '/') c = '\\';
    }
    return dir;
}

}  // namespace parvane::windows_testing
