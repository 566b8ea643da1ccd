// The hand-over to another program: what this one wrote reaches its files
// before the program starts, and a program that can't start comes back
// with the reason.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/dosfile/dosfile.h"
#include "platform/process/process.h"
#include "support/workdir.h"

namespace parvane {
namespace {

using namespace parvane::testing;

// The program started reads a file this one has written but not closed:
// the stream's buffer went out before the start.
TEST(HandOver, StreamsAreFlushedBeforeTheProgramStarts) {
    WorkDir dir;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dosfile::FILE* out = dosfile::fopen("written.txt", "w");
        dosfile::fputs("buffered line\n", out);
        process::execl("/bin/sh", "sh", "-c", "cat written.txt > seen.txt",
                       static_cast<char*>(nullptr));
        _exit(99);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadBytes("seen.txt"), "buffered line\r\n");
}

TEST(HandOver, AProgramThatCannotStartComesBackWithTheReason) {
    WorkDir dir;
    ASSERT_EQ(mkdir("folder", 0755), 0);
    WriteBytes("plain.sh", "exit 0\n");
    ASSERT_EQ(chmod("plain.sh", 0644), 0);
    WriteBytes("nohashbang.sh", "exit 0\n");
    ASSERT_EQ(chmod("nohashbang.sh", 0755), 0);
    const std::string tooLong(5000, 'x');
    struct Case {
        const char* what;
        const char* path;
        int error;
    } cases[] = {
        {"missing", "no-such-program", ENOENT},
        {"in a missing folder", "no\\such\\program", ENOENT},
        {"a directory", "folder", EACCES},
        {"not executable", "plain.sh", EACCES},
        {"a script without an interpreter line", ".\\nohashbang.sh", ENOEXEC},
        {"a name longer than the system takes", tooLong.c_str(), ENAMETOOLONG},
        {"no name at all", nullptr, EFAULT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        errno = 0;
        EXPECT_EQ(process::execl(c.path, "program", "out.asp", static_cast<char*>(nullptr)), -1);
        EXPECT_EQ(errno, c.error);
    }
}

// Calls execl with the first count of 65 arguments, "sh" "-c" "echo $# > count.txt"
// and "sh" first, so that the shell counts the rest.
int ExeclWith(int count) {
    std::vector<const char*> a = {"sh", "-c", "echo $# > count.txt", "sh"};
    a.resize(65, "x");
    for (int i = count; i < 65; ++i) a[static_cast<std::size_t>(i)] = nullptr;
    // The arguments behind the first null pointer are never read.
    return process::execl("/bin/sh", a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9],
                          a[10], a[11], a[12], a[13], a[14], a[15], a[16], a[17], a[18], a[19],
                          a[20], a[21], a[22], a[23], a[24], a[25], a[26], a[27], a[28], a[29],
                          a[30], a[31], a[32], a[33], a[34], a[35], a[36], a[37], a[38], a[39],
                          a[40], a[41], a[42], a[43], a[44], a[45], a[46], a[47], a[48], a[49],
                          a[50], a[51], a[52], a[53], a[54], a[55], a[56], a[57], a[58], a[59],
                          a[60], a[61], a[62], a[63], a[64], static_cast<char*>(nullptr));
}

// The argument list holds 64 arguments, its own name included; one more is
// refused before anything starts.
TEST(HandOver, SixtyFourArgumentsReachTheProgramAndOneMoreIsRefused) {
    WorkDir dir;
    errno = 0;
    EXPECT_EQ(ExeclWith(65), -1);
    EXPECT_EQ(errno, E2BIG);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ExeclWith(64);
        _exit(99);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadBytes("count.txt"), "60\n");  // behind sh -c, the script and $0
}

}  // namespace
}  // namespace parvane
