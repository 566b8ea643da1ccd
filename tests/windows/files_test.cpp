// Whether a name means the file a stream has open, under the spellings a
// Windows user may type, and which streams are regular files. Then the steps
// of replacing a file: the lock against a second process, the replace of a
// file still open as a reader in another process sees it, the attributes
// kept, names through links, and device names.
#include <windows.h>
// The system's name, not the program's.
#undef GetPrivateProfileString
#undef WritePrivateProfileString

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "parvane/settings/profile.h"
#include "platform/dosfile/dosfile.h"
#include "platform/files/files.h"
#include "platform/system.h"
#include "platform/windows/win32.h"
#include "support/scratch.h"
#include "support/spawn.h"

namespace {

using namespace parvane::windows_testing;

TEST(SameFile, EverySpellingOfTheOpenFileIsIt) {
    Scratch scratch;
    MakeDirectory(scratch.Name("sub"));
    WriteBytes(scratch.Name("BIDS.TXT"), "A1\r\n");
    WriteBytes(scratch.Name("OTHER.TXT"), "A1\r\n");
    dosfile::FILE* stream = dosfile::fopen(scratch.Name("BIDS.TXT").c_str(), "r");
    ASSERT_NE(stream, nullptr);
    std::string dir = scratch.Dir();
    std::string forward = dir;
    for (char& c : forward) {
        if (c == '\\') c = '/';
    }
    struct Case {
        std::string path;
        bool same;
    } cases[] = {
        {dir + "\\BIDS.TXT", true},
        {dir + "\\bids.txt", true},
        {dir + "\\Bids.Txt", true},
        {dir + "\\.\\BIDS.TXT", true},
        {dir + "\\sub\\..\\BIDS.TXT", true},
        {forward + "/bids.txt", true},
        {dir + "\\OTHER.TXT", false},
        {dir + "\\missing.txt", false},
        {dir + "\\sub", false},
        {"NUL", false},
        {dir + "\\nul.txt", false},
        {dir + "\\CON", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(files::SameFile(stream, c.path.c_str()), c.same) << c.path;
    dosfile::fclose(stream);
}

TEST(IsRegularFile, FilesAreDevicesAreNot) {
    Scratch scratch;
    WriteBytes(scratch.Name("bids.txt"), "A1\r\n");
    struct Case {
        std::string path;
        bool regular;
    } cases[] = {
        {scratch.Name("bids.txt"), true},
        {"NUL", false},
        {scratch.Name("nul"), false},
        {scratch.Name("Com1.txt"), false},
    };
    for (const Case& c : cases) {
        dosfile::FILE* stream = dosfile::fopen(c.path.c_str(), "r");
        if (stream == nullptr) {
            // A device that can't be opened here is no regular file either.
            EXPECT_FALSE(c.regular) << c.path;
            continue;
        }
        EXPECT_EQ(files::IsRegularFile(stream), c.regular) << c.path;
        dosfile::fclose(stream);
    }
}

TEST(DeviceName, ReservedNamesInAnyCaseAndWithAnyExtension) {
    struct Case {
        const char* path;
        bool device;
    } cases[] = {
        {"CON", true},       {"con.txt", true}, {"C:\\dir\\Nul", true}, {"dir/aux.asp", true},
        {"PRN ", true},      {"COM1", true},    {"lpt9.x", true},       {"CONIN$", true},
        {"COM0", false},     {"COM10", false},  {"CONSOLE", false},     {"nul\\bids.txt", false},
        {"bids.txt", false}, {"", false},       {"C:", false},          {"xcon", false},
    };
    for (const Case& c : cases) EXPECT_EQ(windows::IsDeviceName(c.path), c.device) << c.path;
}

TEST(SameFileName, TwoNamesOfOneFileAreOne) {
    Scratch scratch;
    MakeDirectory(scratch.Name("sub"));
    WriteBytes(scratch.Name("VORN.INI"), "[FilePaths]\r\n");
    WriteBytes(scratch.Name("OTHER.INI"), "[FilePaths]\r\n");
    std::string dir = scratch.Dir();
    std::string ini = dir + "\\VORN.INI";
    struct Case {
        std::string a, b;
        bool same;
    } cases[] = {
        {ini, ini, true},
        {ini, dir + "\\vorn.ini", true},
        {dir + "\\sub\\..\\Vorn.Ini", ini, true},
        {ini, dir + "/./vorn.INI", true},
        {ini, dir + "\\OTHER.INI", false},
        {ini, dir + "\\missing.ini", false},
        {dir + "\\missing.ini", dir + "\\missing.ini", false},
        {dir + "\\sub", ini, false},
        {"NUL", "NUL", false},
        {dir + "\\con.ini", dir + "\\CON", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(files::SameFileName(c.a.c_str(), c.b.c_str()), c.same) << c.a << " " << c.b;
}

// ---------------------------------------------------------------- replacing a file

// The temporary name a store of the settings file name uses.
std::string TemporaryNameOf(const std::string& name) {
    dosfile::FILE* stream = dosfile::fopen(name.c_str(), "r");
    if (stream == nullptr) return "";
    char temp[files::PathLimit];
    std::uint64_t identity = 0;
    bool named = files::Identity(stream, &identity) &&
                 parvane::TemporaryFileName(name.c_str(), identity, "VORN.INI", temp, sizeof temp);
    dosfile::fclose(stream);
    return named ? temp : "";
}

// The whole file through the streams, as a reader of settings reads it.
std::string ReadStream(const std::string& name) {
    dosfile::FILE* stream = dosfile::fopen(name.c_str(), "rb");
    if (stream == nullptr) return "(no file)";
    std::string bytes;
    char chunk[512];
    std::size_t got = 0;
    while ((got = dosfile::fread(chunk, 1, sizeof chunk, stream)) > 0) bytes.append(chunk, got);
    dosfile::fclose(stream);
    return bytes;
}

// The temporary file of a store: made exclusively, written and put on disk.
void WriteTemporary(const std::string& name, const std::string& bytes) {
    dosfile::FILE* out = dosfile::fopen(name.c_str(), "w+bx");
    ASSERT_NE(out, nullptr) << name;
    ASSERT_EQ(dosfile::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
    ASSERT_TRUE(files::FlushToDisk(out));
    ASSERT_EQ(dosfile::fclose(out), 0);
}

// The file calls convert names for the wide calls in storage of their own:
// two threads asking about different names at once (as the console's reader
// thread may while the program works) each get the answer for their own.
TEST(WideNames, TwoThreadsAskingAtOnceEachGetTheirOwnAnswer) {
    Scratch scratch;
    WriteBytes(scratch.Name("VORN.INI"), "x");
    WriteBytes(scratch.Name("OTHER.INI"), "y");
    const std::string ini = scratch.Name("VORN.INI"), same = scratch.Name("vorn.ini"),
                      other = scratch.Name("OTHER.INI"), missing = scratch.Name("missing.ini");
    std::atomic<int> wrong{0};
    auto ask = [&](const std::string& a, const std::string& b, bool sameFile, bool opens) {
        for (int round = 0; round < 300; ++round) {
            if (files::SameFileName(a.c_str(), b.c_str()) != sameFile) ++wrong;
            sys::Handle file = sys::Open(a.c_str(), sys::OpenRead);
            if ((file != sys::NoHandle) != opens) ++wrong;
            if (file != sys::NoHandle) sys::Close(file);
            char real[files::PathLimit];
            if (!files::ResolveLinks(b.c_str(), real, sizeof real) || b != real) ++wrong;
        }
    };
    std::thread first(ask, ini, same, true, true);
    std::thread second(ask, missing, other, false, false);
    first.join();
    second.join();
    EXPECT_EQ(wrong.load(), 0);
}

// A stored name's bytes are read in the OEM code page and come back the
// same: no byte is read as UTF-8 or in the ANSI code page. In code page
// 437 (wine's for an English locale, the DOS screen's) 0x82 is U+00E9 (e
// acute) and 0xE9 U+0398 (Theta); a character the code page lacks has no
// bytes, nor does a near one stand in for it (U+0100, A macron, is no A).
TEST(WideNames, EachByteInTheOemCodePageBothWaysUpToTheLimit) {
    std::wstring wide = L"stale";
    EXPECT_TRUE(windows::Widen("", wide));
    EXPECT_EQ(wide, L"");
    const std::string bytes = "caf\x82 \xe9\xc3\xa9\\x/y";
    EXPECT_TRUE(windows::Widen(bytes.c_str(), wide));
    wchar_t oem[32] = {};
    ASSERT_EQ(
        MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), static_cast<int>(bytes.size()), oem, 32),
        static_cast<int>(bytes.size()));
    EXPECT_EQ(wide, std::wstring(oem));
    EXPECT_EQ(windows::Narrow(wide.c_str(), wide.size()), bytes);
    EXPECT_EQ(windows::Narrow(L"a\xD83D\xDE00", 3), "");  // U+1F600, in no code page
    if (GetOEMCP() == 437) {
        EXPECT_EQ(wide, L"caf\u00e9 \u0398\u251c\u2310\\x/y");
        EXPECT_EQ(windows::Narrow(L"\u0100", 1), "");
    }
    const std::string longest(windows::WideLimit - 1, 'a');
    EXPECT_TRUE(windows::Widen(longest.c_str(), wide));
    EXPECT_EQ(wide.size(), longest.size());
    errno = 0;
    EXPECT_FALSE(windows::Widen((longest + "a").c_str(), wide));
    EXPECT_EQ(errno, ENAMETOOLONG);
    EXPECT_EQ(wide, L"");
}

// The other process: file_helper with arguments, its standard input and
// output on pipes.
class Helper {
public:
    explicit Helper(const std::string& arguments) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE in_read = nullptr, out_write = nullptr;
        EXPECT_TRUE(CreatePipe(&in_read, &in_write_, &inherit, 0));
        EXPECT_TRUE(CreatePipe(&out_read_, &out_write, &inherit, 0));
        SetHandleInformation(in_write_, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(out_read_, HANDLE_FLAG_INHERIT, 0);
        started_ =
            Spawn(FILE_HELPER, "file_helper " + arguments, "", in_read, out_write, &process_);
        EXPECT_TRUE(started_) << GetLastError();
        CloseHandle(in_read);
        CloseHandle(out_write);
    }
    ~Helper() {
        CloseInput();
        if (started_) {
            if (WaitForSingleObject(process_.hProcess, 10000) != WAIT_OBJECT_0) Kill();
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
        CloseHandle(out_read_);
    }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    // The next line it says; empty when it ended first.
    std::string Line() {
        std::string line;
        char c = 0;
        DWORD got = 0;
        while (ReadFile(out_read_, &c, 1, &got, nullptr) && got == 1) {
            line += c;
            if (c == '\n') break;
        }
        return line;
    }
    void CloseInput() {
        if (in_write_ != nullptr) CloseHandle(in_write_);
        in_write_ = nullptr;
    }
    void Kill() {
        TerminateProcess(process_.hProcess, 9);
        WaitForSingleObject(process_.hProcess, 10000);
    }

private:
    bool started_ = false;
    PROCESS_INFORMATION process_{};
    HANDLE in_write_ = nullptr;
    HANDLE out_read_ = nullptr;
};

// files::Lock on stream in a thread of its own, so that the test can see
// whether it is still waiting.
class Locker {
public:
    explicit Locker(dosfile::FILE* stream)
        : thread_([this, stream] {
              locked_ = files::Lock(stream, files::Forever) == files::LockState::Locked;
              done_ = true;
          }) {}
    ~Locker() {
        if (WaitDone(std::chrono::seconds(10)))
            thread_.join();
        else
            thread_.detach();  // stuck: the test has failed already
    }
    bool WaitDone(std::chrono::milliseconds limit) {
        auto until = std::chrono::steady_clock::now() + limit;
        while (!done_ && std::chrono::steady_clock::now() < until) Sleep(5);
        return done_;
    }
    bool Locked() const { return locked_; }

private:
    std::atomic<bool> done_{false};
    std::atomic<bool> locked_{false};
    std::thread thread_;
};

class ReplaceTest : public ::testing::Test {
protected:
    Scratch scratch;
    std::string ini = scratch.Name("VORN.INI");
    std::string temp = scratch.Name("~parvane.tmp");
};

// Another process holds the lock, as this build takes it or as the DOS
// build does: both lock one region, so a writer waits either way until that
// process is killed. A wait with a limit ends Busy meanwhile. Readers are
// never kept out, nor is a write in place.
TEST_F(ReplaceTest, ALockOfAnotherProcessKeepsAWriterWaitingUntilItIsKilled) {
    const std::string settings = "[FilePaths]\r\n\rInputFile=bids.txt\r\n\r";
    for (const char* how : {"lock", "doslock"}) {
        SCOPED_TRACE(how);
        WriteBytes(ini, settings);
        Helper holder(std::string(how) + " \"" + ini + "\"");
        ASSERT_EQ(holder.Line(), "locked\n");
        EXPECT_EQ(ReadStream(ini), settings);
        dosfile::FILE* stream = dosfile::fopen(ini.c_str(), "r+");
        ASSERT_NE(stream, nullptr);
        ASSERT_EQ(dosfile::fseek(stream, 0, SEEK_SET), 0);
        ASSERT_GE(dosfile::fputs("[FilePaths]", stream), 0);
        EXPECT_EQ(dosfile::fflush(stream), 0);
        EXPECT_EQ(files::TryLock(stream), files::LockState::Busy);
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(files::Lock(stream, 300), files::LockState::Busy);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
        {
            Locker writer(stream);
            EXPECT_FALSE(writer.WaitDone(std::chrono::milliseconds(500)))
                << "the lock was not held";
            holder.Kill();
            EXPECT_TRUE(writer.WaitDone(std::chrono::seconds(10)))
                << "the lock outlived its process";
            EXPECT_TRUE(writer.Locked());
        }
        dosfile::fclose(stream);
        EXPECT_EQ(ReadBytes(ini), settings);
    }
}

TEST_F(ReplaceTest, AWriterWaitingOnTheOldFileFindsTheNewOneAndLocksIt) {
    WriteBytes(ini, "old\r\n");
    dosfile::FILE* holder = dosfile::fopen(ini.c_str(), "r+");
    dosfile::FILE* waiter = dosfile::fopen(ini.c_str(), "r+");
    ASSERT_NE(holder, nullptr);
    ASSERT_NE(waiter, nullptr);
    ASSERT_EQ(files::Lock(holder, files::Forever), files::LockState::Locked);
    {
        Locker second(waiter);
        EXPECT_FALSE(second.WaitDone(std::chrono::milliseconds(200)));
        // The holder replaces the file it has open and locked, then closes it.
        ASSERT_NO_FATAL_FAILURE(WriteTemporary(temp, "new, longer\r\n"));
        ASSERT_TRUE(files::Replace(temp.c_str(), ini.c_str())) << errno;
        EXPECT_EQ(ReadBytes(ini), "new, longer\r\n");
        EXPECT_FALSE(Exists(temp));
        EXPECT_FALSE(files::SameFile(holder, ini.c_str()));
        EXPECT_FALSE(second.WaitDone(std::chrono::milliseconds(100)));
        dosfile::fclose(holder);
        ASSERT_TRUE(second.WaitDone(std::chrono::seconds(10)));
        EXPECT_TRUE(second.Locked());
    }
    // The waiter holds the lock of a file that no longer has the name.
    EXPECT_FALSE(files::SameFile(waiter, ini.c_str()));
    dosfile::fclose(waiter);
    dosfile::FILE* again = dosfile::fopen(ini.c_str(), "r+");
    ASSERT_NE(again, nullptr);
    {
        Locker third(again);
        EXPECT_TRUE(third.WaitDone(std::chrono::seconds(10)));
        EXPECT_TRUE(third.Locked());
    }
    EXPECT_TRUE(files::SameFile(again, ini.c_str()));
    dosfile::fclose(again);
    // Nothing of the old file is left beside the new one.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Utf8Path(scratch.Dir())))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"VORN.INI"});
}

// Another process reads the file without pause while it is replaced, open
// and locked as a store holds it, again and again: every read is the whole
// old file or the whole new one, never a mix and never no file.
TEST_F(ReplaceTest, AReaderSeesTheWholeOldOrTheWholeNewFileAndAlwaysAFile) {
    std::string old_bytes, new_bytes;
    for (int i = 0; i < 300; ++i)
        old_bytes += "old" + std::to_string(i) + "=" + std::string(20, 'o') + "\r\n\r";
    for (int i = 0; i < 400; ++i)
        new_bytes += "new" + std::to_string(i) + "=" + std::string(25, 'n') + "\r\n\r";
    WriteBytes(scratch.Name("OLD.REF"), old_bytes);
    WriteBytes(scratch.Name("NEW.REF"), new_bytes);
    WriteBytes(ini, old_bytes);
    Helper reader("read \"" + ini + "\" \"" + scratch.Name("OLD.REF") + "\" \"" +
                  scratch.Name("NEW.REF") + "\"");
    ASSERT_EQ(reader.Line(), "reading\n");
    for (int round = 0; round < 150; ++round) {
        dosfile::FILE* held = dosfile::fopen(ini.c_str(), "r+");
        ASSERT_NE(held, nullptr) << round;
        ASSERT_EQ(files::Lock(held, files::Forever), files::LockState::Locked);
        ASSERT_NO_FATAL_FAILURE(WriteTemporary(temp, round % 2 == 0 ? new_bytes : old_bytes));
        ASSERT_TRUE(files::Replace(temp.c_str(), ini.c_str())) << round << " " << errno;
        dosfile::fclose(held);
    }
    reader.CloseInput();
    std::istringstream counts(reader.Line());
    std::string word;
    long old_seen = -1, new_seen = -1, torn = -1, missing = -1;
    counts >> word >> old_seen >> word >> new_seen >> word >> torn >> word >> missing;
    std::printf("reads: old file %ld, new file %ld, torn %ld, no file %ld\n", old_seen, new_seen,
                torn, missing);
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(missing, 0);
    EXPECT_GT(old_seen + new_seen, 0);
    EXPECT_EQ(ReadBytes(ini), old_bytes);  // an even number of replaces
}

TEST_F(ReplaceTest, ARefusedReplaceChangesNothing) {
    WriteBytes(ini, "old\r\n");
    EXPECT_FALSE(files::Replace(scratch.Name("missing.tmp").c_str(), ini.c_str()));
    EXPECT_EQ(ReadBytes(ini), "old\r\n");
    // A file kept open without FILE_SHARE_DELETE, as other programs may keep
    // it, can be neither replaced nor moved aside.
    HANDLE editor = CreateFileW(Wide(ini).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(editor, INVALID_HANDLE_VALUE);
    ASSERT_NO_FATAL_FAILURE(WriteTemporary(temp, "new\r\n"));
    EXPECT_FALSE(files::Replace(temp.c_str(), ini.c_str()));
    CloseHandle(editor);
    EXPECT_EQ(ReadBytes(ini), "old\r\n");
    EXPECT_EQ(ReadBytes(temp), "new\r\n");
    EXPECT_FALSE(Exists(ini + ".replaced~"));
}

// A store killed between the two renames of a replace without POSIX renames
// leaves the old file under its aside name. Only the opener of a replaced
// file puts it back, and so the settings reader and writer find the old
// settings whole; any other open of the name fails at once and leaves the
// aside file alone.
TEST_F(ReplaceTest, AFileLeftAsideByAKilledReplaceIsPutBackByItsOpenerAlone) {
    const std::string old_settings = "[FilePaths]\r\n\rInputFile=a.txt\r\n\r";
    const std::string aside = ini + ".replaced~";
    WriteBytes(aside, old_settings);
    for (const char* mode : {"r", "rb", "r+"}) {
        errno = 0;
        EXPECT_EQ(dosfile::fopen(ini.c_str(), mode), nullptr) << mode;
        EXPECT_EQ(errno, ENOENT) << mode;
    }
    EXPECT_FALSE(Exists(ini));
    EXPECT_EQ(ReadBytes(aside), old_settings);

    dosfile::FILE* stream = files::OpenReplaceable(ini.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    char bytes[64] = {};
    EXPECT_EQ(dosfile::fread(bytes, 1, sizeof bytes, stream), old_settings.size());
    dosfile::fclose(stream);
    EXPECT_EQ(std::string(bytes), old_settings);
    EXPECT_FALSE(Exists(aside));
    errno = 0;
    EXPECT_EQ(files::OpenReplaceable(scratch.Name("missing.ini").c_str(), "r"), nullptr);
    EXPECT_EQ(errno, ENOENT);

    WriteBytes(aside, old_settings);
    DeleteFileW(Wide(ini).c_str());
    char value[32];
    parvane::GetPrivateProfileString("FilePaths", "InputFile", "default", value, sizeof value,
                                     ini.c_str());
    EXPECT_STREQ(value, "a.txt");
    EXPECT_FALSE(Exists(aside));

    WriteBytes(aside, old_settings);
    DeleteFileW(Wide(ini).c_str());
    parvane::WritePrivateProfileString("FilePaths", "OutputFile", "b.asp", ini.c_str(), "VORN.INI");
    EXPECT_EQ(ReadBytes(ini), old_settings + "OutputFile=b.asp\r\n\r");
    EXPECT_FALSE(Exists(aside));
}

// A stale aside file that is read-only, hidden and system, as ATTRIB +R or
// a copy from a CD leaves it: no delete removes it as it is. The next store
// of a new length that stands the old file aside (wine has no one-step
// renames) clears the attribute, removes the file and stores.
TEST_F(ReplaceTest, AReadOnlyStaleAsideFileGoesWithTheNextStore) {
    if (OneStepRenames()) GTEST_SKIP() << "this system replaces in one step, never aside";
    const std::string aside = ini + ".replaced~";
    const DWORD attributes[] = {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY |
                                                             FILE_ATTRIBUTE_HIDDEN |
                                                             FILE_ATTRIBUTE_SYSTEM};
    std::string value = "a.txt";
    WriteBytes(ini, "[FilePaths]\r\n\rInputFile=" + value + "\r\n\r");
    for (DWORD attribute : attributes) {
        WriteBytes(aside, "[FilePaths]\r\n\rInputFile=older.txt\r\n\r");
        ASSERT_TRUE(SetFileAttributesW(Wide(aside).c_str(), attribute));
        value = "x" + value;  // another length each time
        EXPECT_EQ(parvane::WritePrivateProfileString("FilePaths", "InputFile", value.c_str(),
                                                     ini.c_str(), "VORN.INI"),
                  parvane::StoreFailure::None)
            << attribute;
        EXPECT_EQ(ReadBytes(ini), "[FilePaths]\r\n\rInputFile=" + value + "\r\n\r") << attribute;
        EXPECT_FALSE(Exists(aside)) << attribute;
        // So that the scratch folder goes, should the file have stayed.
        SetFileAttributesW(Wide(aside).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// The folder spelled by its short name (as a DOS-era batch file may have
// changed to it): a stale aside file is still one that a replace left, and
// goes with the next store; one left by a killed store comes back.
TEST_F(ReplaceTest, AStaleAsideFileIsKnownUnderTheFoldersShortName) {
    wchar_t brief[MAX_PATH] = {};
    DWORD length = GetShortPathNameW(Wide(scratch.Dir()).c_str(), brief, MAX_PATH);
    ASSERT_GT(length, 0u);
    ASSERT_LT(length, static_cast<DWORD>(MAX_PATH));
    std::string folder;
    for (DWORD i = 0; i < length; ++i) folder += static_cast<char>(brief[i]);
    if (folder == scratch.Dir()) GTEST_SKIP() << "the folder has no short name of its own";
    const std::string name = folder + "\\VORN.INI";
    const std::string aside = ini + ".replaced~";
    WriteBytes(ini, "[FilePaths]\r\n\rInputFile=a.txt\r\n\r");
    WriteBytes(aside, "[FilePaths]\r\n\rInputFile=older.txt\r\n\r");
    EXPECT_EQ(parvane::WritePrivateProfileString("FilePaths", "InputFile", "ab.txt", name.c_str(),
                                                 "VORN.INI"),
              parvane::StoreFailure::None);
    EXPECT_EQ(ReadBytes(ini), "[FilePaths]\r\n\rInputFile=ab.txt\r\n\r");
    EXPECT_EQ(Exists(aside), OneStepRenames()) << "one-step renames never look aside";

    WriteBytes(aside, "[FilePaths]\r\n\rInputFile=older.txt\r\n\r");
    DeleteFileW(Wide(ini).c_str());
    char value[32];
    parvane::GetPrivateProfileString("FilePaths", "InputFile", "default", value, sizeof value,
                                     name.c_str());
    EXPECT_STREQ(value, "older.txt");
    EXPECT_FALSE(Exists(aside));
}

// What stands at the aside name and no replace left there stays as it is,
// and so does every file it leads to: a directory; a Unix link (made by
// ctest) to a file beside it or in another folder, which wine shows as that
// file, so that its delete would delete the file; a second name of the bid
// sheet, a file the user keeps; a second name of the settings file itself.
// A replace of the settings file, held open and locked as a store holds
// it, that stands the old file aside fails (EEXIST) before it changes
// anything.
TEST_F(ReplaceTest, WhatNoReplaceLeftAtTheAsideNameStaysAsItIs) {
    if (OneStepRenames()) GTEST_SKIP() << "this system replaces in one step, never aside";
    const std::string settings = "[FilePaths]\r\n\rInputFile=a.txt\r\n\r";
    const std::string links = LinksDir();
    MakeDirectory(ini + ".replaced~");
    WriteBytes(ini + ".replaced~\\inside.txt", "inside\r\n");
    Scratch second, third;
    const std::string sheet = second.Name("BIDS.TXT");
    WriteBytes(sheet, "A1\r\n");
    ASSERT_TRUE(CreateHardLinkW(Wide(second.Name("VORN.INI.replaced~")).c_str(),
                                Wide(sheet).c_str(), nullptr));
    WriteBytes(third.Name("VORN.INI"), settings);
    ASSERT_TRUE(CreateHardLinkW(Wide(third.Name("VORN.INI.replaced~")).c_str(),
                                Wide(third.Name("VORN.INI")).c_str(), nullptr));
    const char* const kept[] = {sheet.c_str()};
    files::KeepFiles(kept, 1);
    struct Case {
        std::string dir;     // holds VORN.INI and what stands at its aside name
        std::string target;  // a file that stays as it is
        std::string bytes;
    } cases[] = {
        {scratch.Dir(), ini + ".replaced~\\inside.txt", "inside\r\n"},
        {links.empty() ? "" : links + "\\aside\\near", links + "\\aside\\near\\BIDS.TXT", "A1\r\n"},
        {links.empty() ? "" : links + "\\aside\\far", links + "\\aside\\elsewhere\\kept.txt",
         "kept\r\n"},
        {second.Dir(), sheet, "A1\r\n"},
        {third.Dir(), third.Name("VORN.INI"), settings},
    };
    for (const Case& c : cases) {
        if (c.dir.empty()) continue;  // no links made for this run
        const std::string name = c.dir + "\\VORN.INI";
        const std::string temp_name = c.dir + "\\~parvane.tmp";
        SCOPED_TRACE(c.dir);
        if (c.dir != third.Dir()) WriteBytes(name, settings);
        dosfile::FILE* held = dosfile::fopen(name.c_str(), "r+");
        ASSERT_NE(held, nullptr);
        ASSERT_EQ(files::Lock(held, files::Forever), files::LockState::Locked);
        ASSERT_NO_FATAL_FAILURE(WriteTemporary(temp_name, "new, longer\r\n"));
        errno = 0;
        EXPECT_FALSE(files::Replace(temp_name.c_str(), name.c_str()));
        EXPECT_EQ(errno, EEXIST);
        dosfile::fclose(held);
        EXPECT_EQ(ReadBytes(name), settings);
        EXPECT_EQ(ReadBytes(c.target), c.bytes);
        EXPECT_TRUE(Exists(name + ".replaced~"));
        EXPECT_TRUE(files::Remove(temp_name.c_str()));
        if (c.dir != third.Dir()) DeleteFileW(Wide(name).c_str());
    }
    EXPECT_TRUE(fs::is_directory(Utf8Path(ini + ".replaced~")));
    files::KeepFiles(nullptr, 0);
}

// Beside a missing settings file, what stands at its aside name and no
// replace left there (a directory, a Unix link to other.ini made by ctest)
// never comes back: its opener finds no file at once, without the wait
// for a replace, the reader takes the default, and the directory, the link
// and what it leads to stay as they are.
TEST_F(ReplaceTest, OnlyAFileComesBackToAMissingSettingsFile) {
    const std::string links = LinksDir();
    MakeDirectory(ini + ".replaced~");
    WriteBytes(ini + ".replaced~\\VORN.INI", "[FilePaths]\r\n\rInputFile=inside.txt\r\n\r");
    struct Case {
        std::string dir;
        std::string target;  // a file that stays as it is
    } cases[] = {
        {scratch.Dir(), ini + ".replaced~\\VORN.INI"},
        {links.empty() ? "" : links + "\\aside\\missing", links + "\\aside\\missing\\other.ini"},
    };
    for (const Case& c : cases) {
        if (c.dir.empty()) continue;  // no links made for this run
        SCOPED_TRACE(c.dir);
        const std::string name = c.dir + "\\VORN.INI";
        const std::string bytes = ReadBytes(c.target);
        auto start = std::chrono::steady_clock::now();
        errno = 0;
        EXPECT_EQ(files::OpenReplaceable(name.c_str(), "r"), nullptr);
        EXPECT_EQ(errno, ENOENT);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
        char value[32];
        parvane::GetPrivateProfileString("FilePaths", "InputFile", "default", value, sizeof value,
                                         name.c_str());
        EXPECT_STREQ(value, "default");
        EXPECT_FALSE(Exists(name));
        EXPECT_TRUE(Exists(name + ".replaced~"));
        EXPECT_EQ(ReadBytes(c.target), bytes);
    }
}

TEST_F(ReplaceTest, TheNewFileKeepsTheAttributesOfTheOld) {
    struct Case {
        DWORD model;
    } cases[] = {{FILE_ATTRIBUTE_HIDDEN},
                 {FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
                 {FILE_ATTRIBUTE_NORMAL}};
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY;
    for (const Case& c : cases) {
        SetFileAttributesW(Wide(ini).c_str(), FILE_ATTRIBUTE_NORMAL);
        WriteBytes(ini, "old\r\n");
        ASSERT_TRUE(SetFileAttributesW(Wide(ini).c_str(), c.model));
        dosfile::FILE* model = dosfile::fopen(ini.c_str(), "r");
        dosfile::FILE* made = dosfile::fopen(temp.c_str(), "w+bx");
        ASSERT_NE(model, nullptr);
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(files::CopyFileMode(made, model));
        EXPECT_TRUE(files::CopyFileMode(made, nullptr));  // a new file keeps what it was given
        dosfile::fclose(model);
        dosfile::fclose(made);
        EXPECT_EQ(GetFileAttributesW(Wide(temp).c_str()) & kept, c.model & kept) << c.model;
        SetFileAttributesW(Wide(temp).c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(Wide(temp).c_str());
    }
}

TEST_F(ReplaceTest, AnOrdinaryOrMissingNameIsWhereTheFileLies) {
    WriteBytes(ini, "x");
    char real[files::PathLimit];
    for (const std::string& name :
         {ini, scratch.Name("vorn.ini"), scratch.Name("missing.ini"), std::string("VORN.INI"),
          std::string("NUL"), scratch.Name("com1.ini")}) {
        ASSERT_TRUE(files::ResolveLinks(name.c_str(), real, sizeof real)) << name;
        EXPECT_EQ(std::string(real), name);
    }
    char small[8];
    EXPECT_FALSE(files::ResolveLinks(ini.c_str(), small, sizeof small));
}

// Unix symbolic links made beside the test by ctest (wine can't make links
// of its own): wine shows them to a Windows program as the files they lead
// to, and their final path is the target's.
TEST(ResolveLinks, ALinkLeadsToItsTarget) {
    const std::string dir = LinksDir();
    if (dir.empty()) GTEST_SKIP() << "no links made for this run";
    char real[files::PathLimit];
    struct Case {
        std::string name, target;
    } cases[] = {
        {dir + "\\VORN.INI", dir + "\\real\\VORN.INI"},
        {dir + "\\linked\\VORN.INI", dir + "\\real\\VORN.INI"},
        {dir + "\\dangling.ini", dir + "\\dangling.ini"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(files::ResolveLinks(c.name.c_str(), real, sizeof real)) << c.name;
        EXPECT_EQ(CompareStringOrdinal(Wide(real).c_str(), -1, Wide(c.target).c_str(), -1, TRUE),
                  CSTR_EQUAL)
            << c.name << " -> " << real;
    }
}

// VORN.INI a Unix link (made by ctest) to a file named in Greek letters,
// which code page 437 lacks: no real name spells where the file lies, and
// the link's own name is none, as a replace would put a file in its place.
// A store refuses at once; the link and its target stay as they are.
TEST(ResolveLinks, ALinkToANameTheCodePageLacksHasNoRealName) {
    const std::string dir = LinksDir();
    if (dir.empty()) GTEST_SKIP() << "no links made for this run";
    if (GetOEMCP() != 437) GTEST_SKIP() << "the OEM code page is " << GetOEMCP() << ", not 437";
    const std::string link = dir + "\\greek\\VORN.INI";
    const std::string target = dir + "\\greek\\\xce\xb1\xce\xb2.ini";  // UTF-8, as tests name files
    const std::string settings = ReadBytes(target);
    char real[files::PathLimit];
    EXPECT_FALSE(files::ResolveLinks(link.c_str(), real, sizeof real));
    EXPECT_EQ(parvane::WritePrivateProfileString("FilePaths", "InputFile", "longer.txt",
                                                 link.c_str(), "VORN.INI"),
              parvane::StoreFailure::CannotOpen);
    EXPECT_EQ(ReadBytes(target), settings);
    EXPECT_EQ(ReadBytes(link), settings);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Utf8Path(dir + "\\greek")))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"VORN.INI", "\xce\xb1\xce\xb2.ini"}));
}

// What a killed store left at its temporary name: a file goes, a directory
// stays and is reported; nothing there is no failure.
TEST(RemoveLeftover, AFileGoesADirectoryStays) {
    Scratch scratch;
    const std::string file = scratch.Name("~parvane.tmp");
    const std::string directory = scratch.Name("~a.ini.parvane.tmp");
    WriteBytes(file, "left behind\r\n");
    ASSERT_TRUE(CreateDirectoryW(Utf8Path(directory).c_str(), nullptr));

    EXPECT_TRUE(files::RemoveLeftover(file.c_str()));
    EXPECT_FALSE(Exists(file));
    EXPECT_TRUE(files::RemoveLeftover(file.c_str()));
    EXPECT_FALSE(files::RemoveLeftover(directory.c_str()));
    EXPECT_TRUE(fs::is_directory(Utf8Path(directory)));
}

// A store killed right after it gave its temporary file the read-only
// attribute of the settings file leaves a file that no delete removes as it
// is. The next store of a new length clears the attribute, removes the file
// and stores.
TEST_F(ReplaceTest, AReadOnlyLeftoverIsRemovedByTheNextStore) {
    WriteBytes(ini, "[FilePaths]\r\n\rInputFile=a.txt\r\n\r");
    const struct Case {
        DWORD attributes;
        const char* value;  // of another length than the one before
    } cases[] = {
        {FILE_ATTRIBUTE_READONLY, "longer.txt"},
        {FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, "b.txt"},
    };
    for (const Case& c : cases) {
        // The store's own temporary name, which holds the file's index.
        const std::string leftover = TemporaryNameOf(ini);
        ASSERT_NE(leftover, "");
        WriteBytes(leftover, "half of a store\r\n");
        ASSERT_TRUE(SetFileAttributesW(Wide(leftover).c_str(), c.attributes));
        EXPECT_EQ(parvane::WritePrivateProfileString("FilePaths", "InputFile", c.value, ini.c_str(),
                                                     "VORN.INI"),
                  parvane::StoreFailure::None)
            << c.attributes;
        EXPECT_EQ(ReadBytes(ini), "[FilePaths]\r\n\rInputFile=" + std::string(c.value) + "\r\n\r");
        EXPECT_FALSE(Exists(leftover)) << c.attributes;
        SetFileAttributesW(Wide(leftover).c_str(),
                           FILE_ATTRIBUTE_NORMAL);  // so the scratch folder goes
    }
}

// A link at a temporary name (a Unix link, made by ctest) is never
// followed. Wine shows it as the file it leads to and would delete that
// file with it, so it stays, and so does the file, read-only or not, its
// bytes and attributes as they were.
TEST(RemoveLeftover, AFileBehindALinkIsLeftAsItWas) {
    const std::string dir = LinksDir();
    if (dir.empty()) GTEST_SKIP() << "no links made for this run";
    for (const std::string name : {"readonly", "writable"}) {
        const std::string link = dir + "\\kept\\~" + name + ".tmp";
        const std::string target = dir + "\\kept\\" + name + ".txt";
        const DWORD attributes = GetFileAttributesW(Wide(target).c_str());
        ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << name;
        EXPECT_FALSE(files::RemoveLeftover(link.c_str())) << name;
        EXPECT_EQ(GetFileAttributesW(Wide(target).c_str()), attributes) << name;
        EXPECT_EQ(ReadBytes(target), "kept\r\n") << name;
        EXPECT_TRUE(Exists(link)) << name;
    }
}

// A reserved device name opens the device, in any directory: no settings
// are read from it and nothing is stored into it.
TEST(DeviceName, NoSettingsAreReadFromADeviceNorStoredIntoOne) {
    Scratch scratch;
    for (const std::string& name :
         {std::string("NUL"), scratch.Name("nul.ini"), scratch.Name("CON"),
          scratch.Name("com1.ini"), scratch.Name("LPT1")}) {
        char value[32];
        parvane::GetPrivateProfileString("FilePaths", "InputFile", "default", value, sizeof value,
                                         name.c_str());
        EXPECT_STREQ(value, "default") << name;
        // The store's first steps: the name as it is, and a stream that is
        // no regular file if the device opens at all.
        char real[files::PathLimit];
        ASSERT_TRUE(files::ResolveLinks(name.c_str(), real, sizeof real));
        EXPECT_EQ(std::string(real), name);
        if (dosfile::FILE* stream = dosfile::fopen(real, "r+")) {
            EXPECT_FALSE(files::IsRegularFile(stream)) << name;
            dosfile::fclose(stream);
        }
    }
    EXPECT_TRUE(fs::is_empty(Utf8Path(scratch.Dir())));
}

}  // namespace
