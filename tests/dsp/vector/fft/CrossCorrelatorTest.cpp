/*
 * Tests the FFT-based cross-correlator at the vector levels against a plain double-precision sum.
 * A test creates the object through the level's operation table for a maximum length, runs it on
 * signal pairs up to that length, and checks the output, the peak value and the peak's encoded
 * position. Other tests cover refused arguments, normalisation, and memory use during creation and
 * processing. The fixture owns one correlator at a time and destroys it after the test.
 */
#include "dsp/vector/fft/ChrbfCcf_If.h"
#include "tests/dsp/support/ScopedDspMemory.h"
#include "tests/dsp/vector/support/AtEveryLevel.h"
#include "tests/dsp/vector/support/FloatComparison.h"
#include "tests/support/AllocationCounter.h"

#include <cmath>

namespace
{
using vendril::test::randomFloats;

/** The output layout of the correlator computed directly: w − 1 negative lags, then the lags
    0 to Lx + Ly − 1 − w, with r(k) = Σ x[m + k] · y[m]. */
std::vector<double> directCorrelation (const std::vector<float>& x, const std::vector<float>& y)
{
    // With w = min(lx, ly) the result has lx + ly − 1 values. For x = {1, 2, 3} and y = {1}, w is
    // 1 and the lags 0 to 2 give 1, 2, 3. For x = {1} and y = {1, 1} the lags are 0 and 1, giving
    // 1, 0; the product at lag −1 is left out.
    const int lx = int (x.size()), ly = int (y.size()), w = std::min (lx, ly);
    std::vector<double> out;
    for (int lag = -(w - 1); lag <= lx + ly - 1 - w; ++lag)
    {
        double sum = 0.0;
        // Samples of x outside its length count as zero, so those terms are skipped.
        for (int m = 0; m < ly; ++m)
            if (m + lag >= 0 && m + lag < lx)
                sum += double (x[std::size_t (m + lag)]) * y[std::size_t (m)];
        out.push_back (sum);
    }
    return out;
}

class CrossCorrelator : public vendril::test::AtEveryLevel
{
protected:
    // The pointer is null when a test made no correlator or destroyed it itself. Destroying a null
    // pointer reports badArgument, hence the check.
    void TearDown() override
    {
        if (correlator != nullptr)
        {
            EXPECT_EQ (ops().destroyCrossCorrelation (&correlator), DspStatus::ok);
        }
    }

    // Overwrites the fixture's pointer, so a test that calls this repeatedly must destroy the
    // previous correlator first.
    ChrbfCcf_If* make (int maxLength, int normalise = 0)
    {
        EXPECT_EQ (ops().createCrossCorrelation (&correlator, maxLength, normalise), DspStatus::ok);
        return correlator;
    }

    std::vector<float> run (const std::vector<float>& x, const std::vector<float>& y, int* result = nullptr)
    {
        // The filler 123 makes an output element that process fails to write stand out.
        std::vector<float> out (x.size() + y.size() - 1, 123.0f);
        const int lengths[2] { int (x.size()), int (y.size()) };
        const int r = correlator->process (out.data(), x.data(), y.data(), lengths);
        if (result != nullptr)
            *result = r;
        return out;
    }

