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
        // clang-format off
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
        // clang-format on
        // The order of operations is the definition. At each of these inputs every regrouping of
        // its formula gives other bits: for the plate, a * b * eps * 8.854e-6 / d folded, the
        // operations left to right without the two products, d * 0.001, area * 1e-6, picofarads
        // before the division, the sides in metres first, times 1000 / d; for the energy, U * U
        // first, C / 1e6, C * 1e-6 * (U * U), 0.5 first and 1e-6 last; for the reactance, f * C
        // first, C in farads first, 1e6 / (C * f * 6.28), / 1e6, 1 / (C * 1e-6) / (f * 6.28).
        // clang-format off
        {"plate order",          Formula::Plate,     {3, 419, 1.31, 51},       433.2850213740458},
        {"plate order 2",        Formula::Plate,     {353, 302, 3.6, 83},      21761.897358888888},
        {"energy order",         Formula::Energy,    {1878, 244.1},            430.4561921999999},
        {"energy order 2",       Formula::Energy,    {3947, 237.3},            1848.4256878499998},
        {"reactance order",      Formula::Reactance, {2663, 181.04},           0.33028940973787235},
        {"reactance order 2",    Formula::Reactance, {4934, 946.3},            0.034104553730677674},
        // clang-format on
    };
    for (const FormulaCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Bits(Evaluate(c)), Bits(c.expected)) << Evaluate(c);
    }
}

// The two places where the x87 unit of the 32-bit build, even at 53-bit precision, differs from
// double arithmetic unless each step is rounded as a double (core/double_arithmetic.h). The
// expected bits are those of the SSE2 and 64-bit builds, computed with exact rationals, each step
// rounded once to double.

// A step whose result lies outside the double range (an overflow to infinity, a subnormal that
// keeps fewer bits, an underflow to zero) where an 80-bit register would carry it on to a result
// in range.
TEST(Formulas, IntermediatesOutsideTheDoubleRange) {
    const FormulaCase cases[] = {
        {"plate: area_mm2 overflows", Formula::Plate, {1e+200, 1e+200, 1.0, 1e-300}, kInf},
        {"plate: area_mm2 underflows to 0", Formula::Plate, {1e-200, 1e-200, 1.0, 1e+300}, 0.0},
        {"plate: area_m2 overflows", Formula::Plate, {1e+160, 1e+150, 1e+300, 1.0}, kInf},
        {"plate: product overflows", Formula::Plate, {1e+150, 1e+150, 1e+300, 1e+200}, kInf},
        {"plate: product underflows to 0", Formula::Plate, {1e-150, 1e-150, 1e-300, 1e-100}, 0.0},
        {"plate: thickness_m underflows to 0", Formula::Plate, {1.0, 1.0, 5e-324, 1e-30}, kInf},
        {"plate: thickness_m subnormal", Formula::Plate, {1.0, 1.0, 1e-312, 1e-290}, 0x1.332f51411a75dp+66},
        {"plate: permittivity_f_per_m subnormal", Formula::Plate, {1e+150, 1e+150, 1.0, 3e-300}, 0x1.b3311a543f2f9p-6},
        {"energy: farads underflows to 0", Formula::Energy, {1e+200, 5e-324}, 0.0},
        {"energy: farads subnormal", Formula::Energy, {1e+150, 3e-305}, 0x1.07e1fe91b0a7dp-36},
        {"reactance: angular overflows", Formula::Reactance, {1e+308, 1e-300}, 0.0},
        {"reactance: product overflows", Formula::Reactance, {1e+300, 1000000000.0}, 0.0},
        {"reactance: angular subnormal", Formula::Reactance, {1e-310, 1e+300}, 0x1.6a0f5baf397a8p+50},
    };
    for (const FormulaCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Bits(Evaluate(c)), Bits(c.expected)) << Evaluate(c);
    }
}

