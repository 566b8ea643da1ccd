// The DOS calls that the shared DOS code (platform/dos/) makes, which each
// DOS side makes in its own way: through the C library of DJGPP
// (platform/dos32/) or with INT 21h in real mode (platform/dos16/). Each
// call of a file sets errno when it fails; after a critical error (a disk
// that failed), errno is its reason (errors.h). The screen's calls don't
// fail, and InputLength's false is an answer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace msdos {

// A file's attributes as DOS keeps them.
enum Attribute {
    ReadOnly = 0x01,
    Hidden = 0x02,
    System = 0x04,
    Directory = 0x10,
    Archive = 0x20,
};

// A file's or a directory's attributes; false when path names neither.
// Hidden and system files are found as any other.
bool GetAttributes(const char* path, unsigned* attributes);
bool SetAttributes(const char* path, unsigned attributes);

// Renames a file to a name that must be free (DOS never replaces one).
bool Rename(const char* from, const char* to);

// Removes a file (not a read-only one: DOS refuses).
bool Delete(const char* path);

// The full name of an existing file or directory, as DOS spells it: drive,
// folders from the root, "." and ".." taken out, in the short form, into
// name (sys::DosNameLimit bytes). False when path names neither.
bool FullName(const char* path, char* name);

// A handle's device information (bit 7: a character device such as CON or
// NUL, not a file on a disk); -1 when DOS can't say.
int DeviceInformation(int handle);

// Locks or unlocks a region of an open file. Without SHARE, DOS has no such
// function: errno EINVAL then; a region another process holds: EACCES.
bool LockRegion(int handle, std::uint32_t offset, std::uint32_t length, bool lock);

// Has DOS write out what it keeps of the file (its buffers, the directory
// entry) to the disk.
bool Commit(int handle);

// A steady clock in milliseconds (as coarse as the system's tick).
std::uint64_t NowMs();

// ---------------------------------------------------------------- the screen
//
// The text screen the console writes to where standard output is the
// screen (console.h). Columns and rows count from 1, as conio counts them.

// The screen's width in columns.
int ScreenColumns();

// The cursor's column and row.
void Cursor(int* column, int* row);

void MoveCursor(int column, int row);

// Puts byte's glyph, never acted on as a control byte, into the cell at
// column and row, where the cursor stands (and stays), in the colours the
// console's text has there.
void PutCharacter(unsigned char byte, int column, int row);

// Clears the whole screen, the cursor home.
void ClearScreen();

// ---------------------------------------------------------------- keys from a file

// Where standard input is no keyboard: the length of what it reads and the
// position of its next byte. False, and both left as they are, for a
// device that has no length (AUX, where a byte may come at any time); NUL
// has length 0.
bool InputLength(long* length, long* position);

}  // namespace msdos
