/*
 * Checks a windowed-sinc interpolator through its lookup table and the values computed from it.
 * The first two tests fix the table, its entry-to-entry differences and the weights read between
 * entries, which lie 128 phase steps apart. The other two interpolate a sine at fractional
 * positions and fix how many samples the kernel may touch. No state passes between the tests.
 */
#include "dsp/stretch/psola/SincGrainInterpolator.h"

#include "dsp/kernels/MathConstants.h"
#include "dsp/stretch/psola/PsolaLimits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
TEST (SincGrainInterpolatorTest, TablesHoldTheWindowedSincAndItsDifferences)
{
    SincGrainInterpolator interpolator;
    const float* t = interpolator.table();
    const float* d = interpolator.differences();
    EXPECT_FLOAT_EQ (t[0], 0.90234375f);
    // One zero crossing of the kernel: sin(pi 0.90234375) / pi, windowed.
    const double i0Beta = std::cyl_bessel_i (0.0, 9.0);
    // Entry 767 is the last one, where the window's argument reaches 0; entry 256 sits 256/767 of
    // the way out.
    const double window = std::cyl_bessel_i (0.0, 9.0 * std::sqrt (1.0 - std::pow (256.0 / 767.0, 2))) / i0Beta;
    EXPECT_NEAR (t[256], window * std::sin (pi<double> * 0.90234375) / pi<double>, 1e-6);
    for (int j = 0; j + 1 < PsolaLimits::sincTableLength; ++j)
        ASSERT_FLOAT_EQ (d[j], t[j + 1] - t[j]) << j;
    EXPECT_EQ (d[PsolaLimits::sincTableLength - 1], 0.0f);
}

TEST (SincGrainInterpolatorTest, WeightsBetweenEntriesAreLinear)
{
    SincGrainInterpolator interpolator;
    const float* t = interpolator.table();
    EXPECT_FLOAT_EQ (interpolator.weight (0), t[0]);
    EXPECT_FLOAT_EQ (interpolator.weight (128 * 5), t[5]);
    EXPECT_NEAR (interpolator.weight (128 * 5 + 64), 0.5f * (t[5] + t[6]), 1e-7);
    // the last phase of the left wing reads the last entry and its zero difference
    EXPECT_FLOAT_EQ (interpolator.weight (768 * 128 - 1), t[767]);
}

TEST (SincGrainInterpolatorTest, InterpolatesALowSineAtFractionalPositions)
{
    SincGrainInterpolator interpolator;
    const double f = 0.01;
    std::vector<float> x (400);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float> (std::sin (twoPi<double> * f * static_cast<double> (i)));

    const int fullBand = 256 * 128;
    double worst = 0.0;
    // q counts 1/32768ths of a sample, so steps of 1111 give 30 fractions from 0 to 32219/32768.
    for (int q = 0; q < 32768; q += 1111)
    {
        const double at = 200.0 + q / 32768.0;
        const float y = interpolator.interpolate (x.data() + 200, q, fullBand);
        worst = std::max (worst, std::fabs (y - std::sin (twoPi<double> * f * at)));
    }
    // A three-zero-crossing kernel: a few tenths of a percent.
    EXPECT_LT (worst, 0.01);
}

TEST (SincGrainInterpolatorTest, ReachCoversEveryTap)
{
    EXPECT_EQ (SincGrainInterpolator::reach (256 * 128), 5);
    // Halving the step widens each wing from three to six samples; both results leave two samples
    // beyond that.
    EXPECT_EQ (SincGrainInterpolator::reach (128 * 128), 8);
}
} // namespace
