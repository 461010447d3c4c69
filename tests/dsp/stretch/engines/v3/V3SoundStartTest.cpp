#include "dsp/kernels/MathConstants.h"
#include "dsp/stretch/engines/CKelvaneProV3If.h"
#include "dsp/stretch/engines/V3EngineFactory.h"
#include "tests/dsp/stretch/support/V3TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace soundstart
{
constexpr double startRate = 44100.0;
constexpr int soundLength = 30000;
constexpr int window = 882; // 20 ms

struct Setting
{
    float stretch;
    float pitch;
};

enum class Attack
{
    swell, // a tone rising over 25 ms
    pluck, // a string's attack: a few soft cycles, then the pluck
    noise // noise swelling over 15 ms
};

/** A sound that rises out of the digital silence before `start` and then holds. */
std::vector<float> soundAfterSilence (Attack attack, int start, int frames)
{
    std::vector<float> x (static_cast<size_t> (frames), 0.0f);
    std::uint32_t state = 12345u;
    double recent[4] = {};
    for (int i = start; i < frames; ++i)
    {
        const double t = (i - start) / startRate;
        double v = 0.0;
        switch (attack)
        {
            case Attack::swell:
                v = std::min (1.0, t / 0.025) * (0.3 * std::sin (2.0 * pi<double> * 330.0 * t) + 0.15 * std::sin (2.0 * pi<double> * 990.0 * t));
                break;
            case Attack::pluck:
            {
                const double level = t < 0.004 ? 0.05 * t / 0.004 : std::exp (-(t - 0.004) / 0.4);
                v = level * (0.3 * std::sin (2.0 * pi<double> * 196.0 * t) + 0.2 * std::sin (2.0 * pi<double> * 392.0 * t) + 0.1 * std::sin (2.0 * pi<double> * 588.0 * t));
                break;
            }
            case Attack::noise:
                // White noise averaged over 4 samples: below 11 kHz, the band every setting
                // keeps after its resampling.
                state = state * 1664525u + 1013904223u;
                recent[i % 4] = static_cast<double> (state >> 8) / 8388608.0 - 1.0;
                v = std::min (1.0, t / 0.015) * 0.15 * (recent[0] + recent[1] + recent[2] + recent[3]);
                break;
        }
        x[static_cast<size_t> (i)] = static_cast<float> (v);
    }
    return x;
}

double powerOver (const std::vector<float>& x, size_t from, size_t length)
{
    double sum = 0.0;
    for (size_t i = from; i < from + length && i < x.size(); ++i)
        sum += static_cast<double> (x[i]) * x[i];
    return sum / static_cast<double> (length);
}
} // namespace soundstart

using soundstart::Attack;
using soundstart::Setting;

// A sound out of digital silence: the output's first 20 ms from where the stretch puts its start
// against the input's first 20 ms / stretch, wherever the start falls in the hop grid. The frames
// around the start left a hole there that put a swell 9 dB low; what remains is the frames' own
// placement of the start, up to 2.5 dB at a time factor of 2.
class V3SoundStart : public ::testing::TestWithParam<std::tuple<int, Setting, Attack>>
{
};

TEST_P (V3SoundStart, FirstTwentyMillisecondsHaveNoHole)
{
    const auto [type, setting, attack] = GetParam();
    for (const int start : { 4410, 4700, 5003, 5300 })
    {
        const auto input = soundstart::soundAfterSilence (attack, start, start + soundstart::soundLength);
        auto engine = v3test::makeEngine (type, 1, v3test::blockFrames, setting.stretch, setting.pitch);
        const auto run = v3test::runEngine (*engine, { input }, v3test::blockFrames);
        const auto outputStart = static_cast<size_t> (std::lround (start * setting.stretch));
        const auto inputLength = static_cast<size_t> (std::lround (soundstart::window / setting.stretch));
        const double levelDb = 10.0 * std::log10 (soundstart::powerOver (run.output[0], outputStart, soundstart::window) / soundstart::powerOver (input, static_cast<size_t> (start), inputLength));
        EXPECT_NEAR (levelDb, 0.0, 3.0) << "sound starting at " << start;
    }
}

INSTANTIATE_TEST_SUITE_P (Settings, V3SoundStart,
                          ::testing::Combine (::testing::Values (v3EngineProV3, v3EngineEfficientV3),
                                              ::testing::Values (Setting { 1.33f, 1.0f }, Setting { 2.0f, 1.0f },
                                                                 Setting { 1.0f, 1.4983f }),
                                              ::testing::Values (Attack::swell, Attack::pluck, Attack::noise)));
