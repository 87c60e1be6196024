// One double multiplication or division, rounded once to double, the same bits in every build.
//
// Where doubles are evaluated as doubles (SSE2 and every 64-bit target: FLT_EVAL_METHOD 0) these
// are the plain operators. The shipped 32-bit program computes on the x87 unit (FLT_EVAL_METHOD 2)
// with its precision control at 53 bits (UseDoublePrecision), so each operation rounds the
// significand as a double operation does, but two things of the 80-bit registers stay wider:
//  - the exponent range. A result above the largest double or below the smallest stays finite and
//    nonzero in a register, and GCC keeps temporaries in registers across statements. The result is
//    stored to memory, which brings it into double range: an overflow gives the same infinity.
//  - subnormal results. The x87 rounds the significand to 53 bits and the store rounds it again to
//    the subnormal's fewer bits: at a tie of the second rounding that is a different double. One
//    operand is first scaled by 2^-15360, the distance between the smallest normal exponents of the
//    80-bit format (-16382) and of double (-1022): the 80-bit result then becomes denormal exactly
//    where the double one would, and with 53-bit precision control the x87 rounds it once, on the
//    double subnormal grid moved down by 15360 binades. Scaling back by 2^15360 is exact, and the
//    store then changes nothing but an overflow. Every double operand is exact after the scaling,
//    subnormal ones too.
// The 64-bit x87 build (preset linux-x87) computes the same way on x86_64, where GCC puts double
// arithmetic on the x87 unit at -mfpmath=387: that build runs these steps on the processor even
// where the kernel cannot run the 32-bit programs.
// The CMake option VARNITZ_X87_GUARD=store (only the store) or none (plain operators) builds the
// x87 forms without that handling, to see the tests that catch each part fail (formulas_test).
#pragma once

#include <cfloat>

#if !defined(FLT_EVAL_METHOD)
#error "FLT_EVAL_METHOD tells whether doubles are evaluated wider than double"
#elif FLT_EVAL_METHOD == 0 || defined(VARNITZ_X87_UNGUARDED)
#define VARNITZ_X87_GUARDED 0
#elif FLT_EVAL_METHOD == 2 && (defined(__i386__) || defined(__x86_64__)) && defined(__GNUC__)
#define VARNITZ_X87_GUARDED 1
#else
#error "double arithmetic wider than double on an unknown unit"
#endif

namespace varnitz {
namespace detail {

#if VARNITZ_X87_GUARDED

constexpr long double kBelowDoubleRange = 0x1p-15360L;
constexpr long double kBackToDoubleRange = 0x1p15360L;

// The 80-bit value stored as a double and read back: GCC's C++ does not round a conversion itself.
inline double StoredAsDouble(long double x) {
    double stored = static_cast<double>(x);
    __asm__("" : "+m"(stored));
    return stored;
}

#if defined(VARNITZ_X87_STORE_ONLY)
inline double Multiply(double a, double b) { return StoredAsDouble(static_cast<long double>(a) * b); }
inline double Divide(double a, double b) { return StoredAsDouble(static_cast<long double>(a) / b); }
#else
inline double Multiply(double a, double b) {
    return StoredAsDouble(static_cast<long double>(a) * kBelowDoubleRange * b * kBackToDoubleRange);
}

inline double Divide(double a, double b) {
    return StoredAsDouble(static_cast<long double>(a) * kBelowDoubleRange / b * kBackToDoubleRange);
}
#endif

#else

inline double Multiply(double a, double b) { return a * b; }
inline double Divide(double a, double b) { return a / b; }

#endif

}  // namespace detail
}  // namespace varnitz
