// Storing settings through the real program the way users break it: the
// program killed in the middle of a large rewrite, a full disk, two copies
// storing at once, a settings file that is a link or has a mode of its own,
// and one that is no regular file at all.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/other_locks.h"
#include "e2e/support/messages.h"
#include "e2e/support/program_dir.h"

namespace parvane::e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr long Page = 4096;

const std::string NotWritten =
    "-[File Error]-\r\nCannot write the setting to VORN.INI. The disk may be full; the file "
    "is as it was.\r\n" +
    std::string(ScreenEnd);

// Lines of a section behind the program's own, so that every rewrite has
// much to carry: count lines of width characters, CR LF CR ends.
std::string Notes(int count, int width = 60) {
    std::string notes = "[Notes]\r\n\r";
    for (int i = 0; i < count; ++i) {
        std::string line = "n" + std::to_string(i) + "=";
        notes += line + std::string(static_cast<std::size_t>(width) - line.size(), 'x') + "\r\n\r";
    }
    return notes;
}

// The settings, then lines behind them up to exactly size bytes.
std::string SettingsOfSize(const std::string& settings, long size) {
    std::string bytes = settings + "[Notes]\r\n\r";
    while (static_cast<long>(bytes.size()) + 3 < size) {
        long room = size - static_cast<long>(bytes.size()) - 3;
        // Leave no remainder of one or two bytes, which no line can fill.
        long text = room <= 200 ? room : (room - 200 < 3 ? 190 : 200);
        bytes += std::string(static_cast<std::size_t>(text), 'p') + "\r\n\r";
    }
    return bytes;
}

long Pages(long bytes) { return (bytes + Page - 1) / Page; }

// From the main menu to the configuration menu.
void OpenConfiguration(PtySession& session) {
    ASSERT_TRUE(session.TakeUntil("Choice: ")) << session.Output();
    session.Send("2");
    ASSERT_TRUE(session.TakeUntil("-[Configuration]-")) << session.Output();
    ASSERT_TRUE(session.TakeUntil("Choice: ")) << session.Output();
}

// Back at the configuration menu after a store that showed no message.
void BackAtConfiguration(PtySession& session) {
    ASSERT_TRUE(session.TakeUntil("-[Configuration]-")) << session.Output();
    ASSERT_TRUE(session.TakeUntil("Choice: ")) << session.Output();
}

// At the configuration menu: the output path prompt, the stored value erased
// and value typed, Enter not yet.
void TypeOutputPath(PtySession& session, const std::string& stored, const std::string& value) {
    session.Send("2");
    ASSERT_TRUE(session.TakeUntil("File Name: " + stored)) << session.Output();
    session.Send(std::string(stored.size(), '\x7f') + value);
}

class SettingsStoreTest : public ProgramDirTest {
protected:
    // The temporary files in dir or a folder of it (TemporaryFilesIn).
    std::string TemporaryFiles(const std::string& folder = ".") const {
        return settings_file::TemporaryFilesIn((dir / folder).string());
    }
};

// ---------------------------------------------------------------- killed

enum class Kill { Signal9, Term, CtrlC, HangUp };

struct KillCase {
    const char* name;
    Kill how;
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

class SettingsKillTest : public SettingsStoreTest, public ::testing::WithParamInterface<KillCase> {
protected:
    // Starts the program and brings it to the compile-flag question.
    void AskFlag(PtySession& session) {
        ASSERT_TRUE(Start(session));
        ASSERT_NO_FATAL_FAILURE(OpenConfiguration(session));
        session.Send("3");
        ASSERT_TRUE(session.TakeUntil("[Y/N]? ")) << session.Output();
    }

