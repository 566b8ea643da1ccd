// The keys of a DOS keyboard as every system's console side hands them over,
// and the small pieces that the sides share to get there: the codes the
// program compares with, the scan codes of the cursor and function keys
// (each arrives as 0 and then its scan code), the meaning of a byte of
// piped or redirected keys, a queue of keys, and the UTF-8 form of a
// character.
#pragma once

#include <cstddef>

#include "platform/system.h"

namespace conio {
namespace keys {

const unsigned char Backspace = 8;
const unsigned char Enter = 13;
const unsigned char Esc = 27;

// DOS scan codes of the cursor and function keys.
// clang-format off
enum Scan {
    F1 = 59, F2, F3, F4, F5, F6, F7, F8, F9, F10,
    Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80,
    PgDn = 81, Ins = 82, Del = 83, F11 = 133, F12 = 134,
};
// clang-format on

// What reading a key and waiting for one give (KeyRead, KeyWait) is part of
// what a console device provides: platform/system.h.

// The key a byte of piped or redirected keys stands for: every byte is one
// key, itself, but a line feed is Enter, so that a file of lines is a file
// of Enters. No byte is decoded further: Esc is Esc, 127 is 127 (no
// Backspace, as DOS read it), 0 is the prefix of an extended key.
inline unsigned char RedirectedKey(unsigned char byte) { return byte == '\n' ? Enter : byte; }

// Decoded keys waiting to be read, oldest first. A key pushed into a full
// ring is dropped, as a full DOS keyboard buffer drops it.
template <std::size_t Size>
class KeyRing {
public:
    KeyRing() : head_(0), count_(0) {}

    bool Empty() const { return count_ == 0; }
    std::size_t Room() const { return Size - count_; }

    void Push(unsigned char code) {
        if (count_ == Size) return;
        codes_[(head_ + count_) % Size] = code;
        ++count_;
    }
    // The oldest key; only when not Empty().
    unsigned char Pop() {
        unsigned char code = codes_[head_];
        head_ = (head_ + 1) % Size;
        --count_;
        return code;
    }

private:
    unsigned char codes_[Size];
    std::size_t head_;
    std::size_t count_;
};

// Writes the UTF-8 form of a code point (up to U+10FFFF) into out, which
// has room for 4 bytes, and returns its length.
inline std::size_t EncodeUtf8(unsigned long point, unsigned char* out) {
    if (point < 0x80) {
        out[0] = static_cast<unsigned char>(point);
        return 1;
    }
    if (point < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | (point >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (point & 0x3F));
        return 2;
    }
    if (point < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | (point >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((point >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (point & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | (point >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((point >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((point >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (point & 0x3F));
    return 4;
}

}  // namespace keys
}  // namespace conio
