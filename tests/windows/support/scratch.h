// A fresh directory for one test, removed afterwards, and whole-file helpers
// that go through the C++ library, not through the code under test. Names
// are UTF-8.
#pragma once

#include <filesystem>
#include <string>

namespace parvane::windows_testing {

namespace fs = std::filesystem;

fs::path Utf8Path(const std::string& name);

class Scratch {
public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    // The directory, and a name inside it, as UTF-8 with backslashes.
    const std::string& Dir() const { return dir_; }
    std::string Name(const std::string& relative) const { return dir_ + "\\" + relative; }

private:
    std::string dir_;
};

std::string ReadBytes(const std::string& name);
void WriteBytes(const std::string& name, const std::string& bytes);
bool Exists(const std::string& name);
// Makes the directory name; one already there is no failure.
void MakeDirectory(const std::string& name);

// True when the system puts a file in the place of one that is open in one
// step (POSIX renames: Windows 10 on NTFS): a replace there never stands
// the old file aside. Wine has none.
bool OneStepRenames();

// The folder of Unix symbolic links that ctest makes for a test binary
// (PARVANE_LINKS; wine makes no links of its own), with backslashes; empty
// when there is none.
std::string LinksDir();

}  // namespace parvane::windows_testing
