// The configuration menu.
#include "parvane/console/configure.h"

#include <cstring>

#include "parvane/console/getfile.h"
#include "parvane/console/menu.h"
#include "parvane/console/screens.h"
#include "parvane/parvane.h"
#include "parvane/settings/profile.h"

namespace parvane {

namespace {

void ShowConfigurationMenu() {
    clrscr();
    printf("-[Configuration]-\n1. Input File\n2. Output File\n3. Compile Flag\n"
           "4. Compiler\n5. Exit Configuration\n\nChoice: ");
}

// Asks for a path, keeps the answer in setting and writes it at once, also
// when the prompt was left with Esc; nothing when input ended in it.
void SetPath(const char* title, char* setting, int mustExist, const char* section,
             const char* key) {
    const char* name = GetFile(title, setting, mustExist);
    if (name == nullptr) return;
    std::strncpy(setting, name, PathSize - 1);
    setting[PathSize - 1] = '\0';
    WritePrivateProfileString(section, key, setting, SettingsFile);
}

void ChangeCompileFlag() {
    printf("The current setting is to ");
    if (CompileYN == 0) printf("not ");
    printf("compile.  Do you want to change it [Y/N]? ");
    if (!ReadYesNo()) return;
    CompileYN = CompileYN == 1 ? 0 : 1;
    WritePrivateProfileString("Compile", "CompileYN", CompileYN == 1 ? "TRUE" : "FALSE",
                              SettingsFile);
}

}  // namespace

void Configure() {
    bool done = false;
    // Every item returns here when standard input ends in it.
    while (!done && !InputEnded()) {
        ShowConfigurationMenu();
        int choice = ReadChoice("12345", 0, '5');
        if (choice == EOF) return;
        printf("%c\n", choice);
        switch (choice) {
        case '1':
            SetPath("Input File", InputFile, 1, "FilePaths", "InputFile");
            break;
        case '2':
            SetPath("Output File", OutputFile, 0, "FilePaths", "OutputFile");
            break;
        case '3':
            ChangeCompileFlag();
            break;
        case '4':
            SetPath("Compiler Program", CompileFile, 1, "Compile", "CompileFile");
            break;
        default:
            done = true;
            break;
        }
    }
}

}  // namespace parvane
