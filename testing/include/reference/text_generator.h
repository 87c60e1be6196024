// Seeded random number texts for the differential tests: each seed gives the same texts on every
// platform and compiler (the generator is std::mt19937_64, whose sequence the standard fixes, and
// no <random> distribution is used).
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace varnitz {
namespace reference {

// How many times more cases the seeded tests run: twenty in a build with VARNITZ_LONG_TESTS (a
// compile definition of the test programs, set by the CMake option of that name).
#if defined(VARNITZ_LONG_TESTS)
constexpr int kCaseScale = 20;
#else
constexpr int kCaseScale = 1;
#endif

// The seed of a test: `base` unless VARNITZ_TEST_SEED in the environment replaces it, mixed with
// `salt` so that the tests of one file draw different sequences.
std::uint64_t TestSeed(std::uint64_t base, std::uint64_t salt);

class TextGenerator {
public:
    enum class Mix {
        // The grammar's corners and the rounding's: character soup, every shape of mantissa and
        // exponent, texts near and on the midpoints between doubles (a few percent exactly
        // halfway), the range ends, short products such as "7e22". At most 40 characters.
        kGrammar,
        // Texts spread over the conversion's paths: short and long significands over every
        // exponent, what users type, long runs of zeros, the subnormal and overflow ends, texts near
        // midpoints, soup.
        kPaths,
    };

    TextGenerator(std::uint64_t seed, Mix mix) : random_(seed), mix_(mix) {}

    std::string Next();

    // Digits x 10^exponent (digits without leading zero) in a random shape: fixed, an integer or a
    // fraction mantissa with an exponent letter, or the point anywhere; no blanks, sign or tail.
    std::string Shape(const std::string& digits, long long exponent);

private:
    std::string NextGrammar();
    std::string NextPaths();

    std::uint64_t Below(std::uint64_t n) { return random_() % n; }
    bool Chance(int percent) { return static_cast<int>(Below(100)) < percent; }
    char Digit() { return static_cast<char>('0' + Below(10)); }
    char Letter() { return "eEdD"[Below(4)]; }
    std::string Digits(std::size_t n);       // any digits
    std::string Significand(std::size_t n);  // n digits, the first not 0
    std::string Blanks(int percent);
    std::string Sign();
    std::string Tail();
    std::string Soup(std::size_t maxLength);
    std::string ExponentPart();
    long long Exponent(long long range);
    std::string Structured();
    std::string Typed();
    std::string RangeEndPrefix();
    std::string ProductText();
    std::string ExactTie();
    std::string NearMidpoint(double x);

    double RandomFinite();
    double RandomSubnormal();
    double RandomModerate();
    double RandomNearRangeEnd();

    std::mt19937_64 random_;
    Mix mix_;
};

}  // namespace reference
}  // namespace varnitz
