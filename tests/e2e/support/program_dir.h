// A fresh working directory for each end-to-end test of the program, with
// the helpers the tests share: whole-file reads and writes, a settings file,
// the program started there in a pseudo-terminal, a stand-in compiler, the
// way out of the configuration menu, and the CPU time a process has used.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/scratch_dir.h"
#include "common/settings_file.h"
#include "e2e/support/pty_session.h"

namespace parvane::e2e {

namespace fs = std::filesystem;

// Constants, not strings built at start-up, so that other files' statics
// can use them whatever the order of initialisation.
constexpr const char* Binary = PARVANE_BINARY;      // the program under test
constexpr const char* Fixtures = PARVANE_FIXTURES;  // tests/fixtures

std::string Read(const fs::path& path);
void Write(const fs::path& path, const std::string& bytes);

// VORN.INI as the program writes it, with the four settings.
using settings_file::Settings;

// CPU time a running process has used so far, in milliseconds; -1 when it
// can't be read.
long CpuMs(pid_t pid);

// From the configuration menu, or from a message screen over it (the key
// that ends the message is the menu's choice), to the program's end with
// status 0.
void ExitFromConfiguration(PtySession& session);

class ProgramDirTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void Configure(const std::string& input, const std::string& output,
                   const std::string& compileYN, const std::string& compiler) {
        Write(dir / "VORN.INI", Settings(input, output, compileYN, compiler));
    }

    // Starts the program in dir.
    bool Start(PtySession& session, const std::vector<std::string>& args = {},
               Input input = Input::Terminal, const std::string& input_file = "");

    // A stand-in compiler, .\recorder.sh, that leaves args.txt and
    // compiled.asp behind and ends with status 7.
    void InstallRecorder();
    bool CompilerRan() const;

    fs::path dir;

private:
    std::unique_ptr<scratch::ScratchDir> scratch_;
};

}  // namespace parvane::e2e
