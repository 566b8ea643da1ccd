#include "e2e/support/program_dir.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>

namespace parvane::e2e {

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Settings(const std::string& input, const std::string& output,
                     const std::string& compileYN, const std::string& compiler) {
    return "[FilePaths]\r\n\rInputFile=" + input + "\r\n\rOutputFile=" + output +
           "\r\n\r[Compile]\r\n\rCompileYN=" + compileYN + "\r\n\rCompileFile=" + compiler +
           "\r\n\r";
}

void ProgramDirTest::SetUp() {
    std::string pattern = (fs::temp_directory_path() / "parvane-e2e-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
}

void ProgramDirTest::TearDown() {
    // Directories made read-only must open again for the clean-up.
    std::error_code ignored;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(dir, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        if (it->is_directory(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(dir, ignored);
}

bool ProgramDirTest::Start(PtySession& session, const std::vector<std::string>& args,
                           Input input, const std::string& input_file) {
    SpawnOptions options;
    options.directory = dir.string();
    options.input = input;
    options.input_file = input_file;
    return session.Start(Binary, args, options);
}

}  // namespace parvane::e2e
