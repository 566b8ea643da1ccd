// A fresh directory under the system's temporary directory for one test or
// one fuzzing process, removed with everything in it (directories a test made
// read-only included) when it goes.
#pragma once

#include <filesystem>
#include <string>

namespace scratch {

class ScratchDir {
public:
    explicit ScratchDir(const std::string& prefix = "parvane");
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Makes a directory the current one while it lives, and the one before
// current again afterwards.
class InDirectory {
public:
    explicit InDirectory(const std::string& path);
    ~InDirectory();
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

private:
    std::filesystem::path previous_;
};

}  // namespace scratch
