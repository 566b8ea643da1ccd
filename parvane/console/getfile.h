// The file-name prompt.
#pragma once

namespace parvane {

// The entry's buffer, in characters without the terminator: as long as a
// path setting (PathSize - 1), so that typing stops where the setting the
// caller stores the name in would cut it.
const int EntrySize = 143;

// Asks for a file name under title, pre-filled with stored. Enter confirms,
// Esc gives stored back. With mustExist 1 a confirmed name must open for
// reading, or the prompt starts over. The result stays valid until the next
// call; nullptr when standard input ended before Enter or Esc.
const char* GetFile(const char* title, const char* stored, int mustExist);

}  // namespace parvane
