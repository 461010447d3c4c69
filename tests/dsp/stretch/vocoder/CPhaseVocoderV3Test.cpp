#include "dsp/stretch/vocoder/CPhaseVocoderV3.h"
#include "dsp/kernels/MathConstants.h"
#include "tests/dsp/stretch/support/StagedVocoderRun.h"
#include "tests/dsp/stretch/support/V3TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
constexpr int windowLength = v3test::vocoderFrameLength;
constexpr double sampleRate = v3test::vocoderRate;

using Hops = v3test::VocoderHops;
using VocoderRun = v3test::StagedVocoderRun<CPhaseVocoderV3>;
using v3test::levelDb;
using v3test::partials;

// Amplitude of frequency f in x[from, to) (single-bin DFT).
double amplitudeAt (const std::vector<float>& x, size_t from, size_t to, double f)
{
    double re = 0.0, im = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        re += x[i] * std::cos (twoPi<double> * f * static_cast<double> (i) / sampleRate);
        im += x[i] * std::sin (twoPi<double> * f * static_cast<double> (i) / sampleRate);
    }
    return 2.0 * std::hypot (re, im) / static_cast<double> (to - from);
}

constexpr int hitPeriod = 11025; // hits a quarter second apart

// Channel 0 of the output, the transient release on, for `input` on every channel.
std::vector<float> releasedOutput (Hops hops, const std::vector<float>& input, int channels = 1)
{
    VocoderRun run (channels, hops);
    run.vocoder.setTransientRelease (true);
    return run.run (v3test::Channels (static_cast<size_t> (channels), input))[0];
}

size_t outputPeriod (Hops hops)
{
    return static_cast<size_t> (static_cast<float> (hitPeriod) * hops.ratio());
}

// For hits `period` samples apart: where each begins (its first sample within 20 dB of its peak).
std::vector<size_t> hitStarts (const std::vector<float>& x, size_t period)
{
    const auto firstAbove = [&x] (size_t from, size_t to) {
        float peak = 0.0f;
        for (size_t i = from; i < to; ++i)
            peak = std::max (peak, std::abs (x[i]));
        while (from < to && std::abs (x[from]) < 0.1f * peak)
            ++from;
        return from;
    };
    std::vector<size_t> starts;
    for (size_t hit = firstAbove (0, x.size()); hit + period <= x.size(); hit += period)
        starts.push_back (firstAbove (hit - std::min (hit, period / 4), hit + period / 4));
    return starts;
}

// The rise of the millisecond from `at` over the 5 ms before it, in dB (an onset detector's view).
double riseDb (const std::vector<float>& x, size_t at)
{
    constexpr size_t millisecond = 44, fiveMs = 220;
    return 20.0 * std::log10 (v3test::rms (x, at, at + millisecond) / v3test::rms (x, at - fiveMs, at));
}

// Per hit, the energy of the 5 ms that end half a millisecond before it begins against the 5 ms
// from there on, in dB.
std::vector<double> leadInDb (const std::vector<float>& x, size_t period)
{
    constexpr size_t fiveMs = 220, halfMs = 22;
    std::vector<double> leads;
    for (const size_t first : hitStarts (x, period))
        if (first >= fiveMs + halfMs)
            leads.push_back (20.0 * std::log10 (v3test::rms (x, first - fiveMs - halfMs, first - halfMs) / v3test::rms (x, first, first + fiveMs)));
    return leads;
}
} // namespace

TEST (CPhaseVocoderV3, PassThroughAtRatioOneReconstructsTheInput)
{
    VocoderRun run (2, { 512, 512 });
    const v3test::Channels input { v3test::whiteNoise (44100, 7), v3test::whiteNoise (44100, 8) };
    const auto output = run.run (input);
    EXPECT_TRUE (run.vocoder.isPassThrough());
    for (size_t c = 0; c < 2; ++c)
        EXPECT_GE (v3test::snrDb (input[c], output[c], 0, 40000, windowLength - 512), 80.0) << "channel " << c;
}

class CPhaseVocoderV3Normalisation : public ::testing::TestWithParam<Hops>
{
};

TEST_P (CPhaseVocoderV3Normalisation, CoherentSignalsKeepTheirLevel)
{
    VocoderRun run (1, GetParam());
    const v3test::Channels input { partials (44100 * 2, { 220.0, 1234.5, 5000.0, 9876.0 }, 0.1f) };
    const auto output = run.run (input);
    EXPECT_FALSE (run.vocoder.isPassThrough());
    EXPECT_NEAR (levelDb (output[0], static_cast<size_t> (2 * windowLength), input[0]), 0.0, 0.5);
}

INSTANTIATE_TEST_SUITE_P (Ratios, CPhaseVocoderV3Normalisation,
                          ::testing::Values (Hops { 512, 256 }, Hops { 512, 1024 }, Hops { 128, 512 }, Hops { 256, 768 }));

TEST (CPhaseVocoderV3, NormalisationFollowsAHopChange)
{
    v3test::expectLevelThroughAHopChange<CPhaseVocoderV3>();
}

TEST (CPhaseVocoderV3, StretchKeepsFrequencies)
{
    VocoderRun run (1, { 256, 768 });
    const v3test::Channels input { v3test::sine (44100, 1000.0, sampleRate) };
    const auto output = run.run (input);
    const size_t from = 3 * windowLength, to = output[0].size();
    EXPECT_GT (amplitudeAt (output[0], from, to, 1000.0), 0.45);
    EXPECT_LT (amplitudeAt (output[0], from, to, 1000.0 / 3.0), 0.01);
}

