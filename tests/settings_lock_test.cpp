// One writer at a time: a store waits for the settings file's lock, held
// here through another opening of the file, as another copy of the program
// holds it. When the file it waited for has been replaced or removed in the
// meantime, it stores into the file the name has now. A wait of more than a
// moment says so on the screen, and Esc gives it up. The lock and the
// locks other programs take wait for each other.
//
// The store waits on the console's clock: the scripted console's stands
// still but for the pauses the store makes, and the holder of the lock acts
// at times of that clock. So nothing here sleeps, and the times are exact.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "parvane/settings/profile.h"
#include "common/other_locks.h"
#include "common/settings_file.h"
#include "platform/platform.h"
#include "support/scripted_console.h"
#include "support/workdir.h"

namespace parvane {
namespace {

using namespace parvane::testing;
using settings_file::TemporaryFilesIn;
using settings_file::Written;

const char* const Ini = "VORN.INI";

const std::string Before = Written({"[Compile]", "CompileYN=TRUE", "CompileFile=C.EXE"});
const std::string Replacement =
    Written({"[Compile]", "CompileYN=TRUE", "CompileFile=OTHER.EXE", "[Extra]", "k=v"});

// The settings file's lock, held through an opening of its own: the lock
// keeps out every other opening, this process's too, as it keeps out
// another process.
class HeldLock {
public:
    HeldLock() : stream_(fopen(Ini, "r+")) {
        EXPECT_NE(stream_, nullptr);
        if (stream_) {
            EXPECT_EQ(files::TryLock(stream_), files::LockState::Locked);
        }
    }
    ~HeldLock() { Release(); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    void Release() {
        if (stream_) fclose(stream_);
        stream_ = nullptr;
    }

private:
    FILE* stream_;
};

// A scripted console on whose clock things happen: each act runs once, in
// the pause that brings the clock to its time. The clock reads the
// milliseconds the store has paused so far. A store that waits a minute of
// it is taken for one that never stops, and one that is still at it after
// ten real seconds for one that waits on another clock.
class ClockedConsole : public ScriptedConsole {
public:
    ClockedConsole() : started_(std::chrono::steady_clock::now()) {}
    void At(unsigned long long ms, std::function<void()> act) {
        acts_.emplace_back(ms, std::move(act));
    }
    // The clock when text first stood whole on the screen; -1: never.
    long long ShownAt(const std::string& text) const {
        std::size_t at = Screen().find(text);
        if (at == std::string::npos) return -1;
        for (const auto& [length, ms] : writes_)
            if (length >= at + text.size()) return static_cast<long long>(ms);
        return -1;
    }

