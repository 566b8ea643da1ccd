// The settings file: sections of "key=value" lines, in the manner of the
// Windows private-profile functions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace parvane {

// Fixed buffers of the settings store.
const int HeaderSize = 100;  // "[", a name of at most 97, "]", NUL
const int SearchSize = 190;  // key lines of at most 189 characters whole

// Copies the value of key in section of file into destination (size
// characters, terminator included), or defaultText when the file, the
// section or the key is missing. A value is cut to size - 1 characters.
void GetPrivateProfileString(const char* section, const char* key, const char* defaultText,
                             char* destination, int size, const char* file);

// What kept WritePrivateProfileString from storing a value. Whatever
// failed, the settings file keeps its old contents; the one exception is
// NotClosed, which comes only once the new contents are in place.
namespace StoreFailure {
enum Type {
    None,            // the value is stored
    NotStorable,     // no line could hold the section, key or value; nothing tried
    CannotOpen,      // the file could neither be opened nor created, or is no regular file
    CannotLock,      // the lock was refused, or the file kept being replaced meanwhile
    InUse,           // another program held the lock, and the user gave up waiting
    CannotRead,      // reading the file failed
    NoTempFile,      // the temporary file could not be created
    CannotWrite,     // a write, the flush to the disk or a close failed
    CannotKeepMode,  // the new file could not be given what the old one keeps (mode, owner,
                     // extended attributes)
    CannotReplace,   // the new file could not take the old one's place
    AsideInTheWay,   // the same, as what no store left stands where the old one goes aside
                     // meanwhile (files::AsideName); it is left as it is
    NotClosed,       // the value IS stored; closing the settings file failed afterwards
};
}

// Stores value under key in section of file, creating what is missing.
// Shows nothing but, while another program holds the file's lock for more
// than a second, a screen that says so and that Esc gives up; the caller
// tells the user what failed. The waits pass on the console's clock
// (delay). ownFile is the name of the caller's own settings file, whose
// temporary file is named for the program alone (TemporaryFileName).
StoreFailure::Type WritePrivateProfileString(const char* section, const char* key,
                                             const char* value, const char* file,
                                             const char* ownFile);

// The temporary file into which a store writes the new contents of the
// settings file that lies at real (its real name, behind any links; see
// files::ResolveLinks): beside it, named for it and for identity, the
// number that tells that file from the others of its folder
// (files::Identity): "~parvane.IDENTITY.tmp" for a file named ownFile (the
// caller's own, VORN.INI, in whatever folder), "~NAME.IDENTITY.parvane.tmp"
// for any other NAME. Without an identity (0: DOS, whose settings file is
// always VORN.INI and which has no links) it is "~parvane.tmp" or
// "~NAME.parvane.tmp". No two files share a temporary name, so the lock of
// the settings file guards its temporary file too, and a file at that name
// can only be a leftover of a store of that very file. Written to temp
// (size characters, terminated); false when it doesn't fit.
bool TemporaryFileName(const char* real, std::uint64_t identity, const char* ownFile, char* temp,
                       std::size_t size);

// Helpers the reader and the writer share.

// Builds "[section]" into header (HeaderSize); false when it doesn't fit.
bool BuildHeader(char* header, const char* section);

// True when line is the key's line: it begins with the whole key name
// followed at once by "=".
bool IsKeyLine(const char* line, const char* key);

}  // namespace parvane
