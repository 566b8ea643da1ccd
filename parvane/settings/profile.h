// The settings file: sections of "key=value" lines, in the manner of the
// Windows private-profile functions.
#pragma once

#include <cstddef>

namespace parvane {

// Fixed buffers of the settings store.
constexpr int HeaderSize = 100;  // "[", a name of at most 97, "]", NUL
constexpr int SearchSize = 190;  // key lines of at most 189 characters whole

// Copies the value of key in section of file into destination (size
// characters, terminator included), or defaultText when the file, the
// section or the key is missing. A value is cut to size - 1 characters.
void GetPrivateProfileString(const char* section, const char* key, const char* defaultText,
                             char* destination, int size, const char* file);

// What kept WritePrivateProfileString from storing a value. Whatever
// failed, the settings file keeps its old contents.
enum class StoreFailure {
    None,           // the value is stored
    NotStorable,    // no line could hold the section, key or value; nothing tried
    CannotOpen,     // the file could neither be opened nor created, or is no regular file
    CannotLock,     // the lock was refused, or the file kept being replaced meanwhile
    CannotRead,     // reading the file failed
    NoTempFile,     // the temporary file could not be created
    CannotWrite,    // a write, the flush to the disk or a close failed
    CannotReplace,  // the new file could not take the old one's place
};

// Stores value under key in section of file, creating what is missing.
// Shows nothing: the caller tells the user what failed.
StoreFailure WritePrivateProfileString(const char* section, const char* key, const char* value,
                                       const char* file);

// The temporary file into which a store writes the new contents of the
// settings file that lies at real (its name behind any links): beside it,
// "~parvane.tmp" for a file named VORN.INI, "~NAME.parvane.tmp" for any
// other NAME. No two files of one directory share a temporary name, so the
// lock of the settings file guards its temporary file too. On DOS, whose
// settings file is always VORN.INI, this is ~PARVANE.TMP. Written to temp
// (size characters, terminated); false when it doesn't fit.
bool TemporaryFileName(const char* real, char* temp, std::size_t size);

// Helpers the reader and the writer share.

// Builds "[section]" into header (HeaderSize); false when it doesn't fit.
bool BuildHeader(char* header, const char* section);

// True when line is the key's line: it begins with the whole key name
// followed at once by "=".
bool IsKeyLine(const char* line, const char* key);

}  // namespace parvane
