// Differential tests of the number text conversions, seeded and repeatable.
//
//  - ParseDecimal against glibc's strtod (correctly rounded, ties to even) on random texts of the
//    fields' grammar; they must agree except exactly halfway between two doubles, where
//    ParseDecimal must give the smaller magnitude. Halfway cases are found exactly with the
//    exact reference (testing/).
//  - The 17-digit form against glibc's exact "%.16e" on random doubles; equal except exactly
//    halfway between two 17-digit decimals, where the form must take the smaller one.
//  - Both against the exact reference alone, on every platform (the win64 build has no glibc).
//  - FormatSixDigits against the reference's six-digit text of the 17-digit form: the choice of
//    form, the rounding, the layout and the zeros removed.
//
// Counts: 1,000,000 cases for each glibc comparison (glibc builds only; 100,000 in a 32-bit program
// that QEMU user emulation runs, where the kernel cannot); 100,000 or so for the checks against the reference alone, natively and under
// _WIN32 (wine); twenty times more with VARNITZ_LONG_TESTS. The seed is fixed;
// VARNITZ_TEST_SEED in the environment replaces it.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "digit_form.h"
#include "reference/exact_number_text.h"
#include "reference/execution.h"
#include "reference/text_generator.h"
#include "varnitz/number_text.h"

namespace varnitz {
namespace {

using reference::Bits;
using reference::FromBits;

#if defined(_WIN32)
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

int CaseCount(int native, int windows) { return (kWindows ? windows : native) * reference::kCaseScale; }

// Under QEMU user emulation glibc's conversions are slow: a tenth of the glibc comparisons there.
// Every check against the reference alone stays whole, and on the processor so does this.
int GlibcCases() { return reference::RunsUnderEmulation() ? 100000 : 1000000; }

std::uint64_t Seed(std::uint64_t salt) { return reference::TestSeed(0x5EEDC0DE2024ull, salt); }

reference::TextGenerator Texts(std::uint64_t salt) {
    return reference::TextGenerator(Seed(salt), reference::TextGenerator::Mix::kGrammar);
}

double RandomDoubleForForm(std::mt19937_64& random) {
    for (;;) {
        const std::uint64_t r = random() % 8;
        double x;
        if (r < 4) {
            x = FromBits(random());  // any bit pattern, subnormals included
        } else if (r == 4) {
            x = FromBits(random() & 0x800FFFFFFFFFFFFFu);  // subnormal
        } else if (r == 5) {
            // Decimal-like: a short decimal read as a double (ParseDecimal only makes the input).
            const std::string text =
                std::to_string(random() % 100000000) + "e" + std::to_string(static_cast<int>(random() % 640) - 330);
            x = ParseDecimal(text.c_str());
        } else if (r == 6) {
            // Six-digit rounding edges: d.dddddX with X near 5.
            const std::string text = std::to_string(100000 + random() % 900000) + std::to_string(4 + random() % 2) +
                                     std::to_string(random() % 100) + "e" +
                                     std::to_string(static_cast<int>(random() % 60) - 30);
            x = ParseDecimal(text.c_str());
        } else {
            // Candidates for halfway 17-digit forms: m / 4 and m / 8 with 53-bit m.
            const std::uint64_t m = (std::uint64_t{1} << 52) | (random() & ((std::uint64_t{1} << 52) - 1));
            const int shift = 2 + static_cast<int>(random() % 2);
            const std::uint64_t bits = static_cast<std::uint64_t>(1075 - shift) << 52 | (m & 0x000FFFFFFFFFFFFFu);
            x = FromBits(bits);  // m * 2^-shift
        }
        if (std::isfinite(x)) return (random() & 1) ? -x : x;
    }
}

std::string FormatText(double x) {
    char buffer[kSixDigitsBufferSize];
    const int length = FormatSixDigits(x, buffer);
    return std::string(buffer, static_cast<std::size_t>(length));
}

std::string Printable(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c >= 32 && c < 127) {
            out += static_cast<char>(c);
        } else {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
            out += buffer;
        }
    }
    return out;
}

// ---- ParseDecimal against the exact reference (every platform) ---------------------------------

