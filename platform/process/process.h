// Running another program in place of this one.
#pragma once

#include "platform/system.h"

namespace process {

// Starts the program at path (used as given, no search of PATH; backslashes
// are taken as directory separators) with the arguments that follow, ended by
// a null pointer, and no shell in between. Every open stream is flushed and
// the terminal given back first. Returns -1 only when the program could not
// be started, with the reason in errno; the console is then taken again.
int execl(const char* path, const char* arg0, ...);

// What the compile step does on this system, in the usage's words: the
// program runs in this one's place, or as a child (platform/system.h).
using sys::CompileStepText;

// What --version adds on this system (platform/system.h).
using sys::VersionNotice;

}  // namespace process
