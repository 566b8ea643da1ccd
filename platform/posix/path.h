// Paths as POSIX names them: DOS backslashes become slashes.
#pragma once

#include <cstddef>

namespace dos::posix {

// Writes the POSIX path for a DOS-style path: at most size - 1 characters
// and a terminator; false when it had to be cut.
bool NativePath(const char* path, char* out, std::size_t size);

}  // namespace dos::posix
