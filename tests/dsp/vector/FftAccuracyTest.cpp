/*
 * Measures the FFT of each built vector level against a reference DFT, by relative RMS error, for
 * sizes 4 to 65536. Each test case creates its own FFT object in SetUp through the level's
 * function table and destroys it through the same table. The inputs are seeded random floats, so a
 * failure can be repeated.
 */
#include "dsp/vector/fft/ChrbfFFT_If.h"
#include "tests/dsp/vector/AtEveryLevel.h"
#include "tests/dsp/vector/DftOracle.h"
#include "tests/dsp/vector/FloatComparison.h"

namespace
{
using vendril::test::DftOracle;
using vendril::test::randomFloats;
using vendril::test::relativeRmsError;

constexpr double accuracyLimit = 3e-7;

struct FftCase
{
    VectorLevelBinding level;
    int order;
};

void PrintTo (const FftCase& c, std::ostream* os)
{
    *os << vendril::test::vectorLevelName (c.level.level) << " order " << c.order;
}

class FftAccuracy : public ::testing::TestWithParam<FftCase>
{
protected:
    void SetUp() override
    {
        // Must come first: an unsupported level has to be skipped before its functions are called.
        VENDRIL_SKIP_LEVEL_UNLESS_SUPPORTED (GetParam().level);
        selectVectorLevel (-1);
        ASSERT_EQ (ops().createFft (&fft, size(), 1, 0), DspStatus::ok);
    }

    // GoogleTest also calls this after a skipped SetUp, when fft is still null.
    void TearDown() override { ops().destroyFft (&fft); }

    const VectorOpTable& ops() const { return *GetParam().level.ops; }
    int size() const { return 1 << GetParam().order; }
    // Depends on the order alone, so each level gets the same input: order 2 uses seed 1002, order
    // 16 uses 1016.
    std::uint32_t seed() const { return 1000u + std::uint32_t (GetParam().order); }

    ChrbfFFT_If* fft = nullptr;
};

TEST_P (FftAccuracy, ForwardMatchesTheOracle)
{
    SCOPED_TRACE (::testing::Message() << "seed " << seed());
    const std::vector<float> samples = randomFloats (seed(), std::size_t (size()), -1.0f, 1.0f);
    std::vector<float> spectrum (samples.size());
    ASSERT_EQ (fft->forward (spectrum.data(), samples.data()), 0);
    EXPECT_LE (relativeRmsError (spectrum.data(), DftOracle::forward (samples)), accuracyLimit);
}

TEST_P (FftAccuracy, InverseMatchesTheOracle)
{
    SCOPED_TRACE (::testing::Message() << "seed " << seed());
    const std::vector<float> spectrum = randomFloats (seed(), std::size_t (size()), -1.0f, 1.0f);
    std::vector<float> samples (spectrum.size());
    ASSERT_EQ (fft->inverse (samples.data(), spectrum.data()), 0);
    EXPECT_LE (relativeRmsError (samples.data(), DftOracle::inverse (spectrum)), accuracyLimit);
}

TEST_P (FftAccuracy, ForwardThenInverseMultipliesByTheSize)
{
    SCOPED_TRACE (::testing::Message() << "seed " << seed());
    const std::vector<float> samples = randomFloats (seed(), std::size_t (size()), -1.0f, 1.0f);
    std::vector<float> data = samples;
    // Both calls overwrite their input, which also covers in-place use. Neither direction is
    // scaled, so the round trip gains a factor of the size: at order 3 a sample of 0.5 should
    // return as 4.
    fft->forward (data.data(), data.data());
    fft->inverse (data.data(), data.data());

    std::vector<double> scaled (samples.begin(), samples.end());
    for (auto& x : scaled)
        x *= size();
    EXPECT_LE (relativeRmsError (data.data(), scaled), accuracyLimit);
}

std::vector<FftCase> everyLevelAndOrder()
{
    std::vector<FftCase> cases;
    for (const auto& level : builtVectorLevels())
        for (int order = 2; order <= 16; ++order)
            cases.push_back ({ level, order });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Levels, FftAccuracy, ::testing::ValuesIn (everyLevelAndOrder()),
                          [] (const auto& testInfo) {
                              return vendril::test::vectorLevelName (testInfo.param.level.level) + "_order"
                                     + std::to_string (testInfo.param.order);
                          });
} // namespace
