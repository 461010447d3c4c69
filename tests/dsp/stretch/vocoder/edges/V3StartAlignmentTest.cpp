#include "dsp/stretch/vocoder/edges/V3StartAlignment.h"

#include "dsp/stretch/vocoder/multichannel/MCVocoderWindows.h"

#include <gtest/gtest.h>

#include <algorithm>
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
        alignment.findStart (input.data(), static_cast<double> (hs) / ha, hs, ha);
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

// A frame whose input sounds from `start` samples from its centre on, out of silence. Compressed,
// or stretched with the start at or after the centre, it is delayed by r start - start and silent
// ahead of r start; stretched so far that r start lies beyond the frame, it plays nothing. With
// the start before the centre a stretched frame keeps its placement, plays nothing ahead of its
// copy of the start and lets the copy rise over an analysis hop.
struct StartCase
{
    int start;
    double ratio;
    int delay;
    int silentAt; // an offset from the centre the frame plays nothing at
    int halfAt; // an offset it plays half of at (no check when equal to silentAt)
    int wholeAt; // an offset it plays all of at (no check when equal to silentAt)
};

class StartAlignmentStarts : public ::testing::TestWithParam<StartCase>
{
};

std::vector<float> soundFrom (int start)
{
    std::vector<float> input (frameSize, 0.0f);
    for (int i = halfSize + start; i < frameSize; ++i)
        input[static_cast<size_t> (i)] = 0.5f;
    return input;
}

// Zero-phase order: offset o from the centre lies at o, or frameSize + o when negative.
float at (const std::vector<float>& frame, int offset)
{
    return frame[static_cast<size_t> (offset >= 0 ? offset : frameSize + offset)];
}

TEST_P (StartAlignmentStarts, PlaysTheStartWhereTheStretchPutsItOrItsCopyRisen)
{
    const auto c = GetParam();
    constexpr int ha = 1024;
    const int hs = static_cast<int> (std::lround (ha * c.ratio));
    std::vector<float> window (frameSize), frame (frameSize, 1.0f);
    buildPowerHammingWindow (window.data(), frameSize, ha);
    const auto input = soundFrom (c.start);
    V3StartAlignment alignment;
    alignment.init (frameSize);
    alignment.restart (window.data(), window.data(), hs);
    alignment.findStart (input.data(), c.ratio, hs, ha);
    EXPECT_EQ (alignment.delay(), c.delay);

    alignment.placeFrame (frame.data(), frameSize);
    EXPECT_EQ (at (frame, c.silentAt), 0.0f);
    if (c.halfAt != c.silentAt)
    {
        EXPECT_NEAR (at (frame, c.halfAt), 0.5f, 1e-3f);
    }
    if (c.wholeAt != c.silentAt)
    {
        EXPECT_EQ (at (frame, c.wholeAt), 1.0f);
    }
    else
    {
        EXPECT_EQ (*std::max_element (frame.begin(), frame.end()), 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P (Starts, StartAlignmentStarts,
                          ::testing::Values (StartCase { 1000, 0.5, -500, 460, 460, 501 }, StartCase { 600, 2.0, 600, 1160, 1160, 1201 },
                                             StartCase { 1500, 2.0, 0, 2047, 2047, 2047 }, StartCase { -600, 2.0, 0, -601, -88, 424 },
                                             StartCase { -600, 1.25, 0, -601, -88, 424 }));

// The late copy's weight in the normalisation rises with it: where it has risen halfway, the
// frame's product counts half; ahead of the copy it counts nothing.
TEST (V3StartAlignment, ALateCopysWeightRisesWithIt)
{
    constexpr int ha = 1024, hs = frameSize, start = -600;
    std::vector<float> window (frameSize);
    buildPowerHammingWindow (window.data(), frameSize, ha);
    const auto input = soundFrom (start);
    V3StartAlignment alignment;
    alignment.init (frameSize);
    alignment.restart (window.data(), window.data(), hs);
    alignment.findStart (input.data(), 2.0, hs, ha);
    alignment.addFrame (window.data(), window.data(), hs);
    const auto product = [&window] (int offset) { return window[static_cast<size_t> (halfSize + offset)] * window[static_cast<size_t> (halfSize + offset)]; };
    const auto gain = [&alignment] (int offset) { return alignment.gains()[halfSize + offset]; };
    EXPECT_NEAR (gain (start + ha / 2) * product (start + ha / 2) * 0.5f, 1.0f, 1e-3f);
    EXPECT_NEAR (gain (start + ha) * product (start + ha), 1.0f, 1e-3f);
    EXPECT_GT (gain (start - 100), 4.0f * gain (start + ha / 2));
}
// Every frame over a start puts it on the sample the first one put it on. Halved, a start 1001
// samples after the first frame's centre lands 501 after it (rounded up); the next frame, 512
// output samples on, holds it 23 before its centre, which rounds to 12 before, a sample off
// the first frame's copy: the copies' sum lost the top octaves.
TEST (V3StartAlignment, FramesOverOneStartPutItOnOneSample)
{
    constexpr int ha = 1024, hs = 512;
    std::vector<float> window (frameSize);
    buildPowerHammingWindow (window.data(), frameSize, ha);
    V3StartAlignment alignment;
    alignment.init (frameSize);
    alignment.restart (window.data(), window.data(), hs);
    alignment.findStart (soundFrom (1001).data(), 0.5, hs, ha);
    EXPECT_EQ (alignment.delay(), 501 - 1001);
    alignment.findStart (soundFrom (1001 - ha).data(), 0.5, hs, ha);
    EXPECT_EQ (alignment.delay(), 501 - hs - (1001 - ha));
}
} // namespace
