// Starting another program from a test: names as UTF-16, and a program
// started with its standard streams on handles the test holds.
#pragma once

#include <windows.h>

#include <string>

namespace parvane::windows_testing {

// A UTF-8 text as the W calls take it.
std::wstring Wide(const std::string& text);

// Starts program with the command line (program name first), in dir (empty:
// this one's), standard input from in, standard output to out and standard
// error to err, or to out as well when err is nullptr (all inheritable).
// False when it could not be started.
bool Spawn(const std::string& program, const std::string& line, const std::string& dir, HANDLE in,
           HANDLE out, PROCESS_INFORMATION* process, HANDLE err = nullptr);

}  // namespace parvane::windows_testing
