#include "tests/dsp/stretch/support/EngineContract.h"
#include "tests/dsp/stretch/support/V3TestSupport.h"

#include "dsp/kernels/MathConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// A stroke out of digital silence keeps its level through a stretch: the output's first 20 ms from
// where the stretch puts the stroke hold what an ideal stretch plays there. An ideal output plays
// either the input's first 20 ms / stretch there (a varispeed) or its first 20 ms x pitch (an
// engine that keeps the stroke's opening at the input's pace), so the level is owed within the
// span of those two readings. Stretched, the frames that hold the stroke ahead of their centre
// played silence up to where the stretch puts it and then skipped its opening, the frames behind
// it played late copies with their phases reset, against which a kick's body cancelled, and the
// normalisation counted the weight of frames that played silence: the opening came out 2-5 dB
// low. Compressed, the frames over the start put it up to a sample apart, and a hat's top
// octaves cancelled: 2 dB low at x0.9. In "Pro" the band splitter leaks the stroke's low band
// ahead of it into the silence, and its vocoder, finding no silence before the stroke, opened a
// kick 3-4 dB low at x0.5 and x2.
namespace openinglevel
{
constexpr double sampleRate = 44100.0;
constexpr int leadIn = 2213; // of digital silence, a multiple of no hop
constexpr int strokeLength = 20000;
constexpr int streamFrames = 44100;
constexpr double edgeSeconds = 0.02;
constexpr double toleranceDb = 1.0;

enum class Stroke
{
    kick,
    hat
};

/** A kick (a body whose frequency falls from 155 Hz to 55 Hz over some 10 ms, and a click) or a
    hi-hat (a noise burst decaying over 30 ms), the same in both channels. */
v3test::Channels makeStroke (Stroke stroke)
{
    v3test::Channels x (2, std::vector<float> (streamFrames, 0.0f));
    const auto noise = v3test::whiteNoise (strokeLength, 11);
    for (int i = 0; i < strokeLength; ++i)
    {
        const double t = i / sampleRate;
        const double phase = twoPi<double> * (55.0 * t + 100.0 * 0.01 * (1.0 - std::exp (-t / 0.01)));
        const double burst = noise[static_cast<size_t> (i)];
        const double value = stroke == Stroke::kick ? 0.5 * std::sin (phase) * std::exp (-t / 0.2) + 0.2 * burst * std::exp (-t / 0.005)
                                                    : 0.3 * burst * std::exp (-t / 0.03);
        for (auto& channel : x)
            channel[static_cast<size_t> (leadIn + i)] = static_cast<float> (value);
    }
    return x;
}

double levelDb (const std::vector<float>& x, double from, double seconds)
{
    const auto first = static_cast<size_t> (std::lround (from));
    return 20.0 * std::log10 (std::max (v3test::rms (x, first, first + static_cast<size_t> (std::lround (seconds * sampleRate))), 1.0e-12));
}

using OpeningCase = enginecontract::RowSetting;

class EngineOpeningLevel : public ::testing::TestWithParam<OpeningCase>
{
};

void expectOpeningLevel (const OpeningCase& c, Stroke stroke)
{
    const auto input = makeStroke (stroke);
    const auto output = enginecontract::renderByName (c.engine, input, c.stretch, c.semitones);
    ASSERT_EQ (output.size(), input.size());
    const double pitch = std::pow (2.0, c.semitones / 12.0);
    const double varispeed = levelDb (input[0], leadIn, edgeSeconds / c.stretch);
    const double inputPace = levelDb (input[0], leadIn, edgeSeconds * pitch);
    for (size_t ch = 0; ch < output.size(); ++ch)
    {
        ASSERT_GE (output[ch].size(), static_cast<size_t> (leadIn * c.stretch + edgeSeconds * sampleRate));
        const double level = levelDb (output[ch], leadIn * c.stretch, edgeSeconds);
        EXPECT_GT (level, std::min (varispeed, inputPace) - toleranceDb) << "channel " << ch;
        EXPECT_LT (level, std::max (varispeed, inputPace) + toleranceDb) << "channel " << ch;
    }
}

TEST_P (EngineOpeningLevel, KeepsAKicksLevelOutOfSilence)
{
    expectOpeningLevel (GetParam(), Stroke::kick);
}

// Every frame over the hat's start puts it on one sample; a sample apart, the copies' sum lost
// the top octaves.
TEST_P (EngineOpeningLevel, KeepsAHatsLevelOutOfSilence)
{
    expectOpeningLevel (GetParam(), Stroke::hat);
}

INSTANTIATE_TEST_SUITE_P (Compressed, EngineOpeningLevel,
                          ::testing::Values (OpeningCase { "Efficient", 0.9f, 0.0f }, OpeningCase { "Efficient", 0.5f, 0.0f }, OpeningCase { "MobileV3", 0.5f, 0.0f },
                                             OpeningCase { "MobileV3", 0.75f, -3.0f }, OpeningCase { "Pro", 0.5f, 0.0f },
                                             OpeningCase { "Transient", 0.75f, 0.0f }),
                          enginecontract::settingName);

INSTANTIATE_TEST_SUITE_P (Stretched, EngineOpeningLevel,
                          ::testing::Values (OpeningCase { "Efficient", 2.0f, 0.0f }, OpeningCase { "Efficient", 1.33f, 3.0f }, OpeningCase { "Efficient", 1.19f, 0.0f },
                                             OpeningCase { "MobileV3", 2.0f, 0.0f }, OpeningCase { "MobileV3", 1.33f, 3.0f },
                                             OpeningCase { "ProV3", 2.0f, 0.0f }, OpeningCase { "EfficientV3", 1.33f, 3.0f }, OpeningCase { "Pro", 2.0f, 0.0f }),
                          enginecontract::settingName);
} // namespace openinglevel
