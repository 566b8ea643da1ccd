// The sizes the shared layer takes from this side (see platform/system.h).
#pragma once

#include <cstddef>

namespace sys {

// Each text stream reads and writes the file in blocks of this size.
const std::size_t StreamBufferSize = 512 * 1024;

// The streams' wide scans and their copy of a plain line from buffer to
// buffer (platform/dosfile/scan.h) are built on SSE2, which every x86-64
// has; the batch run's benchmark shows they pay there. PARVANE_PLAIN_SCANS
// leaves them out, to measure or test the plain path.
#if defined(__SSE2__) && !defined(PARVANE_PLAIN_SCANS)
#define PARVANE_WIDE_SCANS
#endif

// Units of a screen the console keeps to draw it again: eight full screens
// of 80 by 24, line ends included, and more of shorter lines.
const std::size_t DisplayKeptUnits = 16384;

// Bytes the console gathers before it writes them to the screen in one
// write: a screen of plain text fits.
const std::size_t DisplayOutputSize = 4096;

}  // namespace sys