TEST(ParseDecimalDifferential, AgainstExactReference) {
    reference::TextGenerator generator = Texts(1);
    const int count = CaseCount(100000, 400000);
    int ties = 0;
    for (int i = 0; i < count; ++i) {
        const std::string text = generator.Next();
        const reference::Reading reading = reference::ReadNumber(text.data(), text.size());
        const ParseResult r = ParseDecimal(text.data(), text.size());
        ASSERT_EQ(r.consumed, reading.length) << "case " << i << " \"" << Printable(text) << "\"";
        bool halfway = false;
        const std::string problem = reference::CheckNearest(reading.value, r.value, &halfway);
        ASSERT_EQ(problem, "") << "case " << i << " \"" << Printable(text) << "\"";
        ties += halfway ? 1 : 0;
    }
    std::printf("%d cases, %d exactly halfway\n", count, ties);
    EXPECT_GT(ties, count / 50);
}

// ---- The 17-digit form and the six-digit text against the exact reference (every platform) -----

TEST(SeventeenDigitFormDifferential, AgainstExactReference) {
    std::mt19937_64 random(Seed(2));
    const int count = CaseCount(100000, 200000);
    int ties = 0;
    for (int i = 0; i < count; ++i) {
        const double x = RandomDoubleForForm(random);
        const SeventeenDigitForm form = MakeSeventeenDigitForm(x);
        bool halfway = false;
        ASSERT_EQ(reference::CheckSeventeenDigitForm(x, AsReferenceForm(form), &halfway), "") << "case " << i;
        ties += halfway ? 1 : 0;
        ASSERT_EQ(FormatText(x), reference::FormatText(x)) << "case " << i << " bits " << std::hex << Bits(x);
    }
    std::printf("%d cases, %d exactly halfway\n", count, ties);
    EXPECT_GT(ties, 0);
}

// The text laid out from the program's own 17-digit form: the rounding and layout alone, cheaply
// enough for many more cases than the exact form allows.
TEST(FormatSixDigitsDifferential, AgainstReferenceLayout) {
    std::mt19937_64 random(Seed(3));
    const int count = CaseCount(300000, 1000000);
    for (int i = 0; i < count; ++i) {
        const double x = RandomDoubleForForm(random);
        ASSERT_EQ(FormatText(x), reference::SixDigitText(AsReferenceForm(MakeSeventeenDigitForm(x))))
            << "bits " << std::hex << Bits(x);
    }
}

// ---- Against glibc ----------------------------------------------------------------------------

#if defined(__GLIBC__)

long double LongDoubleOf(const reference::Dyadic& d) {
    return std::ldexp(static_cast<long double>(d.m), static_cast<int>(d.e));
}

