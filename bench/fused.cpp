// What this machine allows a translator that gives up the program's shape:
// the batch run's translation as one loop, with no line buffer, no transmit
// buffer and no per-line stream calls. Each line is found with one vector
// compare over 64 bytes and copied from the read buffer straight into the
// write buffer between the script's fixed texts, held in registers. Like the
// sed and mawk scripts of the benchmark, it knows only bid sheets whose every
// line ends in CR LF, with no other CR and no 0x1A; the benchmark checks that
// its script is the program's byte for byte.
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
alignas(64) unsigned char In[Block + 64];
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

void Put(const char* text, std::size_t n) {
    if (OutUsed + n > Block) Flush();
    std::memcpy(Out + OutUsed, text, n);
    OutUsed += n;
}

void PutText(const char* text) { Put(text, std::strlen(text)); }

constexpr char Prefix[] = "TRANSMIT \"";
constexpr char Suffix[] = "^M\"\r\nWAITFOR \"FOS >\"\r\n";  // 22 bytes
constexpr std::size_t PrefixLength = sizeof Prefix - 1;
constexpr std::size_t SuffixLength = sizeof Suffix - 1;

// One line of any length, the slow way; text holds it without CR LF.
void PutLine(const unsigned char* text, std::size_t n) {
    Put(Prefix, PrefixLength);
    Put(reinterpret_cast<const char*>(text), n);
    Put(Suffix, SuffixLength);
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
    const __m128i lf = _mm_set1_epi8('\n');

    std::size_t have = 0;  // bytes in In
    std::size_t at = 0;    // the next line's first byte
    bool end = false;
    for (;;) {
        if (have - at < 64 && !end) {
            std::memmove(In, In + at, have - at);
            have -= at;
            at = 0;
            ssize_t got = read(in, In + have, Block - have);
            if (got < 0) {
                std::perror("fused");
                return 1;
            }
            end = got == 0;
            have += static_cast<std::size_t>(got);
            continue;
        }
        if (have - at < 64) break;
        const unsigned char* s = In + at;
        __m128i c0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        __m128i c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
        __m128i c2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
        __m128i c3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 48));
        std::uint64_t bits = std::uint64_t(_mm_movemask_epi8(_mm_cmpeq_epi8(c0, lf))) |
                             std::uint64_t(_mm_movemask_epi8(_mm_cmpeq_epi8(c1, lf))) << 16 |
                             std::uint64_t(_mm_movemask_epi8(_mm_cmpeq_epi8(c2, lf))) << 32 |
                             std::uint64_t(_mm_movemask_epi8(_mm_cmpeq_epi8(c3, lf))) << 48;
        std::size_t k = static_cast<std::size_t>(std::countr_zero(bits));  // 64 when none
        if (k >= 64) {  // a line of 63 or more characters: the slow way
            const void* found = std::memchr(s, '\n', have - at);
            if (!found) break;
            std::size_t n = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - s);
            PutLine(s, n - 1);
            at += n + 1;
            continue;
        }
        if (OutUsed + 128 > Block) Flush();
        unsigned char* o = Out + OutUsed;
        std::size_t n = k - 1;  // the line without its CR
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), prefix);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + PrefixLength), c0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + PrefixLength + 16), c1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + PrefixLength + 32), c2);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + PrefixLength + 48), c3);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + PrefixLength + n), suffix0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + PrefixLength + n + 16), suffix1);
        OutUsed += PrefixLength + n + SuffixLength;
        at += k + 1;
    }
    // The last lines, fewer than 64 bytes, the slow way.
    while (at < have) {
        const void* found = std::memchr(In + at, '\n', have - at);
        if (!found) break;
        std::size_t n = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - (In + at));
        PutLine(In + at, n - 1);
        at += n + 1;
    }
    PutText("TRANSMIT \"X^M\"\r\nWAITFOR \"FOS\"\r\nTRANSMIT \"9^M\"\r\nWAITFOR \"FOS >\"\r\n"
            "TRANSMIT \"C\"\r\nENDPROC\r\n");
    Flush();
    if (close(OutFile) != 0 || Failed) {
        std::perror("fused");
        return 1;
    }
    return close(in) == 0 ? 0 : 1;
}
