// Parvane: turns a bid sheet into a Procomm Plus ASPECT script.
// The global settings, shared by every part of the program.
#pragma once

#include "platform/dos.h"

namespace parvane {

// Path settings: NUL-terminated, at most 143 characters; "" means not set.
constexpr int PathSize = 144;
extern char InputFile[PathSize];
extern char OutputFile[PathSize];
extern char CompileFile[PathSize];

// 1 to compile after translating, 0 not to.
extern int CompileYN;

// The settings file, in the current directory.
constexpr const char* SettingsFile = "VORN.INI";

// Exit statuses of the program.
enum {
    ExitDone = 0,                // Exit from the menu, or a batch run that finished
    ExitNotConfigured = 1,       // batch run: a path setting is missing
    ExitFileError = 2,           // a file could not be opened, read or written
    ExitAborted = 3,             // the run was aborted at the pause prompt
    ExitCompilerNotStarted = 4,  // the script was written, the compiler could not be started
};

// The status the program ends with; a translation sets it.
extern int ExitStatus;

// True when all three paths are set.
bool FullyConfigured();

// Loads the settings and runs the batch run or the main menu; main's body.
int ParvaneMain(int argc, char* argv[]);

}  // namespace parvane
