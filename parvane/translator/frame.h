// The script's texts around a bid line that the streams copy whole from the
// bid sheet's buffer into the script's (fcopyline), held as the script's
// text stream stores them: every LF as CR LF.
#pragma once

#include <cstddef>
#include <cstring>

#include "platform/platform.h"

namespace parvane {

// The bytes in front of a line and behind it, each in the block fcopyline
// moves whole.
struct LineFrame {
    unsigned char before[dosfile::CopyFrontBlock];
    unsigned char after[dosfile::CopyBackBlock];
    std::size_t before_size;
    std::size_t after_size;
};

// Stores text at to[n] on, as a text stream does; the end of what it stored.
// Stores nothing past the block of `block` bytes.
inline std::size_t StoreFrameText(unsigned char* to, std::size_t block, std::size_t n,
                                  const char* text) {
    for (; *text != '\0' && n < block; ++text) {
        if (*text == '\n') to[n++] = '\r';
        if (n < block) to[n++] = static_cast<unsigned char>(*text);
    }
    return n;
}

// The frame of the text `before` and of the texts `after` and `then`, one
// behind the other. The texts must fit their blocks as stored: the caller
// makes sure of that (what does not fit is left out).
inline LineFrame FrameOf(const char* before, const char* after, const char* then) {
    LineFrame made;
    std::memset(&made, 0, sizeof made);
    made.before_size = StoreFrameText(made.before, sizeof made.before, 0, before);
    made.after_size = StoreFrameText(made.after, sizeof made.after, 0, after);
    made.after_size = StoreFrameText(made.after, sizeof made.after, made.after_size, then);
    return made;
}

// fcopyline with the frame: the line at from's position copied to `to`
// between the frame's texts, when it is a plain line that the buffers hold.
DOS_ALWAYS_INLINE bool CopyLine(FILE* from, FILE* to, const LineFrame& frame) {
    return fcopyline(from, to, frame.before, frame.before_size, frame.after, frame.after_size);
}

}  // namespace parvane
