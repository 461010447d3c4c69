#include "dsp/stretch/vocoder/transients/V3TransientClassifier.h"

#include "dsp/kernels/MathConstants.h"
#include "dsp/stretch/vocoder/transients/V3TransientModel.h"
#include "tests/dsp/stretch/support/V3TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
using State = HrbTransientState_t;
constexpr int frameSize = 4096;
constexpr int binCount = frameSize / 2;
constexpr int analysisHop = 512; // an eighth of the frame: thresholds at face value

// Regions: the low bins (steady), peak 100 over bins 16..150, peak 300 over 151..450 and the
// top peak 2047 over 451..2047, whose large steady energy keeps the global centroid near 0.
// Each region gets a magnitude against its reference (the spectral change) and a time product
// per bin (its centroid is minus the time product over the magnitude squared).
class ClassifierFixture : public ::testing::Test
{
protected:
    ClassifierFixture()
    {
        classifier.init (frameSize);
        for (int bin = 1; bin < 16; ++bin)
            peaks.push_back (bin);
        peaks.insert (peaks.end(), { 100, 300, 2047 });
        for (int bin = 0; bin < binCount; ++bin)
            regionMap[static_cast<size_t> (bin)] = bin < 16 ? bin : bin <= 150 ? 100
                                                                : bin <= 450   ? 300
                                                                               : 2047;
        setRegion (0, 16, 1.0f, 1.0f, 0.0f);
        setRegion (451, binCount, 3.0f, 3.0f, 0.0f);
    }

    // level against reference, centroid g (energy late in the frame is negative).
    void setRegion (int first, int end, float level, float referenceLevel, float centroid)
    {
        for (int bin = first; bin < end; ++bin)
        {
            magnitude[static_cast<size_t> (bin)] = level;
            reference[static_cast<size_t> (bin)] = referenceLevel;
            timeProduct[static_cast<size_t> (bin)] = -centroid * level * level;
        }
    }

    int classify()
    {
        V3TransientClassifier::Frame frame;
        frame.magnitude = magnitude.data();
        frame.reference = reference.data();
        frame.timeProduct = timeProduct.data();
        frame.peaks = peaks.data();
        frame.peakCount = static_cast<int> (peaks.size());
        frame.regionMap = regionMap.data();
        frame.binCount = binCount;
        frame.frameLength = frameSize;
        frame.fftSize = frameSize;
        frame.analysisHop = analysisHop;
        frame.transientMode = transientMode;
        frame.ratioInUse = ratioInUse;
        frame.pendingRatio = pendingRatio;
        frame.previousState = previous.data();
        frame.state = state.data();
        frame.windowedFrame = windowedFrame.data();
        frame.input = input.data();
        frame.transientPosition = transientPosition;
        frame.reducedTransientPosition = reducedTransientPosition;
        frame.frameIndex = frameIndex;
        return classifier.classify (frame);
    }

    State at (int bin) const { return state[static_cast<size_t> (bin)]; }

    V3TransientClassifier classifier;
    std::vector<int> peaks;
    std::vector<int> regionMap = std::vector<int> (binCount);
    std::vector<float> magnitude = std::vector<float> (binCount + 1, 0.0f);
    std::vector<float> reference = std::vector<float> (binCount + 1, 0.0f);
    std::vector<float> timeProduct = std::vector<float> (frameSize, 0.0f);
    std::vector<float> windowedFrame = std::vector<float> (frameSize, 0.0f);
    std::vector<float> input = std::vector<float> (frameSize, 0.0f);
    std::vector<State> previous = std::vector<State> (binCount, State::steady);
    std::vector<State> state = std::vector<State> (binCount, State::steady);
    bool transientMode = false;
    float ratioInUse = 1.0f, pendingRatio = 1.0f;
    int transientPosition = -100000, reducedTransientPosition = 0;
    int frameIndex = 1;
};

