#include "dsp/stretch/vocoder/multichannel/MCVocoderWindows.h"
#include "dsp/kernels/MathConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
struct WindowCase
{
    const char* name;
    int hop;
    int power;
};

class PowerHammingWindow : public ::testing::TestWithParam<WindowCase>
{
};

TEST_P (PowerHammingWindow, IsTheHammingWindowRaisedToThePowerTheHopAsksFor)
{
    constexpr int n = 4096;
    std::vector<float> window (n);
    buildPowerHammingWindow (window.data(), n, GetParam().hop);
    for (const int i : { 0, 1, 700, 2047, 2048, 3000, n - 1 })
    {
        const double hamming = 0.53836 - 0.46164 * std::cos (twoPi<double> * i / (n - 1));
        EXPECT_NEAR (window[static_cast<size_t> (i)], std::pow (hamming, GetParam().power), 1e-6) << i;
        EXPECT_EQ (window[static_cast<size_t> (i)], window[static_cast<size_t> (n - 1 - i)]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Hops, PowerHammingWindow,
                          ::testing::Values (WindowCase { "QuarterFrameSquares", 1024, 2 }, WindowCase { "EighthFrameCubes", 512, 3 },
                                             WindowCase { "ShortestHopCubes", 64, 3 }),
                          [] (const ::testing::TestParamInfo<WindowCase>& row) { return std::string (row.param.name); });

// Frames windowed twice and overlapped at the hop add up to 1 after normalisation: the first
// hop of the accumulator holds every frame that still overlaps it.
TEST (OlaNormalisation, MakesTwiceWindowedFramesAddUpToOne)
{
    constexpr int n = 4096;
    std::vector<float> window (n), norm (n);
    for (const int hopLength : { 1024, 1332, 500 })
    {
        buildPowerHammingWindow (window.data(), n, 1024);
        computeOlaNormalisation (norm.data(), window.data(), hopLength, n);
        for (int i = 1; i < hopLength; ++i)
        {
            double sum = 0.0;
            for (int start = i; start < n; start += hopLength)
                sum += static_cast<double> (window[static_cast<size_t> (start)]) * window[static_cast<size_t> (start)];
            // The sum runs to i + k hop = n, which wraps to window[0] (at most 0.0064^2 of about 1.5).
            ASSERT_NEAR (sum * norm[static_cast<size_t> (i)], 1.0, 1e-4) << "hop " << hopLength << " sample " << i;
        }
    }
}
} // namespace
