// The sizes the shared layer takes from the Windows side (see
// platform/system.h).
#pragma once

#include <cstddef>

namespace sys {

// Each text stream moves this much with one ReadFile or WriteFile.
const std::size_t StreamBufferSize = 512 * 1024;

// Every x86-64 Windows has SSE2, on which the streams' wide scans and their
// copy of a plain line are built (platform/dosfile/scan.h); they pay there
// as on POSIX. PARVANE_PLAIN_SCANS leaves them out.
#if defined(__SSE2__) && !defined(PARVANE_PLAIN_SCANS)
#define PARVANE_WIDE_SCANS
#endif

// What the console keeps of a screen to draw it again after the console's
// buffer changed its size: eight full screens of 80 by 24.
const std::size_t DisplayKeptUnits = 16384;

// Bytes the console gathers for one write to the console or the output.
const std::size_t DisplayOutputSize = 4096;

}  // namespace sys
