#include "dsp/kernels/MathConstants.h"
#include "dsp/stretch/engines/CKelvaneProV3If.h"
#include "dsp/stretch/engines/V3EngineFactory.h"
#include "tests/dsp/stretch/support/V3TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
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

/** A hi-hat-like sound out of the digital silence before `start`: tones spread over 6 kHz up to
    `cut` - 3 kHz, and three times their power in tones from `cut` + 1 kHz up to 21 kHz, rising
    within 1 ms and dying away over 30 ms. inBand: only the tones below the cut. */
std::vector<float> hatAfterSilence (int start, int frames, double cut, bool inBand)
{
    constexpr int tones = 12;
    std::vector<float> x (static_cast<size_t> (frames), 0.0f);
    for (int k = 0; k < 2 * tones; ++k)
    {
        const bool upper = k >= tones;
        if (upper && inBand)
            continue;
        const double from = upper ? cut + 1000.0 : 6000.0, to = upper ? 21000.0 : cut - 3000.0;
        const double hz = from + (to - from) * (k % tones + 0.5) / tones;
        const double amplitude = (upper ? std::sqrt (3.0) : 1.0) * 0.05;
        const double phase = 2.4 * k; // spread, so that the tones add up to no single peak
        for (int i = start; i < frames; ++i)
        {
            const double t = (i - start) / startRate;
            const double level = std::min (1.0, t / 0.001) * std::exp (-t / 0.03);
            x[static_cast<size_t> (i)] += static_cast<float> (level * amplitude * std::sin (2.0 * pi<double> * hz * t + phase));
        }
    }
    return x;
}

/** The output's first 20 ms from where the stretch puts a sound's start against `reference`'s
    20 ms / stretch from that start, in dB; the engine runs over `input`. */
double startLevelDb (int type, Setting setting, const std::vector<float>& input, const std::vector<float>& reference, int start)
{
    auto engine = v3test::makeEngine (type, 1, v3test::blockFrames, setting.stretch, setting.pitch);
    const auto run = v3test::runEngine (*engine, { input }, v3test::blockFrames);
    const auto outputStart = static_cast<size_t> (std::lround (start * setting.stretch));
    const auto inputLength = static_cast<size_t> (std::lround (window / setting.stretch));
    return 10.0 * std::log10 (powerOver (run.output[0], outputStart, window) / powerOver (reference, static_cast<size_t> (start), inputLength));
}

constexpr double swellRiseDb = 40.0;
/** The mean square of the swelling note's three partials at unit level. */
constexpr double swellPartialsPower = (1.0 + 0.25 + 0.09) / 2.0;

/** The level of a note swelling out of silence `t` seconds after its start: it rises by
    swellRiseDb along a straight line in dB over `riseSeconds`, then holds. */
double swellLevel (double t, double riseSeconds)
{
    return 0.3 * std::pow (10.0, (t < riseSeconds ? -swellRiseDb * (1.0 - t / riseSeconds) : 0.0) / 20.0);
}

/** That note with three partials on `hz`, out of the digital silence before `start`. */
std::vector<float> noteSwelling (int start, int frames, double riseSeconds, double hz)
{
    std::vector<float> x (static_cast<size_t> (frames), 0.0f);
    for (int i = start; i < frames; ++i)
    {
        const double t = (i - start) / startRate;
        const double partials = std::sin (2.0 * pi<double> * hz * t) + 0.5 * std::sin (4.0 * pi<double> * hz * t + 0.3)
                                + 0.3 * std::sin (6.0 * pi<double> * hz * t + 1.1);
        x[static_cast<size_t> (i)] = static_cast<float> (swellLevel (t, riseSeconds) * partials);
    }
    return x;
}

/** The mean power of that note stretched by `stretch` over `length` output samples from `from`
    samples after where the stretch puts its start: its level at output time / stretch, the
    partials' power averaged over their periods. */
double swellingPower (double riseSeconds, float stretch, int from, int length)
{
    double sum = 0.0;
    for (int k = from; k < from + length; ++k)
    {
        const double level = swellLevel (k / startRate / stretch, riseSeconds);
        sum += level * level * swellPartialsPower;
    }
    return sum / length;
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
        EXPECT_NEAR (soundstart::startLevelDb (type, setting, input, input, start), 0.0, 3.0) << "sound starting at " << start;
    }
}

INSTANTIATE_TEST_SUITE_P (Settings, V3SoundStart,
                          ::testing::Combine (::testing::Values (v3EngineProV3, v3EngineEfficientV3),
                                              ::testing::Values (Setting { 1.33f, 1.0f }, Setting { 2.0f, 1.0f },
                                                                 Setting { 1.0f, 1.4983f }),
                                              ::testing::Values (Attack::swell, Attack::pluck, Attack::noise)));