TEST (CPhaseVocoderV3, TransientModeMakesEveryBinAPeak)
{
    VocoderRun run (1, { 512, 512 });
    run.vocoder.setTransientMode (1);
    EXPECT_FALSE (run.vocoder.isPassThrough());
    run.vocoder.setUpperBin (1500);
    run.run ({ v3test::whiteNoise (512 * 3, 3) });
    EXPECT_EQ (run.vocoder.getPeakCount(), 1500);
}

TEST (CPhaseVocoderV3, UpperBinLimitsTheSynthesis)
{
    VocoderRun run (1, { 512, 1024 });
    run.vocoder.setUpperBin (windowLength / 4); // up to a quarter of the sample rate
    const v3test::Channels input { partials (44100, { 1000.0, 15000.0 }, 0.2f) };
    const auto output = run.run (input);
    const size_t from = 3 * windowLength, to = output[0].size();
    EXPECT_GT (amplitudeAt (output[0], from, to, 1000.0), 0.15);
    EXPECT_LT (amplitudeAt (output[0], from, to, 15000.0), 0.002);
}

TEST (CPhaseVocoderV3, SideInputReplacesTheBinsAboveTheCrossover)
{
    VocoderRun run (1, { 512, 1024 });
    run.vocoder.setSideInputEnabled (1);
    run.vocoder.reset();
    run.vocoder.reconfigure (windowLength, 512, 1024, 2.0f);
    run.vocoder.setCrossoverBin (windowLength / 4); // from a quarter of the sample rate
    // Steady partials above the crossover make every region there eligible.
    const v3test::Channels input { partials (44100, { 1000.0, 12000.0, 13000.0, 15000.0, 17000.0, 19000.0 }, 0.1f) };
    const v3test::Channels side { v3test::sine (44100 * 2 + windowLength, 14000.0, sampleRate, 0.1f) };
    const auto output = run.run (input, &side);
    const size_t from = 3 * windowLength, to = output[0].size();
    EXPECT_GT (amplitudeAt (output[0], from, to, 1000.0), 0.09);
    EXPECT_GT (amplitudeAt (output[0], from, to, 14000.0), 0.09);
    EXPECT_LT (amplitudeAt (output[0], from, to, 15000.0), 0.01);
}

TEST (CPhaseVocoderV3, PrimingTakesInputWithoutOutput)
{
    VocoderRun run (1, { 512, 512 });
    std::vector<float> hop (512, 0.5f);
    std::vector<float> untouched (512, -1.0f);
    float* in[] = { hop.data() };
    float* out[] = { untouched.data() };
    EXPECT_EQ (run.vocoder.step (in, nullptr, out, -1), 512);
    EXPECT_EQ (run.vocoder.step (in, nullptr, out, -512), 512);
    EXPECT_EQ (untouched[0], -1.0f);
    EXPECT_EQ (run.vocoder.getFrameCount(), 0);
}

class CPhaseVocoderV3Release : public ::testing::TestWithParam<Hops>
{
};

// Noise clicks a quarter second apart over silence. After each click's loudest millisecond the
// output holds only the click's own decay, not copies of it from the frames that still hold it
// (those came 4-40 dB under the click without the release).
TEST_P (CPhaseVocoderV3Release, FramesAfterAnOnsetDoNotEmitItAgain)
{
    const auto output = releasedOutput (GetParam(), v3test::noiseClicks (8 * hitPeriod, hitPeriod, hitPeriod / 2), 2);
    const auto tails = v3test::clickSpreadDb (output, outputPeriod (GetParam()), v3test::Around::after);
    EXPECT_GE (tails.size(), 6u);
    for (size_t i = 0; i < tails.size(); ++i)
        EXPECT_LT (tails[i], -30.0) << "click " << i;
}

INSTANTIATE_TEST_SUITE_P (Ratios, CPhaseVocoderV3Release, ::testing::Values (Hops { 512, 768 }, Hops { 512, 1024 }, Hops { 128, 512 }));

struct HitCase
{
    Hops hops;
    bool kicks; // else noise clicks
    double limitDb;
    int delay = 0; // samples the hits come later, moving them in the frames' grid
};

class CPhaseVocoderV3Hits : public ::testing::TestWithParam<HitCase>
{
};

// Hits a quarter second apart, compressed or stretched: nothing of a hit comes ahead of it. An
// onset frame's DC and Nyquist used to miss its gain and move and a move by a fraction of a sample
// spread the hit over the frame (a floor 35-40 dB under a click). Compressed, the frames after a
// kick's onset hold its body Ha - Hs nearer their start per frame than the onset frame put the
// kick (a ramp up to 30 dB under it in the 5 ms before it), and where a kick fell in the hop grid
// they took its body for a second onset in the lowest bins, which rang ahead of it up to 25 dB
// under it. Stretched, their phase rotation spread the body the released transient left behind
// over the frame (a low bump 25-35 dB under the kick at ratios 3 and 4).
TEST_P (CPhaseVocoderV3Hits, NothingComesAheadOfAHit)
{
    const auto& param = GetParam();
    const int first = hitPeriod / 2 + param.delay;
    const auto hits = param.kicks ? v3test::kicks (8 * hitPeriod, hitPeriod, first) : v3test::noiseClicks (8 * hitPeriod, hitPeriod, first);
    const auto leads = leadInDb (releasedOutput (param.hops, hits), outputPeriod (param.hops));
    EXPECT_GE (leads.size(), 6u);
    for (size_t i = 0; i < leads.size(); ++i)
        EXPECT_LT (leads[i], param.limitDb) << "hit " << i;
}

