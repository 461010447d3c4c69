/*
 * Measures the numerical error of the real FFT in each built vector level. Orders 2 to 16 are
 * compared with DftOracle in both directions and with a round trip; the SIMD levels are also
 * compared with the portable level up to order 24. The fixture creates one object per level and
 * order, and seeds its random input from the order alone, so each level sees the same data for a
 * given size.
 */
#include "dsp/vector/fft/ChrbfFFT_If.h"
#include "tests/dsp/vector/support/AtEveryLevel.h"
#include "tests/dsp/vector/support/DftOracle.h"
#include "tests/dsp/vector/support/FloatComparison.h"

#include <algorithm>

namespace
{
using vendril::test::DftOracle;
using vendril::test::randomFloats;
using vendril::test::relativeRmsError;

// About two and a half times the float machine epsilon of 1.19e-7, applied to the relative RMS
// error of a whole block rather than to single values.
constexpr double accuracyLimit = 3e-7;

struct FftCase
{
    VectorLevelBinding level;
    // Binary logarithm of the transform size: order 10 means 1024 points.
    int order;
};

// GoogleTest finds this by overload and prints it for a failing case in place of the raw bytes of
// the struct.
void PrintTo (const FftCase& c, std::ostream* os)
{
    *os << vendril::test::vectorLevelName (c.level.level) << " order " << c.order;
}

class FftAccuracy : public ::testing::TestWithParam<FftCase>
{
protected:
    void SetUp() override
    {
        VENDRIL_SKIP_LEVEL_UNLESS_SUPPORTED (GetParam().level);
        ASSERT_EQ (ops().createFft (&fft, size(), 1, 0), DspStatus::ok);
    }

    // The status is ignored because a skipped test has no object, and destroying a null pointer
    // merely reports an error.
    void TearDown() override { ops().destroyFft (&fft); }

    const VectorOpTable& ops() const { return *GetParam().level.ops; }
    int size() const { return 1 << GetParam().order; }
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
    // Random floats will do as a spectrum: the packed format holds exactly as many independent
    // real values as there are samples, so there is no symmetry to respect.
    const std::vector<float> spectrum = randomFloats (seed(), std::size_t (size()), -1.0f, 1.0f);
    std::vector<float> samples (spectrum.size());
    ASSERT_EQ (fft->inverse (samples.data(), spectrum.data()), 0);
    EXPECT_LE (relativeRmsError (samples.data(), DftOracle::inverse (spectrum)), accuracyLimit);
}

// Neither direction scales, so the round trip returns each sample times the size: at order 2 a
// sample of 0.5 comes back as 2. Both calls run in place, which covers that mode as well.
TEST_P (FftAccuracy, ForwardThenInverseMultipliesByTheSize)
{
    SCOPED_TRACE (::testing::Message() << "seed " << seed());
    const std::vector<float> samples = randomFloats (seed(), std::size_t (size()), -1.0f, 1.0f);
    std::vector<float> data = samples;
    fft->forward (data.data(), data.data());
    fft->inverse (data.data(), data.data());

    std::vector<double> scaled (samples.begin(), samples.end());
    for (auto& x : scaled)
        x *= size();
    EXPECT_LE (relativeRmsError (data.data(), scaled), accuracyLimit);
}

/** Each SIMD level's objects against the portable level's, at every order up to 24. */
class FftLevelAgreement : public FftAccuracy
{
};

// The portable object serves as the reference here. The fixture is a separate class so that its
// larger orders do not also run the oracle tests of FftAccuracy.
TEST_P (FftLevelAgreement, ForwardAndInverseMatchThePortableLevel)
{
    VENDRIL_SKIP_FFT_ORDER_UNDER_EMULATION (GetParam().order);
    const auto& levels = builtVectorLevels();
    const auto plain = std::find_if (levels.begin(), levels.end(), [] (const VectorLevelBinding& b) { return b.level == VectorLevel::plain; });
    ASSERT_NE (plain, levels.end());
    ChrbfFFT_If* portable = nullptr;
    ASSERT_EQ (plain->ops->createFft (&portable, size(), 1, 0), DspStatus::ok);
    const std::vector<float> input = randomFloats (seed(), std::size_t (size()), -1.0f, 1.0f);
    std::vector<float> expected (input.size()), actual (input.size());
    for (bool forward : { true, false })
    {
        SCOPED_TRACE (forward ? "forward" : "inverse");
        ASSERT_EQ (forward ? portable->forward (expected.data(), input.data()) : portable->inverse (expected.data(), input.data()), 0);
        ASSERT_EQ (forward ? fft->forward (actual.data(), input.data()) : fft->inverse (actual.data(), input.data()), 0);
        // The reference is widened to double only because relativeRmsError takes it in that type;
        // it keeps float precision, so the error of both levels counts against the limit.
        EXPECT_LE (relativeRmsError (actual.data(), std::vector<double> (expected.begin(), expected.end())), accuracyLimit);
    }
    plain->ops->destroyFft (&portable);
}

std::vector<FftCase> simdLevelsUpToOrder24()
{
    // The plain level is left out, as it would be compared with itself. Orders start at 2 because
    // creation refuses blocks shorter than 4 points.
    std::vector<FftCase> cases;
    for (const auto& level : builtVectorLevels())
        if (level.level != VectorLevel::plain)
            for (int order = 2; order <= 24; ++order)
                cases.push_back ({ level, order });
    return cases;
}

// GoogleTest needs names that are unique within the suite and made of letters, digits and
// underscores; the level and the order together identify a case, ending for example in "_order10".
std::string fftCaseName (const ::testing::TestParamInfo<FftCase>& testInfo)
{
    return vendril::test::vectorLevelName (testInfo.param.level.level) + "_order" + std::to_string (testInfo.param.order);
}

INSTANTIATE_TEST_SUITE_P (Levels, FftLevelAgreement, ::testing::ValuesIn (simdLevelsUpToOrder24()), fftCaseName);

// Includes the plain level, so the reference used by FftLevelAgreement is itself checked against
// the oracle, up to 65536 points.
std::vector<FftCase> everyLevelAndOrder()
{
    std::vector<FftCase> cases;
    for (const auto& level : builtVectorLevels())
        for (int order = 2; order <= 16; ++order)
            cases.push_back ({ level, order });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Levels, FftAccuracy, ::testing::ValuesIn (everyLevelAndOrder()), fftCaseName);
} // namespace
