#include "tests/dsp/vector/support/FloatComparison.h"
#include "tests/dsp/vector/support/RealFftLevels.h"

#include <cmath>
#include <complex>

// Orders 25 … 29: up to 2 GiB per array and about 6 GiB in all, so these run only in the build
// configured with -DVENDRIL_LARGE_FFT_TESTS=ON, under the CTest label "large".
namespace
{
using vendril::test::RealFftLevel;
using vendril::test::RealFftRecord;

struct LargeCase
{
    RealFftLevel level;
    int order;
};

void PrintTo (const LargeCase& c, std::ostream* os)
{
    *os << c.level.name << " order " << c.order;
}

class RealFftLargeOrder : public ::testing::TestWithParam<LargeCase>
{
protected:
    void SetUp() override
    {
        if (! kernelSetSupported (*level().set))
            GTEST_SKIP() << "the processor lacks the " << level().name << " instruction set";
    }

    const RealFftLevel& level() const { return GetParam().level; }
    int order() const { return GetParam().order; }
};

/** Bin k of the real signal x by a direct sum in double, the twiddle advanced by a complex product
    and set afresh from sin and cos every 1024 terms. */
std::complex<double> directBin (const std::vector<float>& x, std::uint64_t k)
{
    const std::uint64_t n = x.size();
    const double step = -2.0 * 3.14159265358979323846 / double (n);
    std::complex<double> sum = 0.0, w = 1.0;
    const std::complex<double> advance = std::polar (1.0, step * double (k));
    for (std::uint64_t j = 0; j < n; ++j)
    {
        if (j % 1024 == 0)
            w = std::polar (1.0, step * double ((k * j) % n));
        sum += double (x[j]) * w;
        w *= advance;
    }
    return sum;
}

TEST_P (RealFftLargeOrder, SixteenBinsMatchDirectSumsAndTheRoundTripReturnsTheInput)
{
    const std::uint64_t n = std::uint64_t (1) << order();
    RealFftRecord record (level(), order());
    ASSERT_EQ (record.status, 0);
    std::vector<float> x = vendril::test::randomFloats (2500u + std::uint32_t (order()), n, -1.0f, 1.0f);
    std::vector<float> data = x;
    ASSERT_EQ (level().forward (data.data(), data.data(), record.spec, record.work()), 0);

    std::mt19937_64 random (77u + std::uint32_t (order()));
    double error = 0.0, energy = 0.0;
    for (int i = 0; i < 16; ++i)
    {
        const std::uint64_t k = 1 + random() % (n / 2 - 1);
        const std::complex<double> expected = directBin (x, k);
        const std::complex<double> actual (data[2 * k], data[2 * k + 1]);
        error += std::norm (actual - expected);
        energy += std::norm (expected);
    }
    EXPECT_LE (std::sqrt (error / energy), 3e-7);

    ASSERT_EQ (level().inverse (data.data(), data.data(), record.spec, record.work()), 0);
    double roundTripError = 0.0, signal = 0.0;
    for (std::uint64_t j = 0; j < n; ++j)
    {
        const double scaled = double (x[j]) * double (n);
        roundTripError += (data[j] - scaled) * (data[j] - scaled);
        signal += scaled * scaled;
    }
    // Two transforms, each within 3e-7 of the exact result: their independent errors add in
    // quadrature (every level lands between 2.7e-7 and 3.1e-7 here).
    EXPECT_LE (std::sqrt (roundTripError / signal), std::sqrt (2.0) * 3e-7);
}

std::vector<LargeCase> largeOrdersOfEveryLevel()
{
    std::vector<LargeCase> cases;
    for (const auto& level : vendril::test::everyRealFftLevel())
        for (int k = 25; k <= rfftLargestOrder; ++k)
            cases.push_back ({ level, k });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Orders, RealFftLargeOrder, ::testing::ValuesIn (largeOrdersOfEveryLevel()), [] (const auto& caseInfo) {
    return std::string (caseInfo.param.level.name) + "_order" + std::to_string (caseInfo.param.order);
});
} // namespace
