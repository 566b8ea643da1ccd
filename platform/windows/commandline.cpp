// Quoting of a command line by the rules of CommandLineToArgvW: inside
// quotes, backslashes count only in front of a double quote, where each pair
// gives one backslash and an odd one makes the quote a character. And by the
// rules of cmd.exe for a batch file, where quotes alone protect the text.
#include "platform/windows/commandline.h"

#include <cstring>

namespace windows {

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

// cmd.exe's /c reads the rest of the line as one command: /d leaves out the
// AutoRun commands of the registry, /e:ON and /v:OFF fix the extensions and
// delayed expansion (so ! is text) whatever the registry says. The quote
// that opens the command is the last character; the one that ends the line
// closes it, and cmd.exe drops both.
constexpr const char* BatchPrefix = "cmd.exe /d /e:ON /v:OFF /c \"";

// Characters no batch argument may hold: see BatchCommandLine.
constexpr const char* NoBatchText = "%\"\r\n";

// True for the characters cmd.exe reads as text outside quotes too.
bool PlainForBatch(char c) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::strchr("#$*+-./:?@\\_", c) != nullptr;
}

void AppendBatchArgument(const char* argument, std::string& line) {
    bool quoted = argument[0] == '\0';
    for (const char* p = argument; *p && !quoted; ++p) quoted = !PlainForBatch(*p);
    if (quoted) line += '"';
    line += argument;
    if (quoted) line += '"';
}

bool EndsWithNoCase(const char* text, const char* tail) {
    std::size_t length = std::strlen(text);
    std::size_t tailLength = std::strlen(tail);
    if (length < tailLength) return false;
    for (std::size_t i = 0; i < tailLength; ++i) {
        char c = text[length - tailLength + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != tail[i]) return false;
    }
    return true;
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

bool IsBatchName(const char* name) {
    return EndsWithNoCase(name, ".bat") || EndsWithNoCase(name, ".cmd");
}

bool BatchCommandLine(const char* script, const char* const* arguments, std::string& line) {
    line.clear();
    if (script[0] == '\0' || std::strpbrk(script, NoBatchText) != nullptr) return false;
    for (const char* const* argument = arguments; *argument != nullptr; ++argument) {
        if (std::strpbrk(*argument, NoBatchText) != nullptr) return false;
    }
    line = BatchPrefix;
    line += '"';
    line += script;
    line += '"';
    for (const char* const* argument = arguments; *argument != nullptr; ++argument) {
        line += ' ';
        AppendBatchArgument(*argument, line);
    }
    line += '"';
    return true;
}

}  // namespace windows
