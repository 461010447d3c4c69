#include "dsp/kernels/MathConstants.h"
#include "dsp/stretch/engines/CKelvaneProV3If.h"
#include "dsp/stretch/engines/V3EngineFactory.h"
#include "tests/dsp/stretch/support/V3TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

// Above a product of stretch and pitch of 6 each analysis frame is synthesised several times, and
// the hops realise that many times the stage's factor. Hits placed by the stage's factor landed
// early or late by up to a few milliseconds depending on where they fell in the hop grid. Clicks
// a prime number of samples apart fall everywhere in that grid: each must start where the stretch
// puts it.
namespace repeatedonset
{
constexpr double rate = 44100.0;
constexpr int firstClick = 4000;
constexpr int spacing = 9973;
constexpr int clicks = 8;
constexpr int clickLength = 2000;
constexpr double tolerance = 0.001 * rate; // 1 ms

struct Setting
{
    float stretch;
    float pitch;
};

/** A decaying 150 Hz burst every `spacing` samples. */
std::vector<float> clickTrain()
{
    std::vector<float> x (static_cast<size_t> (firstClick + (clicks + 1) * spacing), 0.0f);
    for (int c = 0; c < clicks; ++c)
        for (int i = 0; i < clickLength; ++i)
            x[static_cast<size_t> (firstClick + c * spacing + i)] = static_cast<float> (0.5 * std::sin (twoPi<double> * 150.0 * i / rate) * std::exp (-i / 300.0));
    return x;
}

/** The first sample from `from` on above a tenth of the loudest in from .. to. */
long firstAboveATenth (const std::vector<float>& x, long from, long to)
{
    to = std::min (to, static_cast<long> (x.size()));
    float peak = 0.0f;
    for (long i = from; i < to; ++i)
        peak = std::max (peak, std::fabs (x[static_cast<size_t> (i)]));
    for (long i = from; i < to; ++i)
        if (std::fabs (x[static_cast<size_t> (i)]) > 0.1f * peak)
            return i;
    return to;
}
} // namespace repeatedonset

class V3RepeatedFrameOnset : public ::testing::TestWithParam<std::tuple<int, repeatedonset::Setting>>
{
};

TEST_P (V3RepeatedFrameOnset, EveryClickStartsWhereTheStretchPutsIt)
{
    using namespace repeatedonset;
    const auto [type, setting] = GetParam();
    const auto input = clickTrain();
    auto engine = v3test::makeEngine (type, 1, v3test::blockFrames, setting.stretch, setting.pitch);
    const auto run = v3test::runEngine (*engine, { input }, v3test::blockFrames);
    ASSERT_EQ (run.status, 0);
    const auto lead = firstAboveATenth (input, firstClick, firstClick + clickLength) - firstClick;
    for (int c = 0; c < clicks; ++c)
    {
        const double expected = setting.stretch * static_cast<double> (firstClick + c * spacing + lead);
        // From halfway to the click before, so that only this click's own output counts.
        const auto from = std::max (0L, static_cast<long> (expected - 0.5 * setting.stretch * spacing));
        const auto to = static_cast<long> (expected + setting.stretch * clickLength);
        EXPECT_NEAR (static_cast<double> (firstAboveATenth (run.output[0], from, to)), expected, tolerance) << "click " << c;
    }
}

INSTANTIATE_TEST_SUITE_P (Settings, V3RepeatedFrameOnset,
                          ::testing::Combine (::testing::Values (v3EngineProV3, v3EngineEfficientV3),
                                              ::testing::Values (repeatedonset::Setting { 4.0f, 2.0f }, repeatedonset::Setting { 3.5f, 2.0f },
                                                                 repeatedonset::Setting { 8.0f, 1.0f })));
