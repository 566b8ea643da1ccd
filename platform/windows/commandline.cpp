// Quoting of a command line by the rules of CommandLineToArgvW: inside
// quotes, backslashes count only in front of a double quote, where each pair
// gives one backslash and an odd one makes the quote a character.
#include "platform/windows/commandline.h"

#include <cstring>

namespace dos::win32 {

namespace {

bool NeedsQuotes(const char* argument) {
    return argument[0] == '\0' || std::strpbrk(argument, " \t\n\v\"") != nullptr;
}

void AppendQuoted(const char* argument, std::string& line) {
    if (!NeedsQuotes(argument)) {
        line += argument;
        return;
    }
    line += '"';
    std::size_t backslashes = 0;
    for (const char* p = argument;; ++p) {
        if (*p == '\\') {
            ++backslashes;
            continue;
        }
        if (*p == '\0') {
            // The closing quote must not be taken as a character.
            line.append(backslashes * 2, '\\');
            break;
        }
        if (*p == '"') {
            line.append(backslashes * 2 + 1, '\\');
        } else {
            line.append(backslashes, '\\');
        }
        backslashes = 0;
        line += *p;
    }
    line += '"';
}

}  // namespace

bool CommandLine(const char* const* arguments, std::string& line) {
    line.clear();
    if (arguments[0] == nullptr) return true;
    const char* program = arguments[0];
    if (std::strchr(program, '"') != nullptr) return false;
    bool quoted = program[0] == '\0' || std::strpbrk(program, " \t") != nullptr;
    if (quoted) line += '"';
    line += program;
    if (quoted) line += '"';
    for (const char* const* argument = arguments + 1; *argument != nullptr; ++argument) {
        line += ' ';
        AppendQuoted(*argument, line);
    }
    return true;
}

}  // namespace dos::win32
