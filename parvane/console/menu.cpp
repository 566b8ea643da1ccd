#include "parvane/console/menu.h"

#include <cstring>

#include "parvane/console/configure.h"
#include "parvane/console/screens.h"
#include "parvane/parvane.h"
#include "parvane/settings/settings.h"
#include "parvane/translator/translate.h"
#include "platform/platform.h"

namespace parvane {

// The thanks name the version, the one --version prints.
const char* const Credits =
    "Parvane was created by Halvery, who also translated it to DOS. The pictures "
    "and icons of the Windows edition were drawn by Mirelle Ostrander. Send your "
    "questions to the author at \"halvery@example.com\". Halvery Software offers "
    "Parvane as freeware. Look out for Quendle for Windows, a further program from "
    "Halvery Software, in 1995. Thank you for using Parvane " PARVANE_VERSION "!";

namespace {

// One line, which the console wraps; the batch run's own screen has the same
// words with a line break of their own (parvane.cpp).
const char* const NotConfigured =
    "Program Not Fully Configured.  Please Adjust Settings Or Import A Quendle 1.0 "
    "File If You Have Quendle 1.0 For DOS.";

void ShowMenu() {
    clrscr();
    printf("Parvane for DOS\nBy Halvery\n\n");
    printf("-[Menu]-\n1. Translate");
    if (CompileYN == 1) printf(" and Compile");
    printf(" Bidsheet\n2. Configure\n3. About\n4. Exit\n\nChoice: ");
}

void About() {
    MessageBox(Credits, "About");
    if (getch() != EOF) printf("\n");
}

}  // namespace

int ReadChoice(const char* choices, int enterAs, int escAs) {
    for (;;) {
        int key = getch();
        if (key == EOF) return EOF;
        if (key == keys::Enter && enterAs != NoChoice) return enterAs;
        if (key == keys::Esc && escAs != NoChoice) return escAs;
        // strchr would find 0, an extended key's prefix, as the terminator.
        if (key != 0 && std::strchr(choices, key)) return key;
    }
}

int MainMenu() {
    // Every item returns here when standard input ends in it; the menu is
    // not drawn again then.
    while (!InputEnded()) {
        ShowMenu();
        int choice = ReadChoice("1234", '1', '4');
        if (choice == EOF) break;
        printf("%c\n", choice);
        switch (choice) {
        case '1':
            if (FullyConfigured()) {
                // A run ends the menus with 0 whatever it gave, unless input
                // ended on one of its screens: then as a batch run would.
                Translation::Type result = Translate();
                if (InputEnded()) return ExitStatusOf(result);
            } else {
                MessageBox(NotConfigured, "Settings Error");
            }
            break;
        case '2': Configure(); break;
        case '3': About(); break;
        default:
            printf("Bye!  Have a day filled with joy, sunshine, and happy thoughts!\n\n");
            return ExitDone;
        }
    }
    return ExitDone;
}

}  // namespace parvane
