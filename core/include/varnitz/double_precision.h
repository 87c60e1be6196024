// The floating-point state every build computes in, set once at the start of the program (and of
// each test program).
#pragma once

#include <cfloat>

namespace varnitz {

// The 32-bit x86 builds compute on the x87 unit, whose state at start is the loader's and the
// runtime's choice (64-bit precision on Linux). Sets 53-bit precision, which with the handling in
// core/double_arithmetic.h gives the bits of the SSE2 and 64-bit builds, round to nearest, and
// every exception masked, so that a division by zero gives an infinity instead of a trap. The same
// in the 64-bit x87 build (linux-x87), whose doubles are computed there too. Nothing to do
// elsewhere: SSE2's state at start is already that.
inline void UseDoublePrecision() {
#if defined(__i386__) || (defined(__x86_64__) && FLT_EVAL_METHOD == 2)
    const unsigned short kDoubleControlWord = 0x027F;
    __asm__ volatile("fldcw %0" : : "m"(kDoubleControlWord));
#endif
}

}  // namespace varnitz
