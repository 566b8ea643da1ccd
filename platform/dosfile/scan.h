// The byte work of the text streams: finding the bytes the DOS text rules
// act on (LF, CR, 0x1A), and storing written text with every LF as CR LF.
//
// The plain path comes first: a byte at a time, for every system. A side
// where it pays (see PARVANE_WIDE_SCANS in its side.h) also has the wide
// path below it: a bit mask of those bytes 16 at a time by one SSE2 compare,
// taken over windows of up to 64 bytes. Lines are short, so one window holds
// most of them, and the copies are fixed-size moves rather than calls.
// FindStop and StoreTranslated, at the end, are the side's choice.
#pragma once

#include <cstddef>
#include <cstring>

// The side's sizes and switches.
#include PARVANE_SIDE_H

// The hot helpers are inlined into their callers in every build, so that a
// Debug or sanitizer build runs the code a release build runs.
#if defined(__GNUC__)
#define DOS_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define DOS_ALWAYS_INLINE inline
#endif

namespace dosfile {
namespace scan {

const unsigned char LF = 0x0A;
const unsigned char CR = 0x0D;
const unsigned char CtrlZ = 0x1A;

DOS_ALWAYS_INLINE bool IsStop(unsigned char c) { return c == LF || c == CR || c == CtrlZ; }

// ---------------------------------------------------------------- the plain path

// The first byte of [p, end) that is LF, CR or 0x1A; end when there is none.
// Reads nothing outside [p, end).
DOS_ALWAYS_INLINE const unsigned char* FindStopBytewise(const unsigned char* p,
                                                        const unsigned char* end) {
    while (p < end && !IsStop(*p)) ++p;
    return p;
}

// Stores text[0, n) at `to` with every LF as CR LF and returns the end of
// what it stored; `to` has room for 2 * n bytes, and nothing behind the end
// returned is touched.
DOS_ALWAYS_INLINE unsigned char* StoreTranslatedBytewise(unsigned char* to,
                                                         const unsigned char* text, std::size_t n) {
    for (const unsigned char* end = text + n; text < end; ++text) {
        if (*text == LF) *to++ = CR;
        *to++ = *text;
    }
    return to;
}

}  // namespace scan
}  // namespace dosfile

// ---------------------------------------------------------------- the wide path

#if defined(PARVANE_WIDE_SCANS)

#if !defined(__SSE2__)
#error "PARVANE_WIDE_SCANS needs a compiler that targets SSE2"
#endif

#include <cstdint>

#include <emmintrin.h>

namespace dosfile {
namespace scan {

// The index of the lowest bit set in bits, which is not 0.
DOS_ALWAYS_INLINE unsigned LowestBit(std::uint64_t bits) {
    return static_cast<unsigned>(__builtin_ctzll(bits));
}

// Bit i set when p[i] is a stop byte, for the 16 bytes at p.
DOS_ALWAYS_INLINE unsigned StopBits16(const unsigned char* p) {
    // LF (0x0A) and 0x1A are the two bytes that become 0x1A with bit 4 set.
    static_assert((LF | 0x10) == CtrlZ, "LF and 0x1A differ in bit 4 alone");
    __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i lf_z = _mm_cmpeq_epi8(_mm_or_si128(c, _mm_set1_epi8(0x10)),
                                  _mm_set1_epi8(static_cast<char>(CtrlZ)));
    __m128i cr = _mm_cmpeq_epi8(c, _mm_set1_epi8(static_cast<char>(CR)));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(lf_z, cr)));
}

// Bit i set when p[i] is LF, for the 16 bytes at p: the one byte that
// writing translates.
DOS_ALWAYS_INLINE unsigned LineFeedBits16(const unsigned char* p) {
    __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(c, _mm_set1_epi8(static_cast<char>(LF)))));
}

// A window of up to 64 bytes seen as four chunks of 16, the later ones
// pulled back to overlap the earlier when there are fewer than 64 bytes, so
// that nothing outside the window is touched and no step depends on where
// in it the line ends.
struct Window {
    std::size_t size;
    std::size_t second, third, last;  // offsets of the chunks after the first
};

// The window over n bytes available, n at least 16.
DOS_ALWAYS_INLINE Window WindowOf(std::size_t n) {
    std::size_t last = (n < 64 ? n : 64) - 16;
    Window w;
    w.size = last + 16;
    w.second = last < 16 ? last : 16;
    w.third = last < 32 ? last : 32;
    w.last = last;
    return w;
}