// A low kick whose loudest cycle comes 13 ms after its click: a noise click decaying every 1 ms on
// a 55 Hz body that swells for 10 ms, over the decaying 45 Hz body of the kick before it. The
// click starts `click` samples from the centre of a frame of frameSize samples.
std::vector<float> lateKickFrame (int click)
{
    constexpr double rate = 44100.0, swell = 0.010;
    const auto noise = v3test::whiteNoise (frameSize, 5);
    std::vector<float> x (frameSize);
    for (int i = 0; i < frameSize; ++i)
    {
        const double before = i / rate, t = (i - frameSize / 2 - click) / rate;
        double v = 0.15 * std::exp (-before / 0.1) * std::sin (twoPi<double> * 45.0 * before);
        if (t >= 0.0)
            v += 0.9 * (t / swell) * std::exp (1.0 - t / swell) * std::sin (twoPi<double> * 55.0 * t)
                 + 0.8 * noise[static_cast<size_t> (i)] * std::exp (-t / 0.001);
        x[static_cast<size_t> (i)] = static_cast<float> (v);
    }
    return x;
}

// The frame's input windowed as the vocoder's analysis does (the third power of a Hamming
// window), in zero-phase order.
std::vector<float> windowedZeroPhase (const std::vector<float>& input)
{
    std::vector<float> windowed (input.size());
    for (int i = 0; i < frameSize; ++i)
    {
        const double w = 0.53836 - 0.46164 * std::cos (twoPi<double> * i / (frameSize - 1));
        windowed[static_cast<size_t> ((i + frameSize / 2) % frameSize)] = static_cast<float> (input[static_cast<size_t> (i)] * w * w * w);
    }
    return windowed;
}

TEST_F (ClassifierFixture, RegionsAreClassifiedByChangeAndCentroid)
{
    setRegion (16, 151, 0.01f, 0.001f, 0.0f); // a strong change centred in the frame (little energy)
    setRegion (151, 451, 1.0f, 0.3f, -0.5f); // a strong change late in the frame
    windowedFrame[100] = -1.0f;
    EXPECT_EQ (classify(), 100);
    EXPECT_EQ (at (100), State::onset);
    EXPECT_EQ (at (300), State::hold);
    EXPECT_EQ (at (2047), State::steady);
    EXPECT_EQ (at (5), State::steady);
}

TEST_F (ClassifierFixture, ShiftPositionIsTheLoudestSampleNearTheCentre)
{
    setRegion (16, 151, 0.01f, 0.001f, 0.0f);
    for (const auto& [index, shift] : std::vector<std::pair<int, int>> { { 512, 512 }, { frameSize - 50, -50 }, { 2000, 0 } })
    {
        std::fill (windowedFrame.begin(), windowedFrame.end(), 0.01f);
        windowedFrame[static_cast<size_t> (index)] = 0.9f;
        EXPECT_EQ (classify(), shift) << "loudest at " << index;
    }
    setRegion (16, 151, 1.0f, 1.0f, 0.0f); // no onset: no shift
    EXPECT_EQ (classify(), 0);
}

// A kick (a noise click on a falling 150-50 Hz sine, loudest some 70 samples after its start)
// over a noise wash a sixth as loud, never quiet: the onset is placed where the kick starts,
// within the first cycle's rise, not by its loudest sample. A stretch by r puts a kick placed by a later
// sample (r - 1) times that lead late.
TEST_F (ClassifierFixture, ShiftPositionIsWhereAHitStartsOverOtherSound)
{
    setRegion (16, 151, 0.01f, 0.001f, 0.0f);
    const auto wash = v3test::whiteNoise (frameSize, 3, 0.15f);
    for (const int start : { -300, -40, 0, 90, 250 })
    {
        const auto kick = v3test::kicks (frameSize, frameSize, frameSize / 2 + start);
        for (int i = 0; i < frameSize; ++i)
        {
            const auto n = static_cast<size_t> (i);
            input[n] = kick[n] + wash[n];
            windowedFrame[static_cast<size_t> ((i + frameSize / 2) % frameSize)] = input[n]; // zero-phase order
        }
        const int shift = classify();
        EXPECT_GE (shift, start - 2) << "kick at " << start;
        EXPECT_LE (shift, start + 32) << "kick at " << start;
    }
}

