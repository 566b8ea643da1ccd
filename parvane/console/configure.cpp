// The configuration menu.
#include "parvane/console/configure.h"

#include <cstdio>
#include <cstring>

#include "parvane/console/getfile.h"
#include "parvane/console/menu.h"
#include "parvane/console/screens.h"
#include "parvane/settings/profile.h"
#include "parvane/settings/settings.h"
#include "platform/platform.h"

namespace parvane {

namespace {

// Messages carry the settings file's name; a longer name is cut.
const int MessageSize = 320;

// The menu's items in their order, numbered from 1: a path setting, named
// by the global that holds it (its row of PathSettings), or the compile
// flag. Exit Configuration follows them.
struct MenuItem {
    const char* text;
    const char* path;  // nullptr: the compile flag
};
const MenuItem Items[] = {
    {"Input File", InputFile},
    {"Output File", OutputFile},
    {"Compile Flag", nullptr},
    {"Compiler", CompileFile},
};
const int ItemCount = sizeof Items / sizeof Items[0];

// Each item, and Exit Configuration, is chosen by its digit.
static_assert(ItemCount + 1 <= 9, "one digit per choice");
const char ExitChoice = static_cast<char>('1' + ItemCount);

// Stores one setting and shows what failed.
void Store(const char* section, const char* key, const char* value) {
    ShowStoreFailure(WritePrivateProfileString(section, key, value, SettingsFile, SettingsFile),
                     SettingsFile);
}

void ShowConfigurationMenu() {
    clrscr();
    printf("-[Configuration]-\n");
    for (int i = 0; i < ItemCount; ++i) printf("%c. %s\n", '1' + i, Items[i].text);
    printf("%c. Exit Configuration\n\nChoice: ", ExitChoice);
}

// Asks for a path, keeps the answer in its setting and writes it at once,
// also when the prompt was left with Esc; nothing when input ended in it. A
// setting too long to be used shows its first characters only: unless
// another name is given, the settings file keeps its whole value.
void SetPath(PathSetting& path) {
    const char* name = GetFile(path.title, path.value, path.mustExist ? 1 : 0);
    if (name == nullptr) return;
    if (path.tooLong && std::strcmp(name, path.value) == 0) return;
    path.tooLong = false;
    std::strncpy(path.value, name, static_cast<std::size_t>(path.limit));
    path.value[path.limit] = '\0';
    Store(path.section, path.key, path.value);
}

void ChangeCompileFlag() {
    printf("The current setting is to ");
    if (CompileYN == 0) printf("not ");
    printf("compile.  Do you want to change it [Y/N]? ");
    if (!ReadYesNo()) return;
    CompileYN = CompileYN == 1 ? 0 : 1;
    Store(CompileFlagSection, CompileFlagKey, CompileYN == 1 ? "TRUE" : "FALSE");
}

// Does what the item chosen by its digit stands for.
void Choose(const MenuItem& item) {
    PathSetting* path = PathSettingOf(item.path);
    if (path != nullptr)
        SetPath(*path);
    else
        ChangeCompileFlag();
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

void ShowStoreFailure(StoreFailure::Type failure, const char* file) {
    // Without an aside name to tell of, it is told as any refused replace.
    if (failure == StoreFailure::AsideInTheWay && ShowAsideInTheWay(file)) return;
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
    char choices[ItemCount + 2];
    for (int i = 0; i <= ItemCount; ++i) choices[i] = static_cast<char>('1' + i);
    choices[ItemCount + 1] = '\0';
    // Every item returns here when standard input ends in it.
    while (!InputEnded()) {
        ShowConfigurationMenu();
        int choice = ReadChoice(choices, NoChoice, ExitChoice);
        if (choice == EOF) return;
        printf("%c\n", choice);
        if (choice == ExitChoice) return;
        Choose(Items[choice - '1']);
    }
}

}  // namespace parvane