INSTANTIATE_TEST_SUITE_P (Ratios, CPhaseVocoderV3Hits,
                          ::testing::Values (HitCase { { 512, 171 }, false, -50.0 }, HitCase { { 512, 256 }, false, -50.0 },
                                             HitCase { { 512, 384 }, false, -50.0 }, HitCase { { 512, 171 }, true, -37.0 },
                                             HitCase { { 512, 256 }, true, -38.0 }, HitCase { { 512, 171 }, true, -37.0, 192 },
                                             HitCase { { 512, 384 }, true, -35.0, 128 }, HitCase { { 256, 768 }, true, -36.0 },
                                             HitCase { { 128, 512 }, true, -34.0 }));

class CPhaseVocoderV3CompressedOnsets : public ::testing::TestWithParam<Hops>
{
};

// Compressed kicks a quarter second apart land where the ratio puts them, wherever they fall in
// their onset frame: their starts keep the compressed spacing within half a millisecond. Placed
// by their loudest sample (a later cycle, drawn towards the frame's centre by the window), kicks
// ahead of the centre landed up to 2.5 ms early.
TEST_P (CPhaseVocoderV3CompressedOnsets, LandWhereTheRatioPutsThem)
{
    const Hops hops = GetParam();
    const auto starts = hitStarts (releasedOutput (hops, v3test::kicks (12 * hitPeriod, hitPeriod, hitPeriod / 2)), outputPeriod (hops));
    ASSERT_GE (starts.size(), 10u);
    std::vector<double> offsets;
    for (size_t k = 0; k < starts.size(); ++k)
        offsets.push_back (static_cast<double> (starts[k]) - static_cast<double> (k) * hitPeriod * hops.ratio());
    const auto [earliest, latest] = std::minmax_element (offsets.begin(), offsets.end());
    EXPECT_LE (*latest - *earliest, 22.0);
}

INSTANTIATE_TEST_SUITE_P (Ratios, CPhaseVocoderV3CompressedOnsets,
                          ::testing::Values (Hops { 512, 171 }, Hops { 512, 256 }, Hops { 512, 384 }));

// Compressed clicks keep their level: each one's 1.5 ms within 1.5 dB of the input's. Where the
// onset frame takes over the output, the frames after it have to put the click back at the weight
// the normalisation expects there (without, 2-4 dB soft).
TEST_P (CPhaseVocoderV3CompressedOnsets, ClicksKeepTheirLevel)
{
    constexpr size_t click = 66;
    const auto input = v3test::noiseClicks (12 * hitPeriod, hitPeriod, hitPeriod / 2);
    const auto output = releasedOutput (GetParam(), input);
    const auto inputStarts = hitStarts (input, hitPeriod);
    const auto outputStarts = hitStarts (output, outputPeriod (GetParam()));
    ASSERT_GE (outputStarts.size(), 10u);
    for (size_t k = 1; k < outputStarts.size(); ++k)
    {
        const double level = 20.0 * std::log10 (v3test::rms (output, outputStarts[k], outputStarts[k] + click) / v3test::rms (input, inputStarts[k], inputStarts[k] + click));
        EXPECT_NEAR (level, 0.0, 1.5) << "click " << k;
    }
}

class CPhaseVocoderV3StretchedHits : public ::testing::TestWithParam<Hops>
{
};

// Stretched kicks a quarter second apart start where noise clicks at the same positions start (a
// click lands where the ratio puts it), or late by (ratio - 1) times the lead of the kick's first
// strong cycle, which places it: at most 45 samples per unit of ratio - 1. At hops shorter than
// an eighth of the frame kicks used to be placed by their loudest sample, some 70 samples after
// their first.
TEST_P (CPhaseVocoderV3StretchedHits, KicksStartWhereClicksAtTheSamePositionsStart)
{
    const Hops hops = GetParam();
    const auto kickStarts = hitStarts (releasedOutput (hops, v3test::kicks (8 * hitPeriod, hitPeriod, hitPeriod / 2)), outputPeriod (hops));
    const auto clickStarts = hitStarts (releasedOutput (hops, v3test::noiseClicks (8 * hitPeriod, hitPeriod, hitPeriod / 2)), outputPeriod (hops));
    ASSERT_GE (kickStarts.size(), 6u);
    ASSERT_EQ (kickStarts.size(), clickStarts.size());
    for (size_t k = 0; k < kickStarts.size(); ++k)
    {
        const double late = static_cast<double> (kickStarts[k]) - static_cast<double> (clickStarts[k]);
        EXPECT_GE (late, 0.0) << "kick " << k;
        EXPECT_LE (late / (hops.ratio() - 1.0), 45.0) << "kick " << k;
    }
}

// Stretched clicks land where the ratio puts them wherever they fall in the hop grid: delayed by d
// samples, each starts d times the ratio later, within half a millisecond. At a factor of 4 the
// onset frame found some a little over a hop behind its centre and left them there, 3 hops
// (9 ms) late.
TEST_P (CPhaseVocoderV3StretchedHits, ClicksLandWhereTheRatioPutsThemAnywhereInTheHopGrid)
{
    const Hops hops = GetParam();
    const auto clicksAfter = [&hops] (int delay) {
        return hitStarts (releasedOutput (hops, v3test::noiseClicks (8 * hitPeriod, hitPeriod, hitPeriod / 2 + delay)), outputPeriod (hops));
    };
    const auto reference = clicksAfter (0);
    ASSERT_GE (reference.size(), 6u);
    for (int delay = 8; delay < 512; delay += 60)
    {
        const auto starts = clicksAfter (delay);
        ASSERT_EQ (starts.size(), reference.size()) << "delay " << delay;
        for (size_t k = 0; k < starts.size(); ++k)
            EXPECT_NEAR (static_cast<double> (starts[k]) - static_cast<double> (reference[k]), delay * hops.ratio(), 22.0) << "delay " << delay << ", click " << k;
    }
}

