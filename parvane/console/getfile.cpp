// The file-name prompt.
#include "parvane/console/getfile.h"

#include "parvane/settings/settings.h"
#include "platform/platform.h"

namespace parvane {

namespace {

// The entry takes no more characters than a path setting can hold, so the
// name on screen is the name the caller stores.
static_assert(EntrySize == PathSize - 1, "the entry is as long as a path setting");

// The entry being edited, set anew by ResetEntry whenever the prompt
// starts or starts over and on Esc.
struct EntryState {
    char text[EntrySize + 1];
    int length;
};
EntryState Entry;

bool IsFileNameChar(int key) {
    return (key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z') || key == ':' || key == '_' ||
           key == '\\' || key == '/' || key == '!' || key == '.';
}

// Sets the entry to the stored value, cut to the entry's size.
void ResetEntry(const char* stored) {
    Entry.length = 0;
    while (Entry.length < EntrySize && stored[Entry.length] != '\0') {
        Entry.text[Entry.length] = stored[Entry.length];
        ++Entry.length;
    }
    Entry.text[Entry.length] = '\0';
}

void AddChar(int key) {
    if (Entry.length == EntrySize) return;
    Entry.text[Entry.length++] = static_cast<char>(key);
    Entry.text[Entry.length] = '\0';
    printf("%c", key);
}

void EraseChar() {
    if (Entry.length == 0) return;
    Entry.text[--Entry.length] = '\0';
    printf("%c %c", keys::Backspace, keys::Backspace);
}

// True when a file of that name can be opened for reading; reads nothing.
bool CanOpen(const char* name) {
    FILE* file = fopen(name, "r");
    if (!file) return false;
    fclose(file);
    return true;
}

// How the editing of the entry ended.
namespace Edit {
enum Type { Confirmed, Cancelled, InputEnded };
}

// Shows the prompt and edits the entry until Enter, Esc or the end of input.
Edit::Type EditEntry(const char* title, const char* stored) {
    clrscr();
    printf("-[%s]-\n", title);
    printf("File Name: %s", stored);
    ResetEntry(stored);
    for (;;) {
        int key = getch();
        if (key == EOF) return Edit::InputEnded;
        if (key == keys::Enter) return Edit::Confirmed;
        if (key == keys::Esc) {
            ResetEntry(stored);
            return Edit::Cancelled;
        }
        if (key == keys::Backspace)
            EraseChar();
        else if (IsFileNameChar(key))
            AddChar(key);
    }
}

}  // namespace

const char* GetFile(const char* title, const char* stored, int mustExist) {
    Edit::Type edit;
    do {
        edit = EditEntry(title, stored);
    } while (mustExist == 1 && edit == Edit::Confirmed && !CanOpen(Entry.text));
    const char* name = nullptr;  // standard input ended before Enter or Esc
    if (edit != Edit::InputEnded) {
        printf("\n");
        name = Entry.text;
    }
    return name;
}

}  // namespace parvane
