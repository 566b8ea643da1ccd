// A Windows command line from an argument list, quoted so that the rules
// CommandLineToArgvW and the C runtime read it by give the same arguments
// back. Only platform/windows and its tests include this.
#pragma once

#include <string>

namespace dos::win32 {

// arguments ends with a null pointer; the first one is the program's name.
// The program's name is read by simpler rules (no backslash escapes, no
// quote inside), so it is only put in quotes when it holds a blank or is
// empty; false when it holds a double quote, which no name can hold.
bool CommandLine(const char* const* arguments, std::string& line);

}  // namespace dos::win32
