#include "tests/dsp/stretch/support/EngineContract.h"
#include "tests/dsp/stretch/support/V3TestSupport.h"

#include "dsp/kernels/DspStatus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

// A stream that ends abruptly, with silence padded after it before the flush as the player pads
// it: up to the stretched end the output keeps the level it has where the same sound goes on, and
// after it the output is silent.
namespace streamend
{
constexpr double sampleRate = 44100.0;
constexpr int soundFrames = 40000; // the sound ends mid-cycle, on no hop boundary
constexpr int paddedFrames = 3 * 44100;
constexpr int streamBlockFrames = 512;
constexpr double decayFrom = soundFrames - 4410.0; // a decaying sound falls over its last 100 ms
constexpr double lastTwentyMs = 0.02 * sampleRate;
constexpr double afterFade = 0.003 * sampleRate;

struct EndCase
{
    float stretch;
    float semitones;
    double frequency; // of a tone with its second harmonic
    double decayDbPerSecond; // 0: a steady tone
};

// Each setting on a low and a middle tone, steady and decaying, and on a steady high tone (above
// the split of the engines that time-scale their high band apart).
std::vector<EndCase> endCases()
{
    const std::pair<float, float> settings[] = { { 0.5f, 0.0f }, { 1.0f, -7.0f }, { 2.0f, 0.0f } };
    std::vector<EndCase> cases;
    for (const auto& [stretch, semitones] : settings)
    {
        for (const double frequency : { 60.0, 250.0 })
            for (const double decay : { 0.0, 200.0 })
                cases.push_back ({ stretch, semitones, frequency, decay });
        cases.push_back ({ stretch, semitones, 4000.0, 0.0 });
    }
    return cases;
}

// The tone on two channels (the second 6 dB under the first) up to `frames`, then silence.
v3test::Channels tone (const EndCase& setting, int frames)
{
    v3test::Channels x (2, std::vector<float> (paddedFrames, 0.0f));
    for (int n = 0; n < frames; ++n)
    {
        const double t = n / sampleRate;
        const double gain = std::pow (10.0, -setting.decayDbPerSecond * std::max (0.0, (n - decayFrom) / sampleRate) / 20.0);
        const double f = setting.frequency;
        const auto value = static_cast<float> (gain * (0.3 * std::sin (2.0 * M_PI * f * t) + 0.15 * std::sin (4.0 * M_PI * f * t + 1.0)));
        x[0][static_cast<size_t> (n)] = value;
        x[1][static_cast<size_t> (n)] = 0.5f * value;
    }
    return x;
}

v3test::Channels render (const enginecontract::EngineRow& row, const EndCase& setting, const v3test::Channels& input)
{
    auto engine = enginecontract::makeEngine (row, 2, streamBlockFrames);
    if (engine == nullptr || enginecontract::setFactors (*engine, setting.stretch, std::pow (2.0f, setting.semitones / 12.0f)) != DspStatus::ok)
        return {};
    return enginecontract::render (*engine, input, streamBlockFrames);
}

double levelDb (const std::vector<float>& x, double from, double to)
{
    return 20.0 * std::log10 (std::max (v3test::rms (x, static_cast<size_t> (std::lround (from)), static_cast<size_t> (std::lround (to))), 1e-9));
}

// The engines whose low band or whole signal runs through a phase vocoder.
std::vector<enginecontract::EngineRow> vocoderRows()
{
    std::vector<enginecontract::EngineRow> rows;
    for (const auto& row : enginecontract::engineRows())
        if (row.name == "ProV3" || row.name == "EfficientV3" || row.name == "MobileV3" || row.name == "Efficient" || row.name == "Pro"
            || row.name == "Transient")
            rows.push_back (row);
    return rows;
}

class EngineStreamEnd : public ::testing::TestWithParam<enginecontract::EngineRow>
{
};

TEST_P (EngineStreamEnd, KeepsTheLevelUpToTheStretchedEndAndNothingAfter)
{
    for (const auto& setting : endCases())
    {
        SCOPED_TRACE (testing::Message() << "x" << setting.stretch << " " << setting.semitones << " st, " << setting.frequency << " Hz, decay "
                                         << setting.decayDbPerSecond << " dB/s");
        // The same engine on the sound going on past the end reads the level it owes there,
        // whatever the tone's period does to a level over 20 ms.
        const auto ending = render (GetParam(), setting, tone (setting, soundFrames));
        const auto goingOn = render (GetParam(), setting, tone (setting, paddedFrames));
        const double end = soundFrames * static_cast<double> (setting.stretch);
        ASSERT_FALSE (ending.empty());
        ASSERT_FALSE (goingOn.empty());
        ASSERT_GT (static_cast<double> (std::min (ending[0].size(), goingOn[0].size())), end + lastTwentyMs);
        for (size_t c = 0; c < 2; ++c)
        {
            const double owed = levelDb (goingOn[c], end - lastTwentyMs, end);
            EXPECT_NEAR (levelDb (ending[c], end - lastTwentyMs, end), owed, 1.0) << "channel " << c;
            const double after = levelDb (ending[c], end + afterFade, end + lastTwentyMs);
            EXPECT_LT (after, levelDb (goingOn[c], end + afterFade, end + lastTwentyMs) - 40.0) << "channel " << c;
        }
    }
}

// The engines that split the input into bands and find its silence before the split.
std::vector<enginecontract::EngineRow> splitRows()
{
    std::vector<enginecontract::EngineRow> rows;
    for (const auto& row : enginecontract::engineRows())
        if (row.name == "Pro" || row.name == "Transient")
            rows.push_back (row);
    return rows;
}

class SplitEngineGaps : public ::testing::TestWithParam<enginecontract::EngineRow>
{
};

// Short noise clicks every 250 ms with digital silence between: a hit after silence is no offset
// to hold, and nothing of it comes out ahead of it. Per click, the energy 25-3 ms before its
// loudest millisecond (searched near its stretched place) against the 23 ms from 3 ms before it.
TEST_P (SplitEngineGaps, HitsAfterSilenceComeOutOnce)
{
    constexpr double clickSpacing = 0.25 * sampleRate, clickFrames = 0.0015 * sampleRate, ms = 0.001 * sampleRate;
    constexpr float stretch = 1.25f;
    v3test::Channels clicks (2, std::vector<float> (paddedFrames, 0.0f));
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (double start = 0.1 * sampleRate; start + clickSpacing < paddedFrames; start += clickSpacing)
        for (int i = 0; i < static_cast<int> (clickFrames); ++i)
            clicks[0][static_cast<size_t> (start) + static_cast<size_t> (i)] = clicks[1][static_cast<size_t> (start) + static_cast<size_t> (i)] = 0.9f * noise (random) * static_cast<float> (std::exp (-i / (0.35 * clickFrames)));
    const auto output = render (GetParam(), { stretch, 0.0f, 0.0, 0.0 }, clicks);
    ASSERT_FALSE (output.empty());
    const auto energy = [&] (double from, double to) { return std::pow (v3test::rms (output[0], size_t (from), size_t (to)), 2.0) * (to - from); };
    for (double start = 0.1 * sampleRate; start + clickSpacing < paddedFrames; start += clickSpacing)
    {
        double loudest = start * stretch - 15.0 * ms;
        for (double at = loudest; at < start * stretch + 15.0 * ms; at += ms)
            if (energy (at, at + ms) > energy (loudest, loudest + ms))
                loudest = at;
        EXPECT_LT (10.0 * std::log10 (energy (loudest - 25.0 * ms, loudest - 3.0 * ms) / energy (loudest - 3.0 * ms, loudest + 20.0 * ms)), -20.0)
            << "click at " << start / sampleRate << " s";
    }
}

INSTANTIATE_TEST_SUITE_P (Vocoders, EngineStreamEnd, ::testing::ValuesIn (vocoderRows()), enginecontract::rowName);
INSTANTIATE_TEST_SUITE_P (Split, SplitEngineGaps, ::testing::ValuesIn (splitRows()), enginecontract::rowName);
} // namespace streamend
