// One writer at a time: a store waits for the settings file's lock, and
// when the file it waited for has been replaced or removed in the meantime
// it stores into the file the name has now.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>

#include "parvane/settings/profile.h"
#include "common/settings_file.h"
#include "platform/dos.h"
#include "support/scripted_console.h"
#include "support/workdir.h"

namespace parvane {
namespace {

using namespace parvane::testing;
using settings_file::Written;

const char* const Ini = "VORN.INI";

const std::string Before = Written({"[Compile]", "CompileYN=TRUE", "CompileFile=C.EXE"});
const std::string Replacement =
    Written({"[Compile]", "CompileYN=TRUE", "CompileFile=OTHER.EXE", "[Extra]", "k=v"});

// True once a process waits for the flock of the file with inode number
// inode, as /proc/locks shows waiters ("->").
bool SomeoneWaitsFor(ino_t inode) {
    std::ifstream locks("/proc/locks");
    std::string line;
    const std::string tail = ":" + std::to_string(inode) + " ";
    while (std::getline(locks, line)) {
        if (line.find("->") != std::string::npos && line.find("FLOCK") != std::string::npos &&
            line.find(tail) != std::string::npos)
            return true;
    }
    return false;
}

enum class Meanwhile { Nothing, Replaced, Removed };

struct LockCase {
    const char* name;
    Meanwhile meanwhile;  // what the holder of the lock does to the file
    std::string after;
};

void PrintTo(const LockCase& c, std::ostream* out) { *out << c.name; }

class LockRecheckTest : public ::testing::TestWithParam<LockCase> {};

// This process holds the lock while a child stores the compile flag; the
// child must wait. Then this process replaces or removes the file (as
// another copy's store, or a user, would) and lets go: the child's value
// lands in the file the name has now, and nothing of the old file comes
// back.
TEST_P(LockRecheckTest, StoreWaitsAndWritesTheFileTheNameHasNow) {
    const LockCase& c = GetParam();
    WorkDir dir;
    WriteBytes(Ini, Before);
    FILE* held = fopen(Ini, "r+");
    ASSERT_NE(held, nullptr);
    ASSERT_TRUE(files::Lock(held));
    struct ::stat info;
    ASSERT_EQ(::stat(Ini, &info), 0);

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        fclose(held);  // the copy of the descriptor; the parent's lock stays
        ScriptedConsole console;
        StoreFailure failure = StoreShowingFailure("Compile", "CompileYN", "FALSE", Ini);
        ::_exit(failure == StoreFailure::None && console.Screen().empty() ? 0 : 1);
    }
    bool waited = false;
    for (int i = 0; i < 500 && !waited; ++i) {
        waited = SomeoneWaitsFor(info.st_ino);
        if (!waited) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(waited) << "the store did not wait for the lock";
    EXPECT_EQ(ReadBytes(Ini), Before) << "stored while another held the lock";

    if (c.meanwhile == Meanwhile::Replaced) {
        WriteBytes("VORN.NEW", Replacement);
        ASSERT_EQ(::rename("VORN.NEW", Ini), 0);
    } else if (c.meanwhile == Meanwhile::Removed) {
        ASSERT_EQ(::unlink(Ini), 0);
    }
    fclose(held);

    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the store showed a message";
    EXPECT_EQ(ReadBytes(Ini), c.after);
    EXPECT_FALSE(Exists("~parvane.tmp"));
}

INSTANTIATE_TEST_SUITE_P(
    Holders, LockRecheckTest,
    ::testing::Values(LockCase{"LeftAsItWas", Meanwhile::Nothing,
                               Written({"[Compile]", "CompileYN=FALSE", "CompileFile=C.EXE"})},
                      LockCase{"ReplacedByANewFile", Meanwhile::Replaced,
                               Written({"[Compile]", "CompileYN=FALSE", "CompileFile=OTHER.EXE",
                                        "[Extra]", "k=v"})},
                      LockCase{"Removed", Meanwhile::Removed,
                               Written({"[Compile]", "CompileYN=FALSE"})}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace parvane
