// The number text conversions computed exactly and slowly, from their rules alone, to judge the
// program's fast ones: the grammar read once more, the nearest double found by exact comparison
// with the midpoints between doubles, the 17-digit form cut from the exact decimal expansion, and
// the six-digit text laid out on strings. Nothing here calls core/: a reference that reused the
// code under test would agree with its faults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace varnitz {
namespace reference {

std::uint64_t Bits(double x);
double FromBits(std::uint64_t bits);

// Text to double.

// A decimal value: digits x 10^exponent. digits has no leading and no trailing zero; "" is zero.
struct Decimal {
    bool negative = false;
    std::string digits;
    long long exponent = 0;  // saturated at +-10^15 (far beyond every double)
};

// What the grammar reads from the start of a text:
//   [blanks] [+|-] (digits [. [digits]] | . digits) [(e|E|d|D) [+|-] digits]
// with tab, LF, VT, FF, CR and space as blanks. An exponent letter without a digit after it (and
// after its sign) is not part of the number.
struct Reading {
    std::size_t length = 0;  // characters of the number, blanks and sign included; 0 for none
    Decimal value;           // +0 when there is no number
};
Reading ReadNumber(const char* text, std::size_t length);

struct Nearest {
    double value;
    bool halfway;  // the value lay exactly halfway between two doubles (or zero and the smallest)
};
// The double nearest to the value; exactly halfway, the one of smaller magnitude. Beyond
// (DBL_MAX + 2^1024) / 2 it is +-inf; up to 2^-1075 inclusive, a zero with the value's sign.
Nearest NearestDouble(const Decimal& value);
// The same, searched from any guess (its sign ignored); NearestDouble guesses with strtod.
Nearest NearestDoubleFrom(const Decimal& value, double guess);

// ReadNumber, then NearestDouble: what the program's ParseDecimal must give.
double ParseText(const char* text, std::size_t length);
double ParseText(const std::string& text);

// "" when r is NearestDouble(value) (checked with two comparisons, not by searching); otherwise a
// message. *halfway (if given) tells whether the value lay exactly halfway between r and its
// neighbour away from zero (only meaningful when "" is returned).
std::string CheckNearest(const Decimal& value, double r, bool* halfway = nullptr);

// m * 2^e exactly.
struct Dyadic {
    std::uint64_t m;
    long long e;
};
// The midpoints between a finite double's magnitude and its neighbours; `below` of the smallest
// normal power of two has half the spacing of `above`. Above DBL_MAX: the overflow boundary
// (2^54 - 1) * 2^970. Below a zero: none (m = 0).
Dyadic MidpointBelow(double magnitude);
Dyadic MidpointAbove(double magnitude);

// The sign of |value| - m * 2^e, exactly. |value| must lie within 10^-400 .. 10^400.
int CompareWithDyadic(const Decimal& value, std::uint64_t m, long long e);

// The exact decimal expansion of m * 2^e (positive).
Decimal DyadicToDecimal(std::uint64_t m, long long e);

// "d.ddde<exp>" ("0" or "-0" for zero), for messages and for building test texts.
std::string ToScientific(const Decimal& value);

// Double to text.

// The 17-digit form of a finite x: |x| is 0.digits x 10^point to 17 significant digits.
struct DigitForm {
    bool negative;       // the sign bit, also for -0
    std::string digits;  // 1 to 17 digits, no leading or trailing '0'; "0" for zero
    int point;           // 0 for zero
};
// One form, or both neighbours (the smaller first) when |x| lies exactly halfway between two
// 17-digit decimals: an exact expansion of 18 significant digits ending in 5.
std::vector<DigitForm> SeventeenDigitForms(double x);

// "" when `form` is the 17-digit form of the finite x, taking the SMALLER neighbour exactly
// halfway, as the program does; otherwise a message. *halfway tells whether x lay halfway.
std::string CheckSeventeenDigitForm(double x, const DigitForm& form, bool* halfway = nullptr);

// The six-digit text of a 17-digit form:
//  - fixed form when the point is 0..6, exponent form otherwise, chosen before the rounding;
//  - six digits, one up in the last place when the seventh digit is 5 or more (the eighth and
//    later play no part); a carry out of the first makes "1000000" and moves the point;
//  - fixed: the integer part ("0" when there is none) and 6 - point decimals (point as before the
//    rounding); exponent: d.ddddd, "e", the exponent's sign and three digits;
//  - a "-" for a negative form; zeros of the fraction go, the "." stays, unless it ends the text.
std::string SixDigitText(const DigitForm& form);

// The text of an infinity or a NaN: "1.#INF", "-1.#IND" (the x86 default NaN), "1.#QNAN" for other
// quiet NaNs and "1.#SNAN" for signalling ones, each with "-" when the sign bit is set.
std::string SpecialText(std::uint64_t bits);

// What the program's FormatSixDigits must write for x: the special text, or the six-digit text of
// the 17-digit form (exactly halfway, of the smaller form, as the program takes it).
std::string FormatText(double x);

}  // namespace reference
}  // namespace varnitz
