// What each system's side of program execution provides.
#pragma once

namespace dos {

// Starts the program at path with the arguments (arguments[0] first, ended
// by a null pointer) in place of this one, streams flushed and the console
// given back first. Returns only when the program could not be started,
// with errno set and the console taken again.
void SystemExec(const char* path, const char* const* arguments);

}  // namespace dos
