// 5^q to 128 bits for the fast paths of both conversions, from the anchors in power_anchors.h and
// the exact small powers. Internal to core/.
#pragma once

#include <cstdint>

#include "power_anchors.h"
#include "wide_arithmetic.h"

namespace varnitz {
namespace detail {

// 5^q to 128 bits, for kMinPowerOfFive <= q <= kMaxPowerOfFive:
//   high * 2^64 + low <= 5^q / 2^exponent < high * 2^64 + low + 3, the top bit of high set.
// Built from a 128-bit anchor 5^(28 k) (rounded down) and the exact 64-bit 5^(q - 28 k).
constexpr int kMinPowerOfFive = kFirstAnchor * kAnchorStep;
constexpr int kMaxPowerOfFive = kLastAnchor * kAnchorStep + kAnchorStep - 1;
struct PowerOfFive128 {
    std::uint64_t high;
    std::uint64_t low;
    int exponent;
};

// The exact 5^0 .. 5^27 (5^27 < 2^63).
struct SmallPowersOfFive {
    std::uint64_t five[kAnchorStep];
    constexpr SmallPowersOfFive() : five() {
        five[0] = 1;
        for (int k = 1; k < kAnchorStep; ++k) five[k] = five[k - 1] * 5;
    }
};
inline constexpr SmallPowersOfFive kSmallPowersOfFive;

// 5^q = 5^(28 k) * 5^r with 0 <= r < 28. The anchor A (128 bits, rounded down, 5^(28 k) / 2^a in
// [A, A + 1)) times the exact S = 5^r gives p = A * S with 5^q / 2^a in [p, p + S). T keeps the top
// 128 bits of p, dropping s bits: 5^q / 2^(a + s) lies in [T, T + 1 + S / 2^s). As A >= 2^127, p has
// at least 127 + bits(S) bits, so s >= bits(S) - 1 and S / 2^s < 2: the error stays below 3.
inline PowerOfFive128 PowerOfFive(int q) {
    const int k = FloorDivide(q, kAnchorStep);
    const int r = q - k * kAnchorStep;
    const PowerAnchor& anchor = kPowerAnchors[k - kFirstAnchor];
    if (r == 0) return {anchor.high, anchor.low, anchor.exponent};
    const Uint192 p = Multiply64By128(kSmallPowersOfFive.five[r], anchor.high, anchor.low);
    const int lz = LeadingZeros64(p.high);  // p >= 2^127 * 5: p.high >= 2
    // Shifting by 63 - lz after 1 keeps lz = 0 defined.
    return {(p.high << lz) | ((p.middle >> 1) >> (63 - lz)), (p.middle << lz) | ((p.low >> 1) >> (63 - lz)),
            anchor.exponent + 64 - lz};
}

}  // namespace detail
}  // namespace varnitz
