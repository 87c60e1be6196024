#include "varnitz/formulas.h"

#include "double_arithmetic.h"

namespace varnitz {
namespace {

using detail::Divide;
using detail::Multiply;

constexpr double kVacuumPermittivity = 8.854e-12;  // F/m, to four digits
constexpr double kSquareMmPerSquareM = 1000000.0;
constexpr double kMmPerM = 1000.0;
constexpr double kPfPerF = 1e12;
constexpr double kFPerUf = 1e-6;
constexpr double kHalf = 0.5;
constexpr double kTwoPi = 6.28;  // deliberately 6.28, not 6.283185...: the shown results depend on it

}  // namespace

// Each step is its own statement so that no compiler and no reader regroups them, and each is one
// operation rounded to double (double_arithmetic.h), also on the x87.
double PlateCapacitancePf(double a, double b, double d, double permittivity) {
    const double area_mm2 = Multiply(b, a);
    const double area_m2 = Divide(area_mm2, kSquareMmPerSquareM);
    const double permittivity_f_per_m = Multiply(permittivity, kVacuumPermittivity);
    const double product = Multiply(area_m2, permittivity_f_per_m);
    const double thickness_m = Divide(d, kMmPerM);
    const double farads = Divide(product, thickness_m);
    return Multiply(farads, kPfPerF);
}

double StoredEnergyJ(double voltage, double capacitance) {
    const double farads = Multiply(capacitance, kFPerUf);
    const double charge = Multiply(farads, voltage);
    const double twice_energy = Multiply(charge, voltage);
    return Multiply(twice_energy, kHalf);
}

double CapacitiveReactanceOhm(double frequency, double capacitance) {
    const double angular = Multiply(frequency, kTwoPi);
    const double product = Multiply(capacitance, angular);
    const double siemens = Multiply(product, kFPerUf);
    return Divide(1.0, siemens);
}

}  // namespace varnitz
