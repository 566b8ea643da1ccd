// The byte work of the text streams: finding the bytes the DOS text rules
// act on (LF, CR, 0x1A) and copying the runs of plain bytes between them.
// Both directions use the one scan; lines are short, so it looks at 32 or 16
// bytes per step with SSE2 where the compiler has it, and the copies are
// fixed-size moves rather than calls.
#pragma once

#include <bit>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dos::scan {

constexpr unsigned char LF = 0x0A;
constexpr unsigned char CR = 0x0D;
constexpr unsigned char CtrlZ = 0x1A;

inline bool IsStop(unsigned char c) { return c == LF || c == CR || c == CtrlZ; }

#if defined(__SSE2__)
// Bit i set when p[i] is a stop byte, for the 16 bytes at p.
inline unsigned StopBits16(const unsigned char* p) {
    __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i lf = _mm_cmpeq_epi8(c, _mm_set1_epi8(static_cast<char>(LF)));
    __m128i cr = _mm_cmpeq_epi8(c, _mm_set1_epi8(static_cast<char>(CR)));
    __m128i z = _mm_cmpeq_epi8(c, _mm_set1_epi8(static_cast<char>(CtrlZ)));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(lf, cr), z)));
}
#endif

// The first byte of [p, end) that is LF, CR or 0x1A; end when there is none.
// Reads nothing outside [p, end).
inline const unsigned char* FindStop(const unsigned char* p, const unsigned char* end) {
#if defined(__SSE2__)
    while (end - p >= 32) {
        unsigned bits = StopBits16(p) | StopBits16(p + 16) << 16;
        if (bits != 0) return p + std::countr_zero(bits);
        p += 32;
    }
    if (end - p >= 16) {
        unsigned bits = StopBits16(p);
        if (bits != 0) return p + std::countr_zero(bits);
        // The last 16 bytes; those in front of p + 16 hold no stop.
        bits = StopBits16(end - 16);
        return bits != 0 ? end - 16 + std::countr_zero(bits) : end;
    }
#endif
    while (p < end && !IsStop(*p)) ++p;
    return p;
}

inline void Copy16(unsigned char* to, const unsigned char* from) { std::memcpy(to, from, 16); }

// Copies from[0, n) to `to` and stores nothing else.
inline void CopyExact(unsigned char* to, const unsigned char* from, std::size_t n) {
    if (n >= 16) {
        for (std::size_t i = 0; i + 16 < n; i += 16) Copy16(to + i, from + i);
        Copy16(to + n - 16, from + n - 16);  // overlapping the one before
    } else if (n >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n >= 2) {
        std::memcpy(to, from, 2);
        std::memcpy(to + n - 2, from + n - 2, 2);
    } else if (n == 1) {
        to[0] = from[0];
    }
}

// Copies from[0, n) to `to`, which has 15 bytes of room behind them that it
// may fill with anything; reads nothing at or behind `limit`.
inline void CopyRun(unsigned char* to, const unsigned char* from, std::size_t n,
                    const unsigned char* limit) {
    if (n <= 16 && limit - from >= 16) {
        Copy16(to, from);
    } else {
        CopyExact(to, from, n);
    }
}

// Stores text[0, n) at `to` with every LF as CR LF and returns the end of
// what it stored. `to` has room for 2 * n bytes and 15 more.
inline unsigned char* StoreTranslated(unsigned char* to, const unsigned char* text,
                                      std::size_t n) {
    const unsigned char* end = text + n;
    for (;;) {
        const unsigned char* stop = FindStop(text, end);
        std::size_t run = static_cast<std::size_t>(stop - text);
        CopyRun(to, text, run, end);
        to += run;
        if (stop == end) return to;
        if (*stop == LF) *to++ = CR;
        *to++ = *stop;
        text = stop + 1;
    }
}

}  // namespace dos::scan
