// Scratch directories made with mkdtemp and removed with std::filesystem.
#include "common/scratch_dir.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

// DOS opens a directory without being asked to, and starts no program that
// could inherit the handle.
#ifndef O_DIRECTORY
#define O_DIRECTORY 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif

namespace scratch {

namespace fs = std::filesystem;

namespace {

// A name for mkdtemp to fill in: on DOS an 8.3 name, the prefix's first
// two characters and the six it fills.
std::string Template(const std::string& prefix) {
#ifdef __DJGPP__
    return prefix.substr(0, 2) + "XXXXXX";
#else
    return prefix + "-XXXXXX";
#endif
}

}  // namespace

ScratchDir::ScratchDir(const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / Template(prefix)).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp " + pattern);
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(path_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(path_, ignored);
}

InDirectory::InDirectory(const std::string& path)
    : previous_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (previous_ < 0) throw std::runtime_error("opening the current directory");
    if (::chdir(path.c_str()) != 0) {
        ::close(previous_);
        throw std::runtime_error("chdir " + path);
    }
}

InDirectory::~InDirectory() {
    if (::fchdir(previous_) != 0) std::abort();
    ::close(previous_);
}

}  // namespace scratch
