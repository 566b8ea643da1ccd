// Parvane for DOS: turns a bid sheet into a Procomm Plus ASPECT script.
// The main module: the global settings, start-up and the batch run.
#include "parvane/parvane.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "parvane/console/menu.h"
#include "parvane/settings/profile.h"
#include "parvane/translator/translate.h"

namespace parvane {

char InputFile[PathSize];
char OutputFile[PathSize];
char CompileFile[PathSize];
bool InputFileTooLong;
bool OutputFileTooLong;
bool CompileFileTooLong;
int CompileYN;

bool FullyConfigured() {
    return InputFile[0] != '\0' && OutputFile[0] != '\0' && CompileFile[0] != '\0';
}

bool NoteTooLongSettings() {
    const char* const keys[] = {"InputFile", "OutputFile", "CompileFile"};
    const bool tooLong[] = {InputFileTooLong, OutputFileTooLong, CompileFileTooLong};
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        if (!tooLong[i]) continue;
        NoteFailure("%s in %s is longer than %d characters", keys[i], SettingsFile, PathSize - 1);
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
constexpr int FailureSize = 2 * PathSize + 80;
constexpr int MaxFailures = 4;
char Failures[MaxFailures][FailureSize];
int FailureCount;

}  // namespace

void NoteFailure(const char* format, ...) {
    if (FailureCount == MaxFailures) return;
    va_list args;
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

// Reads a path setting one character wider than it holds, to tell a value
// that fits from one that was cut.
void LoadPath(const char* section, const char* key, char* setting, bool& tooLong) {
    char value[PathSize + 1];
    GetPrivateProfileString(section, key, "", value, PathSize + 1, SettingsFile);
    tooLong = value[PathSize - 1] != '\0';
    std::memcpy(setting, value, PathSize - 1);
    setting[PathSize - 1] = '\0';
}

void LoadSettings() {
    LoadPath("FilePaths", "InputFile", InputFile, InputFileTooLong);
    LoadPath("FilePaths", "OutputFile", OutputFile, OutputFileTooLong);
    LoadPath("Compile", "CompileFile", CompileFile, CompileFileTooLong);

    // The stored choice wins; without one the flag follows the compiler path.
    char stored[8];
    GetPrivateProfileString("Compile", "CompileYN", "", stored, sizeof stored, SettingsFile);
    if (std::strcmp(stored, "TRUE") == 0)
        CompileYN = 1;
    else if (std::strcmp(stored, "FALSE") == 0)
        CompileYN = 0;
    else
        CompileYN = CompileFile[0] != '\0' ? 1 : 0;
}

void NoteMissingSettings() {
    const char* const keys[] = {"InputFile", "OutputFile", "CompileFile"};
    const char* const values[] = {InputFile, OutputFile, CompileFile};
    for (int i = 0; i < 3; ++i)
        if (values[i][0] == '\0') NoteFailure("%s is not set in %s", keys[i], SettingsFile);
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
    if (argc > 1 && AsksForVersion(argv[1])) return Answer(Version);
    if (argc > 1 && IsUnknownOption(argv[1])) return UsageError(argv[1]);
    ForgetFailures();
    // A replace of the settings file never removes nor puts back one of
    // these, should it stand where the old settings go aside.
    static const char* const Kept[] = {InputFile, OutputFile, CompileFile, SettingsFile};
    files::KeepFiles(Kept, sizeof Kept / sizeof Kept[0]);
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
