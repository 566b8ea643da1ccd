// The sizes the shared layer takes from this side (see platform/system.h).
#pragma once

#include <cstddef>

namespace sys {

// Each text stream reads and writes the file in blocks of this size: that
// of DJGPP's transfer buffer in DOS memory (the stub's 16 KiB), through
// which every read and write goes, however much is asked at once. No wide
// scans: the i586 has no SSE2.
const std::size_t StreamBufferSize = 16 * 1024;

// Units of a screen the console keeps to draw it again: eight full screens
// of 80 by 24, line ends included, and more of shorter lines.
const std::size_t DisplayKeptUnits = 16384;

// Bytes the console gathers before it writes them to the screen in one
// write: a screen of plain text fits.
const std::size_t DisplayOutputSize = 4096;

// The DOS handles whose files the DOS code keeps the full names of (all but
// a handful of those DJGPP hands out), and the room for one such name, as
// DJGPP spells it also on a drive with long names, terminator included.
const int DosHandles = 64;
const std::size_t DosNameLimit = 260;

}  // namespace sys
