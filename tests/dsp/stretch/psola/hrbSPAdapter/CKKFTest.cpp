#include "dsp/stretch/psola/hrbSPAdapter/CKKF.h"

#include "dsp/kernels/DspStatus.h"
#include "tests/dsp/stretch/support/PsolaTestSignals.h"
#include "tests/dsp/stretch/support/V3TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
constexpr int size = 256;

std::unique_ptr<hrbSPAdapter::CKKF> makeCorrelator()
{
    hrbSPAdapter::CKKF* created = nullptr;
    EXPECT_EQ (createKkf (&created, size), DspStatus::ok);
    return std::unique_ptr<hrbSPAdapter::CKKF> (created);
}

class CKKFDelayTest : public ::testing::TestWithParam<int>
{
};

TEST_P (CKKFDelayTest, PeaksAtTheDelayOfANoiseCopy)
{
    const int delay = GetParam();
    const auto signal = v3test::whiteNoise (1000, 17);
    // y runs `delay` samples ahead of x, so x[m + delay] lines up with y[m].
    const float* x = signal.data() + 300;
    const float* y = signal.data() + 300 + delay;
    auto kkf = makeCorrelator();
    kkf->correlate (x, y, size / 2, size / 2);
    EXPECT_EQ (kkf->findPeak (size / 2, 0, size / 2), delay);
    // a window around another lag that still holds the peak finds it too
    EXPECT_EQ (kkf->findPeak (size / 2, delay + 10, 12), delay);
}

INSTANTIATE_TEST_SUITE_P (Delays, CKKFDelayTest, ::testing::Values (-60, -1, 0, 1, 37, 100));

// A sine against itself half a segment later: the lag where the two parts match is exactly one
// period off the half segment. The plain sum peaks up to a few samples nearer lag 0 (its weight
// falls with the overlap); the refined peak, searched around it, lies on the period.
class CKKFRefineTest : public ::testing::TestWithParam<int>
{
};

TEST_P (CKKFRefineTest, TheEnergyMatchLiesOnThePeriod)
{
    const int period = GetParam();
    const int length = size / 2;
    const int expected = length / 2 - period;
    const auto tone = v3test::sine (3 * length, 44100.0 / period, 44100.0);
    const float* x = tone.data() + 11;
    const float* y = x + length / 2;
    auto kkf = makeCorrelator();
    kkf->correlate (x, y, length, length);
    const int plain = kkf->findPeak (length, expected, period / 4);
    EXPECT_EQ (kkf->refinePeak (x, y, plain, period / 4, length), expected) << "plain peak " << plain;
    // A lag limit below the match cuts the window: the best lag left is the limit's last one.
    if (expected > 1)
    {
        EXPECT_EQ (kkf->refinePeak (x, y, expected + 2, 4, expected), expected - 1);
    }
}

INSTANTIATE_TEST_SUITE_P (Periods, CKKFRefineTest, ::testing::Values (37, 50, 90));

TEST (CKKFTest, RefiningWithoutEnergyKeepsTheLag)
{
    const std::vector<float> zeros (size / 2, 0.0f);
    auto kkf = makeCorrelator();
    kkf->correlate (zeros.data(), zeros.data(), size / 2, size / 2);
    EXPECT_EQ (kkf->refinePeak (zeros.data(), zeros.data(), 9, 5, size / 2), 9);
}

TEST (CKKFTest, LaysLagZeroAtTheMiddleAndZeroesMissingLags)
{
    const std::vector<float> x { 1.0f, 2.0f, 3.0f };
    const std::vector<float> y { 1.0f, 0.0f, -1.0f, 2.0f };
    auto kkf = makeCorrelator();
    kkf->correlate (x.data(), y.data(), 3, 4);
    const float* r = kkf->result();
    const int mid = size / 2;
    // N r(k) with r(k) = sum x[m + k] y[m]
    EXPECT_NEAR (r[mid], size * (1.0f * 1 + 3.0f * -1), 1e-3);
    EXPECT_NEAR (r[mid + 1], size * (2.0f * 1 + 0.0f), 1e-3);
    EXPECT_NEAR (r[mid - 1], size * (1.0f * 0 + 2.0f * -1 + 3.0f * 2), 1e-3);
    EXPECT_NEAR (r[mid - 2], size * (1.0f * -1 + 2.0f * 2), 1e-3);
    EXPECT_EQ (r[mid - 3], 0.0f);
    EXPECT_EQ (r[mid + 4], 0.0f);
    EXPECT_EQ (r[0], 0.0f);
}

TEST (CKKFTest, FallsBackToTheCentreWithoutAPositiveValue)
{
    auto kkf = makeCorrelator();
    const std::vector<float> zeros (size / 2, 0.0f);
    kkf->correlate (zeros.data(), zeros.data(), size / 2, size / 2);
    EXPECT_EQ (kkf->findPeak (size / 2, 7, 20), 7);
}

TEST (CKKFTest, AWindowOutsideTheResultFallsBackToTheCentre)
{
    const auto signal = v3test::whiteNoise (size, 3);
    auto kkf = makeCorrelator();
    kkf->correlate (signal.data(), signal.data(), size / 2, size / 2);
    // A lag limit beyond the result lets the window lie wholly below index 0.
    EXPECT_EQ (kkf->findPeak (3 * size, -2 * size, 4), -2 * size);
    EXPECT_EQ (kkf->findPeak (size / 2, 0, size / 2), 0);
}

TEST (CKKFTest, AWindowIsMovedInsideTheLagLimitKeepingItsWidth)
{
    const auto signal = v3test::whiteNoise (1000, 9);
    auto kkf = makeCorrelator();
    kkf->correlate (signal.data() + 300, signal.data() + 310, size / 2, size / 2);
    ASSERT_EQ (kkf->findPeak (size / 2, 0, size / 2), 10);

    // 105 .. 135 moves down to 97 .. 127 (the limit is maxLag - 1), so the peak at 10 stays out
    const int high = kkf->findPeak (size / 2, 120, 15);
    EXPECT_GE (high, 97);
    EXPECT_LE (high, 127);
    // -155 .. -125 moves up to -129 .. -99
    const int low = kkf->findPeak (size / 2, -140, 15);
    EXPECT_GE (low, -129);
    EXPECT_LE (low, -99);
}

TEST (CKKFTest, LengthsBeyondHalfTheSizeGiveAnEmptyResult)
{
    const auto signal = v3test::whiteNoise (size, 4);
    auto kkf = makeCorrelator();
    kkf->correlate (signal.data(), signal.data(), size / 2 + 1, 10);
    for (int i = 0; i < size; ++i)
        ASSERT_EQ (kkf->result()[i], 0.0f) << i;
    EXPECT_EQ (kkf->findPeak (size / 2, 3, 10), 3);
}

TEST (CKKFTest, CreationRefusesTooSmallSizes)
{
    hrbSPAdapter::CKKF* created = nullptr;
    EXPECT_EQ (createKkf (&created, 2), DspStatus::badArgument);
    EXPECT_EQ (created, nullptr);
}
} // namespace