// A step whose exact result lies in the subnormal range just off a tie of the subnormal grid,
// so close that rounding it to 53 bits first lands on the tie, and ties to even then go the other
// way. Found by a search over each step's operands; the result shows the difference. Steps that
// have none: the plate's area_mm2 and the reactance's product (the next step divides the
// difference away), the energy's halving and the plate's last step (their exact products have at
// most 53 bits), the reactance's 1 / siemens (never subnormal).
TEST(Formulas, SubnormalStepsRoundedOnce) {
    const FormulaCase cases[] = {
        {"energy: farads, exact value above the tie",
         Formula::Energy,
         {0x1.4448a6bd2a04ep+500, 0x1.35bb5c0cb07acp-1004},
         0x1.049238c6f0fe5p-24},
        {"energy: farads, exact value below the tie",
         Formula::Energy,
         {0x1.9425b3e65350cp+500, 0x1.e5329b5b45316p-1004},
         0x1.3cffc4aec4d56p-23},
        {"energy: charge, exact value below the tie",
         Formula::Energy,
         {0x1.33fb4b4a9122ap+40, 0x0.00000408735bfp-1022},
         0x1.87ddd23d19a6ap-985},
        {"energy: charge, exact value above the tie",
         Formula::Energy,
         {0x1.946dc864a6c42p+40, 0x0.000004b0b24f0p-1022},
         0x1.88c585ae577cbp-984},
        {"energy: twice_energy, exact value below the tie",
         Formula::Energy,
         {0x1.1b323c9c90e7ep-30, 0x1.59488ff57ac5bp-943},
         0x0.6ec45f5b41d68p-1022},
        {"energy: twice_energy, exact value above the tie",
         Formula::Energy,
         {0x1.29cdf176321f5p-30, 0x1.1896aff04ec2ap-943},
         0x0.6389efad60cf4p-1022},
        {"plate: area_m2, exact value above the tie",
         Formula::Plate,
         {0x1.3b680b85bb14fp-500, 0x1.54bfa384b185cp-504, 0x1.bf84ccb5b6e5ep+0, 0x1.58ffa477cbba4p+600},
         0x1.6ecad51fd90d7p-411},
        {"plate: area_m2, exact value below the tie",
         Formula::Plate,
         {0x1.f5dccedff8f91p-500, 0x1.659556647c2ccp-504, 0x1.4919644d50c22p+0, 0x1.7b583217f1fd8p+600},
         0x1.c9e0725930dc3p-410},
        {"plate: permittivity_f_per_m, exact value above the tie",
         Formula::Plate,
         {0x1.ea40e3852297ep+300, 0x1.8d89e555c5723p+300, 0x1.077eb7c442642p+0, 0x1.bde7e67f1e622p-987},
         0x1.6d05ec15be82cp-392},
        {"plate: permittivity_f_per_m, exact value below the tie",
         Formula::Plate,
         {0x1.83f13510804aap+300, 0x1.e4c06c8d1459ep+300, 0x1.08bc10852881ep+0, 0x1.f95a807175e50p-987},
         0x1.8d4d3c168fd38p-392},
        {"plate: product, exact value above the tie",
         Formula::Plate,
         {0x1.2b305ac9f4798p-250, 0x1.38253515199cap-250, 0x1.82fc1297a1c67p-500, 0x1.07dce678cbb12p-466},
         0x1.19e69ee8c965cp-473},
        {"plate: product, exact value below the tie",
         Formula::Plate,
         {0x1.18a26a14723b6p-250, 0x1.44cb1d0880368p-250, 0x1.c0c3a0917ff54p-500, 0x1.1dad0f657aa3ep-466},
         0x1.00deb4c47880ep-473},
        {"plate: thickness_m, exact value above the tie",
         Formula::Plate,
         {1.0, 1.0, 0x1.4a40aaf842eccp-1013, 0x1.f2e17626ad81ap+0},
         0x1.b644a53485154p+1006},
        {"plate: thickness_m, exact value below the tie",
         Formula::Plate,
         {1.0, 1.0, 0x1.12682f684759cp-1013, 0x1.083285a82195ap+0},
         0x1.1755558ef8e0cp+1006},
        {"plate: farads, exact value above the tie",
         Formula::Plate,
         {1.0, 1.0, 0x1.2409b58a7cac2p+526, 0x1.a261a45b79cd3p-450},
         0x1.9fa51ff2ccde0p-983},
        {"plate: farads, exact value below the tie",
         Formula::Plate,
         {1.0, 1.0, 0x1.3fbcd4bad7918p+526, 0x1.b236d488c2e32p-450},
         0x1.8a00cfbcc5a37p-983},
        {"reactance: angular, exact value above the tie",
         Formula::Reactance,
         {0x0.18661c22ea6edp-1022, 0x1.fa433e6c0bdfap+600},
         0x1.9c850ff17010cp+441},
        {"reactance: angular, exact value below the tie",
         Formula::Reactance,
         {0x0.1b7218da0001cp-1022, 0x1.2fc52545667eap+600},
         0x1.319766456a8f0p+442},
        {"reactance: siemens, exact value below the tie",
         Formula::Reactance,
         {0x1.069b234a02442p-500, 0x1.e867d5fd2e332p-506},
         0x1.3dd48152511a6p+1022},
        {"reactance: siemens, exact value above the tie",
         Formula::Reactance,
         {0x1.ab123820b118cp-500, 0x1.51b7e7bbdfe65p-506},
         0x1.1aa2770544cb5p+1022},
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
