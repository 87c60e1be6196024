// FormatSixDigits: six significant digits from the 17-digit form's digits, in fixed or exponent
// form, and the fixed texts of infinities and NaNs.
#include <cstdint>
#include <cstring>

#include "double_bits.h"
#include "number_text_internal.h"
#include "varnitz/number_text.h"

namespace varnitz {
namespace {

int WriteText(const char* text, char* buffer) {
    const int length = static_cast<int>(std::strlen(text));
    std::memcpy(buffer, text, static_cast<std::size_t>(length) + 1);
    return length;
}

}  // namespace

int FormatSixDigits(double x, char* buffer) {
    using namespace detail;
    const std::uint64_t bits = ToBits(x);
    const bool signSet = (bits & kSignBit) != 0;

    // Infinities and NaNs have fixed texts, told apart by the sign, the quiet bit and the rest of
    // the fraction.
    if ((bits & kInfinityBits) == kInfinityBits) {
        const std::uint64_t fraction = bits & kFractionMask;
        if (fraction == 0) return WriteText(signSet ? "-1.#INF" : "1.#INF", buffer);
        if (signSet && fraction == kQuietBit) return WriteText("-1.#IND", buffer);
        if ((fraction & kQuietBit) != 0) return WriteText(signSet ? "-1.#QNAN" : "1.#QNAN", buffer);
        return WriteText(signSet ? "-1.#SNAN" : "1.#SNAN", buffer);
    }

    // The 17-digit form, kept as the integer N: the rounding and the layout below read only its
    // first seven digits.
    const SeventeenDigits form = MakeSeventeenDigits(bits, true, nullptr);
    const std::uint32_t firstNine = static_cast<std::uint32_t>(form.n / 100000000u);  // 0 for zero

    // Fixed or exponent form is chosen by the point before the six-digit rounding, and not
    // revised after it.
    const int pointBefore = form.point;
    const bool fixed = pointBefore >= 0 && pointBefore <= 6;

    // Six-digit rounding on the digits alone. S is the first six digits (the form's digits filled up with
    // zeros); the seventh, when 5 or more, rounds up. Trailing zeros of the form are N's trailing
    // zeros, so "the form has a seventh digit and it is 5 or more" is just "N's seventh digit is".
    std::uint32_t six = firstNine / 1000;
    int point = pointBefore;
    char s[8] = {};
    int sLength = 6;
    if (firstNine / 100 % 10 >= 5) ++six;
    if (six == 1000000) {  // "999999" carried out of its first digit
        std::memcpy(s, "1000000", 7);
        sLength = 7;
        ++point;
    } else {
        for (int i = 5; i >= 0; --i) {
            s[i] = static_cast<char>('0' + six % 10);
            six /= 10;
        }
    }

    char text[32];
    int length = 0;
    // The sign goes in front of either form.
    if (signSet) text[length++] = '-';
    int removableFrom;  // trailing zeros go only after this position (just after the ".")
    bool hasPoint = false;
    if (fixed) {
        // Fixed form: the integer part ("0" when the point is 0), then 6 - P decimals, P the point
        // before rounding; what S lacks of them is not written.
        const int decimals = 6 - pointBefore;
        int next;  // index in s of the first character after the integer part
        if (point == 0) {
            text[length++] = '0';
            next = 0;
        } else {
            for (int i = 0; i < point; ++i) text[length++] = s[i];
            next = point;
        }
        removableFrom = length + 1;
        if (decimals > 0) {
            hasPoint = true;
            text[length++] = '.';
            for (int i = 0; i < decimals && next + i < sLength; ++i) text[length++] = s[next + i];
        }
    } else {
        // Exponent form: the first digit, ".", the next five; the exponent is written below.
        text[length++] = s[0];
        text[length++] = '.';
        hasPoint = true;
        removableFrom = length;
        for (int i = 1; i < 6; ++i) text[length++] = s[i];
    }

    // Zeros directly before the end (fixed) or before the "e" (exponent form) go; the "." stays,
    // and so do the zeros of a text without one.
    if (hasPoint) {
        while (length > removableFrom && text[length - 1] == '0') --length;
    }
    if (!fixed) {
        const int exponent = point - 1;
        const int magnitude = exponent < 0 ? -exponent : exponent;  // at most 324
        text[length++] = 'e';
        text[length++] = exponent < 0 ? '-' : '+';
        text[length++] = static_cast<char>('0' + magnitude / 100);
        text[length++] = static_cast<char>('0' + magnitude / 10 % 10);
        text[length++] = static_cast<char>('0' + magnitude % 10);
    }
    // A final "." goes ("100." -> "100"); one before the "e" stays ("1.e+006").
    if (text[length - 1] == '.') --length;

    std::memcpy(buffer, text, static_cast<std::size_t>(length));
    buffer[length] = '\0';
    return length;
}

}  // namespace varnitz
