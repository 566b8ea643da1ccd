// The replace through a name aside (platform/files/aside.h), which the
// Windows and the DOS side share, run here against a fake file system: a
// fault or a crash at every step it takes, names kept busy, an opener that
// finds a replace half done. Whatever happens, the file's name leads to the
// old file or the new one, whole, once the opener has looked.
#include "platform/files/aside.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace {

namespace aside = files::aside;
namespace Step = aside::Step;

// The process dies at a step.
struct Crash {};

// Files by name, what each holds, and the faults to come.
struct FakeDisk {
    std::map<std::string, std::string> files;
    int steps = 0;       // moves and removals so far
    int failAt = 0;      // the step that fails (EIO), 0: none
    int secondFail = 0;  // another one
    int crashAt = 0;     // the step at which the process dies, 0: none
    int busyMoves = 0;   // moves to the aside name that find it busy first
    // Another process has the aside file open until then: its removal
    // succeeds, but the name stays until that handle closes (wine).
    std::uint64_t asideHeldUntil = 0;
    bool asideRemoved = false;
    // Names where something stands that is no file a replace left there (a
    // directory, a link, a file the user keeps).
    std::set<std::string> others;
    std::uint64_t now = 0;
    // Another copy's replace ends meanwhile: at this time the name gets
    // this file (0: never).
    std::uint64_t arrivesAt = 0;
    std::string arriving;
    // Another copy's replace moves the name's file aside at this look at a
    // name (1: the first; 0: never).
    int looks = 0;
    int movedAsideAtLook = 0;

    std::optional<std::string> At(const std::string& name) const {
        auto found = files.find(name);
        if (found == files.end()) return std::nullopt;
        return found->second;
    }
};

FakeDisk* g_disk = nullptr;

const std::string Settings = "VORN.INI";
const std::string New = "~parvane.tmp";
const std::string Aside = "VORN.INI.aside";

struct FakeSide {
    using Name = std::string;
    static bool AsideName(const Name& name, Name& aside) {
        aside = name + ".aside";
        return true;
    }
    static bool Exists(const Name& name) {
        if (++g_disk->looks == g_disk->movedAsideAtLook) {
            g_disk->files[Aside] = g_disk->files[Settings];
            g_disk->files.erase(Settings);
        }
        return g_disk->files.count(name) != 0;
    }
    static aside::Found::Type Look(const Name& aside, const Name&) {
        if (!Exists(aside)) return aside::Found::Nothing;
        if (g_disk->others.count(aside) != 0) return aside::Found::Other;
        // A file whose delete waits for another handle can't be opened.
        if (aside == Aside && g_disk->asideRemoved) return aside::Found::Busy;
        return aside::Found::Leftover;
    }
    // A step that changes the disk: it may crash or fail.
    static bool Faulty() {
        int step = ++g_disk->steps;
        if (step == g_disk->crashAt) throw Crash{};
        if (step != g_disk->failAt && step != g_disk->secondFail) return false;
        errno = EIO;
        return true;
    }
    static Step::Type Move(const Name& from, const Name& to) {
        if (Faulty()) return Step::Failed;
        if (to == Aside && g_disk->busyMoves > 0) {
            --g_disk->busyMoves;
            errno = EACCES;
            return Step::Busy;
        }
        if (!Exists(from) || Exists(to)) {
            errno = Exists(to) ? EEXIST : ENOENT;
            return Step::Failed;
        }
        g_disk->files[to] = g_disk->files[from];
        g_disk->files.erase(from);
        return Step::Done;
    }
    static Step::Type Remove(const Name& name) {
        if (Faulty()) return Step::Failed;
        if (name == Aside && g_disk->now < g_disk->asideHeldUntil)
            g_disk->asideRemoved = true;
        else
            g_disk->files.erase(name);
        return Step::Done;
    }
    static std::uint64_t NowMs() { return g_disk->now; }
    static void Pause() {
        ++g_disk->now;
        if (g_disk->asideRemoved && g_disk->now >= g_disk->asideHeldUntil) {
            g_disk->files.erase(Aside);
            g_disk->asideRemoved = false;
        }
        if (g_disk->arrivesAt != 0 && g_disk->now == g_disk->arrivesAt)
            g_disk->files[Settings] = g_disk->arriving;
    }
};

class AsideTest : public ::testing::Test {
protected:
    AsideTest() { g_disk = &disk; }
    ~AsideTest() override { g_disk = nullptr; }

    // The old file at its name, the new one beside it, and a stale aside
    // file when asked.
    void Start(bool stale) {
        disk = FakeDisk{};
        disk.files[Settings] = "old";
        disk.files[New] = "new";
        if (stale) disk.files[Aside] = "older";
    }
    bool Replace() { return aside::Replace<FakeSide>(New, Settings); }
    bool Recover() { return aside::Recover<FakeSide>(Settings); }

