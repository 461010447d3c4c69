#include "tests/dsp/stretch/support/EngineContract.h"
#include "tests/dsp/stretch/support/V3TestSupport.h"

#include "dsp/kernels/MathConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// A stroke whose decay is gated into a faint floor, then the next stroke: the quiet between them
// stays as quiet as the input through a stretch. The frames' windows carry the decay into the
// quiet after it; where the stretch puts only the floor, that smear stood 5-15 dB over it, and an
// onset detector read it as a stroke of its own. (Into digital silence the frames play nothing
// already: the floor is what shows the smear.) Compressed, the frame that places a stroke plays
// its decay at the input's pace for up to half a frame, which an ideal output may do too; those
// settings are not held to the floor.
namespace quietgap
{
constexpr double sampleRate = 44100.0;
constexpr int strokeLength = 4000; // gated into the floor within this
constexpr int period = 11025; // 250 ms from stroke to stroke
constexpr int strokes = 6;
constexpr int streamFrames = strokes * period;
// Clear of both strokes by this much of the input: a frame places what it holds within a quarter
// frame (1024 samples at 44.1 kHz) of where the stretch puts it.
constexpr int margin = 1400;
constexpr double aboveFloorDb = 4.0; // the gap's loudest 5 ms over the input's there

/** A snare-like stroke every period: a 180 Hz body and noise, decaying slowly, then gated over
    5 ms, as a drum sample's end is, into a noise floor some 85 dB under the stroke that runs on under
    the whole stream. */
v3test::Channels makeStrokes()
{
    v3test::Channels x (2, std::vector<float> (streamFrames, 0.0f));
    const auto noise = v3test::whiteNoise (strokeLength, 5);
    const auto floor = v3test::whiteNoise (streamFrames, 9, 3.0e-5f);
    for (auto& channel : x)
        std::copy (floor.begin(), floor.end(), channel.begin());
    constexpr int gateFrom = strokeLength - 220;
    for (int s = 0; s < strokes; ++s)
        for (int i = 0; i < strokeLength; ++i)
        {
            const double t = i / sampleRate;
            const double body = std::sin (twoPi<double> * 180.0 * t) * std::exp (-t / 0.04);
            const double gate = i < gateFrom ? 1.0 : 0.5 + 0.5 * std::cos (pi<double> * (i - gateFrom) / (strokeLength - gateFrom));
            const double value = gate * (0.5 * body + 0.3 * noise[static_cast<size_t> (i)] * std::exp (-t / 0.01));
            for (auto& channel : x)
                channel[static_cast<size_t> (s * period + 1000 + i)] += static_cast<float> (value);
        }
    return x;
}

double loudestWindowDb (const std::vector<float>& x, size_t from, size_t to, size_t length)
{
    double loudest = 0.0;
    for (size_t at = from; at + length <= to; at += length / 4)
        loudest = std::max (loudest, v3test::rms (x, at, at + length));
    return 20.0 * std::log10 (std::max (loudest, 1.0e-12));
}

using GapCase = enginecontract::RowSetting;

class EngineQuietGap : public ::testing::TestWithParam<GapCase>
{
};

TEST_P (EngineQuietGap, StaysAsQuietAsTheInputBetweenStrokes)
{
    const auto& c = GetParam();
    const auto input = makeStrokes();
    const auto output = enginecontract::renderByName (c.engine, input, c.stretch, c.semitones);
    ASSERT_EQ (output.size(), input.size());
    const auto at = [&c] (int inputSample) { return static_cast<size_t> (inputSample * static_cast<double> (c.stretch)); };
    const auto window = static_cast<size_t> (0.005 * sampleRate);
    ASSERT_GE (output[0].size(), at (streamFrames));
    // Levels against the stroke's loudest 5 ms, in the output and in the input alike.
    const double stroke = loudestWindowDb (output[0], at (period), at (period + strokeLength), window);
    const double inputStroke = loudestWindowDb (input[0], period, period + strokeLength, window);
    // The gaps after the first stroke (the stream's opening lies before it).
    for (int s = 1; s + 1 < strokes; ++s)
    {
        const int gapFrom = s * period + 1000 + strokeLength + margin, gapTo = (s + 1) * period + 1000 - margin;
        const double floor = loudestWindowDb (input[0], static_cast<size_t> (gapFrom), static_cast<size_t> (gapTo), window) - inputStroke;
        for (size_t ch = 0; ch < output.size(); ++ch)
            EXPECT_LT (loudestWindowDb (output[ch], at (gapFrom), at (gapTo), window) - stroke, floor + aboveFloorDb)
                << "gap " << s << " channel " << ch;
    }
}

INSTANTIATE_TEST_SUITE_P (Vocoders, EngineQuietGap,
                          ::testing::Values (GapCase { "ProV3", 2.0f, 0.0f }, GapCase { "ProV3", 1.33f, 3.0f }, GapCase { "ProV3", 1.0f, 7.0f },
                                             GapCase { "ProV3", 1.5f, 0.0f }, GapCase { "EfficientV3", 2.0f, 0.0f },
                                             GapCase { "EfficientV3", 1.33f, 3.0f }, GapCase { "EfficientV3", 1.0f, 7.0f }),
                          enginecontract::settingName);
} // namespace quietgap
