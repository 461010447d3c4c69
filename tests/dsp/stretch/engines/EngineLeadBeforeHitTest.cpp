#include "tests/dsp/stretch/support/EngineContract.h"
#include "tests/dsp/stretch/support/V3TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

// A phase vocoder's frame plays a hit where it lies in its input, so the frames ahead of the hit's
// stretched position placed copies of its attack there, a hop's stretch apart: over silence, and
// over the decay of a hit before. Each copy bent the quiet lead as sharply as the attack (a click)
// and an onset detector read the first one as the hit, early by up to half a frame. Hits 11111
// samples apart sit at ever other offsets against the hop grid.
namespace leadbeforehit
{
struct LeadCase
{
    enginecontract::RowSetting setting;
    bool afterDecay; // kicks, each out of the last one's body 50 dB under it; else clicks out of silence
};

void PrintTo (const LeadCase& c, std::ostream* os)
{
    *os << (c.afterDecay ? "kicks, " : "clicks, ");
    enginecontract::PrintTo (c.setting, os);
}

std::string caseName (const ::testing::TestParamInfo<LeadCase>& info)
{
    const ::testing::TestParamInfo<enginecontract::RowSetting> setting (info.param.setting, info.index);
    return (info.param.afterDecay ? "Kicks" : "Clicks") + enginecontract::settingName (setting);
}

class EngineLeadBeforeHit : public ::testing::TestWithParam<LeadCase>
{
};

TEST_P (EngineLeadBeforeHit, NoHitPlaysBeforeItsStretchedPosition)
{
    constexpr int period = 11111, first = 8000, hits = 8, before = 2048, margin = 64;
    const auto& c = GetParam();
    const auto mono = c.afterDecay ? v3test::kicks (first + hits * period, period, first)
                                   : v3test::noiseClicks (first + hits * period, period, first);
    const auto output = enginecontract::renderByName (c.setting.engine, { mono, mono }, c.setting.stretch, c.setting.semitones);
    ASSERT_EQ (output.size(), 2u);
    const auto& y = output[0];
    const auto peak = [] (const std::vector<float>& s, double from, double to) {
        float loudest = 0.0f;
        for (auto i = static_cast<size_t> (std::max (0.0, from)); i < static_cast<size_t> (to) && i < s.size(); ++i)
            loudest = std::max (loudest, std::abs (s[i]));
        return loudest;
    };
    const float hitPeak = peak (mono, first, first + period);
    // Stretched, the lead before a hit keeps its level: up to twice the input's loudest over the
    // same stretch of input, and never more than 60 dB under the hit (silence stays silence).
    const double stretch = c.setting.stretch;
    for (int hit = 1; hit < hits; ++hit)
    {
        const double at = static_cast<double> (first + hit * period);
        const double stretched = at * stretch;
        const float lead = peak (mono, at - before / stretch, at);
        const float played = peak (y, stretched - before, stretched - margin);
        EXPECT_LE (played, std::max (2.0f * lead, 1.0e-3f * hitPeak)) << "hit " << hit << ", " << 20.0 * std::log10 (played / hitPeak)
                                                                      << " dB of the hit, the input's lead "
                                                                      << 20.0 * std::log10 (lead / hitPeak) << " dB";
    }
}

std::vector<LeadCase> leadCases()
{
    std::vector<LeadCase> cases;
    for (const char* engine : { "Efficient", "MobileV3" })
        for (const bool afterDecay : { false, true })
            for (const auto& [stretch, semitones] : { std::pair { 2.0f, 0.0f }, { 1.33f, 0.0f }, { 1.0f, -7.0f } })
                cases.push_back ({ { engine, stretch, semitones }, afterDecay });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Vocoders, EngineLeadBeforeHit, ::testing::ValuesIn (leadCases()), caseName);

// A roll: clicks 2073 samples (47 ms) apart, so a frame holds two or three strokes. A frame that
// places one stroke played the next where it lay in its input, a stretch of (r - 1) times its
// distance from the centre ahead of where the stretch puts it: at factors from 2.25 to 2.5 a copy
// 6-10 dB under the stroke 11-14 ms ahead of it, a flam. What the frames smear of the stroke
// before stays 20 dB under the stroke.
class EngineRollStrokes : public ::testing::TestWithParam<enginecontract::RowSetting>
{
};

TEST_P (EngineRollStrokes, NoStrokePlaysAheadOfItsPlace)
{
    constexpr int period = 2073, first = 8000, strokes = 12, before = 700, margin = 64;
    constexpr double smearDb = -20.0;
    const auto& c = GetParam();
    const auto mono = v3test::noiseClicks (first + strokes * period, period, first);
    const auto output = enginecontract::renderByName (c.engine, { mono, mono }, c.stretch, c.semitones);
    ASSERT_EQ (output.size(), 2u);
    float strokePeak = 0.0f;
    for (const float x : mono)
        strokePeak = std::max (strokePeak, std::abs (x));
    for (int stroke = 1; stroke < strokes; ++stroke)
    {
        const auto at = static_cast<size_t> (std::lround ((first + stroke * period) * static_cast<double> (c.stretch)));
        float lead = 0.0f;
        for (size_t i = at - before; i < at - margin && i < output[0].size(); ++i)
            lead = std::max (lead, std::abs (output[0][i]));
        EXPECT_LT (20.0 * std::log10 (std::max (lead, 1.0e-9f) / strokePeak), smearDb) << "stroke " << stroke;
    }
}

std::vector<enginecontract::RowSetting> rollCases()
{
    std::vector<enginecontract::RowSetting> cases;
    for (const char* engine : { "ProV3", "EfficientV3" })
        for (const float stretch : { 2.0f, 2.25f, 2.4f, 2.5f, 3.0f })
            cases.push_back ({ engine, stretch, 0.0f });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Vocoders, EngineRollStrokes, ::testing::ValuesIn (rollCases()), enginecontract::settingName);
} // namespace leadbeforehit
