/*
 * Converts numbers between text and doubles with exact integer arithmetic, and checks results
 * handed to it against the same rules. Reading goes from text to a Decimal, digits times a power
 * of ten, and then to a double by comparing that value with the midpoints between neighbouring
 * doubles. Writing goes from the bits to the full decimal expansion, then to at most 17 digits,
 * then to six. The functions share no mutable state. The checks return an empty string for a
 * correct result and a description of the mismatch otherwise.
 */
#include "reference/exact_number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "reference/natural.h"

namespace varnitz {
namespace reference {

namespace {
// Exponents are clamped here, far beyond the order of 400 at which a value already counts as
// infinity or zero. One more digit on a clamped exponent makes at most 10^16 + 9, which long long
// holds.
constexpr long long kExponentSaturation = 1000000000000000LL;  // 10^15
constexpr std::uint64_t kSignBit = 0x8000000000000000u;
constexpr std::uint64_t kInfinityBits = 0x7FF0000000000000u;
constexpr std::uint64_t kFractionMask = 0x000FFFFFFFFFFFFFu;
}  // namespace

std::uint64_t Bits(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

double FromBits(std::uint64_t bits) {
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

namespace {

enum class CharClass { kBlank, kDigit, kPoint, kSign, kLetter, kOther };

// Goes by byte values, so the locale has no say. D and d introduce an exponent just as E and e do.
CharClass Classify(unsigned char c) {
    switch (c) {
        case 9:
        case 10:
        case 11:
        case 12:
        case 13:
        case 32: return CharClass::kBlank;
        case '.': return CharClass::kPoint;
        case '+':
        case '-': return CharClass::kSign;
        case 'e':
        case 'E':
        case 'd':
        case 'D': return CharClass::kLetter;
        default: return (c >= '0' && c <= '9') ? CharClass::kDigit : CharClass::kOther;
    }
}

long long SaturatedAdd(long long a, long long b) {
    const long long s = a + b;  // both operands within 10^15 + text length: no overflow
    return std::max(-kExponentSaturation, std::min(kExponentSaturation, s));
}

}  // namespace

Reading ReadNumber(const char* text, std::size_t length) {
    auto cls = [&](std::size_t i) {
        // Past the end everything is kOther, so each scan stops there and the text needs no NUL.
        return i < length ? Classify(static_cast<unsigned char>(text[i])) : CharClass::kOther;
    };
    Reading reading;
    std::size_t i = 0;
    while (cls(i) == CharClass::kBlank) ++i;
    bool negative = false;
    if (cls(i) == CharClass::kSign) negative = text[i++] == '-';

    std::string mantissa;  // all mantissa digits, integer and fraction part
    long long fractionDigits = 0;
    while (cls(i) == CharClass::kDigit) mantissa += text[i++];
    bool any = !mantissa.empty();
    // A point counts when a digit stands on at least one side of it: "5." and ".5" are numbers,
    // "." is not.
    if (cls(i) == CharClass::kPoint) {
        std::size_t j = i + 1;
        while (cls(j) == CharClass::kDigit) {
            mantissa += text[j++];
            ++fractionDigits;
        }
        if (any || fractionDigits > 0) {
            any = true;
            i = j;
        }
    }
    if (!any) return reading;  // no number: +0, length 0

    long long exponent = 0;
    if (cls(i) == CharClass::kLetter) {
        // j looks ahead and i follows once an exponent digit is found: "1e+" reads as 1 with
        // length 1, the letter left unread.
        std::size_t j = i + 1;
        bool exponentNegative = false;
        if (cls(j) == CharClass::kSign) exponentNegative = text[j++] == '-';
        if (cls(j) == CharClass::kDigit) {
            for (; cls(j) == CharClass::kDigit; ++j) {
                exponent = std::min(kExponentSaturation, exponent * 10 + (text[j] - '0'));
            }
            if (exponentNegative) exponent = -exponent;
            i = j;
        }
    }
    reading.length = i;
    reading.value.negative = negative;

    const std::size_t first = mantissa.find_first_not_of('0');
    if (first == std::string::npos) return reading;  // zero, with the sign read
    const std::size_t last = mantissa.find_last_not_of('0');
    reading.value.digits = mantissa.substr(first, last + 1 - first);
    // Zeros cut from the end raise the exponent and fraction digits lower it. "12.500e3" has the
    // mantissa "12500", keeps "125" and gets 3 + 2 - 3 = 2, so 125 * 10^2.
    const long long trailingZeros = static_cast<long long>(mantissa.size() - 1 - last);
    reading.value.exponent = SaturatedAdd(exponent, trailingZeros - fractionDigits);
    return reading;
}

// Compares magnitudes and ignores the sign of value; the result is negative, zero or positive as
// value is below, at or above m * 2^e. The powers are really multiplied out, so callers must first
// rule out huge exponents.
int CompareWithDyadic(const Decimal& value, std::uint64_t m, long long e) {
    if (value.digits.empty()) return m == 0 ? 0 : -1;
    if (m == 0) return 1;
    // digits * 10^exponent  vs  m * 2^e, both sides made integers.
    Natural left = Natural::FromDigits(value.digits);
    Natural right(m);
    // A negative power moves to the other side as a positive one, which keeps both sides whole.
    // For 5 * 10^-1 against 1 * 2^-1, right becomes 10 and left becomes 5 * 2 = 10: equal.
    if (value.exponent >= 0) {
        left.MultiplyPowerOfTen(value.exponent);
    } else {
        right.MultiplyPowerOfTen(-value.exponent);
    }
    if (e >= 0) {
        right.MultiplyPowerOfTwo(e);
    } else {
        left.MultiplyPowerOfTwo(-e);
    }
    return Natural::Compare(left, right);
}

Decimal DyadicToDecimal(std::uint64_t m, long long e) {
    Decimal d;
    if (m == 0) return d;
    Natural n(m);
    if (e >= 0) {
        n.MultiplyPowerOfTwo(e);
    } else {
        // For 3 * 2^-2 this gives 3 * 25 = 75 with exponent -2, which is 0.75 exactly.
        n.MultiplyPowerOfFive(-e);  // m * 2^e = m * 5^-e * 10^e
        d.exponent = e;
    }
    std::string digits = n.ToDecimal();
    // m is not zero, so a nonzero digit is there to be found. The zeros behind it move into the
    // exponent, which leaves one spelling for each value.
    const std::size_t last = digits.find_last_not_of('0');
    d.exponent += static_cast<long long>(digits.size() - 1 - last);
    digits.resize(last + 1);
    d.digits = digits;
    return d;
}

// Writes every digit without rounding: "125" with exponent 2 becomes "1.25e4".
std::string ToScientific(const Decimal& value) {
    if (value.digits.empty()) return value.negative ? "-0" : "0";
    std::string s = value.negative ? "-" : "";
    s += value.digits[0];
    if (value.digits.size() > 1) s += "." + value.digits.substr(1);
    s += "e" + std::to_string(value.exponent + static_cast<long long>(value.digits.size()) - 1);
    return s;
}

namespace {

// A finite magnitude as the exact product m * 2^e.
struct Parts {
    std::uint64_t m;  // with the hidden bit for normal numbers
    long long e;
    std::uint64_t fraction;
    int exponentField;
};

Parts Decompose(double x) {
    const std::uint64_t bits = Bits(x) & ~kSignBit;
    Parts p;
    p.fraction = bits & kFractionMask;
    p.exponentField = static_cast<int>(bits >> 52);
    p.m = p.exponentField == 0 ? p.fraction : (p.fraction | (std::uint64_t{1} << 52));
    // Subnormals share the exponent of the smallest normal numbers, whose field 1 also gives
    // -1074. For 1.0 the field is 1023, so m is 2^52 and e is -52.
    p.e = p.exponentField == 0 ? -1074 : p.exponentField - 1075;
    return p;
}

// 10^(order-1) <= |value| < 10^order for a nonzero value.
long long Order(const Decimal& value) { return value.exponent + static_cast<long long>(value.digits.size()); }

// Says where the candidate double lies, not the value: kTooSmall means that the answer is a larger
// double.
enum class Side { kTooSmall, kNearest, kTooLarge };

// Where the magnitude with these bits (zero to infinity) lies against the nearest double of a
// nonzero value whose order is within +-400: the rounding rule in one place.
Side SideOf(const Decimal& value, std::uint64_t magnitudeBits, bool* halfway) {
    *halfway = false;
    // Infinity has no bits that Decompose could use, so its lower limit is written out: the
    // midpoint above DBL_MAX. A value exactly on it still belongs to DBL_MAX.
    if (magnitudeBits == kInfinityBits) {
        return CompareWithDyadic(value, (std::uint64_t{1} << 54) - 1, 970) > 0 ? Side::kNearest : Side::kTooLarge;
    }
    const double a = FromBits(magnitudeBits);
    const Dyadic below = MidpointBelow(a);
    // A value on the lower midpoint belongs to the lower neighbour, so ties go toward zero and not
    // to even: 2^53 + 3 becomes 2^53 + 2, not 2^53 + 4. Zero has no lower midpoint, marked by m =
    // 0, and so is never too large.
    if (below.m != 0 && CompareWithDyadic(value, below.m, below.e) <= 0) return Side::kTooLarge;
    const Dyadic above = MidpointAbove(a);
    const int c = CompareWithDyadic(value, above.m, above.e);
    if (c > 0) return Side::kTooSmall;
    *halfway = c == 0;
    return Side::kNearest;
}

std::string Describe(const Decimal& value, double r) {
    std::ostringstream out;
    out << "value " << ToScientific(value) << ", result bits 0x" << std::hex << Bits(r);
    return out.str();
}

}  // namespace

Dyadic MidpointBelow(double magnitude) {
    const Parts p = Decompose(magnitude);
    if (p.m == 0) return {0, 0};
    // Below a power of two the doubles lie twice as close, so the midpoint is a quarter unit away:
    // 1 - 2^-54 for 1.0. The smallest normal number, field 1, is left out because the subnormals
    // below it keep its spacing.
    if (p.fraction == 0 && p.exponentField > 1) return {4 * p.m - 1, p.e - 2};  // a power of two
    return {2 * p.m - 1, p.e - 1};
}

Dyadic MidpointAbove(double magnitude) {
    const Parts p = Decompose(magnitude);
    // Half the smallest subnormal, 2^-1074: values up to and including this midpoint become zero.
    if (p.m == 0) return {1, -1075};
    return {2 * p.m + 1, p.e - 1};  // for DBL_MAX: (2^54 - 1) * 2^970, the overflow boundary
}

Nearest NearestDouble(const Decimal& value) {
    // The C library's reading is a good first guess; it only saves comparisons.
    Decimal magnitude = value;
    magnitude.negative = false;
    // A guess that is off, even by the library's different handling of ties, costs extra steps but
    // cannot change the answer, since SideOf decides. The sign is put back from value.
    return NearestDoubleFrom(value, std::strtod(ToScientific(magnitude).c_str(), nullptr));
}

Nearest NearestDoubleFrom(const Decimal& value, double guessed) {
    const std::uint64_t sign = value.negative ? kSignBit : 0;
    if (value.digits.empty()) return {FromBits(sign), false};
    const long long order = Order(value);
    // Finite doubles stay below 10^309 and the smallest nonzero one is above 10^-324, so orders
    // beyond 400 either way are settled here. This also keeps saturated exponents away from the
    // big multiplications.
    if (order > 400) return {FromBits(sign | kInfinityBits), false};
    if (order < -400) return {FromBits(sign), false};

    // The bit patterns of the magnitudes are ordered as the magnitudes are: a gallop from the
    // guess brackets the answer, a bisection finds it.
    std::uint64_t guess = Bits(guessed) & ~kSignBit;
    if (guess > kInfinityBits) guess = kInfinityBits;  // a NaN
    bool halfway = false;
    // Reads halfway by reference, so it must follow directly on the SideOf call that accepted
    // these bits.
    auto found = [&](std::uint64_t bits) { return Nearest{FromBits(sign | bits), halfway}; };
    const Side first = SideOf(value, guess, &halfway);
    if (first == Side::kNearest) return found(guess);
    // The answer lies in [low, high].
    std::uint64_t low = first == Side::kTooSmall ? guess + 1 : 0;
    // A guess that is too small is not infinity and one that is too large is not zero, so neither
    // guess + 1 nor guess - 1 leaves the range.
    std::uint64_t high = first == Side::kTooSmall ? kInfinityBits : guess - 1;
    // Probes lie 1, 2, 4, 8 and so on from the guess, so a close guess is settled in a few
    // comparisons. Each failed probe also narrows the bracket.
    for (std::uint64_t step = 1;; step *= 2) {
        // Infinity is never too small and zero never too large, so the gallop stops at the ends.
        const std::uint64_t probe = first == Side::kTooSmall
                                        ? (kInfinityBits - guess > step ? guess + step : kInfinityBits)
                                        : (guess > step ? guess - step : 0);
        const Side side = SideOf(value, probe, &halfway);
        if (side == Side::kNearest) return found(probe);
        // The side has changed, so the answer lies strictly between the previous probe and this
        // one.
        if (side != first) {
            if (first == Side::kTooSmall) {
                high = probe - 1;
            } else {
                low = probe + 1;
            }
            break;
        }
        if (first == Side::kTooSmall) {
            low = probe + 1;
        } else {
            high = probe - 1;
        }
    }
    while (low <= high) {
        const std::uint64_t middle = low + (high - low) / 2;
        const Side side = SideOf(value, middle, &halfway);
        if (side == Side::kNearest) return found(middle);
        if (side == Side::kTooSmall) {
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    std::abort();  // the rule leaves no gap between neighbours
}

// Drops the length that was read, so a text without a number gives +0 just as "0" does.
double ParseText(const char* text, std::size_t length) { return NearestDouble(ReadNumber(text, length).value).value; }

double ParseText(const std::string& text) { return ParseText(text.data(), text.size()); }

std::string CheckNearest(const Decimal& value, double r, bool* halfway) {
    bool isHalfway = false;
    // Cleared first, so that every early return leaves it false; a tie is reported only together
    // with a correct result.
    if (halfway != nullptr) *halfway = false;
    const std::uint64_t bits = Bits(r);
    // Compares the sign bit itself, so -0 fails for a positive zero or for a tiny positive value
    // that rounds to zero.
    if (((bits & kSignBit) != 0) != value.negative) return "wrong sign: " + Describe(value, r);
    const std::uint64_t magnitudeBits = bits & ~kSignBit;
    if (magnitudeBits > kInfinityBits) return "NaN: " + Describe(value, r);
    if (value.digits.empty()) return magnitudeBits == 0 ? "" : "zero expected: " + Describe(value, r);
    const long long order = Order(value);
    // The same limits as in NearestDoubleFrom; the two must change together, or the check would
    // reject that function's results.
    if (order > 400) return magnitudeBits == kInfinityBits ? "" : "infinity expected: " + Describe(value, r);
    if (order < -400) return magnitudeBits == 0 ? "" : "zero expected: " + Describe(value, r);
    switch (SideOf(value, magnitudeBits, &isHalfway)) {
        case Side::kTooLarge: return "too large (value at or below the lower midpoint): " + Describe(value, r);
        case Side::kTooSmall: return "too small (value above the upper midpoint): " + Describe(value, r);
        case Side::kNearest: break;
    }
    if (halfway != nullptr) *halfway = isHalfway;
    return "";
}

namespace {

// One up in the last place of a digit string; "99" becomes "100".
std::string Increment(std::string digits) {
    // "1299" turns its nines to "1200" and then raises the 2, giving "1300". When all digits are
    // nines the result is one digit longer, which callers use to detect the carry.
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0) return "1" + digits;
    ++digits[i - 1];
    return digits;
}

// A form stands for 0.digits * 10^point, so 1.25 is "125" with point 1. Trailing zeros go, because
// SameForm compares the digits as text and would tell "12" from "120".
DigitForm MakeForm(bool negative, std::string digits, int point) {
    digits.erase(digits.find_last_not_of('0') + 1);
    return DigitForm{negative, digits, point};
}

bool SameForm(const DigitForm& a, const DigitForm& b) {
    return a.negative == b.negative && a.digits == b.digits && a.point == b.point;
}

std::string Show(const DigitForm& form) {
    return std::string(form.negative ? "-" : "+") + form.digits + " point " + std::to_string(form.point);
}

}  // namespace

std::vector<DigitForm> SeventeenDigitForms(double x) {
    const bool negative = (Bits(x) & kSignBit) != 0;
    if (!std::isfinite(x)) std::abort();
    const Parts p = Decompose(x);
    // Zero has no leading digit to place, so it gets the fixed form "0" with point 0.
    if (p.m == 0) return {DigitForm{negative, "0", 0}};
    // The exact expansion, cut after 17 digits; the rest decides the last one.
    const Decimal exact = DyadicToDecimal(p.m, p.e);
    const int point = static_cast<int>(Order(exact));
    if (exact.digits.size() <= 17) return {DigitForm{negative, exact.digits, point}};
    const std::string head = exact.digits.substr(0, 17);
    const std::string rest = exact.digits.substr(17);  // no trailing zero: "5" alone is exactly half
    const std::string up = Increment(head);
    // Seventeen nines carry into an eighteenth digit; the form is then "1" with the point one
    // higher.
    const DigitForm larger = up.size() > 17 ? MakeForm(negative, "1", point + 1) : MakeForm(negative, up, point);
    const DigitForm smaller = MakeForm(negative, head, point);
    // An exact tie yields both neighbours, the smaller first. FormatText and
    // CheckSeventeenDigitForm rely on that order.
    if (rest == "5") return {smaller, larger};
    // The exact half is already gone, so a first digit of 5 means more than half: a rest of "5001"
    // rounds up.
    return {rest[0] >= '5' ? larger : smaller};
}

std::string CheckSeventeenDigitForm(double x, const DigitForm& form, bool* halfway) {
    if (halfway != nullptr) *halfway = false;
    std::ostringstream where;
    where << " (x bits 0x" << std::hex << Bits(x) << ", form " << Show(form) << ")";
    if (!std::isfinite(x)) return "no form for infinities and NaNs" + where.str();
    const std::vector<DigitForm> forms = SeventeenDigitForms(x);
    // On a tie the smaller form alone passes; the larger is still an error, but gets a message of
    // its own.
    if (!SameForm(form, forms[0])) {
        const bool larger = forms.size() == 2 && SameForm(form, forms[1]);
        return (larger ? "the larger of two halfway forms" : "expected " + Show(forms[0])) + where.str();
    }
    if (halfway != nullptr) *halfway = forms.size() == 2;
    return "";
}

std::string SixDigitText(const DigitForm& form) {
    // Six digits, rounded up by the seventh alone; a carry out of the first makes "1000000".
    std::string s = form.digits.substr(0, 6);
    s.resize(6, '0');
    int roundedPoint = form.point;
    // Works on the digits of the form, not on the exact value: "1234565" becomes "123457" whatever
    // the double held beyond them.
    if (form.digits.size() > 6 && form.digits[6] >= '5') {
        s = Increment(s);
        // With digits "9999995" and point 0 the carry moves the point to 1, and the text becomes
        // "1".
        if (s.size() == 7) ++roundedPoint;
    }
    std::string text = form.negative ? "-" : "";
    if (form.point >= 0 && form.point <= 6) {  // chosen before the rounding
        // Counted from the point before rounding. "125" with point 2 is padded to "125000", gives
        // "12" and four decimals "5000", and ends as "12.5".
        const int decimals = 6 - form.point;
        text += roundedPoint > 0 ? s.substr(0, static_cast<std::size_t>(roundedPoint)) : "0";
        if (decimals > 0) {
            text +=
                "." + s.substr(static_cast<std::size_t>(std::max(roundedPoint, 0)), static_cast<std::size_t>(decimals));
            text.erase(text.find_last_not_of('0') + 1);  // the "." stops it
        }
    } else {
        // The form's point stands before the first digit, the mantissa's after it, hence one less.
        // "1234567" with point 7 becomes "1.23457e+006".
        const int e = roundedPoint - 1;
        const int magnitude = e < 0 ? -e : e;
        std::string mantissa = s.substr(0, 1) + "." + s.substr(1, 5);
        // The point stays even with nothing behind it: "5" with point -1 gives "5.e-002". The last
        // step of the function removes a point at the very end of the text, not this one.
        mantissa.erase(mantissa.find_last_not_of('0') + 1);
        // Adding 1000 supplies the leading zeros: 1006 without its first digit is "006". This
        // holds for magnitudes below 1000, and those of doubles stay within 324.
        const std::string exponent = std::to_string(1000 + magnitude).substr(1);  // three digits
        text += mantissa + "e" + (e < 0 ? "-" : "+") + exponent;
    }
    if (text.back() == '.') text.pop_back();
    return text;
}

// Expects the bits of an infinity or a NaN; the exponent field is not checked.
std::string SpecialText(std::uint64_t bits) {
    const std::uint64_t fraction = bits & kFractionMask;
    const std::uint64_t quietBit = std::uint64_t{1} << 51;
    const std::string sign = (bits & kSignBit) != 0 ? "-" : "";
    if (fraction == 0) return sign + "1.#INF";
    // The negative quiet NaN with no other fraction bit has a text of its own, so it must be
    // caught before the general quiet test, which would call it "-1.#QNAN".
    if (bits == (kSignBit | kInfinityBits | quietBit)) return "-1.#IND";
    if ((fraction & quietBit) != 0) return sign + "1.#QNAN";
    return sign + "1.#SNAN";
}

std::string FormatText(double x) {
    if (!std::isfinite(x)) return SpecialText(Bits(x));
    // Rounds twice, to 17 digits and then to six, taking the smaller form on a tie. Negative zero
    // keeps its sign and gives "-0".
    return SixDigitText(SeventeenDigitForms(x).front());
}

}  // namespace reference
}  // namespace varnitz
