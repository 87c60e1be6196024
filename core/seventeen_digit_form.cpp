// The 17-digit form of a double, the intermediate of FormatSixDigits: a fast path from the 128-bit
// power of five with a proved error bound, and the exact path with big integers whenever that
// bound cannot decide (exactly halfway values always among them).
#include <cstdint>

#include "big_integer.h"
#include "double_bits.h"
#include "number_text_internal.h"
#include "power_of_five.h"
#include "varnitz/number_text.h"
#include "wide_arithmetic.h"

namespace varnitz {
namespace detail {
namespace {

constexpr std::uint64_t kTenTo16 = 10000000000000000u;
constexpr std::uint64_t kTenTo17 = 100000000000000000u;
constexpr std::uint64_t kTenTo18 = 1000000000000000000u;

// floor(|x| / 10^(p - 17)) for |x| = m * 2^e, with the class of the remainder. The quotient must
// be below 2^64, which holds for p >= P - 2 (P the point of the form): then
// |x| / 10^(p-17) < 10^P / 10^(P-19) = 10^19 < 2^64. Sizes: m < 2^53, p in [-325, 310], e in
// [-1074, 971]: num and den stay below about 900 bits.
SmallQuotient ScaledQuotient(std::uint64_t m, int e, int p) {
    const int t = p - 17;
    // |x| / 10^t = m * 2^(e - t) * 5^(-t)
    BigInteger num(m);
    BigInteger den(1);
    if (t >= 0) {
        den.MultiplyByPowerOfFive(t);
    } else {
        num.MultiplyByPowerOfFive(-t);
    }
    if (e - t >= 0) {
        num.ShiftLeft(e - t);
    } else {
        den.ShiftLeft(t - e);
    }
    return DivideSmallQuotient(num, den);
}

// The first estimate of P for 2^(b-1) <= |x| < 2^b: floor((b - 1) lg 2) + 1, which is P or P - 1
// (10^(P-1) <= |x| < 2^b <= 2^(b-1) * 10). (n * 315653) >> 20 is floor(n lg 2) for |n| < 1200,
// checked against exact powers for every such n; were it off for some binade, the fast path would
// decline there, which the tests would see.
int DecimalExponentEstimate(int b) { return FloorDivide((b - 1) * 315653, 1 << 20) + 1; }

// The exact path, |x| = m * 2^e, m > 0.
SeventeenDigits SeventeenDigitsExact(std::uint64_t m, int e) {
    int p = DecimalExponentEstimate(BitLength64(m) + e);
    SmallQuotient n = ScaledQuotient(m, e, p);
    // floor(|x| / 10^(p-17)) >= 10^16 exactly when |x| >= 10^(p-1), and < 10^17 exactly when
    // |x| < 10^p.
    while (n.quotient >= kTenTo17 || n.quotient < kTenTo16) {
        p += n.quotient >= kTenTo17 ? 1 : -1;
        n = ScaledQuotient(m, e, p);
    }

    // Round to nearest. Exactly halfway (an 18-significant-digit expansion ending in 5) we take the
    // SMALLER neighbour, the truncated 17 digits: the one an 80-bit scaling usually lands on too.
    // The choice never reaches the six-digit text: such an expansion is m * 5^k / 10^k with m odd
    // and k >= 2 (k <= 0 gives an integer that is even or has at most 16 digits; k = 1 would need
    // m >= 2 * 10^16 > 2^53), and m * 5^k ends in 25 or 75. So the 17th digit is 2 or 7, rounding
    // up makes it 3 or 8 without a carry, and the six-digit rounding reads the first seven digits
    // only. (Such doubles are m / 4 and m / 8 between about 10^14 and 2^51.)
    std::uint64_t digitsValue = n.quotient;
    if (n.remainder == RemainderKind::kAboveHalf) ++digitsValue;
    if (digitsValue == kTenTo17) {
        digitsValue = kTenTo16;
        ++p;
    }
    return {digitsValue, p};
}

// The fast path, |x| = m * 2^e, m > 0; false when the bound cannot decide.
//
// |x| = mn * 2^(e - lz) with mn = m * 2^lz >= 2^63, 2^(b-1) <= |x| < 2^b, and P is pe or pe + 1
// (DecimalExponentEstimate). Z = |x| / 10^(pe - 17) = mn * 5^k * 2^(e - lz + k) with k = 17 - pe;
// with the power (T, t), mn 5^k / 2^t lies in [c, c + 3 mn) for c = mn T, so
// Z = (c + g) / 2^(128 + shift) with shift = -(t + e - lz + k) - 128 and 0 <= g < 3 * 2^64. As Z lies
// in [10^16, 10^18) and c in [2^190, 2^192), shift is 3 to 10. n and the 64-bit fraction f are the
// bits of c above and just below the binary point: Z = n + (f + h) / 2^64 with 0 <= h < 2 (one for
// g, which is below 2^(shift + 64) = one unit of f, one for the bits of c below f).
bool SeventeenDigitsFast(std::uint64_t m, int e, SeventeenDigits* out) {
    const int lz = LeadingZeros64(m);
    const int pe = DecimalExponentEstimate(e - lz + 64);
    const int k = 17 - pe;  // -292 .. 341 for every finite double
    const PowerOfFive128 t = PowerOfFive(k);
    const Uint192 c = Multiply64By128(m << lz, t.high, t.low);
    const int shift = -(t.exponent + e - lz + k) - 128;
    if (shift < 1 || shift > 63) return false;  // never; guards the shifts below
    std::uint64_t n = c.high >> shift;
    const std::uint64_t f = (c.high << (64 - shift)) | (c.middle >> shift);
    if (n < kTenTo16 || n >= kTenTo18) return false;  // never, with the estimate's proof
    int point = pe;
    if (n < kTenTo17) {
        // Above n + 1/2 when f > 1/2; below it when f + 2 <= 1/2 (in units of 2^-64). If n + 1
        // reaches 10^17, Z lies in (10^17 - 1/2, 10^17 + 2^-63): either P = pe and N = 10^17, which
        // becomes 10^16 with P + 1, or P = pe + 1 and N = round(Z / 10) = 10^16: the same form.
        if (f > kSignBit) {
            ++n;
        } else if (f > kSignBit - 2) {
            return false;
        }
    } else {
        // P = pe + 1 and N = round(Z / 10); Z / 10 has the fraction (r + (f + h) / 2^64) / 10 with r
        // the last digit of n: above 1/2 when r > 5, or r = 5 and f > 0; below it when r < 4, or
        // r = 4 and f + 2 <= 2^64.
        const unsigned r = static_cast<unsigned>(n % 10);
        n /= 10;
        ++point;
        if (r > 5 || (r == 5 && f != 0)) {
            ++n;
        } else if (r == 5 || (r == 4 && f == ~std::uint64_t{0})) {
            return false;
        }
    }
    // Exactly halfway values (the exact path takes the smaller neighbour) never get here: they are
    // among the undecided ones above.
    if (n == kTenTo17) {
        n = kTenTo16;
        ++point;
    }
    *out = {n, point};
    return true;
}

SeventeenDigitForm FormOf(double x, bool fast, ConversionPath* path) {
    SeventeenDigitForm form = {};
    const std::uint64_t bits = ToBits(x);
    form.negative = (bits & kSignBit) != 0;
    const SeventeenDigits d = MakeSeventeenDigits(bits, fast, path);
    form.point = d.point;
    if (d.n == 0) {
        form.digits[0] = '0';
        form.length = 1;
        return form;
    }
    // Two halves below 10^9, so that the digits need only 32-bit divisions.
    std::uint32_t high = static_cast<std::uint32_t>(d.n / 100000000u);
    std::uint32_t low = static_cast<std::uint32_t>(d.n % 100000000u);
    for (int i = kMaxFormDigits - 1; i >= 9; --i) {
        form.digits[i] = static_cast<char>('0' + low % 10);
        low /= 10;
    }
    for (int i = 8; i >= 0; --i) {
        form.digits[i] = static_cast<char>('0' + high % 10);
        high /= 10;
    }
    int length = kMaxFormDigits;
    while (form.digits[length - 1] == '0') --length;  // stops at the first digit, which is not 0
    form.digits[length] = '\0';
    form.length = length;
    return form;
}

}  // namespace

SeventeenDigits MakeSeventeenDigits(std::uint64_t bits, bool fast, ConversionPath* path) {
    if (path) *path = ConversionPath::kNoArithmetic;
    const std::uint64_t exponentField = (bits & kInfinityBits) >> 52;
    const std::uint64_t fraction = bits & kFractionMask;
    if ((exponentField == 0 && fraction == 0) || exponentField == 0x7FF) return {0, 0};
    // |x| = m * 2^e exactly.
    const std::uint64_t m = exponentField == 0 ? fraction : (fraction | kHiddenBit);
    const int e = exponentField == 0 ? -1074 : static_cast<int>(exponentField) - 1075;
    SeventeenDigits digits;
    if (fast && SeventeenDigitsFast(m, e, &digits)) {
        if (path) *path = ConversionPath::kProduct;
        return digits;
    }
    if (path) *path = ConversionPath::kExact;
    return SeventeenDigitsExact(m, e);
}

SeventeenDigitForm MakeSeventeenDigitFormTraced(double x, ConversionPath* path) { return FormOf(x, true, path); }

SeventeenDigitForm MakeSeventeenDigitFormExact(double x) { return FormOf(x, false, nullptr); }

}  // namespace detail

SeventeenDigitForm MakeSeventeenDigitForm(double x) { return detail::FormOf(x, true, nullptr); }

}  // namespace varnitz
