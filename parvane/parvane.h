// Parvane: turns a bid sheet into a Procomm Plus ASPECT script.
// The main module: the exit statuses, what a batch run tells on standard
// error, and main's body. The settings are in settings/settings.h.
#pragma once

#include "parvane/translator/translate.h"
#include "platform/conio/format.h"

namespace parvane {

// Exit statuses of the program.
enum {
    ExitDone = 0,                // Exit from the menu, or a batch run that finished
    ExitNotConfigured = 1,       // batch run: a path setting is missing or too long
    ExitFileError = 2,           // a file could not be opened, read or written
    ExitAborted = 3,             // the run was aborted at the pause prompt
    ExitCompilerNotStarted = 4,  // the script was written, the compiler could not be started
    ExitUsage = 5,               // an unknown option: nothing was read or written
};

// Notes (NoteFailure) each path setting that is too long to be used; true
// when there is one.
bool NoteTooLongSettings();

// The status the end of a translation gives the program.
int ExitStatusOf(Translation::Type result);

// What went wrong in a run, noted where it happens ("bids.txt: No such file
// or directory") and told on standard error at the end of a batch run, one
// line each. The menus never tell them: standard error would spoil their
// screens. A few are kept; ForgetFailures starts a new run's.
void NoteFailure(const char* format, ...) PARVANE_PRINTF(1, 2);
void ForgetFailures();

// Loads the settings and runs the batch run or the main menu; main's body.
int ParvaneMain(int argc, char* argv[]);

}  // namespace parvane
