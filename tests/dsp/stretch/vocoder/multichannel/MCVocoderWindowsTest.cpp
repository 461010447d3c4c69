/*
 * Checks the built analysis window against a closed-form Hamming curve raised to a power, for a
 * fixed frame of 4096 samples. The builder is given only the hop, so each case states the power
 * that hop must lead to.
 */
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
    // With an even length the peak falls between 2047 and 2048, which mirror each other.
    for (const int i : { 0, 1, 700, 2047, 2048, 3000, n - 1 })
    {
        const double hamming = 0.53836 - 0.46164 * std::cos (twoPi<double> * i / (n - 1));
        EXPECT_NEAR (window[static_cast<size_t> (i)], std::pow (hamming, GetParam().power), 1e-6) << i;
        // Mirrored samples must match exactly, not just within the tolerance above.
        EXPECT_EQ (window[static_cast<size_t> (i)], window[static_cast<size_t> (n - 1 - i)]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Hops, PowerHammingWindow,
                          ::testing::Values (WindowCase { "QuarterFrameSquares", 1024, 2 }, WindowCase { "EighthFrameCubes", 512, 3 },
                                             WindowCase { "ShortestHopCubes", 64, 3 }),
                          [] (const ::testing::TestParamInfo<WindowCase>& row) { return std::string (row.param.name); });

} // namespace