INSTANTIATE_TEST_SUITE_P (Ratios, CPhaseVocoderV3StretchedHits, ::testing::Values (Hops { 512, 1024 }, Hops { 256, 768 }, Hops { 128, 512 }));

class CPhaseVocoderV3HeldSound : public ::testing::TestWithParam<Hops>
{
};

// Hats (differentiated noise decaying by e every 15 ms) an eighth of a second apart, stretched:
// nothing of a hat comes ahead of it over the tail of the one before. The frames waiting for a
// hat hold the magnitudes of that tail; with the phases of the frame, which the approaching hat
// rules, they put the tail together into a bump 25-35 dB under the hat just before it (an onset
// detector found such a hat 5-7 ms early).
TEST_P (CPhaseVocoderV3HeldSound, NothingOfAHatComesAheadOfIt)
{
    const Hops hops = GetParam();
    constexpr int period = hitPeriod / 2, frames = 16 * period;
    const auto noise = v3test::whiteNoise (frames, 11);
    std::vector<float> hats (noise.size(), 0.0f);
    for (int start = period / 2; start < frames; start += period)
        for (int i = start; i < std::min (start + period, frames); ++i)
            hats[static_cast<size_t> (i)] = static_cast<float> (0.8 * (noise[static_cast<size_t> (i)] - noise[static_cast<size_t> (i - 1)])
                                                                * std::exp (-(i - start) / (0.015 * sampleRate)));
    const auto leads = leadInDb (releasedOutput (hops, hats), static_cast<size_t> (period * hops.ratio()));
    EXPECT_GE (leads.size(), 14u);
    for (size_t i = 0; i < leads.size(); ++i)
        EXPECT_LT (leads[i], -38.0) << "hat " << i;
}

INSTANTIATE_TEST_SUITE_P (Ratios, CPhaseVocoderV3HeldSound, ::testing::Values (Hops { 512, 768 }, Hops { 512, 1024 }));

// A stretched kick is one onset wherever it falls in the hop grid: from 8 to 60 ms after its start
// no millisecond rises 8 dB over the 5 ms before it (an onset detector's rise is 12 dB). At 1.25
// the frames two hops after the kick's onset took its body for a second onset in the lowest bins,
// a rise of up to 13 dB some 20 ms after the kick.
TEST (CPhaseVocoderV3, AStretchedKickIsOneOnsetWhereverItFalls)
{
    constexpr size_t millisecond = 44, eightMs = 352, sixtyMs = 2640;
    const Hops hops { 512, 640 };
    for (int delay = 8; delay < 512; delay += 40)
    {
        const auto x = releasedOutput (hops, v3test::kicks (8 * hitPeriod, hitPeriod, hitPeriod / 2 + delay));
        const auto starts = hitStarts (x, outputPeriod (hops));
        ASSERT_GE (starts.size(), 6u) << "delay " << delay;
        for (const size_t start : starts)
            for (size_t at = start + eightMs; at < start + sixtyMs && at + millisecond <= x.size(); at += millisecond / 4)
                EXPECT_LT (riseDb (x, at), 8.0)
                    << "delay " << delay << ", " << (at - start) / millisecond << " ms after the kick at " << start;
    }
}

class CPhaseVocoderV3LongKicks : public ::testing::TestWithParam<Hops>
{
};

