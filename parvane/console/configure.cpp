// The configuration menu.
#include "parvane/console/configure.h"

#include <cstdio>
#include <cstring>

#include "parvane/console/getfile.h"
#include "parvane/console/menu.h"
#include "parvane/console/screens.h"
#include "parvane/parvane.h"
#include "parvane/settings/profile.h"

namespace parvane {

namespace {

// Messages carry the settings file's name; a longer name is cut.
constexpr int MessageSize = 320;

// Stores one setting and shows what failed.
void Store(const char* section, const char* key, const char* value) {
    ShowStoreFailure(WritePrivateProfileString(section, key, value, SettingsFile), SettingsFile);
}

void ShowConfigurationMenu() {
    clrscr();
    printf("-[Configuration]-\n1. Input File\n2. Output File\n3. Compile Flag\n"
           "4. Compiler\n5. Exit Configuration\n\nChoice: ");
}

// Asks for a path, keeps the answer in setting and writes it at once, also
// when the prompt was left with Esc; nothing when input ended in it. A
// setting too long to be used shows its first characters only: unless
// another name is given, the settings file keeps its whole value.
void SetPath(const char* title, char* setting, bool& tooLong, int mustExist, const char* section,
             const char* key) {
    const char* name = GetFile(title, setting, mustExist);
    if (name == nullptr) return;
    if (tooLong && std::strcmp(name, setting) == 0) return;
    tooLong = false;
    std::strncpy(setting, name, PathSize - 1);
    setting[PathSize - 1] = '\0';
    Store(section, key, setting);
}

void ChangeCompileFlag() {
    printf("The current setting is to ");
    if (CompileYN == 0) printf("not ");
    printf("compile.  Do you want to change it [Y/N]? ");
    if (!ReadYesNo()) return;
    CompileYN = CompileYN == 1 ? 0 : 1;
    Store("Compile", "CompileYN", CompileYN == 1 ? "TRUE" : "FALSE");
}

// Names what stands where the old settings file goes aside during a
// replace, for the file that the name file leads to; false when the system
// has no such name.
bool ShowAsideInTheWay(const char* file) {
    char real[files::PathLimit];
    char aside[files::PathLimit];
    if (!files::ResolveLinks(file, real, sizeof real) ||
        !files::AsideName(real, aside, sizeof aside))
        return false;
    // A longer name is cut, as in every message.
    char message[MessageSize];
    if (std::snprintf(message, sizeof message,
                      "Cannot put the new %s in the place of the old one: %s is in the way "
                      "and was left as it is. The setting was not stored.",
                      file, aside) < 0)
        return false;
    MessageBox(message, "File Error");
    return true;
}

}  // namespace

void ShowStoreFailure(StoreFailure failure, const char* file) {
    const char* format = nullptr;
    switch (failure) {
    case StoreFailure::None:
    case StoreFailure::NotStorable: return;
    case StoreFailure::NoTempFile:
        MessageBox("Cannot create temporary file!", "Internal Error");
        return;
    case StoreFailure::CannotOpen:
        format = "Cannot store the setting in %s. Check the file's name and access rights.";
        break;
    case StoreFailure::CannotLock:
        format = "Cannot lock %s against other copies of the program. "
                 "The setting was not stored.";
        break;
    case StoreFailure::InUse:
        format = "%s is in use by another program. The setting was not stored.";
        break;
    case StoreFailure::CannotRead: format = "Cannot read %s. The setting was not stored."; break;
    case StoreFailure::CannotWrite:
        format = "Cannot write the setting to %s. The disk may be full; "
                 "the file is as it was.";
        break;
    case StoreFailure::CannotKeepMode:
        format = "Cannot give the new %s the permissions and attributes of the old one. "
                 "The setting was not stored.";
        break;
    case StoreFailure::AsideInTheWay:
        if (ShowAsideInTheWay(file)) return;
        [[fallthrough]];
    case StoreFailure::CannotReplace:
        format = "Cannot put the new %s in the place of the old one. "
                 "The setting was not stored.";
        break;
    case StoreFailure::NotClosed:
        format = "The setting is stored in %s, but closing the file failed.";
        break;
    }
    char message[MessageSize];
    std::snprintf(message, sizeof message, format, file);
    MessageBox(message, "File Error");
}

void Configure() {
    bool done = false;
    // Every item returns here when standard input ends in it.
    while (!done && !InputEnded()) {
        ShowConfigurationMenu();
        int choice = ReadChoice("12345", NoChoice, '5');
        if (choice == EOF) return;
        printf("%c\n", choice);
        switch (choice) {
        case '1':
            SetPath("Input File", InputFile, InputFileTooLong, 1, "FilePaths", "InputFile");
            break;
        case '2':
            SetPath("Output File", OutputFile, OutputFileTooLong, 0, "FilePaths", "OutputFile");
            break;
        case '3': ChangeCompileFlag(); break;
        case '4':
            SetPath("Compiler Program", CompileFile, CompileFileTooLong, 1, "Compile",
                    "CompileFile");
            break;
        default: done = true; break;
        }
    }
}

}  // namespace parvane
