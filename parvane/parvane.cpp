// Parvane for DOS: turns a bid sheet into a Procomm Plus ASPECT script.
// The main module: start-up, the batch run and what it tells of failures.
#include "parvane/parvane.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "parvane/console/menu.h"
#include "parvane/settings/settings.h"
#include "parvane/translator/translate.h"
#include "platform/platform.h"

namespace parvane {

bool NoteTooLongSettings() {
    bool any = false;
    for (int i = 0; i < PathSettingCount; ++i) {
        const PathSetting& path = PathSettings[i];
        if (!path.tooLong) continue;
        NoteFailure("%s in %s is longer than %d characters", path.key, SettingsFile, path.limit);
        any = true;
    }
    return any;
}

int ExitStatusOf(Translation::Type result) {
    switch (result) {
    case Translation::Finished: return ExitDone;
    case Translation::Aborted: return ExitAborted;
    case Translation::FileError: return ExitFileError;
    case Translation::CompilerNotStarted: return ExitCompilerNotStarted;
    case Translation::SettingTooLong: return ExitNotConfigured;
    }
    return ExitFileError;
}

namespace {

// Room for a failure's text: two paths and words around them.
const int FailureSize = 2 * PathSize + 80;
const int MaxFailures = 4;
char Failures[MaxFailures][FailureSize];
int FailureCount;

}  // namespace

void NoteFailure(const char* format, ...) {
    if (FailureCount == MaxFailures) return;
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(Failures[FailureCount++], FailureSize, format, args);
    va_end(args);
}

void ForgetFailures() { FailureCount = 0; }

namespace {

// Writes the failures noted to standard error, one message each behind the
// program's name, with the bytes of names that a terminal would act on
// escaped (ReportError). The console is ended first, so that on a terminal
// the lines stand below the last screen and the terminal is in its own
// modes again.
void TellFailures() {
    if (FailureCount == 0) return;
    ConsoleEnd();
    for (int i = 0; i < FailureCount; ++i) ReportError(Failures[i]);
}

void NoteMissingSettings() {
    for (int i = 0; i < PathSettingCount; ++i) {
        const PathSetting& path = PathSettings[i];
        if (path.value[0] == '\0') NoteFailure("%s is not set in %s", path.key, SettingsFile);
    }
}

// Names the files the user keeps to the file helpers: every path
// setting's file and the settings file. A replace of the settings file
// never removes nor puts back one of them, should it stand where the old
// settings go aside.
const char* KeptFiles[PathSettingCount + 1];

void KeepUsersFiles() {
    for (int i = 0; i < PathSettingCount; ++i) KeptFiles[i] = PathSettings[i].value;
    KeptFiles[PathSettingCount] = SettingsFile;
    files::KeepFiles(KeptFiles, PathSettingCount + 1);
}

int BatchRun() {
    if (!FullyConfigured()) {
        NoteMissingSettings();
        // The main menu's message screen has these words as one line, which
        // the console wraps (menu.cpp). This screen comes without a clear,
        // below whatever the terminal showed, and the DOS program broke its
        // line after "Import" and indented the rest by a space; both texts
        // are kept as it showed them.
        printf("-[Settings Error]-\nProgram Not Fully Configured.  Please Adjust Settings "
               "Or Import\n A Quendle 1.0 File If You Have Quendle 1.0 For DOS.\n"
               "Press any key to continue... ");
        if (getch() != EOF) printf("\n");
        return ExitNotConfigured;
    }
    return ExitStatusOf(Translate());
}

// The usage, around what the compile step does on this system
// (CompileStepText).
const char* const Usage =
    "Usage: parvane [!]           the main menu\n"
    "       parvane ARGUMENT      the batch run\n"
    "       parvane --help | -h | /?\n"
    "       parvane --version\n"
    "\n"
    "Turns a bid sheet (one bid per line) into an ASPECT script for Procomm\n"
    "Plus, and can hand the script to a compiler. The paths of the bid sheet,\n"
    "the script and the compiler are kept in VORN.INI in the current directory\n"
    "and are set in the configuration menu.\n"
    "\n"
    "Without an argument, or with \"!\", the main menu is shown. Any other\n"
    "first argument that does not begin with \"-\" (a word, or a switch such as\n"
    "/X) starts the batch run: one translation with the stored settings,\n"
    "without menus. Its exit status:\n"
    "  0  the translation finished\n"
    "  1  not fully configured: a path setting is missing\n"
    "  2  file error: a file could not be opened, read or written, or the\n"
    "     script path names the bid sheet, the settings file or the compiler\n"
    "  3  aborted at the pause prompt\n"
    "  4  the script was written, the compiler could not be started\n"
    "  5  usage error: a first argument that begins with \"-\" and is none of\n"
    "     the options above; nothing is read or written\n";
const char* const UsageEnd =
    "\n"
    "The keys, the screens and the settings file are described in " PARVANE_MANUAL ".\n";

const char* const Version = "parvane " PARVANE_VERSION "\n"
                            "Copyright (C) 2026 the Parvane authors\n"
                            "License MIT: <https://opensource.org/licenses/MIT>\n"
                            "This is free software: you are free to change and redistribute it.\n"
                            "There is NO WARRANTY, to the extent permitted by law.\n";

// The first arguments that ask about the program instead of starting a run.
bool AsksForHelp(const char* argument) {
    return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0 ||
           std::strcmp(argument, "/?") == 0;
}

bool AsksForVersion(const char* argument) { return std::strcmp(argument, "--version") == 0; }

// A first argument that begins with "-" and is no option above was meant as
// one and mistyped ("--hlep", "-v"): it must not start a run that rewrites
// the script. Words and "/X" switches still start the batch run, as batch
// files may rely on it.
bool IsUnknownOption(const char* argument) { return argument[0] == '-'; }

// Tells of the unknown option on standard error, one line, the argument
// escaped like any other text there.
int UsageError(const char* argument) {
    char text[MessageLimit];
    std::snprintf(text, sizeof text, "unknown option '%s' (see parvane --help)", argument);
    ReportError(text);
    return ExitUsage;
}

// Prints the usage or the version. An answer that did not reach standard
// output (a full disk, a device that refuses it) must not look like one that
// did: it is reported on standard error and ends with the file-error status.
int Answer(const char* text, const char* more = "", const char* end = "") {
    if (std::fputs(text, stdout) != EOF && std::fputs(more, stdout) != EOF &&
        std::fputs(end, stdout) != EOF && std::fflush(stdout) == 0)
        return ExitDone;
    char message[MessageLimit];
    std::snprintf(message, sizeof message, "write error: %s", ErrorText(errno));
    ReportError(message);
    return ExitFileError;
}
}  // namespace

int ParvaneMain(int argc, char* argv[]) {
    // Plain standard output: these answers touch no file and not the
    // terminal's modes, so they also serve in a pipe.
    if (argc > 1 && AsksForHelp(argv[1])) return Answer(Usage, CompileStepText(), UsageEnd);
    if (argc > 1 && AsksForVersion(argv[1])) return Answer(Version, VersionNotice());
    if (argc > 1 && IsUnknownOption(argv[1])) return UsageError(argv[1]);
    ForgetFailures();
    KeepUsersFiles();
    LoadSettings();
    if (argc <= 1 || std::strcmp(argv[1], "!") == 0) return MainMenu();
    int status = BatchRun();
    TellFailures();
    return status;
}

}  // namespace parvane

#ifndef PARVANE_NO_MAIN
int main(int argc, char* argv[]) { return parvane::ParvaneMain(argc, argv); }
#endif
