// Parvane for DOS: turns a bid sheet into a Procomm Plus ASPECT script.
// The main module: the global settings, start-up and the batch run.
#include "parvane/parvane.h"

#include <cstdlib>
#include <cstring>

#include "parvane/console/menu.h"
#include "parvane/settings/profile.h"
#include "parvane/translator/translate.h"

namespace parvane {

char InputFile[PathSize];
char OutputFile[PathSize];
char CompileFile[PathSize];
int CompileYN;
int ExitStatus = ExitDone;

bool FullyConfigured() {
    return InputFile[0] != '\0' && OutputFile[0] != '\0' && CompileFile[0] != '\0';
}

namespace {

void LoadSettings() {
    GetPrivateProfileString("FilePaths", "InputFile", "", InputFile, PathSize, SettingsFile);
    GetPrivateProfileString("FilePaths", "OutputFile", "", OutputFile, PathSize, SettingsFile);
    GetPrivateProfileString("Compile", "CompileFile", "", CompileFile, PathSize, SettingsFile);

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

int BatchRun() {
    if (!FullyConfigured()) {
        ExitStatus = ExitNotConfigured;
        printf("-[Settings Error]-\nProgram Not Fully Configured.  Please Adjust Settings "
               "Or Import\n A Quendle 1.0 File If You Have Quendle 1.0 For DOS.\n"
               "Press any key to continue... ");
        getch();
        printf("\n");
        return ExitStatus;
    }
    Translate();
    return ExitStatus;
}

// Standard input has ended while a key was awaited: end as the run stands.
[[noreturn]] void InputEnded() { std::exit(ExitStatus); }

}  // namespace

int ParvaneMain(int argc, char* argv[]) {
    ExitStatus = ExitDone;
    dos::SetEndOfInput(InputEnded);
    LoadSettings();
    if (argc > 1 && std::strcmp(argv[1], "!") != 0) return BatchRun();
    MainMenu();
    return ExitDone;
}

}  // namespace parvane

#ifndef PARVANE_NO_MAIN
int main(int argc, char* argv[]) { return parvane::ParvaneMain(argc, argv); }
#endif
