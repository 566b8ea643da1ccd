// Parvane: turns a bid sheet into a Procomm Plus ASPECT script.
// The global settings, shared by every part of the program.
#pragma once

#include "parvane/translator/translate.h"
#include "platform/platform.h"

namespace parvane {

// Path settings: NUL-terminated, at most 143 characters; "" means not set.
constexpr int PathSize = 144;
extern char InputFile[PathSize];
extern char OutputFile[PathSize];
extern char CompileFile[PathSize];

// True for a path setting whose value in the settings file is longer than
// the setting holds: the setting then keeps the first 143 characters, which
// would name another file, and a translation refuses to start. Set at
// start-up; a new value stored from the configuration menu clears it.
extern bool InputFileTooLong;
extern bool OutputFileTooLong;
extern bool CompileFileTooLong;

// 1 to compile after translating, 0 not to.
extern int CompileYN;

// The settings file, in the current directory.
constexpr const char* SettingsFile = "VORN.INI";

// Exit statuses of the program.
enum {
    ExitDone = 0,                // Exit from the menu, or a batch run that finished
    ExitNotConfigured = 1,       // batch run: a path setting is missing or too long
    ExitFileError = 2,           // a file could not be opened, read or written
    ExitAborted = 3,             // the run was aborted at the pause prompt
    ExitCompilerNotStarted = 4,  // the script was written, the compiler could not be started
    ExitUsage = 5,               // an unknown option: nothing was read or written
};

// True when all three paths are set.
bool FullyConfigured();

// Notes (NoteFailure) each path setting that is too long to be used; true
// when there is one.
bool NoteTooLongSettings();

// The status the end of a translation gives the program.
int ExitStatusOf(Translation::Type result);

// What went wrong in a run, noted where it happens ("bids.txt: No such file
// or directory") and told on standard error at the end of a batch run, one
// line each. The menus never tell them: standard error would spoil their
// screens. A few are kept; ForgetFailures starts a new run's.
void NoteFailure(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ForgetFailures();

// Loads the settings and runs the batch run or the main menu; main's body.
int ParvaneMain(int argc, char* argv[]);

}  // namespace parvane
