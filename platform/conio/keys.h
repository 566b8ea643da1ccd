// The keys of a DOS keyboard as every system's console side hands them over,
// and the small pieces that the sides share to get there: the codes the
// program compares with, the scan codes of the cursor and function keys
// (each arrives as 0 and then its scan code), the meaning of a byte of
// piped or redirected keys, a queue of decoded keys, and the UTF-8 form of
// a character.
#pragma once

#include <cstddef>

namespace dos::keys {

constexpr int Backspace = 8;
constexpr int Enter = 13;
constexpr int Esc = 27;

// DOS scan codes of the cursor and function keys.
// clang-format off
enum Scan {
    F1 = 59, F2, F3, F4, F5, F6, F7, F8, F9, F10,
    Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80,
    PgDn = 81, Ins = 82, Del = 83, F11 = 133, F12 = 134,
};
// clang-format on

// The code a byte of keys stands for: a line feed is Enter (the line end of
// piped keys, or Enter typed before the terminal was raw), 127 is Backspace,
// every other byte itself.
constexpr int ByteKey(unsigned char byte) {
    if (byte == '\n') return Enter;
    if (byte == 127) return Backspace;
    return byte;
}

// Decoded keys waiting to be read, oldest first. A key pushed into a full
// ring is dropped, as a full DOS keyboard buffer drops it.
template <std::size_t Size>
class KeyRing {
public:
    bool Empty() const { return count_ == 0; }
    std::size_t Count() const { return count_; }
    std::size_t Room() const { return Size - count_; }

    void Push(int code) {
        if (count_ == Size) return;
        codes_[(head_ + count_) % Size] = code;
        ++count_;
    }
    // The oldest key; only when not Empty().
    int Pop() {
        int code = codes_[head_];
        head_ = (head_ + 1) % Size;
        --count_;
        return code;
    }

private:
    int codes_[Size] = {};
    std::size_t head_ = 0;
    std::size_t count_ = 0;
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

}  // namespace dos::keys