    static void Stop(PtySession& session, Kill how) {
        switch (how) {
        case Kill::Signal9: session.Signal(SIGKILL); break;
        case Kill::Term: session.Signal(SIGTERM); break;
        case Kill::CtrlC: session.Send("\x03"); break;
        case Kill::HangUp: session.CloseTerminal(); break;
        }
    }
};

// The flag is switched in a file of megabytes, and the program is ended at a
// random moment of the store: the file is the old one or the new one, byte
// for byte, every time; the next store replaces what a killed one left.
TEST_P(SettingsKillTest, FileIsTheOldOrTheNewByteForByte) {
    const KillCase& c = GetParam();
    const std::string notes = Notes(16000);
    auto file = [&](bool compile) {
        return Settings("bids.txt", "out.asp", compile ? "TRUE" : "FALSE", "comp.sh") + notes;
    };
    Write(dir / "bids.txt", "A1\r\n");
    bool compile = true;
    Write(dir / "VORN.INI", file(compile));

    // How long a whole store takes here.
    Clock::duration storing;
    {
        PtySession session;
        ASSERT_NO_FATAL_FAILURE(AskFlag(session));
        auto start = Clock::now();
        session.Send("y");
        ASSERT_NO_FATAL_FAILURE(BackAtConfiguration(session));
        storing = Clock::now() - start;
        ASSERT_NO_FATAL_FAILURE(ExitFromConfiguration(session));
        compile = !compile;
        ASSERT_EQ(Read(dir / "VORN.INI"), file(compile));
    }

    std::mt19937 random(20261222);
    auto longest = std::chrono::duration_cast<std::chrono::microseconds>(storing * 5 / 4);
    std::uniform_int_distribution<long> moment(0, longest.count());
    int old_kept = 0, new_kept = 0, left_temporary = 0;
    for (int round = 0; round < 30 && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string before = file(compile);
        const std::string after = file(!compile);
        {
            PtySession session;
            ASSERT_NO_FATAL_FAILURE(AskFlag(session));
            session.Send("y");
            std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
            Stop(session, c.how);
            ASSERT_TRUE(session.WaitExit()) << session.Output();
        }
        const std::string now = Read(dir / "VORN.INI");
        ASSERT_TRUE(now == before || now == after) << "torn: " << now.size() << " bytes, old "
                                                   << before.size() << ", new " << after.size();
        if (now == after) {
            compile = !compile;
            ++new_kept;
        } else {
            ++old_kept;
        }
        if (!TemporaryFiles().empty()) ++left_temporary;
    }
    std::printf("store of %lld us ended at random: old file %d, new file %d, temporary file "
                "left %d\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::microseconds>(storing).count()),
                old_kept, new_kept, left_temporary);

    PtySession session;
    ASSERT_NO_FATAL_FAILURE(AskFlag(session));
    session.Send("y");
    ASSERT_NO_FATAL_FAILURE(BackAtConfiguration(session));
    ASSERT_NO_FATAL_FAILURE(ExitFromConfiguration(session));
    EXPECT_EQ(Read(dir / "VORN.INI"), file(!compile));
    EXPECT_EQ(TemporaryFiles(), "");
}

INSTANTIATE_TEST_SUITE_P(Stores, SettingsKillTest,
                         ::testing::Values(KillCase{"Kill", Kill::Signal9},
                                           KillCase{"Term", Kill::Term},
                                           KillCase{"CtrlC", Kill::CtrlC},
                                           KillCase{"HangUp", Kill::HangUp}),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------- full disk

// A tmpfs of a few pages, mounted where only the program sees it: it runs in
// a mount namespace of its own. Files on that disk are reached through the
// program's /proc entry while it runs. Empty when that can't be done here,
// with the reason.
std::string CannotMountPrivately(const fs::path& scratch) {
    if (geteuid() != 0) return "mounting needs root";
    if (access("/usr/bin/unshare", X_OK) != 0) return "no unshare";
    fs::create_directory(scratch);
    std::string command = "/usr/bin/unshare -m --propagation private /bin/sh -c "
                          "'mount -t tmpfs -o size=4096 tmpfs \"$0\"' " +
                          scratch.string() + " 2>/dev/null";
    int status = std::system(command.c_str());
    fs::remove(scratch);
    return status == 0 ? "" : "no private tmpfs can be mounted here";
}

struct DiskCase {
    const char* name;
    long size;  // of the old file; the store makes it one byte longer
};

void PrintTo(const DiskCase& c, std::ostream* os) { *os << c.name; }

class SettingsFullDiskTest : public SettingsStoreTest,
                             public ::testing::WithParamInterface<DiskCase> {};

// The disk has room for the old file and `free` pages more. The new file
// needs pages(size + 1) while the old one stands: with less room the store
// fails, says so, and leaves the old file and no temporary file; once room
// is made, the next store succeeds whole.
TEST_P(SettingsFullDiskTest, StoreWithoutRoomLeavesTheOldFile) {
    const DiskCase& c = GetParam();
    std::string why = CannotMountPrivately(dir / "probe");
    if (!why.empty()) GTEST_SKIP() << why;

    const std::string before =
        SettingsOfSize(Settings("bids.txt", "out.asp", "TRUE", "comp.sh"), c.size);
    ASSERT_EQ(static_cast<long>(before.size()), c.size);
    const std::string notes =
        before.substr(Settings("bids.txt", "out.asp", "TRUE", "comp.sh").size());
    const std::string flag_stored = Settings("bids.txt", "out.asp", "FALSE", "comp.sh") + notes;
    const std::string path_stored = Settings("bids.txt", "out.aspx", "TRUE", "comp.sh") + notes;
    const long needed = Pages(c.size + 1);
    const long ballast = needed;  // removed to make room
    fs::create_directory(dir / "stage");
    fs::create_directory(dir / "disk");
    Write(dir / "stage" / "VORN.INI", before);
    Write(dir / "stage" / "ballast", std::string(static_cast<std::size_t>(ballast * Page), 'b'));

    std::vector<long> frees = {0, needed - 2, needed - 1, needed};
    for (long free : frees) {
        if (free < 0) continue;
        SCOPED_TRACE("free pages " + std::to_string(free) + " of " + std::to_string(needed) +
                     " needed");
        long disk = (Pages(c.size) + ballast + free) * Page;
        SpawnOptions options;
        options.directory = dir.string();
        PtySession session;
        ASSERT_TRUE(session.Start(
            "/usr/bin/unshare",
            {"-m", "--propagation", "private", "/bin/sh", "-c",
             "mount -t tmpfs -o size=\"$1\" tmpfs \"$2\" && cp \"$3\"/VORN.INI \"$3\"/ballast "
             "\"$2\" && cd \"$2\" && exec \"$4\"",
             "sh", std::to_string(disk), (dir / "disk").string(), (dir / "stage").string(), Binary},
            options));
        ASSERT_NO_FATAL_FAILURE(OpenConfiguration(session));
        const fs::path on_disk = fs::path("/proc/" + std::to_string(session.Pid()) + "/root") /
                                 (dir / "disk").relative_path();
        ASSERT_EQ(Read(on_disk / "VORN.INI"), before);
        session.Send("3");
        ASSERT_TRUE(session.TakeUntil("[Y/N]? ")) << session.Output();
        session.Send("y");
        if (free >= needed) {
            ASSERT_NO_FATAL_FAILURE(BackAtConfiguration(session));
            EXPECT_EQ(Read(on_disk / "VORN.INI"), flag_stored);
        } else {
            ASSERT_TRUE(session.TakeUntil(NotWritten)) << session.Output();
            EXPECT_EQ(Read(on_disk / "VORN.INI"), before);
            EXPECT_EQ(settings_file::TemporaryFilesIn(on_disk.string()), "");
            fs::remove(on_disk / "ballast");
            // The key that ends the message chooses the output path.
            ASSERT_NO_FATAL_FAILURE(TypeOutputPath(session, "out.asp", "out.aspx"));
            session.Send("\r");
            ASSERT_NO_FATAL_FAILURE(BackAtConfiguration(session));
            EXPECT_EQ(Read(on_disk / "VORN.INI"), path_stored);
        }
        EXPECT_EQ(settings_file::TemporaryFilesIn(on_disk.string()), "");
        ASSERT_NO_FATAL_FAILURE(ExitFromConfiguration(session));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, SettingsFullDiskTest,
                         ::testing::Values(DiskCase{"NewFileFillsItsLastPage", 3 * Page - 1},
                                           DiskCase{"NewFileNeedsAnotherPage", 3 * Page},
                                           // Beyond one stream buffer of 64 KiB.
                                           DiskCase{"NewFileOutgrowsTheStreamBuffer", 16 * Page},
                                           DiskCase{"LargeFile", 40 * Page + 100}),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------- two copies

// Two copies in one directory store different keys at the same moment, round
// after round, into a file that takes a while to rewrite: every store of
// each is in the file, and every other line is as it was.
TEST_F(SettingsStoreTest, TwoCopiesStoringAtOnceKeepBothValues) {
    const std::string notes = Notes(4000);
    Write(dir / "bids.txt", "A1\r\n");
    std::string output = "out.asp";
    bool compile = true;
    Write(dir / "VORN.INI", Settings("bids.txt", output, "TRUE", "comp.sh") + notes);

    PtySession paths, flag;
    ASSERT_TRUE(Start(paths));
    ASSERT_TRUE(Start(flag));
    ASSERT_NO_FATAL_FAILURE(OpenConfiguration(paths));
    ASSERT_NO_FATAL_FAILURE(OpenConfiguration(flag));
    for (int round = 0; round < 20 && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Each store changes the length of its line, so each is a rewrite.
        std::string next =
            "out" + std::string(static_cast<std::size_t>(round % 4 + 1), 'x') + ".asp";
        ASSERT_NO_FATAL_FAILURE(TypeOutputPath(paths, output, next));
        flag.Send("3");
        ASSERT_TRUE(flag.TakeUntil("[Y/N]? ")) << flag.Output();
        paths.Send("\r");
        flag.Send("y");
        ASSERT_NO_FATAL_FAILURE(BackAtConfiguration(paths));
        ASSERT_NO_FATAL_FAILURE(BackAtConfiguration(flag));
        output = next;
        compile = !compile;
        ASSERT_EQ(Read(dir / "VORN.INI"),
                  Settings("bids.txt", output, compile ? "TRUE" : "FALSE", "comp.sh") + notes);
    }
    ASSERT_NO_FATAL_FAILURE(ExitFromConfiguration(paths));
    ASSERT_NO_FATAL_FAILURE(ExitFromConfiguration(flag));
    EXPECT_EQ(TemporaryFiles(), "");
}

// Two projects whose VORN.INI are links to two files of one folder, stored
// from both at the same moment, round after round, each store a rewrite:
// each file keeps its own settings, every store succeeds, and the folder
// holds the two files and nothing else.
TEST_F(SettingsStoreTest, LinkedFilesInOneFolderKeepTheirOwnContents) {
    struct Project {
        std::string name;
        bool compile = true;
        PtySession session;
        std::string File() const {
            return Settings(name + ".txt", name + ".asp", compile ? "TRUE" : "FALSE", "comp.sh") +
                   Notes(2000);
        }
    };
    Project projects[2];
    projects[0].name = "a";
    projects[1].name = "b";
    fs::create_directory(dir / "store");
    for (Project& p : projects) {
        fs::create_directory(dir / ("proj" + p.name));
        Write(dir / "store" / (p.name + ".ini"), p.File());
        fs::create_symlink("../store/" + p.name + ".ini", dir / ("proj" + p.name) / "VORN.INI");
        SpawnOptions options;
        options.directory = (dir / ("proj" + p.name)).string();
        ASSERT_TRUE(p.session.Start(Binary, {}, options));
        ASSERT_NO_FATAL_FAILURE(OpenConfiguration(p.session));
    }
    for (int round = 0; round < 40 && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (Project& p : projects) {
            p.session.Send("3");
            ASSERT_TRUE(p.session.TakeUntil("[Y/N]? ")) << p.session.Output();
        }
        for (Project& p : projects) p.session.Send("y");
        for (Project& p : projects) {
            SCOPED_TRACE(p.name);
            ASSERT_NO_FATAL_FAILURE(BackAtConfiguration(p.session));
            p.compile = !p.compile;
        }
        for (const Project& p : projects)
            ASSERT_EQ(Read(dir / "store" / (p.name + ".ini")), p.File()) << p.name;
    }
    for (Project& p : projects) ASSERT_NO_FATAL_FAILURE(ExitFromConfiguration(p.session));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir / "store"))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"a.ini", "b.ini"}));
}

