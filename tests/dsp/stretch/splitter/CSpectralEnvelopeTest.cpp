/*
 * Checks the spectral envelope that compute draws over a magnitude spectrum, and the limits on its
 * size and order. compute reads envelopeSize / 2 magnitudes, writes two equal floats per bin and
 * returns the number of passes it took. The tests use flat, silent and random spectra, where the
 * envelope may lie at most 1 below the spectrum in natural log. The last test covers the V3
 * variant's starting order and lifter length.
 */
#include "dsp/stretch/splitter/CSpectralEnvelope.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/psola/PsolaLimits.h"
#include "dsp/stretch/splitter/CSpectralEnvelopeV3.h"
#include "tests/dsp/stretch/support/PsolaTestSignals.h"
#include "tests/dsp/stretch/support/V3TestSupport.h"
#include "tests/dsp/support/ScopedDspMemory.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int envelopeSize = 1024;

// The order goes through setOrder and its clamp, so callers may pass values out of range, such as
// 1000, and read back what was kept.
std::unique_ptr<CSpectralEnvelope> makeEnvelope (int order)
{
    CSpectralEnvelope* created = nullptr;
    EXPECT_EQ (createSpectralEnvelope (&created, envelopeSize), DspStatus::ok);
    created->setOrder (order);
    return std::unique_ptr<CSpectralEnvelope> (created);
}

// envelopeSize / 2 magnitudes in an array of envelopeSize floats.
std::vector<float> magnitudes (float value)
{
    std::vector<float> m (envelopeSize, 0.0f);
    std::fill (m.begin(), m.begin() + envelopeSize / 2, value);
    return m;
}

TEST (CSpectralEnvelopeTest, AFlatSpectrumGivesAFlatEnvelopeInOnePass)
{
    auto envelope = makeEnvelope (128);
    auto m = magnitudes (0.37f);
    std::vector<float> e (envelopeSize);
    EXPECT_EQ (envelope->compute (m.data(), e.data()), 1);
    // Dividing by the expected level makes the tolerance relative. The loop covers all 1024
    // floats, thus both copies of each of the 512 bins.
    for (int i = 0; i < envelopeSize; ++i)
        ASSERT_NEAR (e[static_cast<size_t> (i)] / 0.37f, 1.0f, 1e-5f) << i;
}

// The logarithm of zero is not finite, so silent bins have to come out at envelopeFloor. The ratio
// is compared because an absolute tolerance would say little about so small a value.
TEST (CSpectralEnvelopeTest, SilenceGivesTheFloor)
{
    auto envelope = makeEnvelope (128);
    auto m = magnitudes (0.0f);
    std::vector<float> e (envelopeSize);
    envelope->compute (m.data(), e.data());
    for (int i = 0; i < envelopeSize; ++i)
        ASSERT_NEAR (e[static_cast<size_t> (i)] / PsolaLimits::envelopeFloor, 1.0f, 1e-4f) << i;
}

class CSpectralEnvelopeRandomTest : public ::testing::TestWithParam<int>
{
};

