// One writer at a time: a store waits for the settings file's lock, held
// here by another process. When the file it waited for has been replaced or
// removed in the meantime, it stores into the file the name has now. A wait
// of more than a moment says so on the screen, and Esc gives it up. The
// lock and the locks other programs take wait for each other.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>

#include "parvane/settings/profile.h"
#include "common/other_locks.h"
#include "common/settings_file.h"
#include "platform/platform.h"
#include "support/scripted_console.h"
#include "support/workdir.h"

namespace parvane {
namespace {

using namespace parvane::testing;
using namespace std::chrono_literals;
using settings_file::TemporaryFilesIn;
using settings_file::Written;

const char* const Ini = "VORN.INI";

const std::string Before = Written({"[Compile]", "CompileYN=TRUE", "CompileFile=C.EXE"});
const std::string Replacement =
    Written({"[Compile]", "CompileYN=TRUE", "CompileFile=OTHER.EXE", "[Extra]", "k=v"});

// True once process pid has the file with inode number inode open.
bool HasOpen(pid_t pid, ino_t inode) {
    std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* dir = ::opendir(fds.c_str());
    if (dir == nullptr) return false;
    bool found = false;
    while (dirent* entry = ::readdir(dir)) {
        struct ::stat info;
        if (entry->d_name[0] != '.' && ::stat((fds + "/" + entry->d_name).c_str(), &info) == 0 &&
            info.st_ino == inode)
            found = true;
    }
    ::closedir(dir);
    return found;
}

// Waits up to limit for the child to end; its exit code, or -1 when it had
// to be killed or did not end by itself.
int WaitChild(pid_t child, std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(10ms);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// This process holds the settings file's lock.
class HeldLock {
public:
    HeldLock() : stream_(fopen(Ini, "r+")) {
        EXPECT_NE(stream_, nullptr);
        if (stream_) {
            EXPECT_EQ(files::Lock(stream_, files::Forever), files::LockState::Locked);
        }
    }
    ~HeldLock() { Release(); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    void Release() {
        if (stream_) fclose(stream_);
        stream_ = nullptr;
    }
    // In a child: its copy of the descriptor goes, the parent's lock stays.
    void ForgetInChild() { Release(); }

private:
    FILE* stream_;
};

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
    struct ::stat info;
    ASSERT_EQ(::stat(Ini, &info), 0);
    HeldLock held;

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        held.ForgetInChild();
        ScriptedConsole console;
        StoreFailure failure = StoreShowingFailure("Compile", "CompileYN", "FALSE", Ini);
        ::_exit(failure == StoreFailure::None ? 0 : 1);
    }
    bool opened = false;
    for (int i = 0; i < 500 && !opened; ++i) {
        opened = HasOpen(child, info.st_ino);
        if (!opened) std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(opened) << "the store never opened the file";
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(ReadBytes(Ini), Before) << "stored while another held the lock";

    if (c.meanwhile == Meanwhile::Replaced) {
        WriteBytes("VORN.NEW", Replacement);
        ASSERT_EQ(::rename("VORN.NEW", Ini), 0);
    } else if (c.meanwhile == Meanwhile::Removed) {
        ASSERT_EQ(::unlink(Ini), 0);
    }
    held.Release();

    EXPECT_EQ(WaitChild(child, 10s), 0) << "the store failed";
    EXPECT_EQ(ReadBytes(Ini), c.after);
    EXPECT_EQ(TemporaryFilesIn("."), "");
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

// ---------------------------------------------------------------- waits that speak

const char* const Waiting = "-[Please Wait]-\nVORN.INI is in use by another program.\n";
const char* const EscGivesUp = "Press Esc to give up.";
const char* const GaveUp = "VORN.INI is in use by another program. The setting was not stored.";

struct WaitCase {
    const char* name;
    std::chrono::milliseconds hold;  // 0: for as long as the store runs
    std::string keys;                // typed once the store says that it waits
    bool endsInput;                  // no key comes after those
    StoreFailure failure;
    bool saysItWaits;
};

void PrintTo(const WaitCase& c, std::ostream* out) { *out << c.name; }

class LockWaitTest : public ::testing::TestWithParam<WaitCase> {};

// Another process holds the lock for a while, or for ever. A child stores a
// value; its screen and its result come back through a pipe. A wait of a
// moment says nothing; a longer one says that the file is in use and that
// Esc gives up, and then either the store completes when the lock comes
// free, or Esc gives up and leaves the old file byte for byte.
TEST_P(LockWaitTest, LongWaitsSayWhyAndEscGivesUp) {
    const WaitCase& c = GetParam();
    WorkDir dir;
    WriteBytes(Ini, Before);
    HeldLock held;
    int report[2];
    ASSERT_EQ(::pipe(report), 0);

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        held.ForgetInChild();
        ::close(report[0]);
        std::string screen;
        int code = 0;
        try {
            ScriptedConsole console;
            console.TypeWhenShown(EscGivesUp, c.keys);
            console.TypeWhenShown("was not stored", "x");  // ends the message screen
            if (c.endsInput) console.EndInput();
            StoreFailure failure = StoreShowingFailure("Compile", "CompileYN", "FALSE", Ini);
            code = static_cast<int>(failure);
            screen = console.Screen();
        } catch (...) {
            code = 100;
        }
        ssize_t written = ::write(report[1], screen.data(), screen.size());
        ::_exit(written == static_cast<ssize_t>(screen.size()) ? code : 101);
    }
    ::close(report[1]);
    if (c.hold.count() > 0) {
        std::this_thread::sleep_for(c.hold);
        held.Release();
    }
    int code = WaitChild(child, 20s);
    held.Release();
    std::string screen;
    char chunk[512];
    for (ssize_t got; (got = ::read(report[0], chunk, sizeof chunk)) > 0;)
        screen.append(chunk, got);
    ::close(report[0]);

    EXPECT_EQ(code, static_cast<int>(c.failure)) << screen;
    EXPECT_EQ(screen.find(Waiting) != std::string::npos, c.saysItWaits) << screen;
    EXPECT_EQ(screen.find(EscGivesUp) != std::string::npos, c.saysItWaits) << screen;
    EXPECT_EQ(screen.find(GaveUp) != std::string::npos, c.failure == StoreFailure::InUse) << screen;
    EXPECT_EQ(ReadBytes(Ini), c.failure == StoreFailure::None
                                  ? Written({"[Compile]", "CompileYN=FALSE", "CompileFile=C.EXE"})
                                  : Before);
    EXPECT_EQ(TemporaryFilesIn("."), "");
}

INSTANTIATE_TEST_SUITE_P(
    Holds, LockWaitTest,
    ::testing::Values(
        WaitCase{"AMomentSaysNothing", 300ms, "", false, StoreFailure::None, false},
        WaitCase{"ThreeSecondsSaysSoAndStores", 3000ms, "", false, StoreFailure::None, true},
        // Other keys do not give up, nor does an extended key whose scan code
        // is Esc's code.
        WaitCase{"OtherKeysWaitOn", 3000ms, std::string("n\r\0\x1bq", 5), false, StoreFailure::None,
                 true},
        WaitCase{"ForEverEscGivesUp", 0ms, "\x1b", false, StoreFailure::InUse, true},
        // Input that ends gives up as Esc does, also after other keys.
        WaitCase{"ForEverEndOfInputGivesUp", 0ms, "n", true, StoreFailure::InUse, true}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------- other programs' locks

// A child process that holds a lock of the settings file until it is
// killed: take runs in the child and says whether it holds the lock.
class LockHolder {
public:
    template <typename Take>
    explicit LockHolder(Take take) {
        int report[2];
        if (::pipe(report) != 0) return;
        child_ = ::fork();
        if (child_ == 0) {
            ::close(report[0]);
            char held = take() ? 'y' : 'n';
            if (::write(report[1], &held, 1) != 1) ::_exit(1);
            for (;;) ::pause();
        }
        ::close(report[1]);
        pollfd ready{report[0], POLLIN, 0};
        char held = 'n';
        if (child_ > 0 && ::poll(&ready, 1, 10000) == 1 && ::read(report[0], &held, 1) == 1)
            holds_ = held == 'y';
        ::close(report[0]);
    }
    ~LockHolder() { Kill(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool Holds() const { return holds_; }
    // Kills the child and waits until it has ended, its files closed.
    void Kill() {
        if (child_ <= 0) return;
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
        child_ = -1;
    }

private:
    pid_t child_ = -1;
    bool holds_ = false;
};

using other_locks::Kind;
using other_locks::Took;
using other_locks::TryTake;

class OtherLockTest : public ::testing::TestWithParam<other_locks::KindCase> {};

// Another program holds a lock of the settings file, of its own kind: a
// store's lock is refused, also after a wait, until that program ends. A
// refused lock keeps nothing of itself: another program's flock is free.
TEST_P(OtherLockTest, KeepsAStoresLockOutUntilItsProgramEnds) {
    const Kind kind = GetParam().kind;
    WorkDir dir;
    WriteBytes(Ini, Before);
    LockHolder other([kind] {
        int fd = ::open(Ini, O_RDWR);
        return fd >= 0 && TryTake(kind, fd) == Took::Taken;
    });
    ASSERT_TRUE(other.Holds());
    FILE* stream = fopen(Ini, "r+");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(files::TryLock(stream), files::LockState::Busy);
    EXPECT_EQ(files::Lock(stream, 200), files::LockState::Busy);
    if (kind != Kind::Flock) {
        int probe = ::open(Ini, O_RDWR);
        EXPECT_EQ(TryTake(Kind::Flock, probe), Took::Taken) << "a refused lock kept its flock";
        ::close(probe);
    }
    other.Kill();
    EXPECT_EQ(files::TryLock(stream), files::LockState::Locked);
    fclose(stream);
    EXPECT_EQ(ReadBytes(Ini), Before);
}

// A store holds the lock and reads the settings, which opens and closes the
// file again: every other kind of lock is refused until the store's process
// ends, and then is free.
TEST_P(OtherLockTest, IsKeptOutByAStoresLockUntilTheStoreEnds) {
    const Kind kind = GetParam().kind;
    WorkDir dir;
    WriteBytes(Ini, Before);
    LockHolder store([] {
        FILE* stream = fopen(Ini, "r+");
        if (stream == nullptr || files::Lock(stream, files::Forever) != files::LockState::Locked)
            return false;
        char value[16];
        GetPrivateProfileString("Compile", "CompileYN", "", value, sizeof value, Ini);
        return std::string(value) == "TRUE";
    });
    ASSERT_TRUE(store.Holds());
    int fd = ::open(Ini, O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(TryTake(kind, fd), Took::Busy) << "the store's lock was not seen";
    store.Kill();
    EXPECT_EQ(TryTake(kind, fd), Took::Taken) << "the lock outlived its process";
    ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OtherLockTest, ::testing::ValuesIn(other_locks::Kinds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace parvane
