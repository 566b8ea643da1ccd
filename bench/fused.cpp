// What this machine allows any translator: the batch run's translation as
// one loop, with no line buffer for the common line, no transmit buffer and
// no per-line stream calls. It writes the program's script for any bid
// sheet: every CR is dropped wherever it stands, a 0x1A ends the data, a
// line is cut at 299 characters, and a last line without its line feed
// becomes the out-of-file text. The common line (under 64 characters,
// ending in LF or CR LF, no other byte below 0x20 in it) is found with one
// vector test over 64 bytes for any byte below 0x20 and copied from the
// read buffer straight into the write buffer between the script's fixed
// texts, held in registers; every other line goes through the byte loop.
// The benchmark checks its script against the program's, byte for byte, on
// its bid sheet and on sheets made to break a translator.
//
//   fused INPUT OUTPUT
#include <emmintrin.h>
#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t Block = 1024 * 1024;
constexpr std::size_t Window = 64;
alignas(64) unsigned char In[Block + Window];
alignas(64) unsigned char Out[Block + 256];
std::size_t OutUsed = 0;
int OutFile = -1;
bool Failed = false;

void Flush() {
    for (std::size_t done = 0; done < OutUsed;) {
        ssize_t n = write(OutFile, Out + done, OutUsed - done);
        if (n <= 0) {
            Failed = true;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    OutUsed = 0;
}

void Put(const void* text, std::size_t n) {
    if (OutUsed + n > Block) Flush();
    std::memcpy(Out + OutUsed, text, n);
    OutUsed += n;
}

void PutText(const char* text) { Put(text, std::strlen(text)); }

constexpr char Prefix[] = "TRANSMIT \"";
constexpr char Suffix[] = "^M\"\r\nWAITFOR \"FOS >\"\r\n";  // 22 bytes
constexpr std::size_t PrefixLength = sizeof Prefix - 1;
constexpr std::size_t SuffixLength = sizeof Suffix - 1;
constexpr std::size_t LineLimit = 299;
constexpr char OutOfFileText[] = "  [File Error: The Requested Segment Extends Out Of File!]  ";

void PutLine(const unsigned char* text, std::size_t n) {
    Put(Prefix, PrefixLength);
    Put(text, n);
    Put(Suffix, SuffixLength);
}

// Bit i set when byte i of the 64 in c passes the test, for a test that
// gives each of 16 bytes 0xFF when it passes.
template <typename Test>
std::uint64_t Bits(const __m128i (&c)[4], Test test) {
    auto bits16 = [&](int i) {
        return std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(test(c[i]))));
    };
    return bits16(0) | bits16(1) << 16 | bits16(2) << 32 | bits16(3) << 48;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fused INPUT OUTPUT\n");
        return 2;
    }
    int in = open(argv[1], O_RDONLY);
    OutFile = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (in < 0 || OutFile < 0) {
        std::perror("fused");
        return 1;
    }
    PutText("PROC MAIN\r\nTRANSMIT \"5^M\"\r\nWAITFOR \"FOS >\"\r\n");

    alignas(16) char prefix16[16] = "TRANSMIT \"";
    alignas(16) char suffix32[32] = {};
    std::memcpy(suffix32, Suffix, SuffixLength);
    const __m128i prefix = _mm_load_si128(reinterpret_cast<const __m128i*>(prefix16));
    const __m128i suffix0 = _mm_load_si128(reinterpret_cast<const __m128i*>(suffix32));
    const __m128i suffix1 = _mm_load_si128(reinterpret_cast<const __m128i*>(suffix32 + 16));

    std::size_t have = 0;           // bytes in In
    std::size_t at = 0;             // the next byte to look at
    bool eof = false;               // nothing more to read
    unsigned char line[LineLimit];  // the byte loop's line, cut at the limit
    std::size_t length = 0;
    bool open_line = false;  // a character of a line not yet ended has been seen
    for (;;) {
        if (have - at < Window && !eof) {
            std::memmove(In, In + at, have - at);
            have -= at;
            at = 0;
            ssize_t got = read(in, In + have, Block - have);
            if (got < 0) {
                std::perror("fused");
                return 1;
            }
            eof = got == 0;
            have += static_cast<std::size_t>(got);
            continue;
        }
        if (!open_line && have - at >= Window) {
            const unsigned char* s = In + at;
            const __m128i c[4] = {
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)),
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16)),
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32)),
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 48)),
            };
            // The line ends at the first LF; it is common when the only
            // control byte in front of that is a CR just before it. The
            // next line's place depends on the LF alone, the test on the
            // rest is a branch that is taken all along.
            const __m128i lf16 = _mm_set1_epi8('\n');
            const __m128i cr16 = _mm_set1_epi8('\r');
            const __m128i top16 = _mm_set1_epi8(0x1F);
            std::uint64_t lf = Bits(c, [&](__m128i x) { return _mm_cmpeq_epi8(x, lf16); });
            std::size_t k = static_cast<std::size_t>(std::countr_zero(lf));  // 64 when none
            std::uint64_t before = (std::uint64_t{1} << (k & 63)) - 1;       // the bits below k
            std::uint64_t cr =
                Bits(c, [&](__m128i x) { return _mm_cmpeq_epi8(x, cr16); }) & lf >> 1 & before;
            // Bytes up to 0x1F, unsigned: those that the minimum leaves alone.
            std::uint64_t control =
                Bits(c, [&](__m128i x) { return _mm_cmpeq_epi8(_mm_min_epu8(x, top16), x); });
            if (k < Window && (control & before & ~cr) == 0) {
                std::size_t n = k - (cr != 0);  // the line without its CR
                if (OutUsed + 128 > Block) Flush();
                unsigned char* o = Out + OutUsed;
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o), prefix);
                for (int i = 0; i < 4; ++i)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + PrefixLength + 16 * i), c[i]);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o + PrefixLength + n), suffix0);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o + PrefixLength + n + 16), suffix1);
                OutUsed += PrefixLength + n + SuffixLength;
                at += k + 1;
                continue;
            }
        }
        // The byte loop, for everything else.
        if (at == have) break;  // the end of the file
        unsigned char b = In[at++];
        if (b == '\r') continue;
        if (b == 0x1A) break;
        if (b == '\n') {
            PutLine(line, length);
            length = 0;
            open_line = false;
            continue;
        }
        open_line = true;
        if (length < LineLimit) line[length++] = b;
    }
    if (open_line)
        PutLine(reinterpret_cast<const unsigned char*>(OutOfFileText), sizeof OutOfFileText - 1);
    PutText("TRANSMIT \"X^M\"\r\nWAITFOR \"FOS\"\r\nTRANSMIT \"9^M\"\r\nWAITFOR \"FOS >\"\r\n"
            "TRANSMIT \"C\"\r\nENDPROC\r\n");
    Flush();
    if (close(OutFile) != 0 || Failed) {
        std::perror("fused");
        return 1;
    }
    return close(in) == 0 ? 0 : 1;
}