// A low kick starts at its click, not at the loudest cycle of the body that swells after it, nor
// at a zero crossing of the kick before it, wherever it lies in the frame. Placed by the steepest
// rise of 64 samples' power in the 256 samples before the loudest one, such a kick started at a
// later cycle, 80-590 samples after its click, and a stretch by r put it (r - 1) times that late.
TEST (V3TransientModel, ALowKickStartsAtItsClick)
{
    for (const int click : { -700, -400, -100, 200 })
    {
        auto input = lateKickFrame (click);
        auto windowed = windowedZeroPhase (input);
        const auto hit = V3TransientModel::findHit (windowed.data(), input.data(), frameSize, frameSize);
        EXPECT_GE (hit.loudest - click, 200) << "kick at " << click; // the loudest sample is a later cycle
        EXPECT_GE (hit.start, click) << "kick at " << click;
        EXPECT_LE (hit.start, click + V3TransientModel::table.envelopeStep) << "kick at " << click;
    }
}

// A hit of two strokes over a hat's ring: a first burst (a ramp of 64 samples up to `first`, held
// for 64, then down to `gap` for 48 samples) and, 176 samples after its start, the loudest burst,
// decaying over 3 ms. A first burst that reaches a tenth of the loudest, with the sound above the
// ring between the two, is the same hit, which starts at it; a burst that falls back to the ring
// before the next, or one too soft to count, leaves the start at the loudest burst. Started at its
// loudest burst, a clap lost its first one and came out 2-2.4 ms late at factors 1.33-2.
TEST (V3TransientModel, AHitOfSeveralStrokesStartsAtItsFirst)
{
    struct Case
    {
        float first, gap;
        bool startsAtFirst;
    };
    constexpr float ring = 0.03f;
    constexpr int mainLead = 176;
    const Case cases[] { { 0.3f, 0.08f, true }, { 0.15f, 0.06f, true }, { 0.3f, 0.0f, false }, { 0.05f, 0.05f, false } };
    const auto noise = v3test::whiteNoise (frameSize, 7, 1.0f);
    for (const auto& c : cases)
        for (const int burst : { -600, -150, 300 })
        {
            SCOPED_TRACE (::testing::Message() << "first " << c.first << ", gap " << c.gap << ", burst at " << burst);
            std::vector<float> input (frameSize);
            for (int i = 0; i < frameSize; ++i)
            {
                const int t = i - frameSize / 2 - burst;
                float level = ring;
                if (t >= 0 && t < 64)
                    level = std::max (ring, c.first * static_cast<float> (t + 1) / 64.0f);
                else if (t >= 64 && t < 128)
                    level = c.first;
                else if (t >= 128 && t < mainLead)
                    level = std::max (ring, c.gap);
                else if (t >= mainLead)
                    level = ring + std::exp (-static_cast<float> (t - mainLead) / 132.0f);
                input[static_cast<size_t> (i)] = level * noise[static_cast<size_t> (i)];
            }
            auto windowed = windowedZeroPhase (input);
            const auto hit = V3TransientModel::findHit (windowed.data(), input.data(), frameSize, frameSize);
            // The first burst rises out of the ring where its ramp passes the ring's level.
            const int expected = c.startsAtFirst ? burst + static_cast<int> (64.0f * ring / c.first) : burst + mainLead;
            EXPECT_TRUE (hit.rises);
            EXPECT_GE (hit.start, expected - V3TransientModel::table.envelopeStep);
            EXPECT_LE (hit.start, expected + V3TransientModel::table.envelopeStep);
        }
}

