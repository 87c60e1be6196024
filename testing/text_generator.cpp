/*
 * Makes random number texts, well formed and broken, to feed to a reader of decimal numbers.
 * Next() picks one of two weighted mixes by mix_, and each mix draws a strategy for one text. Some
 * strategies string characters together directly; others start from a double, take the midpoint
 * above it and write that in decimal, so the text lands where rounding is hardest. Pairs of digits
 * and exponent go through Shape, which varies the notation but not the value. The random draws
 * advance shared generator state, so adding or reordering a draw changes the texts that follow.
 */
#include "reference/text_generator.h"

#include <cmath>
#include <cstdlib>

#include "reference/exact_number_text.h"

namespace varnitz {
namespace reference {

// The environment variable, when set, replaces base rather than adding to it. strtoull with base 0
// takes decimal, 0x hex or octal with a leading 0, and gives 0 for a text that is no number. The
// multiplier is odd, so different salts give different seeds for the same base; salt 0 leaves the
// seed as it is.
std::uint64_t TestSeed(std::uint64_t base, std::uint64_t salt) {
    std::uint64_t seed = base;
    if (const char* text = std::getenv("VARNITZ_TEST_SEED")) seed = std::strtoull(text, nullptr, 0);
    return seed ^ (salt * 0x9E3779B97F4A7C15ull);
}

std::string TextGenerator::Next() { return mix_ == Mix::kGrammar ? NextGrammar() : NextPaths(); }

// The repeated case labels are the weights: out of 16 draws, two give soup, three structured
// texts, three midpoints of arbitrary doubles, and so on, with 14 and 15 falling to the default.
std::string TextGenerator::NextGrammar() {
    std::string text;
    switch (Below(16)) {
        case 0:
        case 1: text = Soup(40); break;
        case 2:
        case 3:
        case 4: text = Structured(); break;
        case 5:
        case 6:
        case 7: text = NearMidpoint(RandomFinite()); break;
        case 8:
        case 9: text = ExactTie(); break;
        case 10: text = NearMidpoint(RandomSubnormal()); break;
        case 11: text = NearMidpoint(RandomNearRangeEnd()); break;
        case 12: text = RangeEndPrefix(); break;
        case 13: text = ProductText(); break;
        default: text = NearMidpoint(RandomModerate()); break;
    }
    // The cut can fall anywhere, even between an exponent letter and its digits, so a long text
    // may end up with another value than the one its strategy chose.
    if (text.size() > 40) text.resize(40);
    // Structured() returns nothing at all when each of its optional parts is skipped.
    if (text.empty()) text = "0";
    return text;
}

std::string TextGenerator::NextPaths() {
    const std::string prefix = Blanks(10) + Sign();
    switch (Below(10)) {
        // Up to 15 digits form an integer below 2^53, which a double holds exactly. The cases
        // below go on to 16 to 19 digits, which still fit in 64 bits, and to 20 to 40, which in
        // general do not.
        case 0: return prefix + Shape(Significand(1 + Below(15)), Exponent(25)) + Tail();
        case 1: return prefix + Shape(Significand(1 + Below(15)), Exponent(400)) + Tail();
        case 2: return prefix + Shape(Significand(16 + Below(4)), Exponent(330)) + Tail();
        case 3: return prefix + Shape(Significand(20 + Below(21)), Exponent(330)) + Tail();
        case 4: return prefix + NearMidpoint(RandomFinite());
        case 5: return prefix + Typed();
        case 6: return prefix + std::string(Below(25), '0') + Shape(Significand(1 + Below(25)), Exponent(40));
        case 7: {
            // Scientific exponents around the subnormals and the overflow.
            const std::string digits = Significand(1 + Below(19));
            const long long scientific =
                Chance(50) ? 300 + static_cast<long long>(Below(15)) : -(300 + static_cast<long long>(Below(30)));
            // This inverts Shape's own sum, scientific = exponent + n - 1. Three digits with
            // scientific 308 pass 306, and Shape gets back 306 + 3 - 1 = 308.
            return prefix + Shape(digits, scientific - static_cast<long long>(digits.size()) + 1);
        }
        case 8: return prefix + Soup(24);
        default: return prefix + Shape(Significand(1 + Below(19)), Exponent(60)) + Tail();
    }
}

std::string TextGenerator::Digits(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += Digit();
    return s;
}

std::string TextGenerator::Significand(std::size_t n) {
    // The first digit is 1 to 9, so n is the true count of significant digits at the front; the
    // last digit may still be zero. Even n = 0 yields one digit.
    std::string s(1, static_cast<char>('1' + Below(9)));
    while (s.size() < n) s += Digit();
    return s;
}

std::string TextGenerator::Blanks(int percent) {
    std::string s;
    if (Chance(percent)) {
        const std::size_t n = 1 + Below(3);
        for (std::size_t i = 0; i < n; ++i) s += " \t\n\v\f\r"[Below(6)];
    }
    return s;
}

std::string TextGenerator::Sign() {
    const std::uint64_t r = Below(10);
    return r < 3 ? "-" : r < 4 ? "+" : "";
}

// What may follow a number and is not part of it, or only partly.
std::string TextGenerator::Tail() {
    // Repeated entries are weights: four of the twenty are empty. Some tails do extend the number:
    // "1e" after a digit adds another digit, and "+3" after a bare exponent letter completes an
    // exponent.
    static const char* const tails[] = {"",   "",  "",   "",  "x",    ".",    "e",   "E+", "d-", ",5",
                                        " 1", "-", "+3", "e", "\xa0", "\xe5", "abc", "..", "#",  "1e"};
    return tails[Below(sizeof tails / sizeof tails[0])];
}

// Any mix of the characters that matter and a few that do not.
std::string TextGenerator::Soup(std::size_t maxLength) {
    // The digits appear four times over, making 40 of the 56 characters, so that runs long enough
    // to be numbers come up. The draw below uses sizeof minus one to leave out the terminating
    // NUL.
    static const char alphabet[] = "0123456789012345678901234567890123456789..eEdD+-+- \t\nx,\xa0";
    const std::size_t n = 1 + Below(maxLength);
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += alphabet[Below(sizeof alphabet - 1)];
    return s;
}

// An exponent as written: a letter, a sign or none, short, three-digit near the range ends, or
// long (huge, or with many leading zeros).
std::string TextGenerator::ExponentPart() {
    std::string e(1, Letter());
    const std::uint64_t r = Below(10);
    if (r < 3)
        e += '-';
    else if (r < 5)
        e += '+';
    std::size_t n;
    const std::uint64_t k = Below(20);
    if (k < 12)
        n = 1 + Below(2);
    else if (k < 18)
        n = 3;
    else
        n = 4 + Below(20);
    if (n == 3 && Chance(70)) {
        e += std::to_string(280 + Below(50));
    } else {
        std::string d = Digits(n);
        // Up to 22 zeros and then one digit: a long exponent with a value of at most 9. It tells
        // apart a reader that limits the exponent's value from one that limits its length.
        if (n > 3 && Chance(50)) d = std::string(n - 1, '0') + Digit();
        e += d;
    }
    return e;
}

long long TextGenerator::Exponent(long long range) {
    // There are 2 * range + 1 values from -range to range, both ends included: for 25, a draw of 0
    // to 50 less 25. A negative range must not be passed.
    return static_cast<long long>(Below(static_cast<std::uint64_t>(2 * range + 1))) - range;
}

std::string TextGenerator::Structured() {
    std::string s = Blanks(15) + Sign();
    // The integer part is left out at least one time in four. With the fraction empty or absent as
    // well, texts such as "." or "e5" arise, which hold no number.
    const std::size_t intDigits = Below(4) == 0 ? 0 : Below(21);
    s += Chance(20) ? std::string(Below(5), '0') : "";
    s += Digits(intDigits);
    if (Chance(60)) {
        s += '.';
        s += Digits(Below(21));
    }
    if (Chance(60)) s += ExponentPart();
    return s + Tail();
}

// What the fields see: "3.3", "0.000123", "2200", "4.7e-6", "5.".
std::string TextGenerator::Typed() {
    switch (Below(4)) {
        case 0: return Significand(1 + Below(6));
        case 1: return "0." + std::string(Below(5), '0') + Significand(1 + Below(5));
        case 2: return Significand(1 + Below(3)) + "." + (Chance(10) ? "" : Significand(1 + Below(4)));
        default:
            return Significand(1) + (Chance(50) ? "." + Significand(1 + Below(3)) : "") + "eE"[Below(2)] +
                   (Chance(50) ? "-" : "") + std::to_string(Below(16));
    }
}

// Writes digits x 10^exponent without changing the value, so a tie stays a tie. The digits must
// not be empty. For "123" and -5, scientific is -3 and the styles give 0.00123, 123e-5, .123e-2,
// 1.23e-3 and the like. Fixed notation drawn for a scientific exponent beyond 25 either way falls
// through to the last branch, which keeps the zeros few.
std::string TextGenerator::Shape(const std::string& digits, long long exponent) {
    std::string s;
    const long long n = static_cast<long long>(digits.size());
    const long long scientific = exponent + n - 1;  // value = d.ddd x 10^scientific
    const std::uint64_t style = Below(5);
    if (style == 0 && scientific >= -25 && scientific <= 25) {
        // Fixed notation.
        if (scientific < 0) {
            s += "0." + std::string(static_cast<std::size_t>(-scientific - 1), '0') + digits;
        } else if (scientific + 1 >= n) {
            s += digits + std::string(static_cast<std::size_t>(scientific + 1 - n), '0');
            if (Chance(30)) s += ".";
        } else {
            s += digits.substr(0, static_cast<std::size_t>(scientific + 1)) + "." +
                 digits.substr(static_cast<std::size_t>(scientific + 1));
        }
    } else if (style == 1) {
        // An integer mantissa with an exponent.
        s += (Chance(20) ? "00" : "") + digits + Letter() + std::to_string(exponent);
    } else if (style == 2) {
        // ".ddd" with an exponent.
        s += "." + digits + Letter() + std::to_string(scientific + 1);
    } else if (style == 3) {
        // The point anywhere, the exponent letter only when needed (and now and then when not).
        const std::size_t point = static_cast<std::size_t>(Below(static_cast<std::uint64_t>(n) + 1));
        s += digits.substr(0, point);
        if (point < digits.size() || Chance(20)) s += ".";
        s += digits.substr(point);
        // Moving the point left over the n - point digits behind it is made good in the exponent:
        // "123" and -5 with the point after the first digit gives -5 + 3 - 1 = -3, so 1.23e-3.
        const long long shift = exponent + n - static_cast<long long>(point);
        if (shift != 0 || Chance(30)) {
            s += Letter();
            if (shift >= 0 && Chance(30)) s += "+";
            s += std::to_string(shift);
        }
    } else {
        s += digits.substr(0, 1);
        if (n > 1 || Chance(30)) s += ".";
        s += digits.substr(1);
        s += Letter();
        if (scientific >= 0 && Chance(30)) s += "+";
        s += std::to_string(scientific);
    }
    return s;
}

double TextGenerator::RandomFinite() {
    for (;;) {
        // Clearing the top bit keeps the double non-negative, as signs are added to the text.
        // Uniform bit patterns spread evenly over the binary exponents, subnormals included; the
        // loop draws again for an infinity or NaN.
        const double x = FromBits(random_() & 0x7FFFFFFFFFFFFFFFu);
        if (std::isfinite(x)) return x;
    }
}

double TextGenerator::RandomSubnormal() { return FromBits(random_() & 0x000FFFFFFFFFFFFFu); }

double TextGenerator::RandomModerate() {  // 2^-70 .. 2^70
    const std::uint64_t exponentField = 1023 - 70 + Below(141);
    return FromBits((exponentField << 52) | (random_() & 0x000FFFFFFFFFFFFFu));
}

double TextGenerator::RandomNearRangeEnd() {
    // The field is 2039 to 2046, the last one before infinity, or 1 to 8, starting at the smallest
    // normal numbers.
    const std::uint64_t exponentField = Chance(50) ? 2046 - Below(8) : 1 + Below(8);
    std::uint64_t fraction = random_() & 0x000FFFFFFFFFFFFFu;
    // Fractions within three of all ones or of zero put x beside a power of two, where the spacing
    // of doubles changes. Field 2046 with all ones is DBL_MAX.
    if (Chance(30)) fraction = Chance(50) ? 0x000FFFFFFFFFFFFFu - Below(4) : Below(4);
    return FromBits((exponentField << 52) | fraction);
}

// A text near the midpoint above x: its exact expansion cut to a few digits, sometimes one higher
// in the last place, or the midpoint itself when it is short enough.
std::string TextGenerator::NearMidpoint(double x) {
    const Dyadic mid = MidpointAbove(x);
    Decimal d = DyadicToDecimal(mid.m, mid.e);
    const std::size_t keep = 1 + Below(40);
    if (keep < d.digits.size()) {
        // The dropped digits move into the exponent: 123456 kept to three digits becomes 123 x
        // 10^3. The cut text lies at or below the midpoint, and raising its last place puts it
        // above.
        d.exponent += static_cast<long long>(d.digits.size() - keep);
        d.digits.resize(keep);
        std::string& s = d.digits;
        if (Chance(35)) {  // just above
            std::size_t i = s.size();
            while (i > 0 && s[i - 1] == '9') s[--i] = '0';
            // The digits were all nines: 999 has become 000, turns into 100 and gains one in the
            // exponent, which keeps the length. Otherwise the digit before the nines goes up, as
            // in 1299 to 1300.
            if (i == 0) {
                s.insert(s.begin(), '1');
                s.pop_back();
                ++d.exponent;
            } else {
                ++s[i - 1];
            }
        }
        while (s.size() > 1 && s.back() == '0') {
            s.pop_back();
            ++d.exponent;
        }
    }
    std::string text = Shape(d.digits, d.exponent);
    // NextPaths() has already put blanks and a sign in front, and a second sign would spoil the
    // number.
    if (mix_ == Mix::kGrammar) text = Blanks(15) + Sign() + text + (Chance(20) ? Tail() : "");
    return text;
}

// A midpoint whose exact expansion is short enough for the text: odd * 2^e with a 54-bit odd
// number and e from -25 to 55.
std::string TextGenerator::ExactTie() {
    // Bits 53 and 0 are both set, so the number needs 54 bits where a double has 53, and it lies
    // exactly halfway between two neighbours. With e in this range the expansion has at most 34
    // digits.
    const std::uint64_t odd = (std::uint64_t{1} << 53) | (random_() & ((std::uint64_t{1} << 53) - 1)) | 1;
    const long long e = static_cast<long long>(Below(81)) - 25;
    const Decimal d = DyadicToDecimal(odd, e);
    return Blanks(15) + Sign() + Shape(d.digits, d.exponent) + (Chance(20) ? Tail() : "");
}

// Short products d x 10^q: "7e22" and its kind.
std::string TextGenerator::ProductText() {
    std::string digits = std::to_string(1 + Below(Chance(50) ? 1000 : 100000000));
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    // Exponents run from -5 to 39, on both sides of 22, the largest power of ten that a double
    // holds exactly.
    return Blanks(15) + Sign() + Shape(digits, static_cast<long long>(Below(45)) - 5) + (Chance(20) ? Tail() : "");
}

// The beginning of a famous boundary with random digits behind.
std::string TextGenerator::RangeEndPrefix() {
    static const char* const prefixes[] = {"1.797693134862315",        "1.7976931348623158079", "2.225073858507201",
                                           "2.2250738585072013830902", "4.940656458412465",     "2.470328229206232",
                                           "2.4703282292062327208",    "7.4109846876186981626"};
    static const char* const exponents[] = {"e308", "e308", "e-308", "e-308", "e-324", "e-324", "e-324", "e-324"};
    // One index serves both arrays, so they must keep the same order and the same length of 8.
    const std::size_t k = Below(8);
    return Sign() + prefixes[k] + Digits(Below(12)) + exponents[k] + (Chance(20) ? Tail() : "");
}

}  // namespace reference
}  // namespace varnitz
