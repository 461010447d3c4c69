#include "dsp/stretch/vocoder/edges/V3StartLevel.h"

#include "tests/dsp/stretch/support/V3TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace startlevel
{
constexpr int frameLength = 1024;
constexpr int hop = 128;
constexpr int silence = 2048; // input samples before the sound
constexpr int frames = 8192;

/** Runs a sound after silence through V3StartLevel at a stretch of 1, as a vocoder with a
    latency of one frame would hand it over, with the samples [holeFrom, holeTo) of its output
    (counted from the sound's start) 12 dB low. Returns both channels' output, aligned with
    the input. */
std::vector<std::vector<float>> followWithHole (const std::vector<float>& input, int holeFrom, int holeTo)
{
    V3StartLevel level;
    level.init (frameLength);
    std::vector<std::vector<float>> output (2, std::vector<float> (frames + frameLength, 0.0f));
    for (int at = 0; at < frames; at += hop)
    {
        level.pushInput (input.data() + at, hop);
        const int first = at + hop - frameLength; // the input sample the hop stands for
        for (int channel = 0; channel < 2; ++channel)
        {
            float* out = output[static_cast<size_t> (channel)].data() + frameLength + first;
            for (int j = 0; j < hop; ++j)
            {
                const int from = first + j - silence;
                const bool inHole = from >= holeFrom && from < holeTo;
                out[j] = first + j >= 0 ? input[static_cast<size_t> (first + j)] * (inHole ? 0.25f : 1.0f) : 0.0f;
            }
            if (channel == 0)
                level.follow (out, hop, -frameLength, 1.0, true);
            else
                level.apply (out, hop);
        }
    }
    for (auto& channel : output)
        channel.erase (channel.begin(), channel.begin() + frameLength);
    return output;
}

double levelDb (const std::vector<float>& x, const std::vector<float>& reference, int from, int to)
{
    return 20.0 * std::log10 (v3test::rms (x, static_cast<size_t> (from), static_cast<size_t> (to)) / v3test::rms (reference, static_cast<size_t> (from), static_cast<size_t> (to)));
}
} // namespace startlevel

// The output of a sound out of silence follows the input's level over a frame length from the
// start: a hole 12 dB deep is filled, in every channel alike, and the sound after the span and
// before the start is left as it came.
TEST (V3StartLevel, FillsAHoleAfterASoundStartAndNothingElse)
{
    std::vector<float> input (startlevel::frames, 0.0f);
    const auto tone = v3test::sine (startlevel::frames - startlevel::silence, 440.0, 44100.0, 0.3f);
    std::copy (tone.begin(), tone.end(), input.begin() + startlevel::silence);
    const auto output = startlevel::followWithHole (input, 200, 700);

    const int hole = startlevel::silence + 200;
    EXPECT_NEAR (startlevel::levelDb (output[0], input, hole + 100, hole + 400), 0.0, 1.0);
    EXPECT_EQ (output[0], output[1]);
    const int past = startlevel::silence + startlevel::frameLength;
    for (int i = past; i < startlevel::frames - startlevel::frameLength; ++i)
        ASSERT_NEAR (output[0][static_cast<size_t> (i)], input[static_cast<size_t> (i)], 1.0e-5f) << "sample " << i;
}

// A sound that starts out of less than the lead silence is no start: a hole in it stays.
TEST (V3StartLevel, LeavesSoundAfterAShortGapAlone)
{
    std::vector<float> input (startlevel::frames, 0.0f);
    const auto tone = v3test::sine (startlevel::frames, 440.0, 44100.0, 0.3f);
    std::copy (tone.begin(), tone.end(), input.begin());
    // The stream's own start lies far before; the gap is shorter than leadSilence.
    std::fill (input.begin() + startlevel::silence - V3StartLevel::leadSilence / 2, input.begin() + startlevel::silence, 0.0f);
    const auto output = startlevel::followWithHole (input, 200, 700);
    const int hole = startlevel::silence + 200;
    EXPECT_NEAR (startlevel::levelDb (output[0], input, hole + 100, hole + 400), -12.04, 0.1);
}