// A frame moves a hit whose start lies beyond its reach as far as the reach allows, and a hit is
// moved by its start once: the next frame finds the same start a hop further back and, its
// loudest sample more than half a hop from the centre, leaves the hit where it holds it. Left
// unmoved, a kick whose onset frame came when its swelling body was centred landed its whole lead
// late (13 ms at a ratio of 2).
TEST_F (ClassifierFixture, AHitIsMovedAsFarAsTheReachAllowsAndOnce)
{
    setRegion (16, 151, 0.01f, 0.001f, 0.0f); // an onset
    ratioInUse = pendingRatio = 2.0f;
    const int reach = V3TransientModel::placementReach (frameSize, analysisHop, ratioInUse);
    const int click = -reach - 100;
    input = lateKickFrame (click);
    windowedFrame = windowedZeroPhase (input);
    EXPECT_EQ (classify(), -reach);

    ++frameIndex;
    input = lateKickFrame (click - analysisHop);
    windowedFrame = windowedZeroPhase (input);
    auto copy = windowedFrame;
    const auto hit = V3TransientModel::findHit (copy.data(), input.data(), frameSize, frameSize);
    ASSERT_NEAR (hit.start, click - analysisHop, 1);
    ASSERT_GT (2 * std::abs (hit.loudest), analysisHop);
    EXPECT_EQ (classify(), 0);
}

// A frame moves a hit found up to a quarter frame from its centre by its whole lead, as long as
// the stretch puts it within that quarter: compressing, a hit 1.25 hops behind the centre (where
// a strum's first pluck, too soft to make its frame an onset, lies when the next frame is one) is
// moved by s (r - 1) in full. Moved only as far as an eighth of the frame, the first strum of a
// stream came out 1.5 ms early at a factor of 0.5, its pick 8 dB under the strum 2 ms ahead of it.
TEST_F (ClassifierFixture, ACompressingFrameMovesAHitUpToAQuarterFrameAwayInFull)
{
    setRegion (16, 151, 0.01f, 0.001f, 0.0f); // an onset
    for (const float ratio : { 0.5f, 0.67f, 1.33f })
        for (const int click : { -640, -900, 600 })
        {
            SCOPED_TRACE (::testing::Message() << "ratio " << ratio << ", click " << click);
            ratioInUse = pendingRatio = ratio;
            input = lateKickFrame (click);
            windowedFrame = windowedZeroPhase (input);
            const bool within = static_cast<float> (std::abs (click)) * std::max (ratio, 1.0f) <= frameSize / 4;
            if (within)
            {
                EXPECT_NEAR (classify(), click, V3TransientModel::table.envelopeStep);
            }
            else
            {
                EXPECT_EQ (std::abs (classify()), V3TransientModel::placementReach (frameSize, analysisHop, ratio));
            }
            ++frameIndex;
        }
}

// How far from the centre a frame places a hit: at least a hop, at most a quarter of the frame,
// and never so far that the hit's place s r leaves the middle half of the frame, at any ratio.
TEST (V3TransientModel, PlacementReachKeepsThePlacedHitInsideTheWindow)
{
    for (const int hopLength : { 64, 128, 256, 512 })
        for (float ratio = 0.1f; ratio < 12.0f; ratio *= 1.07f)
        {
            const int reach = V3TransientModel::placementReach (frameSize, hopLength, ratio);
            EXPECT_GE (reach, hopLength);
            EXPECT_LE (reach, std::max (hopLength, frameSize / 4));
            if (reach > hopLength)
            {
                EXPECT_LE (static_cast<float> (reach) * ratio, frameSize / 4 + 1.0f) << "hop " << hopLength << ", ratio " << ratio;
            }
        }
}

// A frame whose spectrum says nothing (every region steady) but whose input holds, from `start`
// samples after its centre on, over a faint floor:
enum class Sound
{
    twoStrokes, // a soft noise stroke holding its level for 5 ms, then one 12 dB louder ringing on
    risingStrokes, // noise strokes 3 ms apart, each 5 dB louder than the one before, the third ringing on
    swell, // noise rising from the floor to its level over 23 ms
    clickBeforeAHit // a click that dies away within a millisecond, a hit 8 dB louder 20 ms later
};

