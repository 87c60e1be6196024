// Every text of up to seven characters over an alphabet with one member of each class of byte that
// ParseDecimal tells apart, in one order, and the digest of what the two conversions make of them.
// The native run (short_texts_run.cpp) and the WebAssembly one (web/module/short_texts_module.cpp)
// both walk the texts through this header, so that equal digests mean equal results text by text.
// Freestanding: the WebAssembly module has no C++ library.
//
// Order: by length, then by the alphabet's order from the first character on. A length's texts
// come in chunks, one for each beginning of kPrefixLength characters (the whole text when shorter),
// which the threads share out; a chunk's digest covers its texts in order, a length's digest its
// chunks' digests in order, and the digest up to a length those of the lengths 0 to it. No thread
// count or timing changes any of them.
//
// A text's record in the digest: the characters ParseDecimal consumed (one byte), the bits of the
// double it gave (eight bytes, lowest first), and the text FormatSixDigits wrote for that double
// with its terminating NUL. Digests are 64-bit FNV-1a.
#pragma once

#include <cstddef>
#include <cstdint>

#include "varnitz/number_text.h"

namespace varnitz {
namespace short_texts {

// The ten digits, the point, both signs, the four exponent letters, the blank, a tab (white space
// that is not the blank) and a comma (a byte that means nothing to the reading and ends a number).
constexpr char kAlphabet[] = "0123456789.+-eEdD \t,";
constexpr int kSymbols = sizeof kAlphabet - 1;
constexpr int kMaxLength = 7;
constexpr int kPrefixLength = 2;

constexpr std::uint64_t kFnvOffset = 0xCBF29CE484222325u;
constexpr std::uint64_t kFnvPrime = 0x100000001B3u;

inline std::uint64_t HashByte(std::uint64_t h, unsigned char byte) { return (h ^ byte) * kFnvPrime; }

inline std::uint64_t HashWord(std::uint64_t h, std::uint64_t word) {
    for (int i = 0; i < 8; ++i) h = HashByte(h, static_cast<unsigned char>(word >> (8 * i)));
    return h;
}

inline std::uint64_t Power(int base, int exponent) {
    std::uint64_t p = 1;
    for (int i = 0; i < exponent; ++i) p *= static_cast<std::uint64_t>(base);
    return p;
}

// Texts of one length, and of all lengths from 0 to maxLength.
inline std::uint64_t TextCount(int length) { return Power(kSymbols, length); }
inline std::uint64_t TextCountUpTo(int maxLength) {
    std::uint64_t n = 0;
    for (int length = 0; length <= maxLength; ++length) n += TextCount(length);
    return n;
}

inline int PrefixLength(int length) { return length < kPrefixLength ? length : kPrefixLength; }
inline int ChunkCount(int length) { return static_cast<int>(Power(kSymbols, PrefixLength(length))); }
inline std::uint64_t ChunkSize(int length) { return Power(kSymbols, length - PrefixLength(length)); }

// What the conversions made of one text.
struct Result {
    ParseResult parsed;
    char written[kSixDigitsBufferSize];
    int writtenLength;
};

inline std::uint64_t HashResult(std::uint64_t h, const Result& r, std::uint64_t valueBits) {
    h = HashByte(h, static_cast<unsigned char>(r.parsed.consumed));
    h = HashWord(h, valueBits);
    for (int i = 0; i <= r.writtenLength; ++i) h = HashByte(h, static_cast<unsigned char>(r.written[i]));
    return h;
}

inline std::uint64_t BitsOf(double x) {
    std::uint64_t bits;
    __builtin_memcpy(&bits, &x, sizeof bits);
    return bits;
}

// Walks chunk `chunk` of the texts of `length`: for each text in order, the two conversions, then
// visit(text, length, result, valueBits). Returns the chunk's digest.
template <typename Visit>
std::uint64_t WalkChunk(int length, int chunk, Visit&& visit) {
    char text[kMaxLength + 1] = {};
    int index[kMaxLength] = {};
    const int prefix = PrefixLength(length);
    for (int i = prefix - 1, c = chunk; i >= 0; --i, c /= kSymbols) index[i] = c % kSymbols;
    for (int i = 0; i < length; ++i) text[i] = kAlphabet[index[i]];
    std::uint64_t h = kFnvOffset;
    for (;;) {
        Result r;
        r.parsed = ParseDecimal(text, static_cast<std::size_t>(length));
        r.writtenLength = FormatSixDigits(r.parsed.value, r.written);
        const std::uint64_t bits = BitsOf(r.parsed.value);
        h = HashResult(h, r, bits);
        visit(static_cast<const char*>(text), length, r, bits);
        // The next text: an odometer over the characters after the prefix.
        int i = length - 1;
        for (; i >= prefix; --i) {
            if (++index[i] < kSymbols) {
                text[i] = kAlphabet[index[i]];
                break;
            }
            index[i] = 0;
            text[i] = kAlphabet[0];
        }
        if (i < prefix) return h;
    }
}

// Digests in order folded into one: chunks into a length's, lengths into the digest up to one.
inline std::uint64_t Fold(std::uint64_t folded, std::uint64_t next) { return HashWord(folded, next); }

}  // namespace short_texts
}  // namespace varnitz
