// Storing values in the settings file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "parvane/settings/profile.h"
#include "common/settings_file.h"
#include "support/console_fixture.h"
#include "support/dos_limits.h"

namespace parvane {
namespace {

using namespace parvane::testing;
using settings_file::Settings;
using settings_file::TemporaryFilesIn;
using settings_file::Written;

const char* const Ini = "VORN.INI";

// The file the configuration menu leaves when all four settings are set.
const std::string Full =
    Settings("C:\\DATA\\JUNE.TXT", "C:\\DATA\\JUNE.ASP", "TRUE", "C:\\ASP\\ASPCOMP.EXE");

// What the reader gives back of a stored value: key lines are examined in
// their first SearchSize - 1 characters only.
std::string Readable(const std::string& key, const std::string& value) {
    std::size_t room = SearchSize - 1 - key.size() - 1;
    return value.substr(0, room);
}

std::string ReadBack(const char* section, const char* key) {
    char value[300];
    GetPrivateProfileString(section, key, "<none>", value, sizeof value, Ini);
    return value;
}

// Makes the temporary name of the existing settings file a directory with
// an entry in it (DOSBox deletes an empty one by its name), so that it can
// be neither removed nor created: a writer that needs the temporary file
// shows a message then. The name blocked.
std::string BlockTempFile() {
    std::string temp = TemporaryNameOf(Ini);
    EXPECT_NE(temp, "");
    EXPECT_EQ(::mkdir(temp.c_str(), 0700), 0);
    WriteBytes(temp + "/keep", "x");
    return temp;
}

// The message screen was shown with title and a text holding fragment, and
// the key typed before is still pending.
void ExpectMessage(const ScriptedConsole& console, const std::string& title,
                   const std::string& fragment = "") {
    std::string screen = console.CurrentScreen();
    EXPECT_NE(screen.find("-[" + title + "]-"), std::string::npos) << screen;
    EXPECT_NE(screen.find(fragment), std::string::npos) << screen;
    EXPECT_EQ(console.KeysLeft(), 1u);
}

struct WriteCase {
    const char* name;
    std::optional<std::string> before;  // nullopt: no settings file
    const char* section;
    const char* key;
    std::string value;
    std::string after;
    bool withoutTempFile = false;  // must succeed while no temporary file can be made
};

void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.name; }

// The console has no keys: any message screen fails the test.
class WriteProfileTest : public ConsoleInWorkDirWithParam<WriteCase> {};

TEST_P(WriteProfileTest, StoresTheValueAndKeepsEveryOtherLine) {
    const WriteCase& c = GetParam();
    if (c.before) WriteBytes(Ini, *c.before);
    std::string blocked = c.withoutTempFile ? BlockTempFile() : "";

    EXPECT_EQ(StoreShowingFailure(c.section, c.key, c.value.c_str(), Ini), StoreFailure::None);

    EXPECT_EQ(ReadBytes(Ini), c.after);
    EXPECT_EQ(ReadBack(c.section, c.key), Readable(c.key, c.value));
    EXPECT_EQ(console.Screen(), "");
    EXPECT_EQ(TemporaryFilesIn("."), blocked.empty() ? "" : blocked + " ");
}

const std::string W = "\r\n\r";
const std::string Long250(250, 'v');
const std::string Long400(400, 'q');

INSTANTIATE_TEST_SUITE_P(
    Files, WriteProfileTest,
    ::testing::Values(
        // Creating what is missing.
        WriteCase{"MissingFileCreated", std::nullopt, "FilePaths", "InputFile", "C:\\IN.TXT",
                  Written({"[FilePaths]", "InputFile=C:\\IN.TXT"})},
        WriteCase{"EmptyFileLikeMissing", "", "FilePaths", "InputFile", "C:\\IN.TXT",
                  Written({"[FilePaths]", "InputFile=C:\\IN.TXT"})},
        WriteCase{"MissingSectionAppended", Full, "Extra", "k", "v",
                  Full + Written({"[Extra]", "k=v"})},
        WriteCase{"MissingKeyOfLastSectionAppended", Full, "Compile", "New", "1",
                  Full + Written({"New=1"})},
        WriteCase{"MissingKeyGoesToTheEndOfItsSection", Full, "FilePaths", "Third", "z",
                  Written({"[FilePaths]", "InputFile=C:\\DATA\\JUNE.TXT",
                           "OutputFile=C:\\DATA\\JUNE.ASP", "Third=z", "[Compile]",
                           "CompileYN=TRUE", "CompileFile=C:\\ASP\\ASPCOMP.EXE"})},
        WriteCase{"BracketLineEndsTheSection", Written({"[S]", "a=1", "[junk", "k=2"}), "S", "k",
                  "3", Written({"[S]", "a=1", "k=3", "[junk", "k=2"})},
        WriteCase{"KeyOfAnotherSectionUntouched", Written({"[A]", "k=1", "[B]", "x=1"}), "B", "k",
                  "2", Written({"[A]", "k=1", "[B]", "x=1", "k=2"})},
        WriteCase{"HeaderWithBlankIsAnotherSection", Written({"[S ]", "k=1"}), "S", "k", "2",
                  Written({"[S ]", "k=1", "[S]", "k=2"})},
        WriteCase{"OnlyTheFirstHeaderCounts", Written({"[S]", "a=1", "[S]", "k=2"}), "S", "k", "3",
                  Written({"[S]", "a=1", "k=3", "[S]", "k=2"})},
        // Texts are compared up to a NUL byte, as the reader compares them.
        WriteCase{"HeaderTextEndsAtNul", Written({std::string("[S]\0x", 5), "a=1"}), "S", "k", "v",
                  Written({std::string("[S]\0x", 5), "a=1", "k=v"})},
        WriteCase{"EmptyValue", Written({"[S]", "k=old", "x=1"}), "S", "k", "",
                  Written({"[S]", "k=", "x=1"})},
        // Replacing a value in place.
        WriteCase{"SameValueLeavesTheFileAlone", Full, "Compile", "CompileYN", "TRUE", Full, true},
        WriteCase{
            "SameLengthChangesOnlyTheValue", Full, "FilePaths", "InputFile", "C:\\DATA\\JULY.TXT",
            Written({"[FilePaths]", "InputFile=C:\\DATA\\JULY.TXT", "OutputFile=C:\\DATA\\JUNE.ASP",
                     "[Compile]", "CompileYN=TRUE", "CompileFile=C:\\ASP\\ASPCOMP.EXE"}),
            true},
        // A hand-edited CR LF line of exactly the new line's bytes: the byte
        // behind the old line stays as it was.
        WriteCase{"HandEditedLineOfTheSameBytes", "[S]\r\nk=ab\r\nx=1\r\n", "S", "k", "a",
                  "[S]\r\nk=a\r\n\rx=1\r\n", true},
        // An empty line as the writer writes it begins with a CR: that CR is
        // no part of the key line in front of it.
        WriteCase{"SameValueInFrontOfAnEmptyLine", Written({"[S]", "k=1", "", "x=2"}), "S", "k",
                  "1", Written({"[S]", "k=1", "", "x=2"}), true},
        WriteCase{"SameLengthInFrontOfAnEmptyLine", Written({"[S]", "k=1", "", "x=2"}), "S", "k",
                  "2", Written({"[S]", "k=2", "", "x=2"}), true},
        // An over-long key line is judged by its true length on disk.
        WriteCase{"LongKeyLineOfTheSameLength", Written({"[S]", "k=" + Long250, "x=1"}), "S", "k",
                  std::string(250, 'w'), Written({"[S]", "k=" + std::string(250, 'w'), "x=1"}),
                  true},
        // Rewriting behind the key line.
        WriteCase{
            "TrueToFalse", Full, "Compile", "CompileYN", "FALSE",
            Written({"[FilePaths]", "InputFile=C:\\DATA\\JUNE.TXT", "OutputFile=C:\\DATA\\JUNE.ASP",
                     "[Compile]", "CompileYN=FALSE", "CompileFile=C:\\ASP\\ASPCOMP.EXE"})},
        WriteCase{"FalseToTrueLeavesNoStaleBytes",
                  Written({"[Compile]", "CompileYN=FALSE", "CompileFile=C:\\ASP\\ASPCOMP.EXE"}),
                  "Compile", "CompileYN", "TRUE",
                  Written({"[Compile]", "CompileYN=TRUE", "CompileFile=C:\\ASP\\ASPCOMP.EXE"})},
        WriteCase{
            "LastKeyLonger", Full, "Compile", "CompileFile", "D:\\TOOLS\\ASPCOMP.EXE",
            Written({"[FilePaths]", "InputFile=C:\\DATA\\JUNE.TXT", "OutputFile=C:\\DATA\\JUNE.ASP",
                     "[Compile]", "CompileYN=TRUE", "CompileFile=D:\\TOOLS\\ASPCOMP.EXE"})},
        WriteCase{
            "LastKeyShorter", Full, "Compile", "CompileFile", "A.EXE",
            Written({"[FilePaths]", "InputFile=C:\\DATA\\JUNE.TXT", "OutputFile=C:\\DATA\\JUNE.ASP",
                     "[Compile]", "CompileYN=TRUE", "CompileFile=A.EXE"})},
        WriteCase{"EmptyLinesBehindComeBack", Written({"[S]", "k=1", "", "", "x=2", ""}), "S", "k",
                  "22", Written({"[S]", "k=22", "", "", "x=2", ""})},
        WriteCase{"FirstKeyLineWins", Written({"[S]", "k=1", "k=2"}), "S", "k", "33",
                  Written({"[S]", "k=33", "k=2"})},
        WriteCase{"LongerKeyNameIsAnotherKey", Written({"[S]", "kk=1", "k=2"}), "S", "k", "33",
                  Written({"[S]", "kk=1", "k=33"})},
        WriteCase{"OtherLineEndsBecomeCrLfCr", "[S]\nk=1\nx=2\r\ny=3\n", "S", "k", "22",
                  "[S]\nk=22" + W + "x=2" + W + "y=3" + W},
        WriteCase{"HandEditedLineNotCoveredGoesThroughTheRewrite", "[S]\r\nk=ab\r\nx=1\r\n", "S",
                  "k", "abc", "[S]\r\nk=abc" + W + "x=1" + W},
        WriteCase{"CarriageReturnsInsideALineDropped", Written({"[S]", "k=1", "a\rb"}), "S", "k",
                  "22", Written({"[S]", "k=22", "ab"})},
        WriteCase{"NulBytesInALineKept", Written({"[S]", "k=1", std::string("a\0b", 3)}), "S", "k",
                  "22", Written({"[S]", "k=22", std::string("a\0b", 3)})},
        WriteCase{"LongLinesComeBackWhole", Written({"[S]", "k=1", Long400, "x=" + Long250}), "S",
                  "k", "22", Written({"[S]", "k=22", Long400, "x=" + Long250})},
        WriteCase{"LongKeyLineReplaced", Written({"[S]", "k=" + Long250, "x=1"}), "S", "k", "short",
                  Written({"[S]", "k=short", "x=1"})},
        // A last line without a line feed.
        WriteCase{"UnterminatedLineBehindKeepsItsText", Written({"[S]", "k=1"}) + "last", "S", "k",
                  "22", Written({"[S]", "k=22", "last"})},
        WriteCase{"UnterminatedLongLineBehindKeepsItsText", Written({"[S]", "k=1"}) + Long400, "S",
                  "k", "22", Written({"[S]", "k=22", Long400})},
        WriteCase{"UnterminatedKeyLine", Written({"[S]"}) + "k=old", "S", "k", "new",
                  Written({"[S]", "k=new"})},
        WriteCase{"AppendedBehindUnterminatedLine", Written({"[A]"}) + "junk", "S", "k", "v",
                  Written({"[A]", "junk", "[S]", "k=v"})},
        WriteCase{"HeaderOnUnterminatedLine", Written({"x=1"}) + "[S]", "S", "k", "v",
                  Written({"x=1", "[S]", "k=v"})},
        WriteCase{"UnterminatedBracketLineEndsTheSection", Written({"[S]", "a=1"}) + "[T]", "S",
                  "k", "v", Written({"[S]", "a=1", "k=v", "[T]"})},
        // A 0x1A byte and what stands behind it stay where the reader stops.
        WriteCase{"AppendedInFrontOfCtrlZ", Written({"[A]"}) + "\x1a[S]\r\nk=hidden\r\n", "S", "k",
                  "v", Written({"[A]", "[S]", "k=v"}) + "\x1a[S]\r\nk=hidden\r\n"},
        WriteCase{"KeyAppendedInFrontOfCtrlZ",
                  Written({"[S]", "a=1"}) + "\r\x1a"
                                            "tail",
                  "S", "k", "v",
                  Written({"[S]", "a=1"}) + "\r" + Written({"k=v"}) +
                      "\x1a"
                      "tail"},
        WriteCase{"CarriageReturnsInFrontOfCtrlZ", "[S]" + W + "k=1\r\n\r\r\x1a", "S", "k", "22",
                  "[S]" + W + "k=22" + W + "\x1a"},
        WriteCase{"RewriteKeepsTheTail", Written({"[S]", "k=1", "x"}) + "\x1atail\r\n", "S", "k",
                  "22", Written({"[S]", "k=22", "x"}) + "\x1atail\r\n"},
        WriteCase{"UnterminatedLineInFrontOfCtrlZ", Written({"[A]"}) + "junk\x1at", "S", "k", "v",
                  Written({"[A]", "junk", "[S]", "k=v"}) + "\x1at"},
        WriteCase{"CtrlZAtTheStart", std::string("\x1a[S]\r\n"), "S", "k", "v",
                  Written({"[S]", "k=v"}) + "\x1a[S]\r\n"}),
    [](const auto& info) { return info.param.name; });

TEST(WriteProfileTest, BuildsTheConfigurationMenusFileAndSwitchesTheFlagBack) {
    WorkDir dir;
    ScriptedConsole console;
    StoreShowingFailure("FilePaths", "InputFile", "C:\\DATA\\JUNE.TXT", Ini);
    StoreShowingFailure("FilePaths", "OutputFile", "C:\\DATA\\JUNE.ASP", Ini);
    StoreShowingFailure("Compile", "CompileYN", "TRUE", Ini);
    StoreShowingFailure("Compile", "CompileFile", "C:\\ASP\\ASPCOMP.EXE", Ini);
    EXPECT_EQ(ReadBytes(Ini), Full);
    StoreShowingFailure("Compile", "CompileYN", "FALSE", Ini);
    EXPECT_EQ(ReadBytes(Ini).size(), Full.size() + 1);
    StoreShowingFailure("Compile", "CompileYN", "TRUE", Ini);
    EXPECT_EQ(ReadBytes(Ini), Full);
    EXPECT_EQ(TemporaryFilesIn("."), "");
}

TEST(WriteProfileTest, NamesNoLineCanHoldStoreNothing) {
    WorkDir dir;
    ScriptedConsole console;
    std::string longName(98, 's');
    StoreShowingFailure(longName.c_str(), "k", "v", Ini);
    StoreShowingFailure("S", "", "v", Ini);
    EXPECT_FALSE(Exists(Ini));

    WriteBytes(Ini, Full);
    StoreShowingFailure(longName.c_str(), "k", "v", Ini);
    StoreShowingFailure("Compile", "", "v", Ini);
    StoreShowingFailure("Compile", "[k", "v", Ini);
    StoreShowingFailure("Compile", "CompileYN", "A\r\nB", Ini);
    // A section name can't bring a header of its own into the file.
    StoreShowingFailure("Compile\r\n[FilePaths", "InputFile", "TRUE", Ini);
    EXPECT_EQ(ReadBytes(Ini), Full);
    EXPECT_EQ(console.Screen(), "");

    std::string longestName(97, 's');
    StoreShowingFailure(longestName.c_str(), "k", "v", Ini);
    EXPECT_EQ(ReadBack(longestName.c_str(), "k"), "v");
}

// The temporary file.

TEST(WriteProfileTest, PlantedLinkAtTheTemporaryNameIsNotWrittenThrough) {
    WorkDir dir;
    ScriptedConsole console;
    WriteBytes("precious.txt", "keep me\n");
    WriteBytes(Ini, Full);
    ASSERT_EQ(::symlink("precious.txt", TemporaryNameOf(Ini).c_str()), 0);

    StoreShowingFailure("Compile", "CompileYN", "FALSE", Ini);

    EXPECT_EQ(ReadBytes("precious.txt"), "keep me\n");
    EXPECT_EQ(ReadBack("Compile", "CompileYN"), "FALSE");
    EXPECT_EQ(ReadBack("Compile", "CompileFile"), "C:\\ASP\\ASPCOMP.EXE");
    EXPECT_EQ(TemporaryFilesIn("."), "");
    EXPECT_EQ(console.Screen(), "");
}

// A temporary file left by a store that was killed is garbage: a rewrite
// replaces it, and a store in place removes it too.
TEST(WriteProfileTest, StaleTemporaryFileIsReplacedAndRemoved) {
    for (const char* value : {"X", "C:\\DATA\\JULY.TXT"}) {
        SCOPED_TRACE(value);
        WorkDir dir;
        ScriptedConsole console;
        WriteBytes(Ini, Full);
        WriteBytes(TemporaryNameOf(Ini), std::string(5000, 'z') + "\r\nstale=1\r\n");

        StoreShowingFailure("FilePaths", "InputFile", value, Ini);

        EXPECT_EQ(ReadBytes(Ini), Written({"[FilePaths]", std::string("InputFile=") + value,
                                           "OutputFile=C:\\DATA\\JUNE.ASP", "[Compile]",
                                           "CompileYN=TRUE", "CompileFile=C:\\ASP\\ASPCOMP.EXE"}));
        EXPECT_EQ(TemporaryFilesIn("."), "");
        EXPECT_EQ(console.Screen(), "");
    }
}

// Each settings file has a temporary name of its own beside it, which
// holds the file's identity where the system has one; the caller's own
// settings file, in whatever folder, has the program's name alone. The
// directory part is the system's: on POSIX a backslash in a real name is
// part of a name.
TEST(WriteProfileTest, TemporaryNameBelongsToOneSettingsFile) {
    struct Case {
        const char* real;
        std::uint64_t identity;
        std::string temp;
        const char* own;
    } cases[] = {
        {"VORN.INI", 0, "~parvane.tmp", Ini},
        {"conf/VORN.INI", 0, "conf/~parvane.tmp", Ini},
        {"../store/a.ini", 0, "../store/~a.ini.parvane.tmp", Ini},
        // Another file where names keep their case, and a name that must not
        // lead to VORN.INI's temporary file.
        {"vorn.ini", 0, "~vorn.ini.parvane.tmp", Ini},
        {"dir/parvane", 0, "dir/~parvane.parvane.tmp", Ini},
        {"VORN.INI", 8127, "~parvane.8127.tmp", Ini},
        {"conf/b.ini", 33, "conf/~b.ini.33.parvane.tmp", Ini},
        {"~parvane.tmp", 5, "~~parvane.tmp.5.parvane.tmp", Ini},
        {"x", UINT64_MAX, "~x.18446744073709551615.parvane.tmp", Ini},
        {"C:\\CONF\\VORN.INI", 0,
         OnDos ? "C:\\CONF\\~parvane.tmp" : "~C:\\CONF\\VORN.INI.parvane.tmp", Ini},
        {"x\\y.ini", 7, OnDos ? "x\\~y.ini.7.parvane.tmp" : "~x\\y.ini.7.parvane.tmp", Ini},
        // The caller says which file is its own.
        {"conf/b.ini", 33, "conf/~parvane.33.tmp", "b.ini"},
        {"conf/VORN.INI", 0, "conf/~VORN.INI.parvane.tmp", "b.ini"},
    };
    for (const Case& c : cases) {
        char temp[64];
        ASSERT_TRUE(TemporaryFileName(c.real, c.identity, c.own, temp, sizeof temp)) << c.real;
        EXPECT_EQ(temp, c.temp) << c.real << " of " << c.own;
    }
    // Just too small for the terminator, and just big enough.
    char temp[13];
    EXPECT_FALSE(TemporaryFileName("d/VORN.INI", 0, Ini, temp, sizeof temp));
    EXPECT_TRUE(TemporaryFileName("VORN.INI", 0, Ini, temp, sizeof temp));
    EXPECT_STREQ(temp, "~parvane.tmp");
    EXPECT_FALSE(TemporaryFileName("VORN.INI", 1, Ini, temp, sizeof temp));
}

// A store into one settings file removes only its own leftover. Whatever
// else stands beside it under a name like a temporary file's stays: the
// temporary files of other settings files, being written, and another
// file X beside ~X.parvane.tmp.
TEST(WriteProfileTest, OtherFilesTemporaryFilesAreLeftAlone) {
    SKIP_ON_DOS("8.3 names only: no ~NAME.parvane.tmp");
    WorkDir dir;
    ScriptedConsole console;
    ASSERT_EQ(::mkdir("store", 0700), 0);
    WriteBytes("store/VORN.INI", Full);
    WriteBytes("store/b.ini", Full);
    WriteBytes("store/a.ini", Full);
    const std::string vornTemp = TemporaryNameOf("store/VORN.INI");
    const std::string bTemp = TemporaryNameOf("store/b.ini");
    const std::string aTemp = TemporaryNameOf("store/a.ini");
    WriteBytes(vornTemp, "being written for VORN.INI\n");
    WriteBytes(bTemp, "being written for b.ini\n");
    WriteBytes(aTemp, "left by a killed store of a.ini\n");
    WriteBytes("store/~parvane.tmp", "another program's\n");
    WriteBytes("store/~a.ini.parvane.tmp", "no store's leftover\n");

    EXPECT_EQ(StoreShowingFailure("Compile", "CompileYN", "FALSE", "store/a.ini"),
              StoreFailure::None);

    EXPECT_EQ(
        ReadBytes("store/a.ini"),
        Written({"[FilePaths]", "InputFile=C:\\DATA\\JUNE.TXT", "OutputFile=C:\\DATA\\JUNE.ASP",
                 "[Compile]", "CompileYN=FALSE", "CompileFile=C:\\ASP\\ASPCOMP.EXE"}));
    EXPECT_FALSE(Exists(aTemp));
    EXPECT_EQ(ReadBytes(vornTemp), "being written for VORN.INI\n");
    EXPECT_EQ(ReadBytes(bTemp), "being written for b.ini\n");
    EXPECT_EQ(ReadBytes("store/~parvane.tmp"), "another program's\n");
    EXPECT_EQ(ReadBytes("store/~a.ini.parvane.tmp"), "no store's leftover\n");
    EXPECT_EQ(ReadBytes("store/VORN.INI"), Full);
    EXPECT_EQ(ReadBytes("store/b.ini"), Full);
    EXPECT_EQ(console.Screen(), "");
}

// A settings file may lie where another one's temporary file would: A's
// VORN.INI is a link to ~parvane.tmp in the folder S of another VORN.INI.
// Stores into each keep the other whole.
TEST(WriteProfileTest, ASettingsFileAtAnothersTemporaryNameIsKept) {
    SKIP_ON_DOS("no links");
    WorkDir dir;
    ScriptedConsole console;
    ASSERT_EQ(::mkdir("A", 0700), 0);
    ASSERT_EQ(::mkdir("S", 0700), 0);
    const std::string a = Written({"[Compile]", "CompileYN=TRUE", "CompileFile=A.EXE"});
    WriteBytes("S/VORN.INI", Full);
    WriteBytes("S/~parvane.tmp", a);
    ASSERT_EQ(::symlink("../S/~parvane.tmp", "A/VORN.INI"), 0);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const char* flag = round == 0 ? "FALSE" : "TRUE";
        EXPECT_EQ(StoreShowingFailure("Compile", "CompileYN", flag, "S/VORN.INI"),
                  StoreFailure::None);
        EXPECT_EQ(ReadBytes("S/~parvane.tmp"), a);
        EXPECT_EQ(StoreShowingFailure("FilePaths", "InputFile", "C:\\D.TXT", "S/VORN.INI"),
                  StoreFailure::None);
        EXPECT_EQ(ReadBytes("S/~parvane.tmp"), a);
    }
    const std::string s = ReadBytes("S/VORN.INI");
    EXPECT_EQ(StoreShowingFailure("Compile", "CompileYN", "FALSE", "A/VORN.INI"),
              StoreFailure::None);
    EXPECT_EQ(ReadBytes("A/VORN.INI"),
              Written({"[Compile]", "CompileYN=FALSE", "CompileFile=A.EXE"}));
    EXPECT_EQ(ReadBytes("S/VORN.INI"), s);
    EXPECT_EQ(TemporaryFilesIn("S"), "~parvane.tmp ");
    EXPECT_EQ(console.Screen(), "");
}

