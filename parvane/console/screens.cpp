#include "parvane/console/screens.h"

#include "platform/platform.h"

namespace parvane {

void MessageBox(const char* text, const char* title) {
    clrscr();
    printf("-[%s]-\n%s\nPress any key to continue... ", title, text);
    kbwait();
}

void StatusLine(const char* title, const char* text) {
    clrscr();
    printf("-[%s]-\n%s\n", title, text);
}

void ErrorBeep() {
    sound(600);
    delay(100);
    nosound();
}

bool ReadYesNo() {
    for (;;) {
        int key = getch();
        if (key == 'Y' || key == 'y') return true;
        if (key == 'N' || key == 'n' || key == EOF) return false;
        ErrorBeep();
    }
}

}  // namespace parvane