TEST_P (CSpectralEnvelopeRandomTest, LiesWithinTheThresholdBelowEveryBinOfRandomSpectra)
{
    const int order = GetParam();
    auto envelope = makeEnvelope (order);
    for (std::uint32_t seed = 1; seed <= 20; ++seed)
    {
        // Log-normal magnitudes over 60 dB, with a few sharp peaks.
        std::mt19937 generator (seed);
        std::normal_distribution<float> logValue (-3.0f, 1.5f);
        auto m = magnitudes (0.0f);
        for (int k = 0; k < envelopeSize / 2; ++k)
            m[static_cast<size_t> (k)] = std::exp (logValue (generator));
        // Six bins (10, 107, 204, 301, 398, 495) are raised to 5, about 100 times the median of
        // exp (-3) = 0.05, so that a smooth curve has to climb towards isolated peaks.
        for (int k = 10; k < envelopeSize / 2; k += 97)
            m[static_cast<size_t> (k)] = 5.0f;
        // compute takes a writable pointer, so the comparison uses a copy that it cannot touch.
        const std::vector<float> original (m.begin(), m.begin() + envelopeSize / 2);

        std::vector<float> e (envelopeSize);
        const int passes = envelope->compute (m.data(), e.data());
        // Staying under the limit shows that the iteration ended by itself and was not cut off.
        EXPECT_LT (passes, PsolaLimits::maxEnvelopePasses) << "seed " << seed;
        for (int k = 0; k < envelopeSize / 2; ++k)
        {
            // For a peak of 5, ln 5 - 1 = 0.609, so the envelope must reach at least exp (0.609) =
            // 1.84 there. The extra 1e-4 allows for float rounding.
            ASSERT_GE (std::log (e[static_cast<size_t> (2 * k)]), std::log (original[static_cast<size_t> (k)]) - 1.0f - 1e-4f)
                << "seed " << seed << " bin " << k;
            ASSERT_EQ (e[static_cast<size_t> (2 * k)], e[static_cast<size_t> (2 * k + 1)]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Orders, CSpectralEnvelopeRandomTest, ::testing::Values (16, 64, 128, 256, 512));

TEST (CSpectralEnvelopeTest, OrderZeroTerminatesAtThePassLimit)
{
    auto envelope = makeEnvelope (0);
    auto m = magnitudes (100.0f); // ln 100 > 1: the flat zero curve never catches up
    std::vector<float> e (envelopeSize);
    EXPECT_EQ (envelope->compute (m.data(), e.data()), PsolaLimits::maxEnvelopePasses);
    // A log curve of zero is exp (0) = 1 in magnitude.
    EXPECT_FLOAT_EQ (e[5], 1.0f);
}

TEST (CSpectralEnvelopeTest, OrdersAreClampedToHalfTheSize)
{
    auto envelope = makeEnvelope (1000);
    EXPECT_EQ (envelope->getOrder(), 512);
    envelope->setOrder (-3);
    EXPECT_EQ (envelope->getOrder(), 0);
    EXPECT_EQ (makeEnvelope (envelopeSize / 16)->getOrder(), 64);
}

TEST (CSpectralEnvelopeTest, ComputeAllocatesNothing)
{
    auto envelope = makeEnvelope (128);
    auto m = magnitudes (0.0f);
    const auto noise = v3test::whiteNoise (envelopeSize / 2, 6, 1.0f);
    for (int k = 0; k < envelopeSize / 2; ++k)
        m[static_cast<size_t> (k)] = std::fabs (noise[static_cast<size_t> (k)]);
    std::vector<float> e (envelopeSize);
    // The counters start after the envelope and both buffers exist, so that just the compute call
    // is measured.
    vendril::test::ScopedAllocationCount heap;
    vendril::test::ScopedDspMemory dsp;
    envelope->compute (m.data(), e.data());
    EXPECT_EQ (heap.count(), 0);
    EXPECT_EQ (dsp.requests(), 0);
}

TEST (CSpectralEnvelopeTest, RefusesSizesThatAreNotPowersOfTwo)
{
    CSpectralEnvelope* created = nullptr;
    EXPECT_EQ (createSpectralEnvelope (&created, 1000), DspStatus::badArgument);
    // 4 is a power of two and is still refused, so there is a minimum size as well.
    EXPECT_EQ (createSpectralEnvelope (&created, 4), DspStatus::badArgument);
    EXPECT_EQ (created, nullptr);
}

// 1024 / 32 gives order 32 and a lifter of 2 x 32 = 64. A request of 10000 is cut so that the
// lifter is no longer than the envelope size, 1024.
TEST (CSpectralEnvelopeV3Test, StartsAtOrderLOver32AndReportsItsLifterLength)
{
    CSpectralEnvelopeV3* created = nullptr;
    ASSERT_EQ (createSpectralEnvelopeV3 (&created, envelopeSize), DspStatus::ok);
    std::unique_ptr<CSpectralEnvelopeV3> envelope (created);
    EXPECT_EQ (envelope->getOrder(), 32);
    EXPECT_EQ (envelope->getLifterLength(), 64);
    envelope->setOrder (10000);
    EXPECT_EQ (envelope->getLifterLength(), envelopeSize);
}
} // namespace