// A rising pitch cuts what its resampling would push past Nyquist. A hi-hat that holds most of
// its power above that cut keeps the level of what lies below it: the first 20 ms of the output
// against the input's in-band part over 20 ms / stretch. Matched to the whole band's level, the
// output came out up to 6 dB too loud.
class V3SoundStartUnderACut : public ::testing::TestWithParam<std::tuple<int, Setting>>
{
};

TEST_P (V3SoundStartUnderACut, KeepsTheLevelOfWhatTheCutLeaves)
{
    const auto [type, setting] = GetParam();
    const double cut = soundstart::startRate / 2.0 / setting.pitch;
    for (const int start : { 4410, 4700, 5003, 5300 })
    {
        const auto input = soundstart::hatAfterSilence (start, start + soundstart::soundLength, cut, false);
        const auto inBand = soundstart::hatAfterSilence (start, start + soundstart::soundLength, cut, true);
        EXPECT_NEAR (soundstart::startLevelDb (type, setting, input, inBand, start), 0.0, 2.0) << "sound starting at " << start;
    }
}

INSTANTIATE_TEST_SUITE_P (Settings, V3SoundStartUnderACut,
                          ::testing::Combine (::testing::Values (v3EngineProV3, v3EngineEfficientV3),
                                              ::testing::Values (Setting { 1.0f, 1.4983f }, Setting { 1.0f, 1.1892f },
                                                                 Setting { 1.33f, 1.1892f })));

struct SwellSetting
{
    double riseSeconds;
    double hz;
    float stretch;
};

void PrintTo (const SwellSetting& s, std::ostream* os)
{
    *os << s.riseSeconds * 1000.0 << " ms to " << s.hz << " Hz x" << s.stretch;
}

// A note swelling out of silence, stretched: over its first 150 ms of output every 10 ms window
// stays within 5 dB under the level the stretch gives it (where that is within 40 dB of the
// note's held level), wherever its start falls in the hop grid. The frames approaching its onset
// frame played it only up to their centre, and a frame silenced its later part as if it were the
// next stroke of a roll: the opening came out with a hole, 5.1 to 8.1 dB deep in these settings,
// where only the onset frame played.
class V3SwellOpening : public ::testing::TestWithParam<std::tuple<int, SwellSetting>>
{
};

TEST_P (V3SwellOpening, HasNoHole)
{
    constexpr int window = 441; // 10 ms
    const auto [type, setting] = GetParam();
    const double held = soundstart::swellLevel (setting.riseSeconds, setting.riseSeconds);
    const double floorDb = 10.0 * std::log10 (held * held * soundstart::swellPartialsPower) - soundstart::swellRiseDb;
    for (const int start : { 1842, 4410, 5003 })
    {
        const auto input = soundstart::noteSwelling (start, start + 40000, setting.riseSeconds, setting.hz);
        auto engine = v3test::makeEngine (type, 1, v3test::blockFrames, setting.stretch, 1.0f);
        const auto run = v3test::runEngine (*engine, { input }, v3test::blockFrames);
        const auto placed = static_cast<size_t> (std::lround (start * setting.stretch));
        double deepest = 0.0;
        int deepestAt = 0;
        for (int ms = 0; ms < 150; ++ms)
        {
            const int from = static_cast<int> (std::lround (ms * soundstart::startRate / 1000.0));
            const double ideal = 10.0 * std::log10 (soundstart::swellingPower (setting.riseSeconds, setting.stretch, from, window));
            if (ideal < floorDb)
                continue;
            const double level = 10.0 * std::log10 (soundstart::powerOver (run.output[0], placed + static_cast<size_t> (from), window) + 1.0e-30);
            if (level - ideal < deepest)
            {
                deepest = level - ideal;
                deepestAt = ms;
            }
        }
        EXPECT_GT (deepest, -5.0) << "note starting at " << start << ": " << deepest << " dB at " << deepestAt << " ms";
    }
}

INSTANTIATE_TEST_SUITE_P (Settings, V3SwellOpening,
                          ::testing::Combine (::testing::Values (v3EngineProV3, v3EngineEfficientV3),
                                              ::testing::Values (SwellSetting { 0.02, 330.0, 2.0f }, SwellSetting { 0.01, 523.0, 2.0f },
                                                                 SwellSetting { 0.01, 880.0, 2.0f }, SwellSetting { 0.02, 880.0, 2.0f })));
