#include "e2e/support/program_dir.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace parvane::e2e {

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

long CpuMs(pid_t pid) {
    std::string text = Read("/proc/" + std::to_string(pid) + "/stat");
    auto name_end = text.rfind(')');
    if (name_end == std::string::npos) return -1;
    // Behind the name: the state (field 3) ... utime (14) and stime (15).
    std::istringstream fields(text.substr(name_end + 1));
    std::string skipped;
    for (int field = 3; field < 14; ++field) fields >> skipped;
    long user = -1, system = -1;
    fields >> user >> system;
    if (!fields) return -1;
    return (user + system) * 1000 / sysconf(_SC_CLK_TCK);
}

void ExitFromConfiguration(PtySession& session) {
    session.Send("5");
    ASSERT_TRUE(session.TakeUntil("-[Menu]-")) << session.Output();
    session.Send("4");
    ASSERT_TRUE(session.WaitExit());
    EXPECT_EQ(DescribeStatus(session.Status()), "exit 0");
}

void ProgramDirTest::SetUp() {
    scratch_ = std::make_unique<scratch::ScratchDir>("parvane-e2e");
    dir = scratch_->Path();
}

void ProgramDirTest::TearDown() { scratch_.reset(); }

bool ProgramDirTest::Start(PtySession& session, const std::vector<std::string>& args, Input input,
                           const std::string& input_file) {
    SpawnOptions options;
    options.directory = dir.string();
    options.input = input;
    options.input_file = input_file;
    return session.Start(Binary, args, options);
}

void ProgramDirTest::InstallRecorder() {
    fs::copy(fs::path(Fixtures) / "e2e" / "recorder.sh", dir / "recorder.sh");
}

bool ProgramDirTest::CompilerRan() const {
    return fs::exists(dir / "args.txt") || fs::exists(dir / "compiled.asp");
}

}  // namespace parvane::e2e
