#include "e2e/support/program_dir.h"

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
    scratch_ = std::make_unique<scratch::ScratchDir>("parvane-e2e");
    dir = scratch_->Path();
}

void ProgramDirTest::TearDown() { scratch_.reset(); }

bool ProgramDirTest::Start(PtySession& session, const std::vector<std::string>& args,
                           Input input, const std::string& input_file) {
    SpawnOptions options;
    options.directory = dir.string();
    options.input = input;
    options.input_file = input_file;
    return session.Start(Binary, args, options);
}

}  // namespace parvane::e2e