// ---------------------------------------------------------------- what the file is

enum class Kind { ModeAndOwner, SymbolicLink, DanglingLink, HardLink, NewFile };

struct KeepCase {
    const char* name;
    Kind kind;
};

void PrintTo(const KeepCase& c, std::ostream* os) { *os << c.name; }

class SettingsKeepTest : public SettingsStoreTest,
                         public ::testing::WithParamInterface<KeepCase> {};

// A store that rewrites the file keeps what the file was: its mode and owner,
// a symbolic link as a link with its target rewritten. A second hard link
// keeps the old contents: the new file takes the place of this name only.
// A new file gets the mode of any new file.
TEST_P(SettingsKeepTest, RewriteKeepsWhatTheFileWas) {
    const KeepCase& c = GetParam();
    const bool root = geteuid() == 0;
    const std::string before = Settings("bids.txt", "out.asp", "TRUE", "comp.sh");
    const std::string after = Settings("bids.txt", "out.aspx", "TRUE", "comp.sh");
    fs::create_directory(dir / "conf");
    const fs::path real = c.kind == Kind::SymbolicLink || c.kind == Kind::DanglingLink
                              ? dir / "conf" / "real.ini"
                              : dir / "VORN.INI";
    if (c.kind != Kind::DanglingLink && c.kind != Kind::NewFile) {
        Write(real, before);
        ASSERT_EQ(chmod(real.c_str(), 02640), 0);
        if (root) {
            ASSERT_EQ(chown(real.c_str(), 1234, 5678), 0);
        }
    }
    if (c.kind == Kind::SymbolicLink || c.kind == Kind::DanglingLink)
        fs::create_symlink("conf/real.ini", dir / "VORN.INI");
    if (c.kind == Kind::HardLink) fs::create_hard_link(real, dir / "conf" / "backup.ini");
    mode_t mask = umask(0);
    umask(mask);

    PtySession session;
    ASSERT_TRUE(Start(session));
    ASSERT_NO_FATAL_FAILURE(OpenConfiguration(session));
    if (c.kind == Kind::DanglingLink || c.kind == Kind::NewFile) {
        ASSERT_NO_FATAL_FAILURE(TypeOutputPath(session, "", "out.aspx"));
    } else {
        ASSERT_NO_FATAL_FAILURE(TypeOutputPath(session, "out.asp", "out.aspx"));
    }
    session.Send("\r");
    ASSERT_NO_FATAL_FAILURE(BackAtConfiguration(session));
    ASSERT_NO_FATAL_FAILURE(ExitFromConfiguration(session));

    struct stat info {};
    ASSERT_EQ(stat(real.c_str(), &info), 0);
    if (c.kind == Kind::DanglingLink || c.kind == Kind::NewFile) {
        EXPECT_EQ(Read(real), settings_file::Written({"[FilePaths]", "OutputFile=out.aspx"}));
        EXPECT_EQ(info.st_mode & 07777, 0666 & ~mask);
    } else {
        EXPECT_EQ(Read(real), after);
        EXPECT_EQ(info.st_mode & 07777, 02640u);
        if (root) {
            EXPECT_EQ(info.st_uid, 1234u);
            EXPECT_EQ(info.st_gid, 5678u);
        }
    }
    if (c.kind == Kind::SymbolicLink || c.kind == Kind::DanglingLink) {
        ASSERT_TRUE(fs::is_symlink(dir / "VORN.INI"));
        EXPECT_EQ(fs::read_symlink(dir / "VORN.INI"), "conf/real.ini");
    }
    if (c.kind == Kind::HardLink) {
        EXPECT_EQ(Read(dir / "conf" / "backup.ini"), before);
    }
    EXPECT_EQ(TemporaryFiles(), "");
    EXPECT_EQ(TemporaryFiles("conf"), "");
}

