// ParseDecimal: the scanners, and the fast paths that decide most values from the scanned
// significand.
//
// No C runtime conversion (strtod, from_chars, ...) is used: the shipped program links the Windows
// runtime, whose conversions differ from the rule. Double arithmetic appears only in the Clinger
// path, where one correctly rounded operation on exact operands is proved below to give the rule's
// answer. The product path decides from a 64-bit significand and a 128-bit power of five with a
// proved error bound; whatever neither decides (exactly halfway values always among them) goes to
// the exact path in parse_decimal_exact.cpp.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "double_bits.h"
#include "number_text_internal.h"
#include "power_of_five.h"
#include "varnitz/number_text.h"
#include "wide_arithmetic.h"

namespace varnitz {
namespace detail {

// NOINLINE keeps a rarely taken path out of its caller, whose registers it would otherwise claim.
// INLINE puts a small step of the long-text scanner into its caller, which the compiler would call
// twice; not where the build asks for size (the shipped program), which types short texts.
#if defined(__GNUC__)
#define VARNITZ_NOINLINE __attribute__((noinline))
#else
#define VARNITZ_NOINLINE
#endif
#if defined(__GNUC__) && !defined(__OPTIMIZE_SIZE__)
#define VARNITZ_INLINE inline __attribute__((always_inline))
#else
#define VARNITZ_INLINE inline
#endif

namespace {

// V = w * 10^q = wn * 5^q * 2^(q - lz) with wn = w * 2^lz >= 2^63. With the power's T and exponent
// t, wn * 5^q / 2^t lies in [wn T, wn T + 3 wn). Let U = floor(wn T / 2^64), 2^126 <= U < 2^128:
// V = (U + g) * 2^(t + q - lz + 64) with 0 <= g < 1 + 3 wn / 2^64 < 4. The result's 53 bits are the
// top bits m of U; R, the s = 74 or 75 bits below them, against H = 2^(s-1) decides: V lies above
// the midpoint (m + 1/2) * 2^s when R > H (up; V < (m + 1) 2^s + 4 stays below the next midpoint),
// and below it when R + 4 <= H (down). Otherwise V may lie on the midpoint (every exactly halfway
// value lands here, whatever the tie rule would say) or on either side: undecided.
//
// The power t = PowerOfFive(q) is made by the caller. A value cut after 19 digits lies anywhere in
// [w, w + 1) * 10^q, which is below (U + 4 + D) * 2^(t + q - lz + 64) with D = 2^lz (T + 3) / 2^64
// + 1 < 2^(65 + lz). `wholeCut`, when given, tells whether all of it rounds alike: so it does when
// w rounds up (U + 4 + D stays far below the next midpoint, as 4 + D < H), and when
// R + 4 + 2^(65 + lz) <= H. Otherwise the caller tries w + 1 as well.
VARNITZ_INLINE bool NearestBitsFromPower(std::uint64_t w, int q, const PowerOfFive128& t, std::uint64_t* bits,
                                         bool* wholeCut) {
    const int lz = LeadingZeros64(w);
    const Uint192 p = Multiply64By128(w << lz, t.high, t.low);  // U = p.high * 2^64 + p.middle
    const int restBits = 10 + static_cast<int>(p.high >> 63);   // s - 64
    std::uint64_t m = p.high >> restBits;
    const std::uint64_t restHigh = p.high & ((std::uint64_t{1} << restBits) - 1);
    const std::uint64_t halfHigh = std::uint64_t{1} << (restBits - 1);
    // Whether (high * 2^64 + p.middle) + 4 <= H.
    auto atLeastFourBelowHalf = [&](std::uint64_t high) {
        return high < halfHigh - 1 || (high == halfHigh - 1 && p.middle <= ~std::uint64_t{0} - 3);
    };
    bool up;
    if (restHigh > halfHigh || (restHigh == halfHigh && p.middle != 0)) {
        up = true;
    } else if (atLeastFourBelowHalf(restHigh)) {
        up = false;  // R <= H - 4
    } else {
        return false;
    }
    // m's last place weighs 2^(s + t + q - lz + 64); the exponent field is that exponent + 1075.
    int field = 64 + restBits + t.exponent + q - lz + 64 + 1075;
    if (field < 1) return false;  // subnormal: the last place is no longer m's
    if (up && ++m == kTwoTo53) {
        m = kHiddenBit;
        ++field;
    }
    if (field > 2046) return false;  // rounds to infinity: left to the exact path
    *bits = (static_cast<std::uint64_t>(field) << 52) | (m & kFractionMask);
    if (wholeCut) {
        // A cut w has 19 digits, so lz <= 4 and D < 2^69, far below H >= 2^73.
        *wholeCut = lz <= 4 && (up || atLeastFourBelowHalf(restHigh + (std::uint64_t{2} << lz)));  // R + 2^(65 + lz)
    }
    return true;
}

bool InPowerTable(int q) { return q >= kMinPowerOfFive && q <= kMaxPowerOfFive; }

}  // namespace

bool ProductNearestBits(std::uint64_t w, int q, std::uint64_t* bits) {
    return InPowerTable(q) && NearestBitsFromPower(w, q, PowerOfFive(q), bits, nullptr);
}

namespace {

// The exact doubles 10^0 .. 10^22 (exact: 10^k = 5^k * 2^k with 5^22 < 2^53, so each product below
// is exact and no text conversion is involved).
struct SmallPowers {
    double ten[23];
    constexpr SmallPowers() : ten() {
        ten[0] = 1.0;
        for (int k = 1; k <= 22; ++k) ten[k] = ten[k - 1] * 10.0;
    }
};
constexpr SmallPowers kSmallPowers;

bool IsBlank(unsigned c) { return c == ' ' || (c >= 9 && c <= 13); }
bool IsSign(unsigned c) { return c == '+' || c == '-'; }
// e, E, d or D: setting the bit 0x20 makes a capital lower case and leaves a small letter.
bool IsExponentLetter(unsigned c) { return (c | 0x20) == 'e' || (c | 0x20) == 'd'; }

// Significant digits the fast paths gather into a 64-bit integer: 10^19 - 1 < 2^64.
constexpr int kMaxFastDigits = 19;

// What a scanner found: V = (w + f) * 10^q with 0 <= f < 1, f > 0 exactly when droppedNonzero, and
// the digits themselves for the exact path: V = (integer digits, fraction digits) * 10^exponent.
struct ScannedNumber {
    std::uint64_t w;
    int q;  // clamped to just beyond the power table
    bool droppedNonzero;
    const unsigned char* intDigits;
    std::size_t intLength;
    const unsigned char* fracDigits;
    std::size_t fracLength;
    std::int64_t exponent;
};

int ClampToTable(std::int64_t q) {
    return static_cast<int>(q < kMinPowerOfFive ? kMinPowerOfFive - 1 : q > kMaxPowerOfFive ? kMaxPowerOfFive + 1 : q);
}

// w <= 2^53 and |q| <= 22: w and 10^|q| are exact doubles, and one IEEE operation, rounded once to
// nearest with ties to even, gives the double nearest to w * 10^q. That is the rule's answer unless
// the value lies exactly halfway between two doubles, which cannot happen here:
//  - w / 10^-q: a halfway point is dyadic (odd * 2^k), and w / 10^-q = (w / 5^-q) / 2^-q is dyadic
//    only when 5^-q divides w, and then it has at most 53 significant bits and is a double itself
//    (the value is at least 10^-22, far from the subnormals).
//  - w * 10^q, q > 0: taken only when w * 5^q < 2^53, so that the value (w 5^q) 2^q is a double
//    itself. The test is made on the rounded product: it is below 2^(53 + q) exactly when the
//    exact one is, as that power of two is a double and rounding is monotone.
// Both are done as (w * 10^up) / 10^down with one of up, down 0: an exact operation and the one
// that rounds, without a branch on the sign of q.
// The Clinger path needs each double operation rounded once, to double. The x87 unit (FLT_EVAL_METHOD
// 2) does that too at the 53-bit precision the program sets: its wider exponent range alone could
// differ, through an overflow or a second rounding of a subnormal result, and the path's results
// and intermediates are normal (at least 10^-22, below 2^53 * 10^22).
// The build also turns off contraction into fused operations.
bool ClingerBits(std::uint64_t w, int q, std::uint64_t* bits) {
    if (w > kTwoTo53 || q < -22 || q > 22) return false;
    const int up = q > 0 ? q : 0;
    const int down = q < 0 ? -q : 0;
    const double scaled = static_cast<double>(static_cast<std::int64_t>(w)) * kSmallPowers.ten[up];
    if ((ToBits(scaled) >> 52) >= static_cast<std::uint64_t>(1023 + 53 + up)) return false;
    *bits = ToBits(scaled / kSmallPowers.ten[down]);
    return true;
}

// The bits of |V| for a number with a nonzero digit.
VARNITZ_NOINLINE std::uint64_t MagnitudeBits(const ScannedNumber& n, bool fast, ConversionPath* path) {
    const std::uint64_t w = n.w;
    const int q = n.q;
    std::uint64_t bits;
    if (fast && w != 0) {
        if (!n.droppedNonzero && ClingerBits(w, q, &bits)) {
            if (path) *path = ConversionPath::kClinger;
            return bits;
        }
        // V in [w, w + 1) * 10^q when digits were dropped: when both ends round alike, so does V
        // (rounding is monotone).
        if (InPowerTable(q)) {
            const PowerOfFive128 t = PowerOfFive(q);
            bool wholeCut;
            std::uint64_t upperBits;
            if (NearestBitsFromPower(w, q, t, &bits, &wholeCut) &&
                (!n.droppedNonzero || wholeCut ||
                 (NearestBitsFromPower(w + 1, q, t, &upperBits, nullptr) && upperBits == bits))) {
                if (path) *path = ConversionPath::kProduct;
                return bits;
            }
        }
    }
    if (path) *path = ConversionPath::kExact;
    return ExactMagnitudeBits(n.intDigits, n.intLength, n.fracDigits, n.fracLength, n.exponent);
}

// ---- Short texts ----
//
// A text of at most 19 characters has at most 19 digits, so they fit w without a count, and an
// exponent below 10^18 without saturation: the scanner for the common case needs no limits but
// the text's end. The field texts have at most 14 characters. Values that the Clinger path cannot
// take go to the general scanner.
constexpr std::size_t kShortTextMax = 19;

// false: the general scanner reads it.
bool ParseShort(const unsigned char* s, std::size_t length, ParseResult* result, ConversionPath* path) {
    if (length > kShortTextMax || length == 0) return false;
    std::size_t i = 0;
    while (IsBlank(s[i])) {
        if (++i == length) {
            if (path) *path = ConversionPath::kNoArithmetic;
            *result = {0.0, 0};  // only blanks: no number
            return true;
        }
    }
    bool negative = false;
    if (s[i] == '-' || s[i] == '+') {
        negative = s[i] == '-';
        ++i;
    }
    std::uint64_t w = 0;
    unsigned d;
    const std::size_t intBegin = i;
    while (i < length && (d = s[i] - '0') <= 9) {
        w = w * 10 + d;
        ++i;
    }
    const std::size_t intLength = i - intBegin;
    std::size_t fracBegin = i;
    if (i < length && s[i] == '.') {
        fracBegin = ++i;
        while (i < length && (d = s[i] - '0') <= 9) {
            w = w * 10 + d;
            ++i;
        }
    }
    const std::size_t fracLength = i - fracBegin;
    if (intLength + fracLength == 0) {
        if (path) *path = ConversionPath::kNoArithmetic;
        *result = {0.0, 0};  // no mantissa: +0, whatever the sign
        return true;
    }
    std::int64_t exponent = 0;
    if (i < length && IsExponentLetter(s[i])) {
        std::size_t j = i + 1;
        bool exponentNegative = false;
        if (j < length && (s[j] == '-' || s[j] == '+')) {
            exponentNegative = s[j] == '-';
            ++j;
        }
        if (j < length && (d = s[j] - '0') <= 9) {  // otherwise the letter is not part of the number
            do {
                exponent = exponent * 10 + d;
                ++j;
            } while (j < length && (d = s[j] - '0') <= 9);
            if (exponentNegative) exponent = -exponent;
            i = j;
        }
    }
    // Only the Clinger path here: the others are rare in typed numbers, and calling them would cost
    // every call the registers they need. The general scanner reads such texts again.
    std::uint64_t bits = 0;
    if (w != 0 && !ClingerBits(w, ClampToTable(exponent - static_cast<std::int64_t>(fracLength)), &bits)) return false;
    if (path) *path = w != 0 ? ConversionPath::kClinger : ConversionPath::kNoArithmetic;
    *result = {FromBits(bits | (negative ? kSignBit : 0)), i};
    return true;
}

// ---- Any text ----
//
// Runs of digits are read eight characters at a time where the text has eight more: as one 64-bit
// word, first character in the lowest byte.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the eight-character reads below assume a little-endian machine"
#endif

constexpr std::uint64_t kEightZeros = 0x3030303030303030u;  // "00000000"

std::uint64_t LoadEight(const unsigned char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// The top bit of every byte that is no digit: below '0' subtracting 0x30 sets it, above '9' adding
// 0x46 does. Bytes above the lowest flagged one may be flagged wrongly by its carry or borrow; the
// lowest one is always right, as no byte below it carries or borrows.
std::uint64_t NonDigitFlags(std::uint64_t word) {
    return ((word + 0x4646464646464646u) | (word - kEightZeros)) & 0x8080808080808080u;
}

// The word with its lowest `bytes` bytes (1 to 7) made '0': characters already read, so that the
// word's last ones can be read on their own.
std::uint64_t ZerosBelow(std::uint64_t word, std::size_t bytes) {
    const std::uint64_t low = (std::uint64_t{1} << (8 * bytes)) - 1;
    return (word & ~low) | (kEightZeros & low);
}

// The value of eight digit characters. Each step joins neighbours: 10 a + b in the even bytes gives
// four two-digit numbers, and two multiplications put 10^6, 10^4, 10^2 and 1 times them together in
// the upper 32 bits.
std::uint32_t EightDigitsValue(std::uint64_t word) {
    word -= kEightZeros;
    word = word * 10 + (word >> 8);
    constexpr std::uint64_t kPairMask = 0x000000FF000000FFu;
    const std::uint64_t outer = (word & kPairMask) * (100 + (std::uint64_t{1000000} << 32));
    const std::uint64_t inner = ((word >> 16) & kPairMask) * (1 + (std::uint64_t{10000} << 32));
    return static_cast<std::uint32_t>((outer + inner) >> 32);
}

constexpr std::uint32_t kTenToThe[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

// The end of the run of digits that starts at `pos` (`pos` itself when there is none). The last
// characters of a text of eight or more are read in the word that ends with it.
VARNITZ_INLINE std::size_t DigitRunEnd(const unsigned char* s, std::size_t length, std::size_t pos) {
    while (length - pos >= 8) {
        const std::uint64_t flags = NonDigitFlags(LoadEight(s + pos));
        if (flags != 0) return pos + static_cast<std::size_t>(TrailingZeros64(flags) / 8);
        pos += 8;
    }
    if (pos == length) return pos;
    if (length >= 8) {
        const std::size_t start = length - 8;
        const std::uint64_t flags = NonDigitFlags(ZerosBelow(LoadEight(s + start), pos - start));
        return flags == 0 ? length : start + static_cast<std::size_t>(TrailingZeros64(flags) / 8);
    }
    while (pos < length && s[pos] - static_cast<unsigned>('0') <= 9) ++pos;
    return pos;
}

// Appends the digits of the run s[begin, begin + n) to w until w holds kMaxFastDigits significant
// digits; leading zeros of w are skipped. Returns how many digits were taken, skipped zeros
// included. The last one to seven digits are valued in the word that ends with them, the
// characters before them made '0', when the text has eight characters up to there.
VARNITZ_INLINE std::size_t GatherDigits(const unsigned char* s, std::size_t begin, std::size_t n, std::uint64_t* w,
                                        int* wDigits) {
    const unsigned char* p = s + begin;
    std::size_t i = 0;
    if (*w == 0) {
        for (; n - i >= 8; i += 8) {
            const std::uint64_t notZero = LoadEight(p + i) ^ kEightZeros;
            if (notZero != 0) {
                i += static_cast<std::size_t>(TrailingZeros64(notZero) / 8);
                break;
            }
        }
        while (i < n && p[i] == '0') ++i;
    }
    const std::size_t room = static_cast<std::size_t>(kMaxFastDigits - *wDigits);
    const std::size_t end = n - i > room ? i + room : n;
    *wDigits += static_cast<int>(end - i);
    std::uint64_t v = *w;
    for (; end - i >= 8; i += 8) v = v * 100000000u + EightDigitsValue(LoadEight(p + i));
    if (i < end && begin + end >= 8) {
        const std::size_t rest = end - i;
        v = v * kTenToThe[rest] + EightDigitsValue(ZerosBelow(LoadEight(p + end - 8), 8 - rest));
        i = end;
    }
    for (; i < end; ++i) v = v * 10 + (p[i] - '0');
    *w = v;
    return i;
}

// Whether the run s[begin, begin + n) holds a digit other than 0.
VARNITZ_INLINE bool HasNonzeroDigit(const unsigned char* s, std::size_t begin, std::size_t n) {
    const unsigned char* p = s + begin;
    std::size_t i = 0;
    for (; n - i >= 8; i += 8) {
        if (LoadEight(p + i) != kEightZeros) return true;
    }
    if (i < n && begin + n >= 8) return ZerosBelow(LoadEight(p + n - 8), 8 - (n - i)) != kEightZeros;
    for (; i < n; ++i) {
        if (p[i] != '0') return true;
    }
    return false;
}

VARNITZ_NOINLINE ParseResult ParseGeneral(const unsigned char* s, std::size_t length, bool fast, ConversionPath* path) {
    // Characters beyond `length` read as NUL, and a NUL continues nothing.
    auto at = [s, length](std::size_t i) -> unsigned { return i < length ? s[i] : 0u; };
    if (path) *path = ConversionPath::kNoArithmetic;

    // The grammar: [blanks] [sign] (digits [. [digits]] | . digits) [letter [sign] digits].
    std::size_t pos = 0;
    while (IsBlank(at(pos))) ++pos;
    bool negative = false;
    if (IsSign(at(pos))) {
        negative = at(pos) == '-';
        ++pos;
    }
    // The mantissa's two runs of digits, then w from them: the first 19 significant digits; the
    // integer digits after them are only counted, and any digit after them only checked for being
    // nonzero. So V = (w + f) * 10^q with q = exponent + droppedInt - fracInW and 0 <= f < 1,
    // f > 0 exactly when droppedNonzero.
    const std::size_t intBegin = pos;
    pos = DigitRunEnd(s, length, pos);
    const std::size_t intLength = pos - intBegin;
    std::size_t fracBegin = pos;
    std::size_t fracLength = 0;
    if (at(pos) == '.') {
        fracBegin = ++pos;
        pos = DigitRunEnd(s, length, pos);
        fracLength = pos - fracBegin;
    }
    if (intLength == 0 && fracLength == 0) return {0.0, 0};  // no mantissa: +0, whatever the sign

    std::uint64_t w = 0;
    int wDigits = 0;  // significant digits in w
    const std::size_t intInW = GatherDigits(s, intBegin, intLength, &w, &wDigits);
    const std::size_t droppedInt = intLength - intInW;  // integer digits after the 19th significant one
    // Fraction digits gathered into w, leading zeros included: none when the integer part filled w.
    const std::size_t fracInW = droppedInt == 0 ? GatherDigits(s, fracBegin, fracLength, &w, &wDigits) : 0;
    const bool droppedNonzero = HasNonzeroDigit(s, intBegin + intInW, droppedInt) ||
                                HasNonzeroDigit(s, fracBegin + fracInW, fracLength - fracInW);

    std::int64_t exponent = 0;
    if (IsExponentLetter(at(pos))) {
        std::size_t p = pos + 1;
        bool exponentNegative = false;
        if (IsSign(at(p))) {
            exponentNegative = at(p) == '-';
            ++p;
        }
        unsigned d;
        if ((d = at(p) - '0') <= 9) {  // otherwise the letter is not part of the number
            do {
                exponent = exponent < kExponentLimit / 10 ? exponent * 10 + d : kExponentLimit;
                ++p;
            } while ((d = at(p) - '0') <= 9);
            if (exponentNegative) exponent = -exponent;
            pos = p;
        }
    }
    const std::size_t consumed = pos;
    const std::uint64_t signBit = negative ? kSignBit : 0;
    if (w == 0) return {FromBits(signBit), consumed};  // every digit is 0

    // Every q beyond the table goes to the exact path, which also decides the range ends.
    const ScannedNumber number = {w,
                                  ClampToTable(exponent + ClampCount(droppedInt) - ClampCount(fracInW)),
                                  droppedNonzero,
                                  s + intBegin,
                                  intLength,
                                  s + fracBegin,
                                  fracLength,
                                  exponent};
    return {FromBits(MagnitudeBits(number, fast, path) | signBit), consumed};
}

ParseResult Parse(const unsigned char* s, std::size_t length, bool fast, ConversionPath* path) {
    ParseResult result;
    if (fast && ParseShort(s, length, &result, path)) return result;
    return ParseGeneral(s, length, fast, path);
}

}  // namespace

ParseResult ParseDecimalTraced(const char* text, std::size_t length, ConversionPath* path) {
    return Parse(reinterpret_cast<const unsigned char*>(text), length, true, path);
}

ParseResult ParseDecimalExact(const char* text, std::size_t length) {
    return Parse(reinterpret_cast<const unsigned char*>(text), length, false, nullptr);
}

}  // namespace detail

ParseResult ParseDecimal(const char* text, std::size_t length) {
    return detail::Parse(reinterpret_cast<const unsigned char*>(text), length, true, nullptr);
}

double ParseDecimal(const char* text) { return ParseDecimal(text, std::strlen(text)).value; }

}  // namespace varnitz
