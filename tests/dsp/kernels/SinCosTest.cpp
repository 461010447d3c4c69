#include "dsp/kernels/SinCos.h"
#include "dsp/kernels/DspStatus.h"
#include "dsp/kernels/MathConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
/** Distance of a float result from a double reference, in units of the last place of the
    reference rounded to float. */
double ulpError (float result, double reference)
{
    const float rounded = static_cast<float> (reference);
    const float magnitude = std::fabs (rounded);
    const double ulp = std::nextafter (magnitude, std::numeric_limits<float>::infinity()) - magnitude;
    return std::fabs (static_cast<double> (result) - reference) / ulp;
}

std::vector<float> sweepInputs (std::uint32_t seed, float largest)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<double> exponent (-20.0, std::log2 (static_cast<double> (largest)));
    std::uniform_real_distribution<float> uniform (-10000.0f, 10000.0f);
    std::vector<float> inputs;
    for (int i = 0; i < 100000; ++i)
    {
        const float magnitude = static_cast<float> (std::exp2 (exponent (random)));
        inputs.push_back ((i & 1) != 0 ? magnitude : -magnitude);
        inputs.push_back (uniform (random));
    }
    // Near the multiples of π/2, where the reduction cancels most.
    for (int k = -6400; k <= 6400; ++k)
        inputs.push_back (static_cast<float> (k * halfPi<double>));
    return inputs;
}

class SinCosAccuracy : public ::testing::TestWithParam<float>
{
};

TEST_P (SinCosAccuracy, WithinTwoUlpOfDoubleReference)
{
    const std::uint32_t seed = 20240611;
    SCOPED_TRACE (::testing::Message() << "seed " << seed);
    const std::vector<float> in = sweepInputs (seed, GetParam());
    std::vector<float> sines (in.size()), cosines (in.size());

    ASSERT_EQ (kernSinCosF32Checked (in.data(), sines.data(), cosines.data(), static_cast<int> (in.size())),
               KernelStatus::ok);

    double worstSine = 0.0, worstCosine = 0.0;
    float worstSineInput = 0.0f, worstCosineInput = 0.0f;
    for (std::size_t i = 0; i < in.size(); ++i)
    {
        const double sineError = ulpError (sines[i], std::sin (static_cast<double> (in[i])));
        const double cosineError = ulpError (cosines[i], std::cos (static_cast<double> (in[i])));
        if (sineError > worstSine)
            worstSine = sineError, worstSineInput = in[i];
        if (cosineError > worstCosine)
            worstCosine = cosineError, worstCosineInput = in[i];
    }
    EXPECT_LE (worstSine, 2.0) << "at " << worstSineInput;
    EXPECT_LE (worstCosine, 2.0) << "at " << worstCosineInput;
}

INSTANTIATE_TEST_SUITE_P (UpToMagnitude, SinCosAccuracy, ::testing::Values (10000.0f, 1e30f));

//==============================================================================
TEST (SinCos, KnownValuesAcrossBothPaths)
{
    const float in[] = { 0.0f, halfPi<float>, pi<float>, 10000.0f, 1e6f, 1e30f };
    float s[6], c[6];
    ASSERT_EQ (kernSinCosF32Checked (in, s, c, 6), KernelStatus::ok);
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (in[i]);
        EXPECT_LE (ulpError (s[i], std::sin (static_cast<double> (in[i]))), 1.0);
        EXPECT_LE (ulpError (c[i], std::cos (static_cast<double> (in[i]))), 1.0);
    }
    EXPECT_EQ (s[0], 0.0f);
    EXPECT_EQ (c[0], 1.0f);
    EXPECT_EQ (c[2], -1.0f);
}

TEST (SinCos, InfinityGivesNaNAndItsStatusWhileOthersAreWritten)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float in[] = { 1.0f, inf, 2.0f, -inf };
    float s[4], c[4];
    EXPECT_EQ (kernSinCosF32Checked (in, s, c, 4), KernelStatus::infiniteSinCosInput);
    EXPECT_TRUE (std::isnan (s[1]) && std::isnan (c[1]));
    EXPECT_TRUE (std::isnan (s[3]) && std::isnan (c[3]));
    EXPECT_FLOAT_EQ (s[0], std::sin (1.0f));
    EXPECT_FLOAT_EQ (c[2], std::cos (2.0f));
}

TEST (SinCos, NaNGivesNaNWithoutStatus)
{
    const float in[] = { std::numeric_limits<float>::quiet_NaN() };
    float s, c;
    EXPECT_EQ (kernSinCosF32Checked (in, &s, &c, 1), KernelStatus::ok);
    EXPECT_TRUE (std::isnan (s) && std::isnan (c));
}

TEST (SinCos, NegativeZeroKeepsItsSign)
{
    const float in[] = { -0.0f, std::numeric_limits<float>::denorm_min() };
    float s[2], c[2];
    ASSERT_EQ (kernSinCosF32Checked (in, s, c, 2), KernelStatus::ok);
    EXPECT_EQ (s[0], 0.0f);
    EXPECT_TRUE (std::signbit (s[0]));
    EXPECT_EQ (c[0], 1.0f);
    EXPECT_EQ (s[1], in[1]);
    EXPECT_EQ (c[1], 1.0f);
}

TEST (SinCos, ErrorsWriteNothing)
{
    const float in[] = { 1.0f };
    float s = 7.0f, c = 7.0f;
    EXPECT_EQ (kernSinCosF32Checked (nullptr, &s, &c, 1), KernelStatus::nullPointer);
    EXPECT_EQ (kernSinCosF32Checked (in, nullptr, &c, 1), KernelStatus::nullPointer);
    EXPECT_EQ (kernSinCosF32Checked (in, &s, nullptr, 1), KernelStatus::nullPointer);
    EXPECT_EQ (kernSinCosF32Checked (nullptr, nullptr, nullptr, 0), KernelStatus::nullPointer);
    EXPECT_EQ (kernSinCosF32Checked (in, &s, &c, 0), KernelStatus::badCount);
    EXPECT_EQ (s, 7.0f);
    EXPECT_EQ (c, 7.0f);
}

TEST (SinCos, InPlaceOverTheInputGivesTheSameResults)
{
    std::vector<float> in { -3.0f, 0.5f, 12.25f, 20000.0f, 1e20f };
    std::vector<float> s (in.size()), c (in.size());
    ASSERT_EQ (kernSinCosF32Checked (in.data(), s.data(), c.data(), 5), KernelStatus::ok);

    std::vector<float> inPlace = in, cosines (in.size());
    ASSERT_EQ (kernSinCosF32Checked (inPlace.data(), inPlace.data(), cosines.data(), 5), KernelStatus::ok);
    EXPECT_EQ (inPlace, s);
    EXPECT_EQ (cosines, c);
}
} // namespace