    void Sleep(unsigned milliseconds) override {
        ScriptedConsole::Sleep(milliseconds);
        for (auto& [ms, act] : acts_) {
            if (act && ClockMs() >= ms) std::exchange(act, nullptr)();
        }
        if (ClockMs() > 60000) throw std::runtime_error("the store waited a minute");
    }
    void Write(const char* text, std::size_t length) override {
        ScriptedConsole::Write(text, length);
        writes_.emplace_back(Screen().size(), ClockMs());
    }
    unsigned long long ClockMs() override {
        if (std::chrono::steady_clock::now() - started_ > std::chrono::seconds(10))
            throw std::runtime_error("the store waits on a clock other than the console's");
        return ScriptedConsole::ClockMs();
    }

private:
    std::chrono::steady_clock::time_point started_;
    std::vector<std::pair<unsigned long long, std::function<void()>>> acts_;
    std::vector<std::pair<std::size_t, unsigned long long>> writes_;  // screen length, clock
};

// ---------------------------------------------------------------- the lock's wait

// The pauses a wait for the lock made, and the holder that lets go in one
// of them (0: never).
std::vector<unsigned> g_pauses;
HeldLock* g_holder = nullptr;
std::size_t g_releaseAtPause = 0;

void RecordPause(unsigned milliseconds) {
    g_pauses.push_back(milliseconds);
    if (g_holder != nullptr && g_pauses.size() == g_releaseAtPause) g_holder->Release();
}

// A pause that passes no time, for a wait whose length does not matter.
void NoPause(unsigned) {}

// A wait with a limit tries until its pauses add up to the limit, and once
// more then; one without a limit tries until the lock comes free. Each
// pause is the caller's.
TEST(LockTest, AWaitPassesItsTimeInTheCallersPauses) {
    WorkDir dir;
    WriteBytes(Ini, Before);
    HeldLock held;
    FILE* stream = fopen(Ini, "r+");
    ASSERT_NE(stream, nullptr);
    const struct {
        unsigned limit;
        std::size_t releaseAt;  // the pause in which the holder lets go; 0: never
        files::LockState::Type state;
        std::vector<unsigned> pauses;
    } cases[] = {
        {0, 0, files::LockState::Busy, {}},
        {25, 0, files::LockState::Busy, {10, 10, 5}},
        {30, 0, files::LockState::Busy, {10, 10, 10}},
        {files::Forever, 4, files::LockState::Locked, {10, 10, 10, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        g_pauses.clear();
        g_holder = &held;
        g_releaseAtPause = c.releaseAt;
        EXPECT_EQ(files::Lock(stream, c.limit, RecordPause), c.state);
        // A wait that paused otherwise would never see the holder let go below.
        ASSERT_EQ(g_pauses, c.pauses);
    }
    g_holder = nullptr;
    fclose(stream);
}

// ---------------------------------------------------------------- the file the name has now

enum class Meanwhile { Nothing, Replaced, Removed };

struct LockCase {
    const char* name;
    Meanwhile meanwhile;  // what the holder of the lock does to the file
    std::string after;
};

void PrintTo(const LockCase& c, std::ostream* out) { *out << c.name; }

class LockRecheckTest : public ::testing::TestWithParam<LockCase> {};

// The lock is held while the store of the compile flag waits for it. After
// a while the holder replaces or removes the file (as another copy's
// store, or a user, would) and lets go: the value lands in the file the
// name has now, and nothing of the old file comes back.
TEST_P(LockRecheckTest, StoreWaitsAndWritesTheFileTheNameHasNow) {
    const LockCase& c = GetParam();
    WorkDir dir;
    WriteBytes(Ini, Before);
    HeldLock held;
    ClockedConsole console;
    bool waited = false;
    std::string whileHeld;
    console.At(100, [&] {
        waited = true;
        whileHeld = ReadBytes(Ini);
        if (c.meanwhile == Meanwhile::Replaced) {
            WriteBytes("VORN.NEW", Replacement);
            ASSERT_EQ(std::rename("VORN.NEW", Ini), 0);
        } else if (c.meanwhile == Meanwhile::Removed) {
            ASSERT_EQ(::unlink(Ini), 0);
        }
        held.Release();
    });

    EXPECT_EQ(StoreShowingFailure("Compile", "CompileYN", "FALSE", Ini), StoreFailure::None);
    EXPECT_TRUE(waited) << "the store never waited for the lock";
    EXPECT_EQ(whileHeld, Before) << "stored while another held the lock";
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
    unsigned long long hold;  // milliseconds; 0: for as long as the store runs
    std::string keys;         // typed once the store says that it waits
    bool endsInput;           // no key comes after those
    StoreFailure::Type failure;
    bool saysItWaits;
};

void PrintTo(const WaitCase& c, std::ostream* out) { *out << c.name; }

class LockWaitTest : public ::testing::TestWithParam<WaitCase> {};

// The lock is held for a while, or for ever, while a value is stored. A
// wait of a moment says nothing; one of more than a second says that the
// file is in use and that Esc gives up, and then either the store
// completes when the lock comes free, or Esc gives up and leaves the old
// file byte for byte.
TEST_P(LockWaitTest, LongWaitsSayWhyAndEscGivesUp) {
    const WaitCase& c = GetParam();
    WorkDir dir;
    WriteBytes(Ini, Before);
    HeldLock held;
    ClockedConsole console;
    console.TypeWhenShown(EscGivesUp, c.keys);
    console.TypeWhenShown("was not stored", "x");  // ends the message screen
    if (c.endsInput) console.EndInput();
    if (c.hold > 0) console.At(c.hold, [&] { held.Release(); });

    EXPECT_EQ(StoreShowingFailure("Compile", "CompileYN", "FALSE", Ini), c.failure);
    const std::string screen = console.Screen();
    EXPECT_EQ(screen.find(Waiting) != std::string::npos, c.saysItWaits) << screen;
    EXPECT_EQ(screen.find(EscGivesUp) != std::string::npos, c.saysItWaits) << screen;
    EXPECT_EQ(screen.find(GaveUp) != std::string::npos, c.failure == StoreFailure::InUse) << screen;
    // The quiet wait is a second long; a lock that comes free is taken at once.
    if (c.saysItWaits) {
        EXPECT_EQ(console.ShownAt(Waiting), 1000);
    }
    if (c.failure == StoreFailure::None) {
        EXPECT_EQ(console.ClockMs(), c.hold);
    }
    EXPECT_EQ(ReadBytes(Ini), c.failure == StoreFailure::None
                                  ? Written({"[Compile]", "CompileYN=FALSE", "CompileFile=C.EXE"})
                                  : Before);
    EXPECT_EQ(TemporaryFilesIn("."), "");
}

INSTANTIATE_TEST_SUITE_P(
    Holds, LockWaitTest,
    ::testing::Values(
        WaitCase{"AMomentSaysNothing", 300, "", false, StoreFailure::None, false},
        WaitCase{"ThreeSecondsSaysSoAndStores", 3000, "", false, StoreFailure::None, true},
        // Other keys do not give up, nor does an extended key whose scan code
        // is Esc's code.
        WaitCase{"OtherKeysWaitOn", 3000, std::string("n\r\0\x1bq", 5), false, StoreFailure::None,
                 true},
        WaitCase{"ForEverEscGivesUp", 0, "\x1b", false, StoreFailure::InUse, true},
        // Input that ends gives up as Esc does, also after other keys.
        WaitCase{"ForEverEndOfInputGivesUp", 0, "n", true, StoreFailure::InUse, true}),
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
    EXPECT_EQ(files::Lock(stream, 200, NoPause), files::LockState::Busy);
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
