// The sizes the shared layer takes from the real-mode DOS side (see
// platform/system.h): all data lives in one 64 KB segment with the stack,
// so every buffer is small.
#pragma once

#include <cstddef>

namespace sys {

// Each text stream reads and writes the file in blocks of this size. DOS
// moves a 4 KB block in one call, eight of its sectors.
const std::size_t StreamBufferSize = 4096;

// Units of a screen the console keeps to draw it again: a DOS screen is
// never lost, so a full screen of 80 by 24 and a little more.
const std::size_t DisplayKeptUnits = 2048;

// Bytes the console gathers before it writes them out in one call of DOS.
const std::size_t DisplayOutputSize = 1024;

// The DOS handles whose files the DOS code keeps the full names of (DOS
// gives a program 20), and the room for one such name as DOS spells it
// (its "true name" call writes at most 128 bytes), terminator included.
const int DosHandles = 20;
const std::size_t DosNameLimit = 128;

}  // namespace sys
