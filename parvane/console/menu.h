// The main menu and the key loop that every menu shares.
#pragma once

namespace parvane {

// The paragraph shown on the About screen.
extern const char* const Credits;

// What ReadChoice is given for Enter or Esc when that key is no choice.
const int NoChoice = 0;

// Reads keys until one of choices, Enter or Esc comes; every other key is
// dropped without echo or beep. Enter gives enterAs, Esc gives escAs, unless
// that is NoChoice. EOF when standard input has ended.
int ReadChoice(const char* choices, int enterAs, int escAs);

// The main menu, until Exit is chosen or standard input ends; returns the
// program's exit status: 0, or, when input ended on a screen of a
// translation, the status that translation gives.
int MainMenu();

}  // namespace parvane
