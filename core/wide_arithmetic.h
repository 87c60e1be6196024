// Integer arithmetic wider than the operands, for the fast paths of the number text conversions:
// 64 x 64 -> 128 and 64 x 128 -> 192-bit products, leading zeros, floor division. Inline, as the
// callers are the hot loops of the conversions. Internal to core/.
#pragma once

#include <cstdint>

namespace varnitz {
namespace detail {

struct Uint128 {
    std::uint64_t high;
    std::uint64_t low;
};

// a * (high * 2^64 + low), all 192 bits.
struct Uint192 {
    std::uint64_t high;
    std::uint64_t middle;
    std::uint64_t low;
};

// a * b, all 128 bits, from four 32 x 32-bit products: what the 32-bit build uses (the 64-bit ones
// multiply with the compiler's 128-bit type).
inline Uint128 Multiply64Portable(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t aLo = a & 0xFFFFFFFFu, aHi = a >> 32;
    const std::uint64_t bLo = b & 0xFFFFFFFFu, bHi = b >> 32;
    const std::uint64_t ll = aLo * bLo, lh = aLo * bHi, hl = aHi * bLo, hh = aHi * bHi;
    const std::uint64_t mid = (ll >> 32) + (lh & 0xFFFFFFFFu) + (hl & 0xFFFFFFFFu);  // below 3 * 2^32
    return {hh + (lh >> 32) + (hl >> 32) + (mid >> 32), (ll & 0xFFFFFFFFu) | (mid << 32)};
}

inline Uint128 Multiply64(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
    __extension__ typedef unsigned __int128 Wide;
    const Wide p = static_cast<Wide>(a) * b;
    return {static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
#else
    return Multiply64Portable(a, b);
#endif
}

inline Uint192 Multiply64By128(std::uint64_t a, std::uint64_t high, std::uint64_t low) {
    const Uint128 lowProduct = Multiply64(a, low);
    const Uint128 highProduct = Multiply64(a, high);
    const std::uint64_t middle = lowProduct.high + highProduct.low;
    const std::uint64_t carry = middle < lowProduct.high ? 1 : 0;
    return {highProduct.high + carry, middle, lowProduct.low};  // no overflow: the product is below 2^192
}

// v != 0.
inline int LeadingZeros64(std::uint64_t v) {
#if defined(__GNUC__)
    return __builtin_clzll(v);
#else
    int n = 0;
    while ((v & 0x8000000000000000u) == 0) {
        ++n;
        v <<= 1;
    }
    return n;
#endif
}

// v != 0.
inline int TrailingZeros64(std::uint64_t v) {
#if defined(__GNUC__)
    return __builtin_ctzll(v);
#else
    int n = 0;
    while ((v & 1) == 0) {
        ++n;
        v >>= 1;
    }
    return n;
#endif
}

inline int BitLength64(std::uint64_t v) { return v == 0 ? 0 : 64 - LeadingZeros64(v); }

// floor(a / b) for b > 0, also for negative a.
inline int FloorDivide(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace detail
}  // namespace varnitz
