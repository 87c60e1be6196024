// The floating-point state every build computes in, set once at the start of the program (and of
// each test program).
#pragma once

namespace varnitz {

// The 32-bit x86 builds compute on the x87 unit, whose state at start is the loader's and the
// runtime's choice (64-bit precision on Linux). Sets 53-bit precision, which with the handling in
// core/double_arithmetic.h gives the bits of the SSE2 and 64-bit builds, round to nearest, and
// every exception masked, so that a division by zero gives an infinity instead of a trap. Nothing
// to do elsewhere: SSE2's state at start is already that.
inline void UseDoublePrecision() {
#if defined(__i386__)
    const unsigned short kDoubleControlWord = 0x027F;
    __asm__ volatile("fldcw %0" : : "m"(kDoubleControlWord));
#endif
}

}  // namespace varnitz
