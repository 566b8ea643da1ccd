// What each system's side of the process provides.
#pragma once

namespace dos {

// Starts the program at path with the arguments (arguments[0] first, ended
// by a null pointer) in place of this one; the streams are flushed and the
// console given back already. Returns only when the program could not be
// started, with the reason as an errno value.
int SystemStart(const char* path, const char* const* arguments);

// How this system's messages on standard error look: the name they begin
// with ("parvane", or "PARVANE" as DOS tools print theirs), the width of
// the screen they must fit in rows broken at a space (0: no breaks, one
// line per message), and whether the text may hold UTF-8 characters (a
// POSIX locale of UTF-8) or only ASCII.
const char* SystemProgramName();
// This system's own words for an error number that the shared table of
// reasons lacks (messages.cpp).
const char* SystemErrorText(int error);
int SystemMessageColumns();
bool SystemMessagesUtf8();

}  // namespace dos
