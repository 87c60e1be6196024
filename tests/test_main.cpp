// The main of every unit test program: the arithmetic runs as in the program, whose first act is
// to set the floating-point state (on the x87 the 53-bit precision, which the tests depend on).
#include <gtest/gtest.h>

#include <cstdio>

#include "reference/execution.h"
#include "varnitz/double_precision.h"

int main(int argc, char** argv) {
    varnitz::UseDoublePrecision();
#if defined(__linux__) && defined(__i386__)
    // Whether the x87 under test is the processor's or QEMU's model of one.
    std::printf("32-bit program, running %s\n", varnitz::reference::ExecutionText());
#endif
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