TEST(ParseDecimalDifferential, AgainstGlibcStrtod) {
    static_assert(LDBL_MANT_DIG >= 56, "the halfway filter needs the midpoints exactly in long double");
    reference::TextGenerator generator = Texts(4);
    const int count = CaseCount(GlibcCases(), 0);
    int differentTies = 0;  // strtod took the even neighbour, the larger one
    int equalTies = 0;      // the smaller neighbour was the even one
    for (int i = 0; i < count; ++i) {
        const std::string text = generator.Next();
        const ParseResult r = ParseDecimal(text.data(), text.size());
        const reference::Reading reading = reference::ReadNumber(text.data(), text.size());
        ASSERT_EQ(r.consumed, reading.length) << "case " << i << " \"" << Printable(text) << "\"";

        // strtod gets only the number's own characters, with d and D made e.
        std::string prefix = text.substr(0, r.consumed);
        for (char& c : prefix) {
            if (c == 'd' || c == 'D') c = 'e';
        }
        char* end = nullptr;
        const double s = std::strtod(prefix.c_str(), &end);
        ASSERT_EQ(static_cast<std::size_t>(end - prefix.c_str()), prefix.size()) << "\"" << Printable(text) << "\"";
        const double expected = r.consumed == 0 ? 0.0 : s;

        if (Bits(r.value) != Bits(expected)) {
            // Only exactly halfway, and then r must be the smaller neighbour of the two.
            bool halfway = false;
            const std::string problem = reference::CheckNearest(reading.value, r.value, &halfway);
            ASSERT_EQ(problem, "") << "case " << i << " \"" << Printable(text) << "\" strtod " << s;
            ASSERT_TRUE(halfway) << "case " << i << " \"" << Printable(text) << "\"";
            ASSERT_EQ(Bits(std::fabs(expected)), Bits(std::fabs(r.value)) + 1) << "\"" << Printable(text) << "\"";
            ++differentTies;
            continue;
        }
        // Equal. Was the value exactly halfway below strtod's result, so that the smaller
        // neighbour should have been taken? A long double holds that midpoint exactly, so glibc's
        // correctly rounded strtold returns it exactly when the value is on it: a filter that
        // misses no such case; the reference then decides exactly.
        const double magnitude = std::fabs(expected);
        const reference::Dyadic below = reference::MidpointBelow(magnitude);
        bool exactCheck = (i % 64) == 0;
        if (below.m != 0 && std::isfinite(magnitude) && r.consumed > 0) {
            const long double value = std::fabs(std::strtold(prefix.c_str(), nullptr));
            exactCheck = exactCheck || value == LongDoubleOf(below) ||
                         value == LongDoubleOf(reference::MidpointAbove(magnitude));
        }
        if (exactCheck) {
            bool halfway = false;
            const std::string problem = reference::CheckNearest(reading.value, r.value, &halfway);
            ASSERT_EQ(problem, "") << "case " << i << " \"" << Printable(text) << "\"";
            equalTies += halfway ? 1 : 0;
        }
    }
    std::printf(
        "%d cases; exactly halfway: %d where strtod took the larger even neighbour, %d (found) where "
        "the smaller was the even one\n",
        count, differentTies, equalTies);
    EXPECT_GT(differentTies, count / 200);
}

struct GlibcForm {
    bool negative;
    std::string digits;
    int point;
};

GlibcForm GlibcSeventeenDigits(double x) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.16e", x);  // exact: [-]d.dddddddddddddddde[+-]dd
    GlibcForm form;
    const char* p = buffer;
    form.negative = *p == '-';
    if (form.negative) ++p;
    std::string digits(1, p[0]);
    digits += std::string(p + 2, 16);
    const int exponent = std::atoi(p + 19);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    form.digits = digits;
    form.point = digits == "0" ? 0 : exponent + 1;
    return form;
}

// A candidate for an exact 17-digit halfway case: the 18th significant digit is 5 and the next
// seven are 0 (every true halfway case looks so; the reference decides exactly).
bool SeventeenDigitHalfwayCandidate(double x) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.24e", std::fabs(x));
    // d.ddddddddddddddddd5 0000000 e...: the 18th digit is buffer[18]
    return buffer[18] == '5' && std::strncmp(buffer + 19, "0000000", 7) == 0;
}

TEST(SeventeenDigitFormDifferential, AgainstGlibcPrintf) {
    std::mt19937_64 random(Seed(5));
    const int count = CaseCount(GlibcCases(), 0);
    int ties = 0;
    for (int i = 0; i < count; ++i) {
        const double x = RandomDoubleForForm(random);
        const SeventeenDigitForm form = MakeSeventeenDigitForm(x);
        const GlibcForm glibc = GlibcSeventeenDigits(x);
        const bool same = form.negative == glibc.negative && glibc.digits == form.digits && glibc.point == form.point;
        const bool candidate = SeventeenDigitHalfwayCandidate(x);
        if (candidate || !same || i % 64 == 0) {
            bool halfway = false;
            ASSERT_EQ(reference::CheckSeventeenDigitForm(x, AsReferenceForm(form), &halfway), "")
                << "case " << i << " glibc " << glibc.digits << " point " << glibc.point;
            ASSERT_TRUE(same || halfway) << "case " << i << " bits " << std::hex << Bits(x) << " glibc " << glibc.digits
                                         << " form " << form.digits;
            if (halfway) {
                ASSERT_TRUE(candidate);
                ++ties;
            }
        }
    }
    std::printf("%d cases, %d exactly halfway\n", count, ties);
    EXPECT_GT(ties, 0);
}

#endif  // __GLIBC__

}  // namespace
}  // namespace varnitz
