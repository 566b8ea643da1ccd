// Windows command lines from argument lists: quoted so that the rules
// CommandLineToArgvW and the C runtime read them by give the same arguments
// back, or, for a batch file, so that cmd.exe reads no part of an argument
// as a command. Plain text work, no system calls: only platform/windows and
// the tests include this.
#pragma once

#include <string>

namespace windows {

// arguments ends with a null pointer; the first one is the program's name.
// The program's name is read by simpler rules (no backslash escapes, no
// quote inside), so it is only put in quotes when it holds a blank or is
// empty; false when it holds a double quote, which no name can hold.
bool CommandLine(const char* const* arguments, std::string& line);

// True when name ends in ".bat" or ".cmd", in any case: CreateProcess runs
// such a file through cmd.exe, whatever command line it is given.
bool IsBatchName(const char* name);

// The command line for cmd.exe that runs the batch file at script (a full
// path) with arguments (ended by a null pointer, the batch file's name not
// among them), so that the batch file's %~1, %~2, ... are the arguments
// whole. cmd.exe reads & | < > ^ ( ) and blanks inside quotes as text, and !
// as text with delayed expansion off; an argument with any of them, or with
// anything else but letters, digits and # $ * + - . / : ? @ \ _ or non-ASCII
// bytes, is quoted. cmd.exe expands %NAME% even inside quotes, and no
// escape of % works alike in Windows' cmd.exe and wine's, so false for a %
// in the script or an argument; false too for a double quote (it would end
// the quotes) and for CR or LF (they end the command).
bool BatchCommandLine(const char* script, const char* const* arguments, std::string& line);

}  // namespace windows
