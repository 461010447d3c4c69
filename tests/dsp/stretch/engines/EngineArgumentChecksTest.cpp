/*
 * Pins down the limits that EngineArgumentChecks puts on sample rate, channel count, block size
 * and the two factors, each check answering with a DspStatus code. Format and block size are tried
 * on either side of their limits, and the factors run through a table whose rows carry their own
 * upper limit for the product.
 */
#include "dsp/stretch/engines/EngineArgumentChecks.h"
#include "dsp/kernels/DspStatus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace EngineArgumentChecks;
// Serves both as a bad factor and, in maxProduct, as the absence of an upper limit.
constexpr float inf = std::numeric_limits<float>::infinity();

TEST (EngineArgumentChecks, FormatLimits)
{
    EXPECT_EQ (checkFormat (44100.0, 2), DspStatus::ok);
    EXPECT_EQ (checkFormat (8000.0, 1), DspStatus::ok);
    EXPECT_EQ (checkFormat (384000.0, 48), DspStatus::ok);
    EXPECT_EQ (checkFormat (7999.0, 2), DspStatus::badSampleRate);
    EXPECT_EQ (checkFormat (384001.0, 2), DspStatus::badSampleRate);
    // Comparisons with NaN are false, so a check that only asks whether the rate is too low or too
    // high would let it through.
    EXPECT_EQ (checkFormat (NAN, 2), DspStatus::badSampleRate);
    EXPECT_EQ (checkFormat (44100.0, 0), DspStatus::badChannelCount);
    EXPECT_EQ (checkFormat (44100.0, 49), DspStatus::badChannelCount);
}

TEST (EngineArgumentChecks, BlockSizeLimits)
{
    EXPECT_EQ (checkBlockSize (1, 1024), DspStatus::ok);
    EXPECT_EQ (checkBlockSize (1024, 1024), DspStatus::ok);
    EXPECT_EQ (checkBlockSize (1025, 1024), DspStatus::badArgument);
    EXPECT_EQ (checkBlockSize (0, 1024), DspStatus::badArgument);
    // The limit is the caller's largest block: 129 is refused here, though it would pass against
    // 1024.
    EXPECT_EQ (checkBlockSize (129, 128), DspStatus::badArgument);
    EXPECT_EQ (checkBlockSize (2048, 4096), DspStatus::badArgument); // never above the engines' limit
}

struct FactorCase
{
    float stretch, pitch, maxProduct;
    int expected;
};

class EngineFactorChecks : public ::testing::TestWithParam<FactorCase>
{
};

TEST_P (EngineFactorChecks, RefusesNonNumbersAndProductsOutOfRange)
{
    const auto& c = GetParam();
    // The minimum product is 0.1 for every row; only the maximum varies.
    EXPECT_EQ (checkFactors (c.stretch, c.pitch, 0.1f, c.maxProduct), c.expected)
        << c.stretch << " x " << c.pitch;
}

// 4 x 2.5 gives exactly 10, so the upper limit itself is allowed. -1 x -1 gives 1, which is in
// range, so the signs have to be checked apart from the product. 3e38 x 3e38 is too large for a
// float but passes without an upper limit because both factors are finite, while an infinite
// factor is refused.
INSTANTIATE_TEST_SUITE_P (
    ProAndV3Ranges, EngineFactorChecks,
    ::testing::Values (FactorCase { 1.0f, 1.0f, 10.0f, DspStatus::ok },
                       FactorCase { 4.0f, 2.5f, 10.0f, DspStatus::ok },
                       FactorCase { 4.0f, 4.0f, 10.0f, DspStatus::badArgument }, // product 16, Pro family
                       FactorCase { 4.0f, 4.0f, inf, DspStatus::ok }, // V3: no upper limit
                       FactorCase { 0.25f, 0.125f, inf, DspStatus::badArgument }, // product 0.03 below minimum
                       FactorCase { NAN, 1.0f, 10.0f, DspStatus::badArgument },
                       FactorCase { 1.0f, NAN, inf, DspStatus::badArgument },
                       FactorCase { inf, 1.0f, inf, DspStatus::badArgument },
                       FactorCase { -1.0f, -1.0f, 10.0f, DspStatus::badArgument },
                       FactorCase { 0.0f, 1.0f, 10.0f, DspStatus::badArgument },
                       FactorCase { 3e38f, 3e38f, inf, DspStatus::ok }));
} // namespace
