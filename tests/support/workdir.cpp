#include "support/workdir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "parvane/parvane.h"

namespace parvane::testing {

WorkDir::WorkDir() {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) throw std::runtime_error("getcwd");
    previous_ = cwd;
    std::string pattern = (std::filesystem::temp_directory_path() / "parvane-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    path_ = pattern;
    if (chdir(path_.c_str()) != 0) throw std::runtime_error("chdir");
}

WorkDir::~WorkDir() {
    if (chdir(previous_.c_str()) != 0) std::abort();
    std::error_code ignored;
    // Read-only directories left by a test are made writable again first.
    for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
        if (entry.is_directory(ignored) && !entry.is_symlink(ignored))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

bool Exists(const std::string& path) {
    struct ::stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

void ResetSettings(const char* input, const char* output, const char* compiler, int compile) {
    std::strncpy(InputFile, input, PathSize - 1);
    InputFile[PathSize - 1] = '\0';
    std::strncpy(OutputFile, output, PathSize - 1);
    OutputFile[PathSize - 1] = '\0';
    std::strncpy(CompileFile, compiler, PathSize - 1);
    CompileFile[PathSize - 1] = '\0';
    CompileYN = compile;
    ExitStatus = ExitDone;
}

}  // namespace parvane::testing
