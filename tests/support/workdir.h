// Runs a test in a fresh temporary directory, which becomes the current
// directory (the settings file lives there), and removes it afterwards.
#pragma once

#include <string>

#include "common/scratch_dir.h"
#include "parvane/settings/profile.h"

namespace parvane::testing {

class WorkDir {
public:
    WorkDir();
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;

    const std::string& Path() const { return dir_.Path(); }

private:
    scratch::ScratchDir dir_;
    scratch::InDirectory here_;
};

// Whole-file helpers for byte-exact checks.
std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);

// Clears the program's global settings and installs them anew.
void ResetSettings(const char* input = "", const char* output = "", const char* compiler = "",
                   int compile = 0);

// The temporary name a store of the existing settings file path uses (see
// TemporaryFileName); empty when path names no file.
std::string TemporaryNameOf(const char* path);

// Stores a value as the configuration menu does: what failed is shown on
// the message screen, and returned.
StoreFailure StoreShowingFailure(const char* section, const char* key, const char* value,
                                 const char* file);

}  // namespace parvane::testing
