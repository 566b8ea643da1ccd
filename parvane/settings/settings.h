// The program's settings: the three paths and the compile flag, in memory
// and where the settings file keeps them.
//
// The paths are one table (PathSettings) that loading, the configuration
// menu and the batch run's checks go through row by row: a new path is its
// global and its row here, and the item of the configuration menu that
// names it (console/configure.cpp).
#pragma once

namespace parvane {

// The settings file, in the current directory.
const char* const SettingsFile = "VORN.INI";

// Path settings: NUL-terminated, at most 143 characters; "" means not set.
const int PathSize = 144;
extern char InputFile[PathSize];
extern char OutputFile[PathSize];
extern char CompileFile[PathSize];

// 1 to compile after translating, 0 not to; stored as TRUE or FALSE under
// this key.
extern int CompileYN;
const char* const CompileFlagSection = "Compile";
const char* const CompileFlagKey = "CompileYN";

// One path setting: where the settings file keeps it, how the
// configuration menu asks for it, and its value.
struct PathSetting {
    const char* section;  // its section in the settings file
    const char* key;      // its key there
    const char* title;    // the title of the configuration menu's prompt
    bool mustExist;       // the prompt takes only a file that opens for reading
    int limit;            // the characters value holds (at most PathSize - 1)
    char* value;          // the global that holds it
    // The value in the settings file is longer than the setting holds: the
    // setting then keeps the first limit characters, which would name
    // another file, and a translation refuses to start. Set at start-up; a
    // new value stored from the configuration menu clears it.
    bool tooLong;
};

// Every path setting; a run needs them all.
const int PathSettingCount = 3;
extern PathSetting PathSettings[PathSettingCount];

// The row of the path setting whose value is held by setting (InputFile,
// ...); nullptr for any other buffer.
PathSetting* PathSettingOf(const char* setting);

// True when every path is set.
bool FullyConfigured();

// Reads every setting from the settings file; a path that is missing there
// is "", a compile flag that is missing follows the compiler path.
void LoadSettings();

}  // namespace parvane
