// The names of files as the system sides share them (paths.h).
#include "platform/paths/paths.h"

#include <cstring>

namespace paths {

bool CopyName(const char* name, char* out, std::size_t size) {
    std::size_t length = std::strlen(name);
    if (length >= size) return false;
    std::memcpy(out, name, length + 1);
    return true;
}

std::size_t DosDirectoryLength(const char* name) {
    std::size_t length = 0;
    for (std::size_t i = 0; name[i] != '\0'; ++i)
        if (name[i] == '\\' || name[i] == '/' || name[i] == ':') length = i + 1;
    return length;
}

}  // namespace paths
