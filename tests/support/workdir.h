// Runs a test in a fresh temporary directory, which becomes the current
// directory (the settings file lives there), and removes it afterwards.
#pragma once

#include <initializer_list>
#include <string>

#include "common/scratch_dir.h"
#include "parvane/settings/profile.h"
#include "parvane/settings/settings.h"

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

// A path setting a test starts from: the global that holds it (InputFile,
// ...) and its value.
struct PathValue {
    char* setting;
    const char* value;
};

// Clears every path setting (each row of PathSettings, its too-long mark
// too), then gives the paths named their values and the compile flag its
// own: ResetSettings({{InputFile, "bids.txt"}}, 1).
void ResetSettings(std::initializer_list<PathValue> paths = {}, int compile = 0);

// The temporary name a store of the existing settings file path uses (see
// TemporaryFileName, VORN.INI the program's own); empty when path names no
// file.
std::string TemporaryNameOf(const char* path);

// Stores a value as the configuration menu does, with VORN.INI as the
// program's own settings file: what failed is shown on the message screen,
// and returned.
StoreFailure::Type StoreShowingFailure(const char* section, const char* key, const char* value,
                                       const char* file);

}  // namespace parvane::testing