    ChrbfCcf_If* correlator = nullptr;
};

// The size is the smallest power of two not below twice the length: 128 gives exactly 256, while
// 129 needs 258 and so gets 512. Two signals of length n have 2n − 1 lags, which therefore fit
// without wrapping round.
TEST_P (CrossCorrelator, FftSizeIsThePowerOfTwoAboveTwiceTheLength)
{
    const int cases[][2] = { { 100, 256 }, { 128, 256 }, { 129, 512 }, { 2, 4 }, { 3, 8 } };
    for (const auto& c : cases)
    {
        make (c[0]);
        EXPECT_EQ (correlator->getFftSize(), c[1]) << c[0];
        ops().destroyCrossCorrelation (&correlator);
    }
}

TEST_P (CrossCorrelator, CreationRefusesLengthsItCannotServe)
{
    ChrbfCcf_If* made = nullptr;
    // Length 1 would need a 2-point FFT, which no level provides.
    for (const int maxLength : { 1, 0, -5, 1 << 29 })
    {
        EXPECT_EQ (ops().createCrossCorrelation (&made, maxLength, 0), DspStatus::badArgument) << maxLength;
        EXPECT_EQ (made, nullptr);
    }
    // The address of the pointer is itself checked, and destroying a null object is an error
    // rather than a no-op.
    EXPECT_EQ (ops().createCrossCorrelation (nullptr, 8, 0), DspStatus::badArgument);
    EXPECT_EQ (ops().destroyCrossCorrelation (&made), DspStatus::badArgument);
}

TEST_P (CrossCorrelator, ShortYGivesThePositiveLagsAndFindsThePeak)
{
    make (3);
    int result = -1;
    const auto out = run ({ 1, 2, 3 }, { 1 }, &result);
    EXPECT_NEAR (out[0], 1.0f, 1e-6);
    EXPECT_NEAR (out[1], 2.0f, 1e-6);
    EXPECT_NEAR (out[2], 3.0f, 1e-6);
    // Here w is 1, so the peak at lag 2 is not below lag w − 1 = 0. The result is then 1 and the
    // index is the lag minus w − 1, which is 2.
    EXPECT_EQ (result, 1);
    EXPECT_EQ (correlator->getPeakIndex(), 2);
    EXPECT_NEAR (correlator->getPeakValue(), 3.0f, 1e-6);
}

TEST_P (CrossCorrelator, ShortXOmitsTheLagsBelowMinusItsLength)
{
    make (2);
    const auto out = run ({ 1 }, { 1, 1 });
    EXPECT_NEAR (out[0], 1.0f, 1e-6);
    EXPECT_NEAR (out[1], 0.0f, 1e-6);
}

// The raw sums at lags −1, 0 and 1 are −1, 2 and −1. Each is divided by 4.
TEST_P (CrossCorrelator, NormalisesByTheSpreadOfBothSignals)
{
    make (2, 1);
    const auto out = run ({ 1, -1 }, { 1, -1 });
    EXPECT_NEAR (out[0], -0.25f, 1e-6);
    EXPECT_NEAR (out[1], 0.5f, 1e-6);
    EXPECT_NEAR (out[2], -0.25f, 1e-6);
}

// The pairs are a single-sample x, a single-sample y and a constant x. Dividing by their spread
// would mean dividing by zero; the output must instead be written as exact zeros, replacing the
// filler.
TEST_P (CrossCorrelator, WithoutASpreadNormalisedValuesAreZero)
{
    make (4, 1);
    for (const auto& xy : { std::pair<std::vector<float>, std::vector<float>> { { 2 }, { 1, 3 } },
                            { { 1, 2, 3 }, { 5 } },
                            { { 1, 1, 1 }, { 1, 2, 3 } } })
    {
        const auto out = run (xy.first, xy.second);
        for (const float v : out)
            EXPECT_EQ (v, 0.0f);
    }
}

TEST_P (CrossCorrelator, NullOutputComputesOnlyThePeak)
{
    make (4);
    const std::vector<float> x { 0, 0, 1, 0 }, y { 1, 0, 0, 0 };
    const int lengths[2] { 4, 4 };
    // The peak at lag 2 lies below lag w − 1 = 3: position 2 + 8 − 3 = 7, and the result 0.
    EXPECT_EQ (correlator->process (nullptr, x.data(), y.data(), lengths), 0);
    EXPECT_EQ (correlator->getPeakIndex(), 7);
    EXPECT_NEAR (correlator->getPeakValue(), 1.0f, 1e-6);
}

TEST_P (CrossCorrelator, EveryLengthUpToSixtyFourMatchesTheDirectSum)
{
    const std::uint32_t seed = 64;
    SCOPED_TRACE (::testing::Message() << "seed " << seed);
    // One object serves all the length pairs, so anything left over from a longer pair would spoil
    // a shorter one.
    make (64);
    // Where lx is a multiple of 7, ly takes each length from 1 to 64; otherwise it steps by 9 (1,
    // 10, 19 and so on) to limit the running time.
    for (int lx = 1; lx <= 64; ++lx)
        for (int ly = 1; ly <= 64; ly += (lx % 7 == 0 ? 1 : 9))
        {
            // The seeds for x run from 65 to 128 and those for y from 165 to 228, so the two
            // signals never share a seed.
            const auto x = randomFloats (seed + std::uint32_t (lx), std::size_t (lx), -1.0f, 1.0f);
            const auto y = randomFloats (seed + 100 + std::uint32_t (ly), std::size_t (ly), -1.0f, 1.0f);
            int result = -1;
            const auto out = run (x, y, &result);
            const auto expected = directCorrelation (x, y);
            for (std::size_t i = 0; i < expected.size(); ++i)
                ASSERT_NEAR (out[i], expected[i], 1e-5) << lx << " x " << ly << " at " << i;

            // The peak over the lags 0 to fftSize/2 − 1, reported relative to the output layout.
            const int w = std::min (lx, ly);
            // Lag 0 sits at position w − 1 of the output layout, so the search starts there.
            const auto peak = std::max_element (expected.begin() + (w - 1), expected.end());
            const int peakLag = int (peak - expected.begin()) - (w - 1);
            // A tie has no single right position. A maximum near or below zero could lose to the
            // lags beyond the longer signal, where the sum is zero.
            if (*peak > 1e-3 && std::count (expected.begin() + (w - 1), expected.end(), *peak) == 1)
            {
                const int fftSize = correlator->getFftSize();
                // Undoes the encoding. With two signals of length 4 and an FFT size of 128, a peak
                // at lag 2 is reported as index 127 with result 0, and 127 + 3 − 128 = 2.
                EXPECT_EQ (correlator->getPeakIndex() + (w - 1) - (result != 0 ? 0 : fftSize), peakLag)
                    << lx << " x " << ly;
            }
        }
}

// Each maximum length gets its own object, used with both signals at full length and with either
// one cut to a single sample.
TEST_P (CrossCorrelator, EveryMaximumLengthServesItsExtremeLengths)
{
    for (int maxLength = 2; maxLength <= 64; ++maxLength)
    {
        make (maxLength);
        for (const auto& lengths : { std::pair<int, int> { maxLength, maxLength }, { 1, maxLength }, { maxLength, 1 } })
        {
            const auto x = randomFloats (1, std::size_t (lengths.first), -1.0f, 1.0f);
            const auto y = randomFloats (2, std::size_t (lengths.second), -1.0f, 1.0f);
            const auto out = run (x, y);
            const auto expected = directCorrelation (x, y);
            for (std::size_t i = 0; i < expected.size(); ++i)
                ASSERT_NEAR (out[i], expected[i], 1e-5) << maxLength;
        }
        ops().destroyCrossCorrelation (&correlator);
    }
}

TEST_P (CrossCorrelator, ProcessAllocatesNothing)
{
    make (512, 1);
    const auto x = randomFloats (3, 512, -1.0f, 1.0f);
    const auto y = randomFloats (4, 300, -1.0f, 1.0f);
    // 512 + 300 − 1 = 811 output values.
    std::vector<float> out (811);
    const int lengths[2] { 512, 300 };
    // A first call before the counters start, so that only repeated processing is measured.
    correlator->process (out.data(), x.data(), y.data(), lengths);

    const vendril::test::ScopedAllocationCount heap;
    const vendril::test::ScopedDspMemory dspMemory;
    correlator->process (out.data(), x.data(), y.data(), lengths);
    EXPECT_EQ (heap.count(), 0u);
    EXPECT_EQ (dspMemory.requests(), 0);
}

VENDRIL_INSTANTIATE_AT_EVERY_LEVEL (CrossCorrelator);

// The first allocation fails, then the second, and so on up to the seventh. Each pass must throw,
// so the test also requires creation to make at least seven requests; a change that lowers this
// number has to lower the loop bound too.
TEST (CrossCorrelatorCreation, AnAllocationFailureAtAnyStepThrowsAndLeaksNothing)
{
    for (int succeeding = 0; succeeding < 7; ++succeeding)
    {
        SCOPED_TRACE (succeeding);
        vendril::test::ScopedDspMemory memory;
        memory.failAfter (succeeding);
        ChrbfCcf_If* correlator = nullptr;
        EXPECT_THROW (createCrossCorrelation_all (&correlator, 100, 0), std::bad_alloc);
        EXPECT_EQ (correlator, nullptr);
        EXPECT_EQ (memory.liveBlocks(), 0);
    }
}
} // namespace
