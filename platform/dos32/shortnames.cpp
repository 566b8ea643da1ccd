// The 8.3 rule, part by part, and DJGPP's word on whether a drive has long
// names (asked only for a name that needs them).
#include "platform/dos32/shortnames.h"

#include <fcntl.h>

#include <cstddef>

namespace dos32 {

namespace {

constexpr std::size_t BaseLimit = 8;
constexpr std::size_t ExtensionLimit = 3;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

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

bool NameFitsDrive(const char* path) { return IsShortName(path) || ::_use_lfn(path) != 0; }

}  // namespace dos32