// Long kicks a quarter second apart, each over the body of the ones before (a 150-45 Hz glide
// decaying by e every 150 ms, under a tenth as loud 1 ms click): each first crosses a level its
// predecessors never reach as long after the place the ratio puts it as in the input, within a
// millisecond, wherever it falls in the hop grid. A kick's first 16 samples rise less than 6 dB
// over the body before it, and its loudest cycle comes some 10 ms later: placed by that cycle or
// by its build, 28 of the 36 kicks landed 5.1-5.4 ms late at a ratio of 2 and 27 of them
// 1.5-2.0 ms late at 1.33.
TEST_P (CPhaseVocoderV3LongKicks, StartWhereTheRatioPutsThem)
{
    const Hops hops = GetParam();
    constexpr int kickCount = 8, frames = kickCount * hitPeriod;
    constexpr float level = 0.3f; // over every earlier kick's body, under each kick's first crest
    const auto noise = v3test::whiteNoise (frames, 7);
    const auto longKicks = [&noise] (int first) {
        std::vector<float> x (static_cast<size_t> (frames), 0.0f);
        for (int start = first; start < frames; start += hitPeriod)
        {
            double phase = 0.0;
            for (int i = start; i < frames; ++i)
            {
                const double t = (i - start) / sampleRate;
                phase += twoPi<double> * (45.0 + 105.0 * std::exp (-t / 0.03)) / sampleRate;
                const double body = 0.6 * (1.0 - 0.3 * std::exp (-t / 0.005)) * std::exp (-t / 0.15) * std::sin (phase);
                x[static_cast<size_t> (i)] += static_cast<float> (body + 0.06 * noise[static_cast<size_t> (i)] * std::exp (-t / 0.001));
            }
        }
        return x;
    };
    const auto firstAbove = [] (const std::vector<float>& x, size_t from, size_t to) {
        while (from < to && std::abs (x[from]) < level)
            ++from;
        return from;
    };
    for (int delay = 0; delay < 512; delay += 96)
    {
        const int first = hitPeriod / 2 + delay;
        const auto input = longKicks (first);
        const auto lead = static_cast<double> (firstAbove (input, static_cast<size_t> (first), static_cast<size_t> (first + hitPeriod)) - static_cast<size_t> (first));
        const auto places = hitStarts (releasedOutput (hops, v3test::noiseClicks (frames, hitPeriod, first)), outputPeriod (hops));
        const auto output = releasedOutput (hops, input);
        ASSERT_GE (places.size(), 6u) << "delay " << delay;
        for (size_t k = 0; k < places.size(); ++k)
        {
            const size_t from = places[k] - std::min (places[k], outputPeriod (hops) / 8);
            const auto crossing = firstAbove (output, from, std::min (output.size(), places[k] + outputPeriod (hops) / 8));
            EXPECT_NEAR (static_cast<double> (crossing) - static_cast<double> (places[k]), lead, 44.0) << "delay " << delay << ", kick " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Ratios, CPhaseVocoderV3LongKicks, ::testing::Values (Hops { 512, 681 }, Hops { 512, 1024 }));

class CPhaseVocoderV3Roll : public ::testing::TestWithParam<Hops>
{
};

// A roll: noise bursts 48 ms apart, each decaying only 12 dB before the next. Stretched or
// compressed, every hit rises over the 5 ms before it within 2.5 dB of its rise in the input
// (9-13 dB). Its spectrum barely changes from the frames a few hops back, which hold the hit before
// it, so no region was taken for an onset: each hit's attack spread over 10 ms and rose 4-6 dB
// less, under an onset detector's 12 dB.
TEST_P (CPhaseVocoderV3Roll, EveryHitKeepsItsAttack)
{
    constexpr int period = 2100, hits = 16, first = 3 * period;
    constexpr size_t millisecond = 44, fiveMs = 220;
    const Hops hops = GetParam();
    const double decay = period / std::log (std::pow (10.0, 12.0 / 20.0));
    const auto noise = v3test::whiteNoise (first + hits * period, 13);
    std::vector<float> roll (noise.size(), 0.0f);
    for (int start = first; start < static_cast<int> (roll.size()); start += period)
        for (int i = start; i < static_cast<int> (roll.size()); ++i)
            roll[static_cast<size_t> (i)] += static_cast<float> (noise[static_cast<size_t> (i)] * std::exp (-(i - start) / decay));
    const auto output = releasedOutput (hops, roll);

    // The steepest rise within 10 ms of where the ratio puts the hit.
    const auto steepest = [] (const std::vector<float>& x, size_t at) {
        double rise = -100.0;
        for (size_t t = at - 10 * millisecond; t < at + 10 * millisecond && t + millisecond <= x.size(); t += millisecond / 4)
            rise = std::max (rise, riseDb (x, t));
        return rise;
    };
    for (int k = 1; k < hits - 2; ++k)
    {
        const auto start = static_cast<size_t> (first + k * period);
        // With the vocoder's delay, input sample s comes out at (s + N/2 - Ha) r + N/2.
        const auto placed = static_cast<size_t> ((start + windowLength / 2 - hops.analysis) * hops.ratio() + windowLength / 2);
        ASSERT_GT (start, fiveMs + 10 * millisecond);
        EXPECT_GT (steepest (output, placed), steepest (roll, start) - 2.5) << "hit " << k;
    }
}

INSTANTIATE_TEST_SUITE_P (Ratios, CPhaseVocoderV3Roll, ::testing::Values (Hops { 512, 256 }, Hops { 512, 681 }, Hops { 512, 1024 }));

class CPhaseVocoderV3SilentStart : public ::testing::TestWithParam<Hops>
{
};

// A stream that opens in digital silence, its first click anywhere in the first frames, stretched:
// nothing comes out before where the stretch puts the click (but for the 32 samples of its own
// fade-in), and the click still starts there. The frames that reach the click played it over
// their whole synthesis window, and their DC over the silence too: a floor 30-80 dB under the
// click, which an onset detector took for its start.
TEST_P (CPhaseVocoderV3SilentStart, NothingPlaysBeforeTheFirstClick)
{
    constexpr size_t fade = 32;
    const Hops hops = GetParam();
    for (int first = 0; first < 3000; first += 193)
    {
        const auto x = releasedOutput (hops, v3test::noiseClicks (first + 4 * hitPeriod, 8 * hitPeriod, first));
        // With the vocoder's delay and no priming, input sample s comes out at (s + N/2 - Ha) r + N/2.
        const auto placed = static_cast<size_t> ((first + windowLength / 2 - hops.analysis) * hops.ratio() + windowLength / 2);
        ASSERT_LT (placed, x.size());
        const auto loudest = [&x] (size_t from, size_t to) { return *std::max_element (x.begin() + static_cast<long> (from), x.begin() + static_cast<long> (to), [] (float a, float b) { return std::abs (a) < std::abs (b); }); };
        const float peak = std::abs (loudest (placed, x.size()));
        EXPECT_LE (std::abs (loudest (0, placed - fade)), 1.0e-5f * peak) << "click at " << first;
        const auto start = std::find_if (x.begin(), x.end(), [peak] (float v) { return std::abs (v) >= 0.1f * peak; }) - x.begin();
        EXPECT_NEAR (static_cast<double> (start), static_cast<double> (placed), 1.0) << "click at " << first;
    }
}

INSTANTIATE_TEST_SUITE_P (Ratios, CPhaseVocoderV3SilentStart, ::testing::Values (Hops { 512, 768 }, Hops { 512, 1024 }));

struct GhostCase
{
    Hops hops;
    float softStroke; // of the loud stroke, 5 ms before it; 0 for none
};

class CPhaseVocoderV3AfterADecay : public ::testing::TestWithParam<GhostCase>
{
};

// Hits a quarter second apart (one-sided pulses: a snare's click, with much of its energy near DC),
// each followed by a 1 kHz tone decaying by e every 40 ms, each hit 37 samples further into the hop grid
// than the one before; some with a soft stroke 5 ms before the loud one. Stretched, the
// output from 25 to 5 ms before where the stretch puts each hit's first stroke sits no louder than
// the input there, for the median hit. The frames that hold for a hit kept the magnitudes of the
// last steady frame while the tone decayed, and played their own DC, which carried the
// approaching hit's, over the whole frame: 5-17 dB over the input, under which the soft stroke
// was lost. Where the hit's grid position leaves the hit in a steady frame's window, or the soft
// stroke counts as sound before the hit, up to 9 dB remain.
TEST_P (CPhaseVocoderV3AfterADecay, NothingBeforeAHitPlaysLouderThanTheInputThere)
{
    constexpr int flam = 220, hits = 8, stroke = 66, drift = 37;
    constexpr size_t span = 882, reach = 220; // 20 ms measured, ending 5 ms before the hit
    const auto& param = GetParam();
    std::vector<float> x (static_cast<size_t> ((hits + 1) * hitPeriod), 0.0f);
    const auto firstStroke = [] (int k) { return hitPeriod / 2 + k * (hitPeriod + drift); };
    for (int k = 0; k < hits; ++k)
    {
        const int loud = firstStroke (k) + flam;
        for (int i = 0; i < stroke; ++i)
        {
            x[static_cast<size_t> (loud - flam + i)] += param.softStroke * std::exp (-i / 23.0f);
            x[static_cast<size_t> (loud + i)] += std::exp (-i / 23.0f);
        }
        for (int i = loud; i < static_cast<int> (x.size()); ++i)
            x[static_cast<size_t> (i)] += static_cast<float> (0.5 * std::exp (-(i - loud) / (0.04 * sampleRate))
                                                              * std::sin (twoPi<double> * 1000.0 * (i - loud) / sampleRate));
    }
    const auto y = releasedOutput (param.hops, x);
    const double r = param.hops.ratio();
    std::vector<double> overInput;
    for (int k = 1; k < hits; ++k)
    {
        const int first = firstStroke (k);
        // With the vocoder's delay and no priming, input sample s comes out at (s + N/2 - Ha) r + N/2.
        const auto placed = static_cast<size_t> ((first + windowLength / 2 - param.hops.analysis) * r + windowLength / 2);
        const auto inputEnd = static_cast<size_t> (first - reach / r);
        overInput.push_back (20.0 * std::log10 (v3test::rms (y, placed - reach - span, placed - reach) / v3test::rms (x, inputEnd - static_cast<size_t> (span / r), inputEnd)));
    }
    std::nth_element (overInput.begin(), overInput.begin() + 3, overInput.end());
    EXPECT_LE (overInput[3], 0.0);
}

INSTANTIATE_TEST_SUITE_P (Ratios, CPhaseVocoderV3AfterADecay,
                          ::testing::Values (GhostCase { { 512, 768 }, 0.0f }, GhostCase { { 512, 1024 }, 0.0f },
                                             GhostCase { { 512, 768 }, 0.08f }, GhostCase { { 512, 1024 }, 0.08f }));

class CPhaseVocoderV3BuildingRoll : public ::testing::TestWithParam<Hops>
{
};

// A roll whose strokes build over four bounces 48 samples apart, each 4 dB over the one before,
// 40-90 ms apart at levels within 6 dB of each other, each decaying 12 dB in 48 ms. Where the
// stroke before is close, no step of a stroke rises 6 dB over the 12 ms before it (its own first
// bounces and the decay of the stroke before are in there), and its spectrum hardly changes from
// the frames a few hops back: no frame reset its phases, and the stroke rose up to 5 dB less than
// in the input. Stretched, every stroke's power over 4 ms rises over the 30 ms before it (an
// onset detector's view of recorded material) within 1.5 dB of the input's.
TEST_P (CPhaseVocoderV3BuildingRoll, EveryStrokeRisesAsInTheInput)
{
    constexpr int strokes = 24, first = 3 * 4096, bounces = 4, bounceGap = 48;
    constexpr size_t fourMs = 176, thirtyMs = 1323, tenMs = 441;
    const Hops hops = GetParam();
    std::mt19937 random (29);
    std::uniform_int_distribution<int> gap (1764, 3969);
    std::uniform_real_distribution<double> levelDb (-6.0, 0.0);
    std::vector<int> starts;
    for (int start = first, k = 0; k < strokes; ++k, start += gap (random))
        starts.push_back (start);
    const int frames = starts.back() + 4 * 4096;
    const auto noise = v3test::whiteNoise (frames, 31);
    const double decay = 2117.0 / std::log (std::pow (10.0, 12.0 / 20.0));
    std::vector<float> roll (static_cast<size_t> (frames), 0.0f);
    for (const int start : starts)
    {
        const double level = std::pow (10.0, levelDb (random) / 20.0);
        for (int b = 0; b < bounces; ++b)
        {
            const double bounce = level * std::pow (10.0, 4.0 * (b - bounces + 1) / 20.0);
            // Each bounce lasts until the next; the last one goes on into the stroke's decay.
            const int from = start + b * bounceGap;
            const int end = b == bounces - 1 ? frames : from + bounceGap;
            for (int i = from; i < end; ++i)
            {
                const double fall = i - from < bounceGap ? 1.0 : std::exp (-(i - from - bounceGap) / decay);
                roll[static_cast<size_t> (i)] += static_cast<float> (bounce * fall * noise[static_cast<size_t> (i)]);
            }
        }
    }
    const auto output = releasedOutput (hops, roll);

    const auto steepest = [] (const std::vector<float>& x, size_t at) {
        double rise = -100.0;
        for (size_t t = at - tenMs; t < at + tenMs && t + fourMs <= x.size(); t += 11)
        {
            const double now = v3test::rms (x, t, t + fourMs), before = v3test::rms (x, t - thirtyMs, t);
            rise = std::max (rise, 20.0 * std::log10 (now / before));
        }
        return rise;
    };
    for (size_t k = 1; k < starts.size(); ++k)
    {
        const auto start = static_cast<size_t> (starts[k]);
        // A frame's centre lies N/2 - Ha behind its last input sample, and comes out N/2 into its
        // output: input sample s comes out at (s + N/2 - Ha) r + N/2.
        const auto placed = static_cast<size_t> ((start + windowLength / 2 - hops.analysis) * hops.ratio() + windowLength / 2);
        EXPECT_GT (steepest (output, placed), steepest (roll, start) - 1.5) << "stroke " << k << " at " << start;
    }
}

INSTANTIATE_TEST_SUITE_P (Ratios, CPhaseVocoderV3BuildingRoll, ::testing::Values (Hops { 512, 563 }, Hops { 512, 1024 }));

class CPhaseVocoderV3NoteChanges : public ::testing::TestWithParam<Hops>
{
};

// A legato phrase: a tone that changes note every quarter second (each change 37 samples further
// into the hop grid), the new note rising within 2 ms from the last one's level to 11 dB over it,
// none of it bending sharply. Compressed, each note's onset frame takes over the output from its
// hit on, and the frames after it put the hit's transient back where the stretch puts it: the
// output holds no kink either. The frames before the hit, faded out along a straight line,
// stopped with its slope where the onset frame went on alone, and the transient put back began
// with a step, cut off at its first sample while the last note still sounded: a kink at most
// note changes, from either alone.
TEST_P (CPhaseVocoderV3NoteChanges, ACompressedNoteChangeAddsNoKink)
{
    constexpr int notes = 8, attack = 88;
    const double frequencies[] = { 294.0, 349.0, 440.0, 392.0 };
    std::vector<float> x (static_cast<size_t> ((notes + 1) * hitPeriod), 0.0f);
    const double decayTime = 0.2 * sampleRate;
    const double lastEnd = std::exp (-(hitPeriod + 37) / decayTime); // 11 dB under the next note
    double phase = 0.0;
    for (int k = 0; k < notes; ++k)
    {
        const int start = hitPeriod / 2 + k * (hitPeriod + 37);
        const int end = k + 1 < notes ? start + hitPeriod + 37 : static_cast<int> (x.size());
        for (int i = start; i < end; ++i)
        {
            const int into = i - start;
            const double from = k == 0 ? 0.0 : lastEnd;
            const double rise = into < attack ? from + (1.0 - from) * (0.5 - 0.5 * std::cos (pi<double> * into / attack)) : 1.0;
            const double decay = std::exp (-into / decayTime);
            phase += twoPi<double> * frequencies[k % 4] / sampleRate;
            x[static_cast<size_t> (i)] = static_cast<float> (0.5 * rise * decay * std::sin (phase));
        }
    }
    ASSERT_EQ (v3test::countKinks (x), 0);
    EXPECT_EQ (v3test::countKinks (releasedOutput (GetParam(), x)), 0);
}

INSTANTIATE_TEST_SUITE_P (Ratios, CPhaseVocoderV3NoteChanges, ::testing::Values (Hops { 512, 171 }, Hops { 512, 256 }, Hops { 512, 384 }));

// Hats a quarter second apart over a faint floor, each a little further on in the hop grid than
// the one before and `delay` samples on: noise at level (t) for t samples into the hat. Stretched,
// each hat starts where the ratio puts its first stroke, within a millisecond.
void expectHatsStartAtTheirFirstStroke (Hops hops, int delay, const std::function<double (int)>& level)
{
    constexpr int hats = 8, frames = (hats + 1) * hitPeriod;
    constexpr size_t millisecond = 44;
    const auto noise = v3test::whiteNoise (frames, 17, 1.0f);
    std::vector<float> input = v3test::whiteNoise (frames, 19, 0.002f);
    std::vector<size_t> firstStrokes;
    for (int k = 0; k < hats; ++k)
    {
        const int start = hitPeriod / 2 + k * hitPeriod + delay + 37 * k;
        firstStrokes.push_back (static_cast<size_t> (start));
        for (int i = start; i < std::min (start + hitPeriod / 2, frames); ++i)
            input[static_cast<size_t> (i)] += static_cast<float> (level (i - start) * noise[static_cast<size_t> (i)]);
    }
    const auto output = releasedOutput (hops, input);
    for (size_t k = 1; k < firstStrokes.size(); ++k)
    {
        // Input sample s comes out at (s + N/2 - Ha) r + N/2.
        const auto placed = static_cast<size_t> ((firstStrokes[k] + windowLength / 2 - hops.analysis) * hops.ratio() + windowLength / 2);
        // Where the output first reaches a tenth of the loudest the first stroke reaches.
        size_t start = placed - 10 * millisecond;
        while (start < placed + 10 * millisecond && std::abs (output[start]) < 0.01f)
            ++start;
        EXPECT_NEAR (static_cast<double> (start), static_cast<double> (placed), static_cast<double> (millisecond))
            << "ratio " << hops.ratio() << ", delay " << delay << ", hat " << k;
    }
}

class CPhaseVocoderV3TwoStrokeHits : public ::testing::TestWithParam<Hops>
{
};

// Open hats in two strokes: a soft noise stroke that holds its level for 5 ms, then one 12 dB
// louder that rings on (decaying by e every 60 ms). Not taken for a hit (its loudest sample lies in
// the louder stroke), the first stroke was left to the spectral measures of the frames around it,
// which hold for the ringing energy late in the frame: hats began up to 4 ms early or 2 ms late.
TEST_P (CPhaseVocoderV3TwoStrokeHits, StartWhereTheRatioPutsTheFirstStroke)
{
    constexpr int strokeGap = 220;
    for (int delay = 0; delay < 512; delay += 128)
        expectHatsStartAtTheirFirstStroke (GetParam(), delay, [] (int into) {
            return into < strokeGap ? 0.1 : 0.4 * std::exp (-(into - strokeGap) / 2646.0);
        });
}

INSTANTIATE_TEST_SUITE_P (Ratios, CPhaseVocoderV3TwoStrokeHits, ::testing::Values (Hops { 512, 681 }, Hops { 512, 768 }, Hops { 512, 1024 }));

class CPhaseVocoderV3RisingStrokeHits : public ::testing::TestWithParam<Hops>
{
};

// Hats whose strokes each rise by less than the level doubles, 3-12 ms apart and 8-10 dB over the
// first in all, each holding its level until the next, the last ringing on. Their loudest sample
// lies in the last stroke and no stroke doubles the level: not taken for a hit from its first
// stroke, each hat was left to later frames, and began 1.5-10 ms off where the ratio puts it.
TEST_P (CPhaseVocoderV3RisingStrokeHits, StartWhereTheRatioPutsTheFirstStroke)
{
    // Per hat, its strokes after the first: (samples from the hat's start, dB over the first).
    const std::vector<std::vector<std::pair<int, double>>> hats {
        { { 132, 5.0 }, { 264, 10.0 } }, // 3 ms apart, 5 dB each
        { { 220, 4.0 }, { 441, 8.0 } }, // 5 ms apart, 4 dB each
        { { 265, 5.0 }, { 529, 9.0 } }, // 6 ms, then 12 ms from the start
    };
    for (const auto& strokes : hats)
        for (int delay = 0; delay < 512; delay += 128)
            expectHatsStartAtTheirFirstStroke (GetParam(), delay, [&strokes] (int into) {
                double db = 0.0;
                int from = 0;
                for (const auto& [at, strokeDb] : strokes)
                    if (into >= at)
                        std::tie (from, db) = std::pair { at, strokeDb };
                const double decay = from == strokes.back().first ? std::exp (-(into - from) / 2646.0) : 1.0;
                return 0.1 * std::pow (10.0, db / 20.0) * decay;
            });
}

// Compressed to 0.75, stretched to 1.33 and 2, and by 1.5 as a shift down by 7 semitones stretches.
INSTANTIATE_TEST_SUITE_P (Ratios, CPhaseVocoderV3RisingStrokeHits,
                          ::testing::Values (Hops { 512, 384 }, Hops { 512, 681 }, Hops { 512, 767 }, Hops { 512, 1024 }));

struct LowToneCase
{
    Hops hops;
    double frequency; // of the tone under the kicks, Hz
};

class CPhaseVocoderV3HeldLowTone : public ::testing::TestWithParam<LowToneCase>
{
};

// Kicks a quarter second apart over a steady low tone (a bass note, a long kick's tail: a period
// of 10-20 ms). Stretched, the tone keeps its level up to where the stretch puts each kick: the
// quietest 5 ms of the 40 ms before it lie within 15 dB of the tone. The frames that hold for the
// kick carried the tone's bins on at their own centre frequencies, which moved what they held a
// synthesis hop out of their window per frame: the second of them fell nearly silent, a gap of
// up to 24-34 dB before the kick, out of which the tone's next crest rose as an onset up to 11 ms
// early. Up to 13 dB remain.
TEST_P (CPhaseVocoderV3HeldLowTone, KeepsItsLevelUpToTheKick)
{
    constexpr int kickCount = 8, frames = kickCount * hitPeriod;
    constexpr size_t fiveMs = 220, threeMs = 132, fortyMs = 1764;
    constexpr float toneLevel = 0.05f;
    const auto& param = GetParam();
    const int first = hitPeriod / 2 + 100;
    auto x = v3test::kicks (frames, hitPeriod, first);
    const auto tone = v3test::sine (frames, param.frequency, sampleRate, toneLevel);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += tone[i];
    const auto y = releasedOutput (param.hops, x);
    const double r = param.hops.ratio();
    for (int k = 1; k < kickCount; ++k)
    {
        // With the vocoder's delay and no priming, input sample s comes out at (s + N/2 - Ha) r + N/2.
        const auto placed = static_cast<size_t> ((first + k * hitPeriod + windowLength / 2 - param.hops.analysis) * r + windowLength / 2);
        ASSERT_LE (placed, y.size());
        double quietest = 1.0;
        for (size_t at = placed - fortyMs; at + fiveMs <= placed - threeMs; at += fiveMs / 4)
            quietest = std::min (quietest, v3test::rms (y, at, at + fiveMs));
        EXPECT_GT (20.0 * std::log10 (quietest / (toneLevel / std::sqrt (2.0))), -15.0) << "kick " << k;
    }
}

INSTANTIATE_TEST_SUITE_P (Ratios, CPhaseVocoderV3HeldLowTone,
                          ::testing::Values (LowToneCase { { 512, 1024 }, 55.0 }, LowToneCase { { 512, 1024 }, 98.0 },
                                             LowToneCase { { 512, 681 }, 55.0 }, LowToneCase { { 512, 681 }, 98.0 }));
