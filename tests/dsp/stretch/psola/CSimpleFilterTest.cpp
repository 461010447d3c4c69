/*
 * Checks a two-tap FIR and a one-pole IIR filter against outputs worked out by hand or recomputed
 * in the test. The main tests split six samples over two process calls, so the second call has to
 * continue from what the filter kept of the first. The factories hand back a raw pointer, which
 * the test then owns.
 */
#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/psola/CSimpleFIRFilter.h"
#include "dsp/stretch/psola/CSimpleIIRFilter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The two onset filters of the PSOLA analysis: their difference equations, state kept across
// calls, and in-place use.
namespace
{
const std::vector<float> filterInput { 1.0f, 0.0f, -2.0f, 4.0f, 0.5f, 0.0f };

TEST (CSimpleFIRFilterTest, ComputesTheScaledFirstDifferenceAcrossCalls)
{
    CSimpleFIRFilter* created = nullptr;
    ASSERT_EQ (createFirFilter (&created, -0.5f), DspStatus::ok);
    std::unique_ptr<CSimpleFIRFilter> filter (created);

    std::vector<float> y (filterInput.size());
    filter->process (filterInput.data(), y.data(), 2);
    filter->process (filterInput.data() + 2, y.data() + 2, 4);
    // With -0.5 each output is 0.5 x[n] - 0.5 x[n-1], the sample before the first counting as
    // zero: the fourth is 0.5 * 4 + 0.5 * 2 = 3. These values are exact in binary, so whole
    // vectors can be compared with ==.
    const std::vector<float> expected { 0.5f, -0.5f, -1.0f, 3.0f, -1.75f, -0.25f };
    EXPECT_EQ (y, expected);

    filter->reset();
    std::vector<float> inPlace = filterInput;
    filter->process (inPlace.data(), inPlace.data(), static_cast<int> (inPlace.size()));
    EXPECT_EQ (inPlace, expected);
}

TEST (CSimpleFIRFilterTest, AnyCoefficientWeighsTheCurrentSampleByOneMinusItsMagnitude)
{
    CSimpleFIRFilter filter (0.25f);
    std::vector<float> y (2);
    filter.process (filterInput.data(), y.data(), 2);
    EXPECT_FLOAT_EQ (y[0], 0.75f);
    EXPECT_FLOAT_EQ (y[1], 0.25f);
}

TEST (CSimpleIIRFilterTest, ComputesTheOnePoleLowPassWithItsOffsetAcrossCalls)
{
    CSimpleIIRFilter* created = nullptr;
    ASSERT_EQ (createIirFilter (&created, -0.9f), DspStatus::ok);
    std::unique_ptr<CSimpleIIRFilter> filter (created);

    std::vector<float> y (filterInput.size());
    filter->process (filterInput.data(), y.data(), 3);
    // The first call ends on -0.119, so the fourth output is 0.4 - 0.1071 = 0.2929; a state lost
    // between the calls would give 0.4.
    filter->process (filterInput.data() + 3, y.data() + 3, 3);
    float state = 0.0f;
    for (size_t i = 0; i < filterInput.size(); ++i)
    {
        state = 0.1f * filterInput[i] + 0.9f * state + 1e-24f;
        EXPECT_FLOAT_EQ (y[i], state) << i;
    }
}

TEST (CSimpleIIRFilterTest, SilenceSettlesOnTheDenormalOffsetNotOnZero)
{
    CSimpleIIRFilter filter (-0.9f);
    std::vector<float> silence (2000, 0.0f);
    filter.process (silence.data(), silence.data(), 2000);
    // y = 0.9 y + 1e-24 settles at 1e-23, far above the denormal range.
    EXPECT_NEAR (silence.back(), 1e-23f, 1e-27f);
}
} // namespace
