// The examples that number_text.h documents, each once: the exact reference is checked against
// them before it judges anything (reference_check), and core/'s conversions by the unit tests.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace varnitz::reference {

struct ScanExample {
    const char* text;
    std::size_t consumed;  // characters the number takes
    double value;          // compared bit for bit: the sign of zero counts
};

inline const ScanExample kScanExamples[] = {
    // text           consumed  value
    // clang-format off
    {"3.3",           3, 3.3},
    {" 3.3",          4, 3.3},
    {"\t7",           2, 7.0},
    {" \t7x",         3, 7.0},
    {"3,3",           1, 3.0},
    {"1e3",           3, 1000.0},
    {"1d3",           3, 1000.0},
    {"1E+03",         5, 1000.0},
    {"1D3",           3, 1000.0},
    {"1.e2",          4, 100.0},
    {".5e1",          4, 5.0},
    {"1e-00005",      8, 0.00001},
    {"-4.5",          4, -4.5},
    {"+2",            2, 2.0},
    {".5",            2, 0.5},
    {"5.",            2, 5.0},
    {"007",           3, 7.0},
    {"1.5.3",         3, 1.5},
    {"12abc",         2, 12.0},
    {"1 000",         1, 1.0},
    {"1e",            1, 1.0},
    {"1e+",           1, 1.0},
    {"2e+x",          1, 2.0},
    {"2e 5",          1, 2.0},
    {"",              0, 0.0},
    {"abc",           0, 0.0},
    {".",             0, 0.0},
    {"-.",            0, 0.0},
    {"-",             0, 0.0},
    {"- 5",           0, 0.0},
    {"+-1",           0, 0.0},
    {"0x10",          1, 0.0},
    {"inf",           0, 0.0},
    {"nan",           0, 0.0},
    {"-0",            2, -0.0},
    {"0e99",          4, 0.0},
    {"-0.000",        6, -0.0},
    {"1e400",         5, HUGE_VAL},
    {"-1e400",        6, -HUGE_VAL},
    {"1e-400",        6, 0.0},
    {"-1e-400",       7, -0.0},
    {"1e99999999999999999999", 22, HUGE_VAL},
    {"7e22",          4, 69999999999999995805696.0},  // 7 * 10^22 - 2^22: halfway, the smaller magnitude
    {"1.#INF",        2, 1.0},
    {"-1.#IND",       3, -1.0},
    // clang-format on
};

struct SixDigitExample {
    double x;
    const char* text;
};

// Each side of every rounding and form boundary, the range ends, and the start values' results.
inline const SixDigitExample kSixDigitExamples[] = {
    {0.0, "0"},
    {-0.0, "-0"},
    {0.5, "0.5"},
    {0.1, "0.1"},
    {2.0 / 3.0, "0.666667"},
    {0.05, "5.e-002"},
    {0.01, "1.e-002"},
    {0.0099999, "9.9999e-003"},
    {0.0001234, "1.234e-004"},
    {1.0, "1"},
    {7.986, "7.986"},
    {98.37777, "98.3778"},
    {965.0646, "965.065"},
    {12345.65, "12345.7"},
    {100000.0, "100000"},
    {123456.7, "123457"},
    {999999.4, "999999"},
    {999999.5, "1000000"},
    {999999.6, "1000000"},
    {999999.99999999988, "1000000"} /* the largest double below 10^6 */,
    {1e6, "1.e+006"},
    {1234567.0, "1.23457e+006"},
    {1650000.0, "1.65e+006"},
    {9999995.0, "1.e+007"},
    {99.99996, "100"},
    {0.9999996, "1"},
    {0.099999996, "1.e-001"},
    {0.1234565, "0.123457"},
    {1.234565, "1.23456"},
    {1.000065, "1.00007"},
    {0.2000005, "0.200001"},
    {1e21, "1.e+021"},
    {1e100, "1.e+100"},
    {1e-100, "1.e-100"},
    {8.854e-12, "8.854e-012"},
    {DBL_TRUE_MIN, "4.94066e-324"},
    {DBL_MAX, "1.79769e+308"},
    {-4.5, "-4.5"},
    {-0.05, "-5.e-002"},
    {-123456.7, "-123457"},
    {-1234567.0, "-1.23457e+006"},
    {-1.23456789e-100, "-1.23457e-100"},
    {98.37777777777777, "98.3778"},
    {7.985999999999999, "7.986"},
    {965.0646593321753, "965.065"},
    {5e-7, "5.e-007"},
    {50.0, "50"},
    {2000.0, "2000"},
    {2.4, "2.4"},
    {159235.66878980893, "159236"},
};

// The special texts, told apart by the bit pattern alone.
struct SpecialExample {
    std::uint64_t bits;
    const char* text;
};

inline const SpecialExample kSpecialExamples[] = {
    {0x7FF0000000000000u, "1.#INF"},   {0xFFF0000000000000u, "-1.#INF"},
    {0xFFF8000000000000u, "-1.#IND"},  // the x86 default NaN: sign, only the quiet bit
    {0x7FF8000000000000u, "1.#QNAN"},  // sign clear, only the quiet bit
    {0xFFF8000000000001u, "-1.#QNAN"}, {0x7FF8000000000001u, "1.#QNAN"},
    {0xFFFC000000000000u, "-1.#QNAN"}, {0x7FFFFFFFFFFFFFFFu, "1.#QNAN"},
    {0xFFFFFFFFFFFFFFFFu, "-1.#QNAN"}, {0x7FF0000000000001u, "1.#SNAN"},  // quiet bit clear
    {0xFFF0000000000001u, "-1.#SNAN"}, {0x7FF4000000000000u, "1.#SNAN"},
    {0x7FF7FFFFFFFFFFFFu, "1.#SNAN"},  {0xFFF7FFFFFFFFFFFFu, "-1.#SNAN"},
};

}  // namespace varnitz::reference
