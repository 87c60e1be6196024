// The main of every unit test program: the arithmetic runs as in the program, whose first act is
// to set the floating-point state (on the x87 the 53-bit precision, which the tests depend on).
#include <gtest/gtest.h>

#include "varnitz/double_precision.h"

int main(int argc, char** argv) {
    varnitz::UseDoublePrecision();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
