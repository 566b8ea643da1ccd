// What the DOS sides keep of each file the program has open: its full name
// as DOS spells it, for telling whether two names mean one file (DOS has no
// file numbers to compare), whether the program holds its lock, and the
// attributes it must have once it is closed. Each side's Open and Close
// tell this table; the sizes are the side's (sys::DosHandles,
// sys::DosNameLimit).
#pragma once

namespace msdos {

// The full name of the file open on handle, taken when it was opened;
// nullptr when it isn't known.
const char* OpenName(int handle);

// After an open: the file's full name is taken from path. Nothing is kept
// of a handle beyond the table or a name DOS can't spell in full.
void Opened(int handle, const char* path);

// A lock taken on handle (files::LockOffset, files::LockLength), given
// back before the handle is closed: DOS leaves what happens to a lock at
// close undefined.
void Locked(int handle);

// Attributes the file must have after its close: some DOS (FreeDOS) writes
// the attributes it had when it was opened back at the close, and so drops
// what was set while it was open.
void GiveAtClose(int handle, unsigned attributes);

// Before the side closes handle: the lock goes.
void Closing(int handle);

// After the side closed handle: the attributes go onto the file, and the
// handle is forgotten. False when the attributes could not be given.
bool Closed(int handle);

}  // namespace msdos
