// The settings file: sections of "key=value" lines, in the manner of the
// Windows private-profile functions.
#pragma once

namespace parvane {

// Fixed buffers of the settings store.
constexpr int HeaderSize = 100;   // "[", a name of at most 97, "]", NUL
constexpr int SearchSize = 190;   // key lines of at most 189 characters whole
constexpr int OldValueSize = 288;

// Copies the value of key in section of file into destination (size
// characters, terminator included), or defaultText when the file, the
// section or the key is missing. A value is cut to size - 1 characters.
void GetPrivateProfileString(const char* section, const char* key,
                             const char* defaultText, char* destination,
                             int size, const char* file);

// Stores value under key in section of file, creating what is missing.
void WritePrivateProfileString(const char* section, const char* key,
                               const char* value, const char* file);

// Helpers the reader and the writer share.

// Builds "[section]" into header (HeaderSize); false when it doesn't fit.
bool BuildHeader(char* header, const char* section);

// True when line is the key's line: it begins with the whole key name
// followed at once by "=".
bool IsKeyLine(const char* line, const char* key);

}  // namespace parvane
