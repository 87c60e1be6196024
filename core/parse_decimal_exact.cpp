// The exact path of ParseDecimal: the digits as a big integer, scaled by a power of five and
// divided once, then rounded by the rule. It decides whatever the fast paths leave, the halfway
// values among them, and the ends of the range.
#include <cstddef>
#include <cstdint>

#include "big_integer.h"
#include "double_bits.h"
#include "number_text_internal.h"
#include "wide_arithmetic.h"

namespace varnitz {
namespace detail {
namespace {

// Decimal significant digits kept exactly by the exact path; the digits after them count only as
// "some nonzero digit follows" (a sticky digit 1 appended to the kept ones).
//
// Why 800 is enough. A rounding boundary of the result is a point halfway between two adjacent
// doubles (or between the largest double and 2^1024), H = odd * 2^k with the odd factor below
// 2^54 and k >= -1075. For k >= 0 H is an integer below 2^1024 < 10^309; for k < 0 its decimal
// expansion ends exactly at the digit of weight 10^k and has at most 768 significant digits (the
// most for k = -1075, odd near 2^54). Let V have its first significant digit at weight 10^L and
// be cut after 800 significant digits: V lies in [C, C + 10^(L-799)) with C the cut value. A
// boundary strictly inside (C, C + 10^(L-799)) would have to be near V (leading digit at weight
// 10^L or 10^(L+1) at most) yet not be a multiple of 10^(L-799), so it would need more than 800
// significant digits (k < 0) or a fraction below 10^(L-799) < 1 with L <= 309 (k >= 0): neither
// exists. So V and C + 10^(L-800) (the cut digits followed by one digit 1) lie on the same side
// of every boundary, or V equals C, and both round to the same double.
constexpr std::size_t kMaxSignificantDigits = 800;

// The bits of the double nearest to V = digits * 10^q (digits > 0), exactly halfway taking the
// smaller magnitude; kInfinityBits when the rounded magnitude reaches 2^1024. The caller keeps V
// within [10^-324, 10^310] and digits below 10^801, so q lies in [-1124, 310]:
//   q >= 0: num = digits * 5^q < 10^310 < 2^1030;
//   q <  0: den = 5^-q < 2^2610, num = digits < 2^2661;
// after the scaling below the shifted operand has at most the other's bits + 63, and the division
// adds at most 32 more: well below the 4096 bits of a BigInteger.
std::uint64_t NearestDoubleBits(const BigInteger& digits, int q) {
    // V = num / den * 2^q, since 10^q = 5^q * 2^q.
    BigInteger num = digits;
    BigInteger den(1);
    if (q >= 0) {
        num.MultiplyByPowerOfFive(q);
    } else {
        den.MultiplyByPowerOfFive(-q);
    }
    // With bn, bd the bit lengths, num / den lies in (2^(bn-bd-1), 2^(bn-bd+1)); scaling by 2^s
    // with s = 63 - (bn - bd) puts it in (2^62, 2^64), so the quotient has 63 or 64 bits.
    const int s = 63 - (num.BitLength() - den.BitLength());
    if (s >= 0) {
        num.ShiftLeft(s);
    } else {
        den.ShiftLeft(-s);
    }
    const SmallQuotient division = DivideSmallQuotient(num, den);
    const std::uint64_t quotient = division.quotient;
    const bool sticky = division.remainder != RemainderKind::kZero;

    // V = (quotient + f) * 2^quotientLsb with 0 <= f < 1, f > 0 exactly when sticky.
    const int quotientLsb = q - s;
    const int binaryExponent = BitLength64(quotient) - 1 + quotientLsb;  // 2^e <= V < 2^(e+1)
    if (binaryExponent > 1023) return kInfinityBits;
    // The weight of the result's last place: 53 significant bits for normal results, 2^-1074 for
    // subnormal ones.
    const int lsb = binaryExponent - 52 > -1074 ? binaryExponent - 52 : -1074;
    const int drop = lsb - quotientLsb;  // bits of the quotient below the last place, 10 to 66
    if (drop > 64) return 0;             // V < 2^(quotientLsb + 64) <= 2^(lsb - 1): rounds to zero

    std::uint64_t kept, rest, half;
    if (drop == 64) {
        kept = 0;
        rest = quotient;
        half = std::uint64_t{1} << 63;
    } else {
        kept = quotient >> drop;
        rest = quotient & ((std::uint64_t{1} << drop) - 1);
        half = std::uint64_t{1} << (drop - 1);
    }
    // Above half a last place: up. Exactly half (rest == half, nothing below): the smaller
    // magnitude, i.e. stay. Below half: stay.
    const bool roundUp = rest > half || (rest == half && sticky);

    // For a normal result kept has 53 bits (the hidden bit included) and the exponent field is
    // binaryExponent + 1023 = (lsb + 1074) + 1, the hidden bit supplying the + 1. For a subnormal
    // one the field is 0 and kept < 2^52. A carry out of the 53 bits, or from the largest
    // subnormal into the smallest normal, moves into the exponent field by itself; a carry out of
    // the largest finite double gives exactly kInfinityBits.
    std::uint64_t bits = (static_cast<std::uint64_t>(lsb + 1074) << 52) + kept + (roundUp ? 1 : 0);
    if (bits > kInfinityBits) bits = kInfinityBits;  // cannot happen (binaryExponent <= 1023), kept for safety
    return bits;
}
}  // namespace

std::uint64_t ExactMagnitudeBits(const unsigned char* intDigits, std::size_t intLength, const unsigned char* fracDigits,
                                 std::size_t fracLength, std::int64_t exponent) {
    const std::size_t total = intLength + fracLength;
    auto digitAt = [=](std::size_t k) -> unsigned { return k < intLength ? intDigits[k] : fracDigits[k - intLength]; };
    std::size_t first = 0;  // the first significant digit
    while (first < total && digitAt(first) == '0') ++first;
    if (first == total) return 0;

    // V = 0.(significant digits) * 10^magnitude, so 10^(magnitude-1) <= V < 10^magnitude.
    const std::int64_t pointPosition =
        first <= intLength ? ClampCount(intLength - first) : -ClampCount(first - intLength);
    const std::int64_t magnitude = pointPosition + exponent;
    // V >= 10^310 exceeds 2^1024; V < 10^-324 is below 2^-1075, half the smallest subnormal.
    if (magnitude > 310) return kInfinityBits;
    if (magnitude < -323) return 0;

    // The kept digits: at most kMaxSignificantDigits, then a sticky 1 if any later digit is not 0;
    // without a sticky digit, trailing zeros are dropped (they only scale by ten). The scan for a
    // nonzero digit is the only work on the digits beyond the kept ones: linear in the text.
    const std::size_t significant = total - first;
    std::size_t keptEnd = first + (significant < kMaxSignificantDigits ? significant : kMaxSignificantDigits);
    bool sticky = false;
    for (std::size_t k = keptEnd; k < total; ++k) {
        if (digitAt(k) != '0') {
            sticky = true;
            break;
        }
    }
    if (!sticky) {
        while (digitAt(keptEnd - 1) == '0') --keptEnd;  // stops at the first digit, which is not 0
    }
    const int digitCount = static_cast<int>(keptEnd - first) + (sticky ? 1 : 0);  // 1 to 801
    const int q = static_cast<int>(magnitude) - digitCount;                       // V = D * 10^q

    BigInteger digits;
    std::uint32_t chunk = 0;
    int chunkLength = 0;
    auto addDigit = [&](unsigned digit) {
        chunk = chunk * 10 + digit;
        if (++chunkLength == 9) {
            digits.MultiplyAdd(1000000000u, chunk);
            chunk = 0;
            chunkLength = 0;
        }
    };
    for (std::size_t k = first; k < keptEnd; ++k) addDigit(digitAt(k) - '0');
    if (sticky) addDigit(1);
    if (chunkLength > 0) {
        std::uint32_t scale = 1;
        for (int i = 0; i < chunkLength; ++i) scale *= 10;
        digits.MultiplyAdd(scale, chunk);
    }
    return NearestDoubleBits(digits, q);
}

}  // namespace detail
}  // namespace varnitz
