// What the files of the two number text conversions share, and their paths one at a time: for
// core/'s tests, which compare the fast paths with the exact ones and count how often each path
// decides. Not part of the library's interface; the program itself calls only number_text.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "power_of_five.h"
#include "varnitz/number_text.h"
#include "wide_arithmetic.h"

namespace varnitz {
namespace detail {

// Which way a conversion went.
enum class ConversionPath {
    kNoArithmetic,  // no number, zero, or beyond the range: decided by the text's shape alone
    kClinger,       // ParseDecimal: one correctly rounded double operation on exact operands
    kProduct,       // a 64-bit significand times the 128-bit power of five, with its error bound
    kExact,         // big integers
};

// ---- The reading ----

// ParseDecimal as the program calls it, telling the path taken.
ParseResult ParseDecimalTraced(const char* text, std::size_t length, ConversionPath* path);
// ParseDecimal with the exact path for every value (the same scanner and range shortcuts).
ParseResult ParseDecimalExact(const char* text, std::size_t length);

// The bits of the double nearest to w * 10^q (w > 0) by the rule of ParseDecimal, from the 128-bit
// power alone; false when that cannot decide (the value may lie on or within the error bound of a
// rounding boundary), when the result would be subnormal or overflow, or q is beyond the table.
bool ProductNearestBits(std::uint64_t w, int q, std::uint64_t* bits);

// Saturation of the exponent and of the digit counts, far beyond the range where the value
// matters (|decimal exponent| <= ~330) and small enough that their sum cannot overflow.
constexpr std::int64_t kExponentLimit = 1000000000000000000;  // 10^18
constexpr std::int64_t kCountLimit = 2000000000000000000;     // 2 * 10^18, beyond any text in memory

inline std::int64_t ClampCount(std::size_t count) {
    // Widened first: a 32-bit size_t is always below the limit.
    const std::uint64_t wide = count;
    return wide > static_cast<std::uint64_t>(kCountLimit) ? kCountLimit : static_cast<std::int64_t>(wide);
}

// The exact path, also the range ends: the bits of |V| for V = the mantissa's digits (the integer
// part, then the fraction) * 10^exponent, |exponent| <= 10^18.
std::uint64_t ExactMagnitudeBits(const unsigned char* intDigits, std::size_t intLength, const unsigned char* fracDigits,
                                 std::size_t fracLength, std::int64_t exponent);

// ---- The 17-digit form ----

// The form as N and P: 10^16 <= N < 10^17 and |x| is N * 10^(P - 17) to 17 significant digits,
// P the point (10^(P-1) <= |x| < 10^P); N = 0 and P = 0 for zero (and for infinities and NaNs,
// which have no form).
struct SeventeenDigits {
    std::uint64_t n;
    int point;
};

// The form of the double with these bits, by the fast path when `fast` and it can decide.
SeventeenDigits MakeSeventeenDigits(std::uint64_t bits, bool fast, ConversionPath* path);

// The 17-digit form as the program makes it, telling the path taken; and by the exact path alone.
SeventeenDigitForm MakeSeventeenDigitFormTraced(double x, ConversionPath* path);
SeventeenDigitForm MakeSeventeenDigitFormExact(double x);

}  // namespace detail
}  // namespace varnitz