INSTANTIATE_TEST_SUITE_P(Files, SettingsKeepTest,
                         ::testing::Values(KeepCase{"ModeAndOwner", Kind::ModeAndOwner},
                                           KeepCase{"SymbolicLink", Kind::SymbolicLink},
                                           KeepCase{"DanglingLink", Kind::DanglingLink},
                                           KeepCase{"HardLink", Kind::HardLink},
                                           KeepCase{"NewFile", Kind::NewFile}),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------- extended attributes

// Every extended attribute of a file, by name: user attributes, access
// lists (system.posix_acl_access), security labels.
std::map<std::string, std::string> Attributes(const fs::path& file) {
    std::map<std::string, std::string> found;
    char names[4096];
    ssize_t listed = listxattr(file.c_str(), names, sizeof names);
    for (const char* name = names; listed > 0 && name < names + listed;
         name += std::strlen(name) + 1) {
        char value[8192];
        ssize_t size = getxattr(file.c_str(), name, value, sizeof value);
        if (size >= 0) found[name] = std::string(value, static_cast<std::size_t>(size));
    }
    return found;
}

// A rewrite gives the new file every extended attribute of the old one,
// and its access list: two user attributes (one of some size) and an
// access list that grants another user and group, also on the file behind
// a link. Where the file system has none of these, the test says so.
TEST_F(SettingsStoreTest, RewriteKeepsExtendedAttributesAndTheAccessList) {
    if (access("/usr/bin/setfacl", X_OK) != 0) GTEST_SKIP() << "no setfacl (Debian's acl)";
    for (bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "through a link" : "the file itself");
        for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
        const fs::path real = dir / (linked ? "real.ini" : "VORN.INI");
        Write(real, Settings("bids.txt", "out.asp", "TRUE", "comp.sh"));
        if (linked) fs::create_symlink("real.ini", dir / "VORN.INI");
        const std::string big(3000, 'b');
        if (setxattr(real.c_str(), "user.parvane.note", "kept", 4, 0) != 0 ||
            setxattr(real.c_str(), "user.parvane.big", big.data(), big.size(), 0) != 0)
            GTEST_SKIP() << "no user attributes here: " << std::strerror(errno);
        std::string acl = "/usr/bin/setfacl -m u:4321:rw-,g:4322:r-- '" + real.string() + "'";
        if (std::system(acl.c_str()) != 0) GTEST_SKIP() << "no access lists here";
        const auto before = Attributes(real);
        ASSERT_EQ(before.count("system.posix_acl_access"), 1u);
        struct stat old {};
        ASSERT_EQ(stat(real.c_str(), &old), 0);

        PtySession session;
        ASSERT_TRUE(Start(session));
        ASSERT_NO_FATAL_FAILURE(OpenConfiguration(session));
        ASSERT_NO_FATAL_FAILURE(TypeOutputPath(session, "out.asp", "out.aspx"));
        session.Send("\r");
        ASSERT_NO_FATAL_FAILURE(BackAtConfiguration(session));
        ASSERT_NO_FATAL_FAILURE(ExitFromConfiguration(session));

        EXPECT_EQ(Read(real), Settings("bids.txt", "out.aspx", "TRUE", "comp.sh"));
        struct stat now {};
        ASSERT_EQ(stat(real.c_str(), &now), 0);
        EXPECT_NE(now.st_ino, old.st_ino) << "not rewritten";
        EXPECT_EQ(now.st_mode, old.st_mode);
        EXPECT_EQ(Attributes(real), before);
        EXPECT_EQ(TemporaryFiles(), "");
    }
}

