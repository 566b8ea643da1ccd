// The 8.3 rule part by part, the characters DOS does not keep, and the
// other rules of DOS names, over plain strings: nothing here asks DOS.
#include "platform/dos/names.h"

#include <cerrno>
#include <cstring>

#include "platform/dos/errors.h"
#include "platform/paths/paths.h"

namespace msdos {

namespace {

const std::size_t BaseLimit = 8;
const std::size_t ExtensionLimit = 3;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char Fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// One part of a path, length bytes from part: ".", "..", or a name with at
// most one dot.
bool IsShortPart(const char* part, std::size_t length) {
    if (length == 1 && part[0] == '.') return true;
    if (length == 2 && part[0] == '.' && part[1] == '.') return true;
    std::size_t dot = length;
    for (std::size_t i = 0; i < length; ++i) {
        if (part[i] != '.') continue;
        if (dot != length) return false;
        dot = i;
    }
    std::size_t extension = dot < length ? length - dot - 1 : 0;
    return dot >= 1 && dot <= BaseLimit && extension <= ExtensionLimit;
}

// Where the name of the last part starts.
const char* LastPart(const char* path) { return path + paths::DosDirectoryLength(path); }

// The extension of the last part, upper-cased into extension (4 bytes);
// false when it has none of 1 to 3 letters.
bool ExtensionOf(const char* path, char* extension) {
    const char* dot = std::strrchr(LastPart(path), '.');
    if (dot == nullptr) return false;
    std::size_t length = std::strlen(dot + 1);
    if (length == 0 || length > ExtensionLimit) return false;
    for (std::size_t i = 0; i <= length; ++i) extension[i] = Fold(dot[1 + i]);
    return true;
}

bool HasExtension(const char* path, const char* wanted) {
    char extension[ExtensionLimit + 1];
    return ExtensionOf(path, extension) && std::strcmp(extension, wanted) == 0;
}

}  // namespace

bool IsShortName(const char* path) {
    const char* p = path;
    if (p[0] != '\0' && p[1] == ':') p += 2;
    while (*p != '\0') {
        if (IsSeparator(*p)) {
            ++p;
            continue;
        }
        const char* part = p;
        while (*p != '\0' && !IsSeparator(*p)) ++p;
        if (!IsShortPart(part, static_cast<std::size_t>(p - part))) return false;
    }
    return true;
}

bool KeepsEveryCharacter(const char* path, bool longNames) {
    const char* refused = longNames ? "\"|<>*?" : " \"+,;=[]|<>*?";
    return path[std::strcspn(path, refused)] == '\0';
}

int NameError(const char* path, bool longNames) {
    if (!longNames && !IsShortName(path)) return ENAMETOOLONG;
    if (!KeepsEveryCharacter(path, longNames)) return BadCharacterErrno;
    return 0;
}

bool SameName(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = *a == '\\' ? '/' : Fold(*a);
        char y = *b == '\\' ? '/' : Fold(*b);
        if (x != y) return false;
    }
    return *a == *b;
}

bool IsDosProgram(const char* path) {
    return HasExtension(path, "EXE") || HasExtension(path, "COM") || IsBatchFile(path);
}

bool IsBatchFile(const char* path) { return HasExtension(path, "BAT"); }

bool AsideName(const char* path, char* aside, std::size_t size) {
    std::size_t length = std::strlen(path);
    const char* dot = std::strrchr(LastPart(path), '.');
    std::size_t base = dot != nullptr ? static_cast<std::size_t>(dot - path) : length;
    std::size_t kept = length - base > 1 ? length - base - 1 : 0;
    if (kept > 2) kept = 2;
    if (base + 2 + kept >= size) return false;
    std::memcpy(aside, path, base);
    aside[base] = '.';
    aside[base + 1] = '~';
    std::memcpy(aside + base + 2, path + base + 1, kept);
    aside[base + 2 + kept] = '\0';
    return true;
}

}  // namespace msdos