// A window's bits from a test of 16 bytes.
template <unsigned (*Bits16)(const unsigned char*)>
DOS_ALWAYS_INLINE std::uint64_t WindowBits(const unsigned char* p, Window w) {
    return static_cast<std::uint64_t>(Bits16(p)) |
           static_cast<std::uint64_t>(Bits16(p + w.second)) << w.second |
           static_cast<std::uint64_t>(Bits16(p + w.third)) << w.third |
           static_cast<std::uint64_t>(Bits16(p + w.last)) << w.last;
}

// The stop bytes of a window: bit i set when p[i] is LF, CR or 0x1A.
DOS_ALWAYS_INLINE std::uint64_t Stops(const unsigned char* p, Window w) {
    return WindowBits<StopBits16>(p, w);
}

// The line feeds of a window.
DOS_ALWAYS_INLINE std::uint64_t LineFeeds(const unsigned char* p, Window w) {
    return WindowBits<LineFeedBits16>(p, w);
}

// Copies a window's bytes, all of them loaded before any is stored.
DOS_ALWAYS_INLINE void CopyWindow(unsigned char* to, const unsigned char* from, Window w) {
    unsigned char chunks[4][16];
    std::memcpy(chunks[0], from, 16);
    std::memcpy(chunks[1], from + w.second, 16);
    std::memcpy(chunks[2], from + w.third, 16);
    std::memcpy(chunks[3], from + w.last, 16);
    std::memcpy(to, chunks[0], 16);
    std::memcpy(to + w.second, chunks[1], 16);
    std::memcpy(to + w.third, chunks[2], 16);
    std::memcpy(to + w.last, chunks[3], 16);
}

// FindStopBytewise by windows.
DOS_ALWAYS_INLINE const unsigned char* FindStopInWindows(const unsigned char* p,
                                                         const unsigned char* end) {
    while (end - p >= 16) {
        Window w = WindowOf(static_cast<std::size_t>(end - p));
        std::uint64_t bits = Stops(p, w);
        if (bits != 0) return p + LowestBit(bits);
        p += w.size;
    }
    return FindStopBytewise(p, end);
}

// StoreTranslatedBytewise by windows. A window is stored whole; then for
// each LF in it, a CR goes in front and the bytes from the LF on are stored
// again one place further on. The LFs come from the window's bit mask, so
// the stores for one do not wait on the scan for the next.
DOS_ALWAYS_INLINE unsigned char* StoreTranslatedInWindows(unsigned char* to,
                                                          const unsigned char* text,
                                                          std::size_t n) {
    const unsigned char* end = text + n;
    while (end - text >= 16) {
        Window w = WindowOf(static_cast<std::size_t>(end - text));
        std::uint64_t bits = LineFeeds(text, w);
        CopyWindow(to, text, w);
        std::size_t shift = 0;  // CRs put in so far in this window
        for (; bits != 0; bits &= bits - 1) {
            std::size_t k = LowestBit(bits);
            std::size_t rest = static_cast<std::size_t>(end - text) - k;
            if (rest < 16) return StoreTranslatedBytewise(to + k + shift, text + k, rest);
            to[k + shift] = CR;
            ++shift;
            CopyWindow(to + k + shift, text + k, WindowOf(rest));
        }
        text += w.size;
        to += w.size + shift;
    }
    return StoreTranslatedBytewise(to, text, static_cast<std::size_t>(end - text));
}

}  // namespace scan
}  // namespace dosfile

#endif  // PARVANE_WIDE_SCANS

// ---------------------------------------------------------------- the side's choice

namespace dosfile {
namespace scan {

// The first byte of [p, end) that is LF, CR or 0x1A; end when there is none.
DOS_ALWAYS_INLINE const unsigned char* FindStop(const unsigned char* p, const unsigned char* end) {
#if defined(PARVANE_WIDE_SCANS)
    return FindStopInWindows(p, end);
#else
    return FindStopBytewise(p, end);
#endif
}

// Stores text[0, n) at `to` with every LF as CR LF; the end of what it stored.
DOS_ALWAYS_INLINE unsigned char* StoreTranslated(unsigned char* to, const unsigned char* text,
                                                 std::size_t n) {
#if defined(PARVANE_WIDE_SCANS)
    return StoreTranslatedInWindows(to, text, n);
#else
    return StoreTranslatedBytewise(to, text, n);
#endif
}

}  // namespace scan
}  // namespace dosfile
