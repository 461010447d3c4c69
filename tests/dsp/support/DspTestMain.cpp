#include "dsp/vector/VectorOps.h"

#include <gtest/gtest.h>

// The main of the DSP suites: the process-wide vector level is chosen once, before any test
// runs, as every program chooses it at its start. Tests that compare levels call each level's
// table directly.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    selectVectorLevel (-1);
    return RUN_ALL_TESTS();
}
