// The bid-sheet translator.
#pragma once

#include "platform/dos.h"

namespace parvane {

// The bid-sheet and script streams while a translation runs.
extern FILE* hInFile;
extern FILE* hOutFile;

// Turns the bid sheet at InputFile into the script at OutputFile, then hands
// the script to the compiler when CompileYN is 1. Sets ExitStatus.
void Translate();

}  // namespace parvane