// ---------------------------------------------------------------- backslashes

// A stored name has backslashes that separate folders; a link's target is
// a name of this system, in which a backslash is part of a name. VORN.INI
// leads to the file "x\y.ini", beside a folder x with a y.ini of its own:
// the batch run reads its settings and finds the bid sheet sub\bids.txt in
// the folder sub, and a store from the menu rewrites "x\y.ini" and leaves
// x/y.ini as it was.
TEST_F(SettingsStoreTest, ALinksBackslashIsPartOfANameAStoredOneSeparatesFolders) {
    fs::create_directory(dir / "x");
    fs::create_directory(dir / "sub");
    const std::string other = Settings("other.txt", "other.asp", "FALSE", "none");
    Write(dir / "x" / "y.ini", other);
    Write(dir / "x\\y.ini", Settings("sub\\bids.txt", "out.asp", "FALSE", "none"));
    fs::create_symlink("x\\y.ini", dir / "VORN.INI");
    Write(dir / "sub" / "bids.txt", "A1\r\n");

    PtySession batch;
    ASSERT_TRUE(Start(batch, {"run"}, Input::Closed));
    ASSERT_TRUE(batch.WaitExit()) << batch.Output();
    EXPECT_EQ(DescribeStatus(batch.Status()), "exit 0") << batch.Output();
    EXPECT_TRUE(fs::exists(dir / "out.asp"));

    PtySession session;
    ASSERT_TRUE(Start(session));
    ASSERT_NO_FATAL_FAILURE(OpenConfiguration(session));
    ASSERT_NO_FATAL_FAILURE(TypeOutputPath(session, "out.asp", "out.aspx"));
    session.Send("\r");
    ASSERT_NO_FATAL_FAILURE(BackAtConfiguration(session));
    ASSERT_NO_FATAL_FAILURE(ExitFromConfiguration(session));

    EXPECT_EQ(Read(dir / "x\\y.ini"), Settings("sub\\bids.txt", "out.aspx", "FALSE", "none"));
    EXPECT_EQ(Read(dir / "x" / "y.ini"), other);
    EXPECT_EQ(fs::read_symlink(dir / "VORN.INI"), "x\\y.ini");
    EXPECT_EQ(TemporaryFiles(), "");
    EXPECT_EQ(TemporaryFiles("x"), "");
}