    // Calls check(step, steps) once for every step a replace takes, with
    // and without a stale aside file, each time on a fresh start.
    template <class Check>
    void AtEveryStep(Check check) {
        for (bool stale : {false, true}) {
            Start(stale);
            ASSERT_TRUE(Replace());
            const int steps = disk.steps;
            for (int step = 1; step <= steps; ++step) {
                SCOPED_TRACE((stale ? "stale, step " : "step ") + std::to_string(step));
                Start(stale);
                check(step, steps);
            }
        }
    }

    FakeDisk disk;
};

TEST_F(AsideTest, TheNewFileTakesTheNameAndNothingIsLeftBeside) {
    for (bool stale : {false, true}) {
        SCOPED_TRACE(stale ? "stale aside file" : "none");
        Start(stale);
        EXPECT_TRUE(Replace());
        EXPECT_EQ(disk.files, (std::map<std::string, std::string>{{Settings, "new"}}));
    }
    // Without an old file the new one just takes the free name.
    Start(false);
    disk.files.erase(Settings);
    EXPECT_TRUE(Replace());
    EXPECT_EQ(disk.files, (std::map<std::string, std::string>{{Settings, "new"}}));
}

// A step that fails: the replace says so and the name keeps the old file,
// with the new one still there for the caller to remove; only a failure to
// remove the old file at the very end leaves the replace done, with a stale
// aside file that the next replace removes.
TEST_F(AsideTest, AFailureAtAnyStepChangesNothing) {
    AtEveryStep([&](int step, int steps) {
        disk.failAt = step;
        errno = 0;
        if (Replace()) {
            EXPECT_EQ(step, steps) << "only the last step may fail unseen";
            EXPECT_EQ(disk.At(Settings), "new");
            EXPECT_EQ(disk.At(Aside), "old");
            disk.files[New] = "newer";
            EXPECT_TRUE(Replace());
            EXPECT_EQ(disk.files, (std::map<std::string, std::string>{{Settings, "newer"}}));
        } else {
            EXPECT_EQ(errno, EIO);
            EXPECT_EQ(disk.At(Settings), "old");
            EXPECT_EQ(disk.At(New), "new");
        }
    });
}

// The new file can't take the name, and the old one can't go back: it is
// whole at its aside name, and the next opener puts it back.
TEST_F(AsideTest, AnOldFileThatCannotGoBackIsPutBackByTheOpener) {
    Start(false);
    disk.failAt = 2;      // the new file to the name
    disk.secondFail = 3;  // the old one back
    EXPECT_FALSE(Replace());
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(disk.At(Settings), std::nullopt);
    EXPECT_EQ(disk.At(Aside), "old");
    EXPECT_TRUE(Recover());
    EXPECT_EQ(disk.At(Settings), "old");
    EXPECT_EQ(disk.At(Aside), std::nullopt);
}

// The process dies at any step: what the name leads to once the opener has
// looked is the old file or the new one, and the next replace succeeds and
// leaves nothing beside.
TEST_F(AsideTest, ACrashAtAnyStepLeavesTheOldOrTheNewFile) {
    AtEveryStep([&](int step, int) {
        disk.crashAt = step;
        EXPECT_THROW(Replace(), Crash);
        disk.crashAt = 0;
        if (!disk.At(Settings)) {
            EXPECT_TRUE(Recover());
        }
        std::optional<std::string> now = disk.At(Settings);
        EXPECT_TRUE(now == "old" || now == "new") << now.value_or("(none)");
        disk.files[New] = "newer";
        EXPECT_TRUE(Replace());
        EXPECT_EQ(disk.files, (std::map<std::string, std::string>{{Settings, "newer"}}));
    });
}