std::vector<float> soundFrame (Sound sound, int start)
{
    const auto noise = v3test::whiteNoise (frameSize, 41, 1.0f);
    auto x = v3test::whiteNoise (frameSize, 43, 0.002f);
    for (int i = frameSize / 2 + start; i < frameSize; ++i)
    {
        const double t = i - frameSize / 2 - start;
        double level = 0.0;
        switch (sound)
        {
            case Sound::twoStrokes:
                level = t < 220.0 ? 0.1 : 0.4 * std::exp (-(t - 220.0) / 2646.0);
                break;
            case Sound::risingStrokes:
                level = t < 132.0 ? 0.1 : (t < 264.0 ? 0.178 : 0.316 * std::exp (-(t - 264.0) / 2646.0));
                break;
            case Sound::swell:
                level = std::min (t / 1000.0, 1.0) * 0.5;
                break;
            case Sound::clickBeforeAHit:
                level = 0.1 * std::exp (-t / 8.0) + (t < 900.0 ? 0.0 : 0.25 * std::exp (-(t - 900.0) / 2646.0));
                break;
        }
        x[static_cast<size_t> (i)] += static_cast<float> (level * noise[static_cast<size_t> (i)]);
    }
    return x;
}

struct FollowCase
{
    Sound sound;
    bool followed;
};

class ClassifierFollowing : public ClassifierFixture, public ::testing::WithParamInterface<FollowCase>
{
};

// Where its input rises within half a hop of the centre, the frame makes every region an onset
// for a hit: also for a hit in two strokes, though its loudest sample lies in the louder one (the
// frame left the first stroke to the spectral measures of later frames, which placed the hat up
// to 5 ms off), and for one rising over strokes none of which doubles the level, but not for a
// swelling note nor for a click that dies away before a louder hit within the span of one hit.
TEST_P (ClassifierFollowing, FollowsHitsOnly)
{
    for (const int start : { -200, -60, 0, 130, 250 })
    {
        input = soundFrame (GetParam().sound, start);
        windowedFrame = windowedZeroPhase (input);
        classify();
        EXPECT_EQ (at (300) == State::onset, GetParam().followed) << "start " << start;
    }
}

INSTANTIATE_TEST_SUITE_P (Sounds, ClassifierFollowing,
                          ::testing::Values (FollowCase { Sound::twoStrokes, true }, FollowCase { Sound::risingStrokes, true },
                                             FollowCase { Sound::swell, false },
                                             FollowCase { Sound::clickBeforeAHit, false }));

// A frame whose input rises 0.9 hops ahead of its centre waits for the hit, and holds a region
// the frame before made an onset as well, unless that frame followed a hit (the region has just
// emitted it). Such an onset comes from the spectral measures, with the hit in the far end of the
// frame before, where it is not moved; played as steady, the region put a clap where this frame's
// input holds it: at a stretch by 1.33, 10 dB under the clap and 6-9 ms ahead of it.
TEST_F (ClassifierFixture, AFrameWaitingForAHitHoldsWhatAnOnsetBeforeItTookUnlessItFollowedAHit)
{
    for (const bool followed : { false, true })
    {
        classifier.reset();
        previous.assign (binCount, State::steady);
        frameIndex = 9;
        if (followed)
        {
            input = soundFrame (Sound::twoStrokes, 0);
            windowedFrame = windowedZeroPhase (input);
            classify();
            ASSERT_EQ (at (300), State::onset);
        }
        previous[300] = State::onset;
        frameIndex = 10;
        input = soundFrame (Sound::twoStrokes, 460);
        windowedFrame = windowedZeroPhase (input);
        classify();
        EXPECT_EQ (at (300), followed ? State::steady : State::hold) << (followed ? "after a followed hit" : "after a spectral onset");
        EXPECT_EQ (at (100), State::hold);
    }
}

TEST_F (ClassifierFixture, TransientModeWidensTheThresholds)
{
    setRegion (151, 451, 1.0f, 0.3f, -0.3f);
    classify();
    EXPECT_EQ (at (300), State::hold);
    transientMode = true;
    classify();
    EXPECT_EQ (at (300), State::onset);
}