// A link's target is a name of the system, where a backslash is part of a
// name, while a name the user stored has backslashes that separate
// folders. VORN.INI leads to the file "x\y.ini" beside a folder x with a
// y.ini of its own: the reader and the writer both reach "x\y.ini", in
// place and through a rewrite, and x/y.ini keeps its bytes.
TEST(WriteProfileTest, ALinksTargetWithABackslashIsTheFileItNames) {
    SKIP_ON_DOS("no links");
    WorkDir dir;
    ScriptedConsole console;
    ASSERT_EQ(::mkdir("x", 0700), 0);
    const std::string other = Written({"[FilePaths]", "InputFile=OTHER.TXT"});
    WriteBytes("x/y.ini", other);
    WriteBytes("x\\y.ini", Written({"[FilePaths]", "InputFile=A.TXT"}));
    ASSERT_EQ(::symlink("x\\y.ini", Ini), 0);

    EXPECT_EQ(ReadBack("FilePaths", "InputFile"), "A.TXT");
    EXPECT_EQ(StoreShowingFailure("FilePaths", "InputFile", "B.TXT", Ini), StoreFailure::None);
    EXPECT_EQ(StoreShowingFailure("FilePaths", "OutputFile", "sub\\b.asp", Ini),
              StoreFailure::None);
    EXPECT_EQ(ReadBytes("x\\y.ini"),
              Written({"[FilePaths]", "InputFile=B.TXT", "OutputFile=sub\\b.asp"}));
    EXPECT_EQ(ReadBack("FilePaths", "OutputFile"), "sub\\b.asp");
    EXPECT_EQ(ReadBytes("x/y.ini"), other);
    char target[32] = {};
    ASSERT_GT(::readlink(Ini, target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "x\\y.ini");
    EXPECT_EQ(TemporaryFilesIn("."), "");
    EXPECT_EQ(TemporaryFilesIn("x"), "");
    EXPECT_EQ(console.Screen(), "");
}

// Only a file or a link counts as a leftover: a FIFO at the temporary name
// is no store's, so it stays, and a change of length is refused. A value
// of the same length needs no temporary file and is stored.
TEST(WriteProfileTest, FifoAtTheTemporaryNameIsKept) {
    SKIP_ON_DOS("no FIFOs");
    WorkDir dir;
    ScriptedConsole console;
    console.Type("x");
    WriteBytes(Ini, Full);
    const std::string temp = TemporaryNameOf(Ini);
    ASSERT_EQ(::mkfifo(temp.c_str(), 0600), 0);

    EXPECT_EQ(StoreShowingFailure("Compile", "CompileYN", "FALSE", Ini), StoreFailure::NoTempFile);
    ExpectMessage(console, "Internal Error", "Cannot create temporary file!");
    EXPECT_EQ(ReadBytes(Ini), Full);

    EXPECT_EQ(StoreShowingFailure("Compile", "CompileYN", "BOTH", Ini), StoreFailure::None);
    EXPECT_EQ(ReadBack("Compile", "CompileYN"), "BOTH");
    struct ::stat info;
    ASSERT_EQ(::lstat(temp.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// Lets this process open one more file while it lives, and no more: the
// next descriptor is the last the limit allows.
class OneMoreFile {
public:
    OneMoreFile() {
        ::getrlimit(RLIMIT_NOFILE, &previous_);
        int next = ::open("/dev/null", O_RDONLY);
        ::close(next);
        struct ::rlimit limit = previous_;
        limit.rlim_cur = static_cast<rlim_t>(next) + 1;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    ~OneMoreFile() { ::setrlimit(RLIMIT_NOFILE, &previous_); }
    OneMoreFile(const OneMoreFile&) = delete;
    OneMoreFile& operator=(const OneMoreFile&) = delete;

private:
    struct ::rlimit previous_;
};

// No temporary file can be made: a directory has its name. A settings file
// that the store makes itself has no name for its temporary file before,
// so there the temporary file is kept from being opened at all (on DOS,
// whose temporary name holds no identity, the directory serves for both).
// The message is shown, the file is as it was or missing as it was.
TEST(WriteProfileTest, TemporaryFileThatCannotBeMadeLeavesTheFileAsItWas) {
    for (bool exists : {true, false}) {
        SCOPED_TRACE(exists ? "settings file there" : "no settings file");
        WorkDir dir;
        ScriptedConsole console;
        console.Type("x");
        std::string blocked;
        if (exists || OnDos) {
            WriteBytes(Ini, Full);
            blocked = BlockTempFile();
            if (!exists) ::unlink(Ini);
        }
        {
            std::optional<OneMoreFile> limit;
            if (blocked.empty()) limit.emplace();
            StoreShowingFailure("Compile", "CompileYN", "FALSE", Ini);
        }
        ExpectMessage(console, "Internal Error", "Cannot create temporary file!");
        if (exists)
            EXPECT_EQ(ReadBytes(Ini), Full);
        else
            EXPECT_FALSE(Exists(Ini));
        if (!blocked.empty()) {
            EXPECT_EQ(ReadBytes(blocked + "/keep"), "x");
        }
        EXPECT_EQ(TemporaryFilesIn("."), blocked.empty() ? "" : blocked + " ");
    }
}

// Files that can't be written.

TEST(WriteProfileTest, SettingsPathThatIsNoFileIsReported) {
    WorkDir dir;
    ScriptedConsole console;
    console.Type("x");
    ASSERT_EQ(::mkdir(Ini, 0700), 0);

    StoreShowingFailure("S", "k", "v", Ini);

    ExpectMessage(console, "File Error", Ini);
    struct ::stat info;
    ASSERT_EQ(::lstat(Ini, &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST(WriteProfileTest, SettingsFileInAMissingDirectoryIsReported) {
    WorkDir dir;
    ScriptedConsole console;
    console.Type("x");
    StoreShowingFailure("S", "k", "v", "NODIR\\VORN.INI");
    ExpectMessage(console, "File Error", "NODIR\\VORN.INI");
    EXPECT_FALSE(Exists("NODIR"));
}

// Root writes to read-only files, so the call runs in a child process that
// has given up root first. Exit codes: 0 passed, 77 could not drop root.
TEST(WriteProfileTest, ReadOnlyFileIsReportedAndKept) {
    SKIP_ON_DOS("no child processes");
    WorkDir dir;
    WriteBytes(Ini, Full);
    ASSERT_EQ(::chmod(Ini, 0444), 0);
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(77);
        int code = 0;
        try {
            ScriptedConsole console;
            console.Type("x");
            StoreShowingFailure("Compile", "CompileYN", "FALSE", Ini);
            std::string screen = console.CurrentScreen();
            if (screen.find("-[File Error]-") == std::string::npos) code = 1;
            if (screen.find(Ini) == std::string::npos) code = 2;
            if (console.KeysLeft() != 1) code = 3;
            if (ReadBytes(Ini) != Full) code = 4;
            if (TemporaryFilesIn(".") != "") code = 5;
        } catch (...) {
            code = 6;
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot give up root here";
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1 no File Error, 2 no file name, 3 key consumed, 4 file changed, 5 temp left";
    EXPECT_EQ(ReadBytes(Ini), Full);
}

// Limits the size of files this process writes while it lives; a write
// beyond the limit fails instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        struct ::rlimit limit = previous_;
        limit.rlim_cur = bytes;
#ifdef SIGXFSZ
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
#endif
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
#ifdef SIGXFSZ
        std::signal(SIGXFSZ, previousHandler_);
#endif
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct ::rlimit previous_;
    void (*previousHandler_)(int);
};

TEST(WriteProfileTest, FailedInPlaceWriteIsReported) {
    SKIP_ON_DOS("no file size limit");
    WorkDir dir;
    ScriptedConsole console;
    console.Type("x");
    WriteBytes(Ini, Full);
    {
        FileSizeLimit limit(10);
        StoreShowingFailure("Compile", "CompileYN", "BOTH", Ini);
    }
    ExpectMessage(console, "File Error", Ini);
    EXPECT_EQ(ReadBytes(Ini), Full);
}

// A new file that can't be written whole, whether the writing breaks off
// early or at its very last byte, leaves the settings file as it was (or
// missing, as it was) and no temporary file behind.
struct FailedStoreCase {
    const char* name;
    std::optional<std::string> before;  // nullopt: no settings file
    const char* section;
    const char* key;
    rlim_t limit;  // bytes a file may hold
};

void PrintTo(const FailedStoreCase& c, std::ostream* out) { *out << c.name; }

class FailedStoreTest : public ConsoleInWorkDirWithParam<FailedStoreCase> {};

TEST_P(FailedStoreTest, LeavesTheFileAsItWasAndIsReported) {
    SKIP_ON_DOS("no file size limit");
    console.Type("x");
    const FailedStoreCase& c = GetParam();
    if (c.before) WriteBytes(Ini, *c.before);
    {
        FileSizeLimit limit(c.limit);
        StoreShowingFailure(c.section, c.key, "22", Ini);
    }
    ExpectMessage(console, "File Error", Ini);
    if (c.before)
        EXPECT_EQ(ReadBytes(Ini), *c.before);
    else
        EXPECT_FALSE(Exists(Ini));
    EXPECT_EQ(TemporaryFilesIn("."), "");
}

const std::string Short = Written({"[S]", "k=1", "line two", "line three"});
const std::string Big = Written({"[S]", "k=1", std::string(3000, 'x'), "y=2"});

INSTANTIATE_TEST_SUITE_P(
    Limits, FailedStoreTest,
    ::testing::Values(FailedStoreCase{"RewriteBreaksOffEarly", Big, "S", "k", 1000},
                      FailedStoreCase{"RewriteLacksItsLastByte", Short, "S", "k",
                                      static_cast<rlim_t>(Short.size())},
                      FailedStoreCase{"AppendLacksRoom", Full, "Extra", "k",
                                      static_cast<rlim_t>(Full.size())},
                      FailedStoreCase{"NewFileLacksRoom", std::nullopt, "S", "k", 10}),
    [](const auto& info) { return info.param.name; });

// Every file the writer can meet: random files of settings-like lines, line
// ends of every kind, lines without a line feed, 0x1A bytes. The result is
// checked line by line against what the format demands.

struct TextLine {
    std::string text;
    std::size_t start;  // offset of its first character
};

struct TextFile {
    std::vector<TextLine> lines;
    std::size_t dataEnd;  // the 0x1A byte, or the end of the file
};

// The lines of a file as a text stream delivers them: CR bytes dropped, the
// data ending at 0x1A; CR bytes in front of a line belong to the line above.
TextFile SplitLines(const std::string& bytes) {
    TextFile file;
    std::size_t end = bytes.find('\x1a');
    if (end == std::string::npos) end = bytes.size();
    std::size_t i = 0;
    while (i < end && bytes[i] == '\r') ++i;
    while (i < end) {
        TextLine line{"", i};
        for (; i < end && bytes[i] != '\n'; ++i)
            if (bytes[i] != '\r') line.text += bytes[i];
        if (i < end) ++i;
        while (i < end && bytes[i] == '\r') ++i;
        file.lines.push_back(line);
    }
    file.dataEnd = end;
    return file;
}

std::vector<std::string> Texts(const TextFile& file) {
    std::vector<std::string> texts;
    for (const TextLine& line : file.lines) texts.push_back(line.text);
    return texts;
}

// What the lines must be after storing key=value in section; *unchanged
// receives the count of leading lines that must keep their bytes.
std::vector<std::string> ExpectedLines(std::vector<std::string> lines, const std::string& section,
                                       const std::string& key, const std::string& value,
                                       std::size_t* unchanged) {
    const std::string header = "[" + section + "]";
    const std::string keyLine = key + "=" + value;
    std::size_t i = 0;
    while (i < lines.size() && lines[i] != header) ++i;
    if (i == lines.size()) {
        *unchanged = lines.size();
        lines.push_back(header);
        lines.push_back(keyLine);
        return lines;
    }
    for (++i; i < lines.size() && (lines[i].empty() || lines[i][0] != '['); ++i) {
        if (lines[i].compare(0, key.size() + 1, key + "=") == 0) {
            *unchanged = i;
            lines[i] = keyLine;
            return lines;
        }
    }
    *unchanged = i;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(i), keyLine);
    return lines;
}

std::string Visible(const std::string& bytes) {
    std::string shown;
    for (unsigned char c : bytes) {
        if (c == '\r')
            shown += "\\r";
        else if (c == '\n')
            shown += "\\n";
        else if (c < 32)
            shown += "\\x" + std::to_string(c);
        else
            shown += static_cast<char>(c);
    }
    return shown;
}

TEST(WriteProfileTest, AnyFileReadsBackWithEveryOtherLineKept) {
    WorkDir dir;
    ScriptedConsole console;
    std::mt19937 random(20240611);
    const std::vector<std::string> texts = {"[S]",
                                            "[T]",
                                            "[S ]",
                                            "[",
                                            "k=1",
                                            "k=abc",
                                            "kk=2",
                                            "k",
                                            "x=9",
                                            "",
                                            "",
                                            "k=" + std::string(200, 'a'),
                                            std::string(350, 'b'),
                                            "a\rb"};
    const std::vector<std::string> ends = {"\r\n\r", "\r\n", "\n", "\r\r\n", "\n\r\r"};
    const std::vector<std::string> sections = {"S", "T"};
    const std::vector<std::string> keys = {"k", "kk", "x"};
    const std::vector<std::string> values = {"", "1", "abc", "abcd", std::string(150, 'v')};
    auto pick = [&random](const std::vector<std::string>& from) -> const std::string& {
        return from[random() % from.size()];
    };

    for (int round = 0; round < 1500 && !HasFailure(); ++round) {
        std::string before;
        int count = static_cast<int>(random() % 8);
        for (int n = 0; n < count; ++n) before += pick(texts) + pick(ends);
        if (random() % 3 == 0) before += pick(texts);                    // no line feed at the end
        if (random() % 4 == 0) before += "\x1a" + pick(texts) + "\r\n";  // a tail
        const std::string& section = pick(sections);
        const std::string& key = pick(keys);
        const std::string& value = pick(values);
        SCOPED_TRACE("file \"" + Visible(before) + "\", storing [" + section + "] " + key + "=" +
                     value.substr(0, 8));
        WriteBytes(Ini, before);

        StoreShowingFailure(section.c_str(), key.c_str(), value.c_str(), Ini);

        const std::string after = ReadBytes(Ini);
        TextFile old = SplitLines(before);
        TextFile now = SplitLines(after);
        std::size_t unchanged = 0;
        EXPECT_EQ(Texts(now), ExpectedLines(Texts(old), section, key, value, &unchanged));
        std::size_t kept = unchanged < old.lines.size() ? old.lines[unchanged].start : old.dataEnd;
        EXPECT_EQ(after.substr(0, kept), before.substr(0, kept));
        EXPECT_EQ(after.substr(now.dataEnd), before.substr(old.dataEnd));
        EXPECT_EQ(ReadBack(section.c_str(), key.c_str()), value);
        EXPECT_EQ(TemporaryFilesIn("."), "");
    }
    EXPECT_EQ(console.Screen(), "");
}

}  // namespace
}  // namespace parvane
