// The formulas bit for bit: the start values, signs, zeros and the range's end, and inputs at which
// each formula's order of operations shows in the last bits.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "varnitz/formulas.h"

namespace varnitz {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

std::uint64_t Bits(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// The default NaN of x86 for invalid operations: sign set, only the quiet bit in the fraction.
constexpr std::uint64_t kDefaultNanBits = 0xFFF8000000000000u;

enum class Formula { Plate, Energy, Reactance };

struct FormulaCase {
    const char* name;
    Formula formula;
    double in[4];  // plate: a, b, d, eps; energy: U, C; reactance: f, C
    double expected;
};

double Evaluate(const FormulaCase& c) {
    switch (c.formula) {
        case Formula::Plate: return PlateCapacitancePf(c.in[0], c.in[1], c.in[2], c.in[3]);
        case Formula::Energy: return StoredEnergyJ(c.in[0], c.in[1]);
        case Formula::Reactance: return CapacitiveReactanceOhm(c.in[0], c.in[1]);
    }
    return 0;
}

TEST(Formulas, ResultsBitForBit) {
    const FormulaCase cases[] = {
        // name                  formula             inputs                    expected
        {"plate start",          Formula::Plate,     {100, 100, 4.5, 5},       98.37777777777777},
        {"plate eps 10",         Formula::Plate,     {100, 100, 4.5, 10},      196.75555555555553},
        {"plate eps 81",         Formula::Plate,     {100, 100, 4.5, 81},      1593.7200000000003},
        {"plate eps 2000",       Formula::Plate,     {100, 100, 4.5, 2000},    39351.11111111112},
        {"plate eps 0",          Formula::Plate,     {100, 100, 4.5, 0},       0.0},
        {"plate eps -5",         Formula::Plate,     {100, 100, 4.5, -5},      -98.37777777777777},
        {"plate d -4.5",         Formula::Plate,     {100, 100, -4.5, 5},      -98.37777777777777},
        {"plate d 0",            Formula::Plate,     {100, 100, 0, 5},         kInf},
        {"energy start",         Formula::Energy,    {2200, 3.3},              7.985999999999999},
        {"energy C 0",           Formula::Energy,    {2200, 0},                0.0},
        {"energy C -3.3",        Formula::Energy,    {2200, -3.3},             -7.985999999999999},
        {"energy U 1e6",         Formula::Energy,    {1000000, 3.3},           1650000.0},
        {"energy U 1 C 1",       Formula::Energy,    {1, 1},                   5e-7},
        {"energy C -0",          Formula::Energy,    {2200, -0.0},             -0.0},
        {"reactance start",      Formula::Reactance, {50, 3.3},                965.0646593321753},
        {"reactance C 0",        Formula::Reactance, {50, 0},                  kInf},
        {"reactance f 0",        Formula::Reactance, {0, 3.3},                 kInf},
        {"reactance C -3.3",     Formula::Reactance, {50, -3.3},               -965.0646593321753},
        {"reactance C -0",       Formula::Reactance, {50, -0.0},               -kInf},
        {"reactance f 1 C 1",    Formula::Reactance, {1, 1},                   159235.66878980893},
        // Plain double range: the intermediate C * 1e-6 * U overflows although the energy would not.
        {"energy wide range",    Formula::Energy,    {1000000, 2e302},         kInf},
        // The order of operations is the definition. At each of these inputs every regrouping of
        // its formula gives other bits: for the plate, a * b * eps * 8.854e-6 / d folded, the
        // operations left to right without the two products, d * 0.001, area * 1e-6, picofarads
        // before the division, the sides in metres first, times 1000 / d; for the energy, U * U
        // first, C / 1e6, C * 1e-6 * (U * U), 0.5 first and 1e-6 last; for the reactance, f * C
        // first, C in farads first, 1e6 / (C * f * 6.28), / 1e6, 1 / (C * 1e-6) / (f * 6.28).
        {"plate order",          Formula::Plate,     {3, 419, 1.31, 51},       433.2850213740458},
        {"plate order 2",        Formula::Plate,     {353, 302, 3.6, 83},      21761.897358888888},
        {"energy order",         Formula::Energy,    {1878, 244.1},            430.4561921999999},
        {"energy order 2",       Formula::Energy,    {3947, 237.3},            1848.4256878499998},
        {"reactance order",      Formula::Reactance, {2663, 181.04},           0.33028940973787235},
        {"reactance order 2",    Formula::Reactance, {4934, 946.3},            0.034104553730677674},
    };
    for (const FormulaCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Bits(Evaluate(c)), Bits(c.expected)) << Evaluate(c);
    }
}

TEST(Formulas, InvalidOperationsGiveTheDefaultNan) {
    // 0 * ... / 0: the plate with a = 0 and d = 0 divides zero by zero.
    EXPECT_EQ(Bits(PlateCapacitancePf(0, 100, 0, 5)), kDefaultNanBits);
    // inf * 0 in the energy.
    EXPECT_EQ(Bits(StoredEnergyJ(kInf, 0)), kDefaultNanBits);
}

}  // namespace
}  // namespace varnitz