TEST_F (ClassifierFixture, OwnerSetTransientForcesOnsetsAtTheReducedPosition)
{
    setRegion (151, 451, 1.0f, 0.3f, -0.5f);
    transientPosition = reducedTransientPosition = 10;
    EXPECT_EQ (classify(), 10);
    EXPECT_EQ (at (300), State::onset);

    // Still a hop away: onsets wait as holds.
    setRegion (16, 151, 0.01f, 0.001f, 0.0f);
    setRegion (151, 451, 1.0f, 1.0f, 0.0f);
    transientPosition = 300;
    reducedTransientPosition = 0;
    classify();
    EXPECT_EQ (at (100), State::hold);
}

TEST_F (ClassifierFixture, DominantOnsetsTurnHoldsIntoOnsets)
{
    setRegion (16, 151, 1.0f, 0.1f, 0.0f); // onset with real weight
    setRegion (151, 451, 1.0f, 0.3f, -0.5f); // hold
    classify();
    EXPECT_EQ (at (100), State::onset);
    EXPECT_EQ (at (300), State::onset);
}

TEST_F (ClassifierFixture, CompressionProtectsChangingRegionsWithEarlyEnergy)
{
    setRegion (151, 451, 0.5f, 0.1f, 0.5f);
    ratioInUse = pendingRatio = 0.4f;
    classify();
    EXPECT_EQ (at (300), State::protect);
    ratioInUse = pendingRatio = 1.0f;
    classify();
    EXPECT_EQ (at (300), State::steady);
}

TEST_F (ClassifierFixture, OnsetHeldWhileTheRatioChanges)
{
    setRegion (151, 451, 0.5f, 0.1f, 0.5f);
    previous[300] = State::onset;
    pendingRatio = 2.0f;
    classify();
    EXPECT_EQ (at (300), State::hold);
}

TEST_F (ClassifierFixture, HeldRegionContinuesAsOnset)
{
    setRegion (151, 451, 0.5f, 0.1f, 0.5f);
    previous[300] = State::hold;
    classify();
    EXPECT_EQ (at (300), State::onset);
}

TEST_F (ClassifierFixture, RegionJustPastItsOnsetIsNotHeld)
{
    setRegion (151, 451, 1.0f, 0.3f, -0.5f); // late energy that would hold a region
    previous[300] = State::onset;
    classify();
    EXPECT_EQ (at (300), State::steady);
    previous[300] = State::steady;
    classify();
    EXPECT_EQ (at (300), State::hold);
}

// A bass note over a faint floor (65 Hz, five harmonics, starting 30 dB under the level it
// reaches over 9 ms), starting within half a hop of the centre of a frame whose spectrum says
// nothing: the frame makes every region an onset for it. It reaches half its level only some
// 3 ms in and its first 32 samples lie far under the level of its first 128, as a swelling note's
// do, but it reaches its level within its first period (15 ms). Not followed, it was left to the
// spectral measures of the next frame, which placed it from beyond its reach: bass notes were
// found up to 9 ms late at a time factor of 2.
TEST_F (ClassifierFixture, ALowNoteReachingItsLevelWithinItsFirstPeriodIsAHit)
{
    constexpr double rate = 44100.0, frequency = 65.4, rise = 397.0;
    for (const int start : { -200, -60, 0, 130 })
    {
        input = v3test::whiteNoise (frameSize, 43, 0.002f);
        for (int i = frameSize / 2 + start; i < frameSize; ++i)
        {
            const double t = i - frameSize / 2 - start;
            double wave = 0.0;
            for (int k = 1; k <= 5; ++k)
                wave += std::sin (twoPi<double> * frequency * k * t / rate) / k;
            input[static_cast<size_t> (i)] += static_cast<float> (0.3 * (0.033 + 0.967 * std::pow (std::min (t / rise, 1.0), 2.0)) * wave);
        }
        windowedFrame = windowedZeroPhase (input);
        classify();
        EXPECT_EQ (at (300), State::onset) << "start " << start;
    }
}

} // namespace
