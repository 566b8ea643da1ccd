// The byte scan and the translated store of the text streams, held against
// the byte-at-a-time rules on every alignment and length: the plain path,
// and the wide one where the side has it.
#include "platform/dosfile/scan.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "common/text_oracle.h"

namespace {

// Each way to find the first stop byte and to store written text.
struct Way {
    const char* name;
    const unsigned char* (*find_stop)(const unsigned char*, const unsigned char*);
    unsigned char* (*store_translated)(unsigned char*, const unsigned char*, std::size_t);
};
const Way Ways[] = {
    {"bytewise", dosfile::scan::FindStopBytewise, dosfile::scan::StoreTranslatedBytewise},
#if defined(PARVANE_WIDE_SCANS)
    {"in windows", dosfile::scan::FindStopInWindows, dosfile::scan::StoreTranslatedInWindows},
#endif
    {"the side's choice", dosfile::scan::FindStop, dosfile::scan::StoreTranslated},
};

constexpr std::size_t MaxLength = 140;  // over two windows of 64 and a tail
constexpr std::size_t Alignments = 16;

// Bytes that must stop the scan, and bytes next to them that must not
// (the high-bit ones catch a signed compare).
struct ByteCase {
    unsigned char byte;
    bool stops;
};
const ByteCase Bytes[] = {
    {0x0A, true},  {0x0D, true},  {0x1A, true},  {0x00, false}, {0x09, false},
    {0x0B, false}, {0x0C, false}, {0x0E, false}, {0x19, false}, {0x1B, false},
    {0x8A, false}, {0x8D, false}, {0x9A, false}, {0xFF, false}, {'a', false},
};

// A block that FindStop sees only [begin, begin + n) of; the bytes around it
// are stop bytes, so that a read outside the range shows as a wrong answer.
struct Block {
    std::vector<unsigned char> bytes =
        std::vector<unsigned char>(Alignments + MaxLength + 64, '\n');
    unsigned char* At(std::size_t alignment) { return bytes.data() + alignment; }
};

void PrintTo(const Way& way, std::ostream* os) { *os << way.name; }

std::string NameOf(const ::testing::TestParamInfo<Way>& info) {
    std::string name;
    for (const char* c = info.param.name; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name;
}

class FindStop : public ::testing::TestWithParam<Way> {};
class StoreTranslated : public ::testing::TestWithParam<Way> {};

TEST_P(FindStop, AgreesWithTheByteLoopOnEveryAlignmentAndLength) {
    const auto find_stop = GetParam().find_stop;
    Block block;
    for (std::size_t alignment = 0; alignment < Alignments; ++alignment) {
        for (std::size_t n = 0; n <= MaxLength; ++n) {
            unsigned char* p = block.At(alignment);
            for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<unsigned char>('A' + i % 26);
            // No stop at all, then one byte of each kind at every place.
            ASSERT_EQ(find_stop(p, p + n) - p, static_cast<std::ptrdiff_t>(n))
                << "alignment " << alignment << " length " << n;
            for (const ByteCase& c : Bytes) {
                for (std::size_t k = 0; k < n; ++k) {
                    unsigned char saved = p[k];
                    p[k] = c.byte;
                    std::size_t expected = oracle::FirstStop(p, 0, n);
                    ASSERT_EQ(expected, c.stops ? k : n);
                    ASSERT_EQ(static_cast<std::size_t>(find_stop(p, p + n) - p), expected)
                        << "alignment " << alignment << " length " << n << " byte " << int{c.byte}
                        << " at " << k;
                    p[k] = saved;
                }
            }
            for (std::size_t i = 0; i < n; ++i) p[i] = '\n';
        }
    }
}

TEST_P(FindStop, FindsTheFirstOfSeveral) {
    const auto find_stop = GetParam().find_stop;
    Block block;
    unsigned char* p = block.At(3);
    for (std::size_t n = 1; n <= MaxLength; ++n) {
        for (std::size_t i = 0; i < n; ++i) p[i] = (i * 7 + n) % 5 == 0 ? "\n\r\x1a"[i % 3] : 'x';
        for (std::size_t from = 0; from <= n; ++from) {
            ASSERT_EQ(static_cast<std::size_t>(find_stop(p + from, p + n) - p),
                      oracle::FirstStop(p, from, n))
                << "length " << n << " from " << from;
        }
    }
}

TEST_P(StoreTranslated, StoresEachLineFeedAsCrLfAndNothingElse) {
    const auto store_translated = GetParam().store_translated;
    std::vector<unsigned char> source(Alignments + MaxLength);
    for (std::size_t alignment = 0; alignment < Alignments; ++alignment) {
        for (std::size_t n = 0; n <= MaxLength; ++n) {
            // Line feeds every `gap` bytes (none for gap 0), and the other
            // stop bytes, which pass unchanged.
            for (std::size_t gap : {0u, 1u, 2u, 15u, 16u, 17u, 33u, 64u}) {
                std::string text;
                for (std::size_t i = 0; i < n; ++i) {
                    text += gap != 0 && i % gap == gap - 1 ? '\n'
                            : i % 11 == 5                  ? '\r'
                            : i % 13 == 7                  ? '\x1a'
                                                           : 'q';
                }
                unsigned char* p = source.data() + alignment;
                std::copy(text.begin(), text.end(), p);
                const std::string expected = oracle::Encode(text);
                std::vector<unsigned char> to(2 * n + 64, '#');
                unsigned char* end = store_translated(to.data(), p, n);
                std::string stored(to.data(), end);
                ASSERT_EQ(stored, expected)
                    << "alignment " << alignment << " length " << n << " gap " << gap;
                // Nothing behind what it stored is touched.
                for (std::size_t i = stored.size(); i < to.size(); ++i) ASSERT_EQ(to[i], '#') << i;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, FindStop, ::testing::ValuesIn(Ways), NameOf);
INSTANTIATE_TEST_SUITE_P(Ways, StoreTranslated, ::testing::ValuesIn(Ways), NameOf);

}  // namespace
