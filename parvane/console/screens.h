// The two screens through which the program talks to the user, and the
// error beep.
#pragma once

namespace parvane {

// Clears the screen, shows "-[title]-", the text and "Press any key to
// continue... ", and waits until a key is pending, without reading it: the
// key is left for whatever reads keys next. Returns also when standard input
// has ended (InputEnded()).
void MessageBox(const char* text, const char* title);

// Clears the screen, shows "-[title]-" and the text, and returns at once.
void StatusLine(const char* title, const char* text);

// The 600 Hz tone for 100 milliseconds, sounded for a wrong answer.
void ErrorBeep();

// Reads keys until Y, y, N or n, with the error beep for every other key,
// and echoes nothing; true for yes, false for no and when standard input
// has ended.
bool ReadYesNo();

}  // namespace parvane