// ---------------------------------------------------------------- another program holds the lock

const std::string Waiting =
    "-[Please Wait]-\r\nVORN.INI is in use by another program.\r\nThe setting is stored as "
    "soon as it is free. Press Esc to give up.\r\n";
const std::string GaveUp =
    "-[File Error]-\r\nVORN.INI is in use by another program. The setting was not "
    "stored.\r\n" +
    std::string(ScreenEnd);

// A lock of VORN.INI, held by this process as another program would hold
// it (flock, as another copy of the program does, unless told), until it
// goes.
class HeldLock {
public:
    explicit HeldLock(const fs::path& file, other_locks::Kind kind = other_locks::Kind::Flock)
        : fd_(open(file.c_str(), O_RDWR | O_CLOEXEC)) {
        EXPECT_GE(fd_, 0);
        EXPECT_EQ(other_locks::TryTake(kind, fd_), other_locks::Took::Taken);
    }
    ~HeldLock() { Release(); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    void Release() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// Another program holds the lock for three seconds: after about a second
// the screen says that the file is in use and that Esc gives up; when the
// lock comes free, the value is stored and the menu is back.
TEST_F(SettingsStoreTest, ALockHeldForSecondsIsWaitedForAndSaidSo) {
    Configure("bids.txt", "out.asp", "TRUE", "comp.sh");
    const std::string before = Read(dir / "VORN.INI");
    HeldLock held(dir / "VORN.INI");
    PtySession session;
    ASSERT_TRUE(Start(session));
    ASSERT_NO_FATAL_FAILURE(OpenConfiguration(session));
    session.Send("3");
    ASSERT_TRUE(session.TakeUntil("[Y/N]? ")) << session.Output();
    auto asked = Clock::now();
    session.Send("y");
    ASSERT_TRUE(session.TakeUntil(Waiting, 3000ms)) << session.Output();
    auto said = Clock::now() - asked;
    EXPECT_GE(said, 900ms) << "the wait was told at once";
    EXPECT_LE(said, 2500ms);
    EXPECT_EQ(Read(dir / "VORN.INI"), before);
    std::this_thread::sleep_until(asked + 3s);
    held.Release();
    ASSERT_NO_FATAL_FAILURE(BackAtConfiguration(session));
    EXPECT_EQ(Read(dir / "VORN.INI"), Settings("bids.txt", "out.asp", "FALSE", "comp.sh"));
    ASSERT_NO_FATAL_FAILURE(ExitFromConfiguration(session));
    EXPECT_EQ(TemporaryFiles(), "");
}

class SettingsOtherLockTest : public SettingsStoreTest,
                              public ::testing::WithParamInterface<other_locks::KindCase> {};

// Another program holds a lock of VORN.INI of its own kind: the store waits
// and says so, and stores when the lock comes free.
TEST_P(SettingsOtherLockTest, EachKindOfLockIsWaitedFor) {
    Configure("bids.txt", "out.asp", "TRUE", "comp.sh");
    const std::string before = Read(dir / "VORN.INI");
    HeldLock held(dir / "VORN.INI", GetParam().kind);
    PtySession session;
    ASSERT_TRUE(Start(session));
    ASSERT_NO_FATAL_FAILURE(OpenConfiguration(session));
    session.Send("3");
    ASSERT_TRUE(session.TakeUntil("[Y/N]? ")) << session.Output();
    session.Send("y");
    ASSERT_TRUE(session.TakeUntil(Waiting, 3000ms)) << session.Output();
    EXPECT_EQ(Read(dir / "VORN.INI"), before);
    held.Release();
    ASSERT_NO_FATAL_FAILURE(BackAtConfiguration(session));
    EXPECT_EQ(Read(dir / "VORN.INI"), Settings("bids.txt", "out.asp", "FALSE", "comp.sh"));
    ASSERT_NO_FATAL_FAILURE(ExitFromConfiguration(session));
    EXPECT_EQ(TemporaryFiles(), "");
}

INSTANTIATE_TEST_SUITE_P(Kinds, SettingsOtherLockTest, ::testing::ValuesIn(other_locks::Kinds),
                         [](const auto& info) { return std::string(info.param.name); });

// A lock held for ever: Esc gives up, the File Error screen says why, and
// VORN.INI keeps every byte. The key that ends the message is the menu's.
TEST_F(SettingsStoreTest, ALockHeldForEverIsGivenUpWithEsc) {
    Configure("bids.txt", "out.asp", "TRUE", "comp.sh");
    const std::string before = Read(dir / "VORN.INI");
    HeldLock held(dir / "VORN.INI");
    PtySession session;
    ASSERT_TRUE(Start(session));
    ASSERT_NO_FATAL_FAILURE(OpenConfiguration(session));
    ASSERT_NO_FATAL_FAILURE(TypeOutputPath(session, "out.asp", "out.aspx"));
    session.Send("\r");
    ASSERT_TRUE(session.TakeUntil(Waiting, 3000ms)) << session.Output();
    session.Send("\x1b");
    ASSERT_TRUE(session.TakeUntil(GaveUp)) << session.Output();
    EXPECT_EQ(Read(dir / "VORN.INI"), before);
    ASSERT_NO_FATAL_FAILURE(ExitFromConfiguration(session));
    EXPECT_EQ(Read(dir / "VORN.INI"), before);
    EXPECT_EQ(TemporaryFiles(), "");
}

// A lock held for ever, with keys from a pipe that ends: the end of input
// gives up as Esc does, VORN.INI keeps every byte, and the program ends at
// the menu instead of waiting on.
TEST_F(SettingsStoreTest, ALockHeldForEverIsGivenUpWhenInputEnds) {
    Configure("bids.txt", "out.asp", "TRUE", "comp.sh");
    const std::string before = Read(dir / "VORN.INI");
    HeldLock held(dir / "VORN.INI");
    PtySession session;
    ASSERT_TRUE(Start(session, {}, Input::Pipe));
    session.SendInput("23y");
    session.CloseInput();
    ASSERT_TRUE(session.TakeUntil(Waiting, 3000ms)) << session.Output();
    ASSERT_TRUE(session.TakeUntil(GaveUp, 2000ms)) << session.Output();
    ASSERT_TRUE(session.WaitExit(2000ms)) << session.Output();
    EXPECT_EQ(DescribeStatus(session.Status()), "exit 0");
    EXPECT_EQ(Read(dir / "VORN.INI"), before);
    EXPECT_EQ(TemporaryFiles(), "");
}

// A batch run stores nothing and takes no lock: another program's lock,
// held for ever, costs it no wait.
TEST_F(SettingsStoreTest, ABatchRunDoesNotWaitForTheLock) {
    Write(dir / "bids.txt", "A1\r\n");
    Configure("bids.txt", "out.asp", "FALSE", "none");
    HeldLock held(dir / "VORN.INI");
    PtySession session;
    auto start = Clock::now();
    ASSERT_TRUE(Start(session, {"run"}, Input::Closed));
    ASSERT_TRUE(session.WaitExit(2000ms)) << session.Output();
    EXPECT_LT(Clock::now() - start, 1000ms);
    EXPECT_EQ(DescribeStatus(session.Status()), "exit 0");
    EXPECT_TRUE(fs::exists(dir / "out.asp"));
}

// ---------------------------------------------------------------- no regular file

enum class Special { Directory, Fifo, LinkToDevZero, LinkLoop };

struct SpecialCase {
    const char* name;
    Special special;
};

void PrintTo(const SpecialCase& c, std::ostream* os) { *os << c.name; }

class SettingsSpecialFileTest : public SettingsStoreTest,
                                public ::testing::WithParamInterface<SpecialCase> {};

// A settings file that is no regular file, or a link that leads to none:
// start-up gives the defaults at
// once, without reading from it or waiting, and a store is refused; the
// file stays what it was.
TEST_P(SettingsSpecialFileTest, StartsWithTheDefaultsAndRefusesToStore) {
    const SpecialCase& c = GetParam();
    const fs::path ini = dir / "VORN.INI";
    switch (c.special) {
    case Special::Directory: fs::create_directory(ini); break;
    case Special::Fifo: ASSERT_EQ(mkfifo(ini.c_str(), 0600), 0); break;
    case Special::LinkToDevZero: fs::create_symlink("/dev/zero", ini); break;
    case Special::LinkLoop: fs::create_symlink("VORN.INI", ini); break;
    }
    PtySession session;
    ASSERT_TRUE(Start(session));
    ASSERT_TRUE(session.TakeUntil("Choice: ", 2000ms)) << session.Output();
    long before = CpuMs(session.Pid());
    std::this_thread::sleep_for(250ms);
    long after = CpuMs(session.Pid());
    ASSERT_GE(before, 0);
    EXPECT_LT(after - before, 50) << "milliseconds of CPU over a quarter second at the menu";
    // No paths were read: the translation finds the program not configured.
    session.Send("1");
    ASSERT_TRUE(session.TakeUntil("-[Settings Error]-")) << session.Output();
    ASSERT_TRUE(session.TakeUntil(ScreenEnd)) << session.Output();
    session.Send("2");  // ends the message and opens the configuration menu
    ASSERT_TRUE(session.TakeUntil("Choice: ")) << session.Output();
    ASSERT_NO_FATAL_FAILURE(TypeOutputPath(session, "", "out.asp"));
    session.Send("\r");
    ASSERT_TRUE(session.TakeUntil(SettingsNotStored, 2000ms)) << session.Output();
    ASSERT_NO_FATAL_FAILURE(ExitFromConfiguration(session));

    switch (c.special) {
    case Special::Directory: EXPECT_TRUE(fs::is_directory(fs::symlink_status(ini))); break;
    case Special::Fifo: EXPECT_TRUE(fs::is_fifo(fs::symlink_status(ini))); break;
    case Special::LinkToDevZero: EXPECT_EQ(fs::read_symlink(ini), "/dev/zero"); break;
    case Special::LinkLoop: EXPECT_EQ(fs::read_symlink(ini), "VORN.INI"); break;
    }
    EXPECT_EQ(TemporaryFiles(), "");
}

INSTANTIATE_TEST_SUITE_P(Kinds, SettingsSpecialFileTest,
                         ::testing::Values(SpecialCase{"Directory", Special::Directory},
                                           SpecialCase{"Fifo", Special::Fifo},
                                           SpecialCase{"LinkToDevZero", Special::LinkToDevZero},
                                           SpecialCase{"LinkLoop", Special::LinkLoop}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace parvane::e2e
