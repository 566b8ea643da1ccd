// What DOS does with a name, the same under both DOS builds: the 8.3 rule,
// the characters DOS does not keep in a name, how two full names compare,
// which files DOS runs, and the name a replaced file stands aside under.
//
// A DOS without long names cuts every part of a longer name to 8.3 by
// itself (JUNEBIDS99.TXT opens JUNEBIDS.TXT), and it drops or stops at a
// blank and at the characters below (B 2.ASP opens B2.ASP or B.ASP): either
// way another file than the one named. So such names are refused instead.
#pragma once

#include <cstddef>

namespace msdos {

// True when every part of path (the folders and the file, behind a drive
// letter) is a DOS name of at most 8 characters, a dot and 3 more.
bool IsShortName(const char* path);

// True when DOS keeps every character of path in the name it opens: no
// blank, none of " + , ; = [ ] | < >, and no * or ? (a pattern, not a
// name). With longNames (a drive that has long names) only " | < > * ? are
// refused, as a long name may hold the rest.
bool KeepsEveryCharacter(const char* path, bool longNames);

// 0 when DOS opens the file path names and no other; else the errno that
// says why not: ENAMETOOLONG for a part longer than 8.3 (unless longNames),
// else msdos::BadCharacterErrno for a character DOS does not keep.
int NameError(const char* path, bool longNames);

// Two full names (as DOS spells them, drive and folders from the root) are
// one file when they match but for case and the kind of separator.
bool SameName(const char* a, const char* b);

// True when DOS runs the file by its extension: .EXE, .COM, or .BAT
// through COMMAND.COM. DOS would hand any other name to COMMAND.COM as a
// command, which answers "Bad command or file name" with a status of its own.
bool IsDosProgram(const char* path);

// True for a batch file, which COMMAND.COM runs.
bool IsBatchFile(const char* path);

// Where a replace stands the old file aside while the new one takes its
// name: the same name with the extension "~" and the first two letters of
// its own (VORN.INI: VORN.~IN), still an 8.3 name. Written to aside (size
// bytes, terminated); false when it doesn't fit.
bool AsideName(const char* path, char* aside, std::size_t size);

}  // namespace msdos