// The aside name is busy for a while: another copy is about to close the
// file it replaced before, or a reader still has the stale aside file open,
// so that its name outlives its removal. The replace tries again and
// succeeds; busy for good, it gives up after AsideWait with the old file in
// place.
TEST_F(AsideTest, ABusyAsideNameIsWaitedForUpToTheLimit) {
    constexpr std::uint64_t Never = ~std::uint64_t{0};
    const struct {
        const char* what;
        int busyMoves;
        std::uint64_t heldUntil;
        bool done;
    } cases[] = {
        {"moves refused for a while", 50, 0, true},
        {"removed aside file open for a while", 0, 50, true},
        {"moves refused for good", 1000000, 0, false},
        {"removed aside file open for good", 0, Never, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Start(true);
        disk.busyMoves = c.busyMoves;
        disk.asideHeldUntil = c.heldUntil;
        errno = 0;
        if (c.done) {
            EXPECT_TRUE(Replace()) << errno;
            EXPECT_EQ(disk.files, (std::map<std::string, std::string>{{Settings, "new"}}));
            EXPECT_GE(disk.now, 50u);
            continue;
        }
        EXPECT_FALSE(Replace());
        EXPECT_EQ(errno, EACCES);
        EXPECT_EQ(disk.now, aside::AsideWait);
        EXPECT_EQ(disk.At(Settings), "old");
        EXPECT_EQ(disk.At(New), "new");
    }
}

// What no replace left at the aside name (a directory, a link, a file the
// user keeps) is never removed nor moved to the name: a replace fails
// before its first step and changes nothing, and an opener finds no file
// at once, without waiting for a replace that can't get past it.
TEST_F(AsideTest, WhatNoReplaceLeftAsideStaysAsItIs) {
    Start(false);
    disk.files[Aside] = "a directory";
    disk.others.insert(Aside);
    const auto before = disk.files;
    errno = 0;
    EXPECT_FALSE(Replace());
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(disk.steps, 0);
    EXPECT_EQ(disk.files, before);

    disk.files.erase(Settings);
    errno = 0;
    EXPECT_FALSE(Recover());
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(disk.steps, 0);
    EXPECT_EQ(disk.now, 0u) << "waited for a replace";
    EXPECT_EQ(disk.At(Aside), "a directory");
    EXPECT_EQ(disk.At(Settings), std::nullopt);

    // A replace that ends meanwhile is still seen.
    disk.files[Settings] = "new";
    EXPECT_TRUE(Recover());
}

// An opener that finds no file: with nothing aside it fails at once, and
// succeeds at once when a replace has brought a file meanwhile; with a file
// aside it waits for a replace to end, which may bring the new file (and
// then the aside file stays for that replace to remove); when none comes
// within AsideWait, the old file goes back.
TEST_F(AsideTest, AnOpenerWaitsForTheReplaceOrPutsTheOldFileBack) {
    disk = FakeDisk{};
    errno = 0;
    EXPECT_FALSE(Recover());
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(disk.now, 0u);
    EXPECT_TRUE(disk.files.empty());

    // The replace that moved the file aside has ended before the look.
    disk = FakeDisk{};
    disk.files[Settings] = "new";
    EXPECT_TRUE(Recover());
    EXPECT_EQ(disk.files, (std::map<std::string, std::string>{{Settings, "new"}}));
    EXPECT_EQ(disk.now, 0u);

    // It ended, and the next replace moved the file aside between the look
    // at the aside name and the look at the name.
    disk = FakeDisk{};
    disk.files[Settings] = "new";
    disk.movedAsideAtLook = 2;
    disk.arrivesAt = 5;
    disk.arriving = "newer";
    EXPECT_TRUE(Recover());
    EXPECT_EQ(disk.At(Settings), "newer");
    EXPECT_EQ(disk.now, 5u);

    disk = FakeDisk{};
    disk.files[Aside] = "old";
    disk.arrivesAt = 300;
    disk.arriving = "new";
    EXPECT_TRUE(Recover());
    EXPECT_EQ(disk.At(Settings), "new");
    EXPECT_EQ(disk.At(Aside), "old");
    EXPECT_EQ(disk.now, 300u);

    disk = FakeDisk{};
    disk.files[Aside] = "old";
    EXPECT_TRUE(Recover());
    EXPECT_EQ(disk.files, (std::map<std::string, std::string>{{Settings, "old"}}));
    EXPECT_EQ(disk.now, aside::AsideWait);
}

// An open that finds no file waits for the replace in flight; the open
// after it may meet the next replace in [aside]: the opener waits for that
// one too, a few times over, and then takes the file for missing rather
// than wait for ever.
TEST_F(AsideTest, AnOpenerThatMeetsTheNextReplaceWaitsForItToo) {
    const struct {
        int replaces;
        bool found;
    } cases[] = {{1, true}, {2, true}, {3, true}, {10, false}};
    for (const auto& [replaces, found_one] : cases) {
        SCOPED_TRACE(std::to_string(replaces) + " replaces back to back");
        disk = FakeDisk{};
        disk.files[Aside] = "old";
        disk.arrivesAt = 3;
        disk.arriving = "new 1";
        int opens = 0;
        auto open = [&]() -> const std::string* {
            // The first open finds the first replace in [aside]; each
            // after it, up to the last replace, meets the next one begun.
            if (++opens > 1 && opens <= replaces) {
                disk.files[Aside] = disk.files[Settings];
                disk.files.erase(Settings);
                disk.arrivesAt = disk.now + 3;
                disk.arriving = "new " + std::to_string(opens);
            }
            auto found = disk.files.find(Settings);
            if (found != disk.files.end()) return &found->second;
            errno = ENOENT;
            return nullptr;
        };
        auto name_of = [](std::string& name) {
            name = Settings;
            return true;
        };
        errno = 0;
        const std::string* got = aside::Open<FakeSide, const std::string>(open, name_of);
        if (found_one) {
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(*got, "new " + std::to_string(replaces));
            EXPECT_EQ(opens, replaces + 1);
        } else {
            EXPECT_EQ(got, nullptr);
            EXPECT_EQ(errno, ENOENT);
            EXPECT_EQ(opens, 1 + aside::detail::Looks);
        }
    }
}

}  // namespace
