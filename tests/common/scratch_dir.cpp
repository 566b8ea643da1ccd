// Scratch directories made with mkdtemp and removed with std::filesystem.
#include "common/scratch_dir.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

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

// The folder before is kept by its name: DJGPP's fchdir, which stands in for
// the system's on a directory handle, once failed to go back.
InDirectory::InDirectory(const std::string& path) : previous_(fs::current_path()) {
    fs::current_path(path);
}

InDirectory::~InDirectory() {
    std::error_code failed;
    fs::current_path(previous_, failed);
    if (failed) std::abort();
}

}  // namespace scratch
