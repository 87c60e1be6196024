// Checks the exact references before they judge anything: the grammar and the six-digit text
// against the documented examples (number_text.h), the nearest double and the 17-digit form
// against glibc (exact, but ties to even) on random and on exactly halfway inputs, where there is
// glibc. Exit status 0 when all hold.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "reference/documented_examples.h"
#include "reference/exact_number_text.h"

namespace {

namespace reference = varnitz::reference;

int failures = 0;

void Fail(const std::string& what) {
    std::fprintf(stderr, "reference check failed: %s\n", what.c_str());
    ++failures;
}

std::uint64_t Bits(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

std::string Hex(double x) {
    char text[64];
    std::snprintf(text, sizeof text, "%a", x);
    return text;
}

void CheckScan() {
    for (const reference::ScanExample& c : reference::kScanExamples) {
        const reference::Reading reading = reference::ReadNumber(c.text, std::strlen(c.text));
        const double value = reference::NearestDouble(reading.value).value;
        if (reading.length != c.consumed || Bits(value) != Bits(c.value)) {
            Fail(std::string("scan \"") + c.text + "\": consumed " + std::to_string(reading.length) + ", " +
                 Hex(value));
        }
    }
}

void CheckSixDigitText() {
    for (const reference::SixDigitExample& c : reference::kSixDigitExamples) {
        const std::string text = reference::FormatText(c.x);
        if (text != c.text) Fail(Hex(c.x) + " gives \"" + text + "\", not \"" + c.text + "\"");
    }
    for (const reference::SpecialExample& s : reference::kSpecialExamples) {
        if (reference::SpecialText(s.bits) != s.text) Fail(std::string("special ") + s.text);
    }
}

// The search for the nearest double finds it from any guess: zero, infinity, a NaN, or a random
// pattern, against the search from the C library's guess (checked against glibc below).
void CheckSearchFromAnyGuess() {
    std::mt19937_64 random(20261212);
    for (int i = 0; i < 3000; ++i) {
        std::string text = std::to_string(random() % 1000000000000000000u) + "e" +
                           std::to_string(static_cast<int>(random() % 700) - 360);
        const reference::Decimal value = reference::ReadNumber(text.data(), text.size()).value;
        const reference::Nearest want = reference::NearestDouble(value);
        const std::uint64_t bits = Bits(want.value);
        std::vector<double> guesses = {0.0,
                                       HUGE_VAL,
                                       std::nan(""),
                                       reference::FromBits(random() & 0x7FFFFFFFFFFFFFFFu),
                                       reference::FromBits(bits + random() % 1000),
                                       reference::FromBits(bits - random() % 1000)};
        for (std::uint64_t near = 1; near <= 5; ++near) {  // the gallop's first steps end on every side of it
            guesses.push_back(reference::FromBits(bits + near));
            guesses.push_back(reference::FromBits(bits - near));
        }
        for (double guess : guesses) {
            const reference::Nearest got = reference::NearestDoubleFrom(value, guess);
            if (Bits(got.value) != Bits(want.value) || got.halfway != want.halfway) {
                Fail("\"" + text + "\" from the guess " + Hex(guess) + ": " + Hex(got.value));
            }
        }
    }
}

#if defined(__GLIBC__)
// The exact decimal text of a long double (64 significant bits hold any midpoint of two doubles).
std::string ExactText(long double x) {
    // 800 significant digits hold the exact value of any such midpoint, subnormal ones included.
    static char text[1000];
    std::snprintf(text, sizeof text, "%.*Le", 800, x);
    return text;
}

// A text exactly halfway between `low` and the next double up, and texts a hair to either side.
void CheckHalfway(double low, double expectBelow, double expectTie, double expectAbove) {
    const long double ulp =
        low == DBL_MAX ? std::ldexp(1.0L, 971) : static_cast<long double>(std::nextafter(low, HUGE_VAL)) - low;
    const long double mid = low + ulp / 2;
    const long double near[] = {std::nextafterl(mid, 0.0L), mid, std::nextafterl(mid, HUGE_VALL)};
    const double expect[] = {expectBelow, expectTie, expectAbove};
    for (int i = 0; i < 3; ++i) {
        const std::string text = ExactText(near[i]);
        const double got = reference::ParseText(text.data(), text.size());
        if (Bits(got) != Bits(expect[i])) Fail("halfway above " + Hex(low) + ", case " + std::to_string(i));
    }
}

void CheckAgainstGlibc() {
    CheckHalfway(0.0, 0.0, 0.0, DBL_TRUE_MIN);
    CheckHalfway(DBL_TRUE_MIN, DBL_TRUE_MIN, DBL_TRUE_MIN, 2 * DBL_TRUE_MIN);
    CheckHalfway(2 * DBL_TRUE_MIN, 2 * DBL_TRUE_MIN, 2 * DBL_TRUE_MIN, 3 * DBL_TRUE_MIN);
    const double largestSubnormal = std::nextafter(DBL_MIN, 0.0);
    CheckHalfway(largestSubnormal, largestSubnormal, largestSubnormal, DBL_MIN);
    CheckHalfway(DBL_MIN, DBL_MIN, DBL_MIN, std::nextafter(DBL_MIN, 1.0));
    CheckHalfway(DBL_MAX, DBL_MAX, DBL_MAX, HUGE_VAL);
    CheckHalfway(1.0, 1.0, 1.0, std::nextafter(1.0, 2.0));

    std::mt19937_64 random(20240611);
    for (int i = 0; i < 40000; ++i) {
        // Random decimal texts, short and long, over the whole range and past it.
        std::string text = (random() & 1) ? "-" : "";
        const int digits = 1 + static_cast<int>(random() % (i % 10 == 0 ? 60 : 20));
        for (int d = 0; d < digits; ++d) text += static_cast<char>('0' + random() % 10);
        text += "e" + std::to_string(static_cast<int>(random() % 700) - 360);
        const reference::Nearest exact =
            reference::NearestDouble(reference::ReadNumber(text.data(), text.size()).value);
        const double glibc = std::strtod(text.c_str(), nullptr);
        if (!exact.halfway && Bits(exact.value) != Bits(glibc)) Fail("\"" + text + "\": " + Hex(exact.value));

        // Random doubles, and the midpoint above each: ties go to the smaller magnitude.
        const std::uint64_t bits = random() & 0x7FFFFFFFFFFFFFFFull;
        if ((bits >> 52) == 0x7FF) continue;
        double x;
        std::memcpy(&x, &bits, sizeof x);
        if (random() & 1) x = -x;
        const double next = std::nextafter(x, x < 0 ? -HUGE_VAL : HUGE_VAL);
        const std::string mid = ExactText((static_cast<long double>(x) + next) / 2);
        if (std::isfinite(next) && Bits(reference::ParseText(mid.data(), mid.size())) != Bits(x)) {
            Fail("midpoint above " + Hex(x));
        }

        // The 17-digit form against printf's 17 significant digits, which agree but on a tie.
        char printed[64];
        std::snprintf(printed, sizeof printed, "%.16e", x);
        std::string shown = std::string(1, printed[x < 0 ? 1 : 0]) + std::string(printed + (x < 0 ? 3 : 2), 16);
        shown.erase(shown.find_last_not_of('0') + 1);
        const int point = std::atoi(std::strchr(printed, 'e') + 1) + 1;
        bool found = false;
        for (const reference::DigitForm& form : reference::SeventeenDigitForms(x)) {
            found = found || (form.digits == shown && form.point == point && form.negative == (x < 0));
        }
        if (!found && x != 0) Fail(std::string("17-digit form of ") + printed);
    }
    // A double whose exact value has 18 digits ending in 5 has two 17-digit forms.
    if (reference::SeventeenDigitForms(1125899906842624.25).size() != 2) Fail("17-digit halfway");
}

#endif  // __GLIBC__

}  // namespace

int main() {
    CheckScan();
    CheckSixDigitText();
    CheckSearchFromAnyGuess();
#if defined(__GLIBC__)
    CheckAgainstGlibc();
#endif
    if (failures != 0) {
        std::fprintf(stderr, "%d reference checks failed\n", failures);
        return 1;
    }
    std::printf("reference checks passed\n");
    return 0;
}
