#include "dsp/stretch/vocoder/edges/V3StartAlignment.h"

#include "dsp/stretch/vocoder/multichannel/MCVocoderWindows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int frameSize = 4096;
constexpr int halfSize = frameSize / 2;

struct HopCase
{
    int analysisHop;
    int synthesisHop;
};

class StartAlignmentHops : public ::testing::TestWithParam<HopCase>
{
};

// Where every frame sounds, the gains are those of the steady overlap-add: frames windowed twice
// and overlapped at the synthesis hop add up to 1 (the first hop taken holds every frame that
// still overlaps it).
TEST_P (StartAlignmentHops, FramesThatSoundEverywhereAddUpToOne)
{
    const auto [ha, hs] = GetParam();
    std::vector<float> window (frameSize), input (frameSize, 0.5f);
    buildPowerHammingWindow (window.data(), frameSize, ha);
    V3StartAlignment alignment;
    alignment.init (frameSize);
    alignment.restart (window.data(), window.data(), hs);
    for (int frame = 0; frame * hs < 2 * frameSize; ++frame)
    {
        alignment.findStart (input.data(), static_cast<double> (hs) / ha, hs);
        alignment.addFrame (window.data(), window.data(), hs);
    }
    for (int i = 0; i < hs; ++i)
    {
        double sum = 0.0;
        for (int at = i; at < frameSize; at += hs)
            sum += static_cast<double> (window[static_cast<size_t> (at)]) * window[static_cast<size_t> (at)];
        ASSERT_NEAR (sum * alignment.gains()[i], 1.0, 1e-4) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Hops, StartAlignmentHops, ::testing::Values (HopCase { 1024, 512 }, HopCase { 512, 1332 }, HopCase { 512, 500 }));

// A frame whose input sounds from `start` samples after its centre on, out of silence, at a
// compression r is delayed by r start - start and silent ahead of r start; stretched, it keeps its
// placement.
TEST (V3StartAlignment, ACompressedFrameOverAStartPlaysItWhereTheStretchPutsIt)
{
    constexpr int ha = 1024, hs = 512, start = 1000;
    constexpr double ratio = static_cast<double> (hs) / ha;
    std::vector<float> window (frameSize), input (frameSize, 0.0f), frame (frameSize, 1.0f);
    buildPowerHammingWindow (window.data(), frameSize, ha);
    for (int i = halfSize + start; i < frameSize; ++i)
        input[static_cast<size_t> (i)] = 0.5f;
    V3StartAlignment alignment;
    alignment.init (frameSize);
    alignment.restart (window.data(), window.data(), hs);
    alignment.findStart (input.data(), ratio, hs);
    EXPECT_EQ (alignment.delay(), -start / 2);

    alignment.placeFrame (frame.data(), frameSize);
    // Zero-phase order: offset o from the centre lies at o, or frameSize + o when negative.
    EXPECT_EQ (frame[static_cast<size_t> (start / 2 - 40)], 0.0f);
    EXPECT_EQ (frame[static_cast<size_t> (start / 2 + 1)], 1.0f);

    alignment.reset();
    alignment.findStart (input.data(), 2.0, hs);
    EXPECT_EQ (alignment.delay(), 0);
}
} // namespace
