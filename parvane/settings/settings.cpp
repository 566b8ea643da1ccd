// The program's settings in memory, and loading them from the settings file.
#include "parvane/settings/settings.h"

#include <cstring>

#include "parvane/settings/profile.h"

namespace parvane {

char InputFile[PathSize];
char OutputFile[PathSize];
char CompileFile[PathSize];
int CompileYN;

PathSetting PathSettings[PathSettingCount] = {
    {"FilePaths", "InputFile", "Input File", true, PathSize - 1, InputFile, false},
    {"FilePaths", "OutputFile", "Output File", false, PathSize - 1, OutputFile, false},
    {"Compile", "CompileFile", "Compiler Program", true, PathSize - 1, CompileFile, false},
};

PathSetting* PathSettingOf(const char* setting) {
    PathSetting* found = nullptr;
    for (int i = 0; i < PathSettingCount && found == nullptr; ++i)
        if (PathSettings[i].value == setting) found = &PathSettings[i];
    return found;
}

bool FullyConfigured() {
    for (int i = 0; i < PathSettingCount; ++i)
        if (PathSettings[i].value[0] == '\0') return false;
    return true;
}

namespace {

// Reads a path setting one character wider than it holds, to tell a value
// that fits from one that was cut.
void LoadPath(PathSetting& path) {
    char value[PathSize + 1];
    GetPrivateProfileString(path.section, path.key, "", value, path.limit + 2, SettingsFile);
    path.tooLong = value[path.limit] != '\0';
    std::memcpy(path.value, value, static_cast<std::size_t>(path.limit));
    path.value[path.limit] = '\0';
}

}  // namespace

void LoadSettings() {
    for (int i = 0; i < PathSettingCount; ++i) LoadPath(PathSettings[i]);

    // The stored choice wins; without one the flag follows the compiler path.
    char stored[8];
    GetPrivateProfileString(CompileFlagSection, CompileFlagKey, "", stored, sizeof stored,
                            SettingsFile);
    if (std::strcmp(stored, "TRUE") == 0)
        CompileYN = 1;
    else if (std::strcmp(stored, "FALSE") == 0)
        CompileYN = 0;
    else
        CompileYN = CompileFile[0] != '\0' ? 1 : 0;
}

}  // namespace parvane
