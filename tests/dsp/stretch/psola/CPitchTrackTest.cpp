#include "dsp/stretch/psola/CPitchTrack.h"
#include "dsp/kernels/DspStatus.h"
#include "dsp/kernels/MathConstants.h"
#include "tests/dsp/support/ScopedDspMemory.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

// The fundamental-frequency tracker: estimates and voicing on harmonic tones, noise and silence,
// the octave jump, and its refusals.
namespace
{
std::unique_ptr<CPitchTrack> makeTracker (int rate)
{
    CPitchTrack* made = nullptr;
    EXPECT_EQ (createPitchTrack (&made, rate, 1, 1), DspStatus::ok);
    return std::unique_ptr<CPitchTrack> (made);
}

// Eight partials of falling amplitude, phases spread so that the sum does not peak at once.
void addHarmonicTone (std::vector<float>& x, size_t from, double f0, int rate)
{
    for (size_t i = from; i < x.size(); ++i)
    {
        double v = 0.0;
        for (int h = 1; h <= 8; ++h)
            v += 0.3 / h * std::sin (2.0 * M_PI * f0 * h * static_cast<double> (i) / rate + 0.7 * h * h);
        x[i] = static_cast<float> (v);
    }
}

// One result per hop: the input is fed one hop at a time.
std::vector<PitchTrackResult> trackHops (CPitchTrack& tracker, const std::vector<float>& x)
{
    const int hop = tracker.getInputHop();
    std::vector<PitchTrackResult> results;
    for (size_t at = 0; at + static_cast<size_t> (hop) <= x.size(); at += static_cast<size_t> (hop))
    {
        PitchTrackResult r;
        EXPECT_EQ (tracker.track (x.data() + at, hop, &r), DspStatus::ok);
        results.push_back (r);
    }
    return results;
}

// The first hops see the tone behind the zeros the frame starts with.
constexpr size_t firstSettledHop = 4;

struct ToneCase
{
    double f0;
    int rate;
};

class CPitchTrackToneTest : public ::testing::TestWithParam<ToneCase>
{
};

TEST_P (CPitchTrackToneTest, FindsTheFundamentalAndCallsItVoiced)
{
    const ToneCase c = GetParam();
    auto tracker = makeTracker (c.rate);
    std::vector<float> x (static_cast<size_t> (c.rate / 2));
    addHarmonicTone (x, 0, c.f0, c.rate);
    const auto results = trackHops (*tracker, x);
    ASSERT_GT (results.size(), 40u);
    for (size_t hop = firstSettledHop; hop < results.size(); ++hop)
    {
        EXPECT_NEAR (results[hop].frequency, c.f0, 0.01 * c.f0) << "hop " << hop;
        EXPECT_GT (results[hop].voicing, 0.0f) << "hop " << hop;
        EXPECT_TRUE (std::isfinite (results[hop].sharpness));
    }
}

INSTANTIATE_TEST_SUITE_P (Tones, CPitchTrackToneTest,
                          ::testing::Values (ToneCase { 80, 44100 }, ToneCase { 110, 44100 }, ToneCase { 220, 44100 },
                                             ToneCase { 440, 44100 }, ToneCase { 800, 44100 }, ToneCase { 80, 48000 },
                                             ToneCase { 110, 48000 }, ToneCase { 220, 48000 }, ToneCase { 440, 48000 },
                                             ToneCase { 800, 48000 }));

// A pure low tone, common in bass loops: its estimate is right but blunt (not sharp), and the
// first frames, partly zeros, may settle elsewhere; that first estimate must not hold the track.
// Once the frame is full of the tone (after 100 ms), every estimate lies within 3 cents.
class CPitchTrackPureToneTest : public ::testing::TestWithParam<ToneCase>
{
};

TEST_P (CPitchTrackPureToneTest, TracksAPureSineWithinThreeCents)
{
    const ToneCase c = GetParam();
    auto tracker = makeTracker (c.rate);
    std::vector<float> x (static_cast<size_t> (c.rate));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float> (0.5 * std::sin (twoPi<double> * c.f0 * static_cast<double> (i) / c.rate));
    const auto results = trackHops (*tracker, x);
    const size_t settled = static_cast<size_t> (c.rate / 10 / tracker->getInputHop() + 1);
    ASSERT_GT (results.size(), settled + 40);
    for (size_t hop = settled; hop < results.size(); ++hop)
    {
        ASSERT_GT (results[hop].frequency, 0.0f) << "hop " << hop;
        EXPECT_NEAR (1200.0 * std::log2 (results[hop].frequency / c.f0), 0.0, 3.0)
            << "hop " << hop << ": " << results[hop].frequency << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P (Sines, CPitchTrackPureToneTest,
                          ::testing::Values (ToneCase { 50, 44100 }, ToneCase { 82, 44100 }, ToneCase { 110, 44100 },
                                             ToneCase { 147, 44100 }, ToneCase { 220, 44100 }, ToneCase { 50, 48000 },
                                             ToneCase { 82, 48000 }, ToneCase { 110, 48000 }, ToneCase { 147, 48000 },
                                             ToneCase { 220, 48000 }));

struct JumpCase
{
    double from, to;
};

class CPitchTrackJumpTest : public ::testing::TestWithParam<JumpCase>
{
};

TEST_P (CPitchTrackJumpTest, FollowsAnOctaveJumpAndStaysThere)
{
    const JumpCase c = GetParam();
    constexpr int rate = 44100;
    auto tracker = makeTracker (rate);
    const int hop = tracker->getInputHop();
    const size_t jumpHop = 30;
    std::vector<float> x (static_cast<size_t> (hop) * 80);
    addHarmonicTone (x, 0, c.from, rate);
    addHarmonicTone (x, jumpHop * static_cast<size_t> (hop), c.to, rate);
    const auto results = trackHops (*tracker, x);
    EXPECT_NEAR (results[jumpHop - 1].frequency, c.from, 0.01 * c.from);
    // The first frame that reaches the new tone is the one after the jump hop; five hops later the
    // estimate is on the new octave.
    for (size_t i = jumpHop + 6; i < results.size(); ++i)
        EXPECT_NEAR (results[i].frequency, c.to, 0.01 * c.to) << "hop " << i << " " << results[i].voicing;
}

INSTANTIATE_TEST_SUITE_P (Octaves, CPitchTrackJumpTest, ::testing::Values (JumpCase { 220, 440 }, JumpCase { 440, 220 }, JumpCase { 110, 220 }));

TEST (CPitchTrackTest, WhiteNoiseIsMostlyUnvoiced)
{
    // The 4 kHz low-pass leaves the top quarter of the analysed band nearly empty, so the mean
    // magnitude at noise "harmonics" (all below a quarter of the rate) sits about 1 dB above the
    // mean over the band: an estimate at 160 Hz or above then passes the 0 dB voicing threshold now
    // and then. About one hop in ten does; a tone is voiced on every hop.
    constexpr int rate = 44100;
    auto tracker = makeTracker (rate);
    std::mt19937 random (38);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
    std::vector<float> x (rate * 3);
    for (float& v : x)
        v = uniform (random);
    const auto results = trackHops (*tracker, x);
    int voiced = 0;
    for (size_t i = firstSettledHop; i < results.size(); ++i)
    {
        if (results[i].voicing == 0.0f)
            continue;
        ++voiced;
        EXPECT_GE (results[i].frequency, 150.0f) << "hop " << i;
    }
    EXPECT_LT (voiced, static_cast<int> (results.size()) * 15 / 100);
}

TEST (CPitchTrackTest, SilenceHasTheFloorLevelAndNoVoicing)
{
    auto tracker = makeTracker (48000);
    const std::vector<float> x (12000, 0.0f);
    const auto results = trackHops (*tracker, x);
    ASSERT_FALSE (results.empty());
    for (const PitchTrackResult& r : results)
    {
        EXPECT_FLOAT_EQ (r.level, 1e-12f);
        EXPECT_EQ (r.voicing, 0.0f);
        // The harmonic product is zero everywhere: its geometric mean must not divide 0 by 0.
        EXPECT_TRUE (std::isfinite (r.sharpness));
        EXPECT_TRUE (std::isfinite (r.frequency));
    }
}

TEST (CPitchTrackTest, RefusesOversizedCallsAndLowRates)
{
    auto tracker = makeTracker (44100);
    std::vector<float> x (CPitchTrack::maxTrackFrames + 1, 0.0f);
    PitchTrackResult r;
    r.level = -3.0f;
    EXPECT_EQ (tracker->track (x.data(), CPitchTrack::maxTrackFrames + 1, &r), DspStatus::badArgument);
    EXPECT_EQ (r.level, -3.0f);
    EXPECT_EQ (tracker->track (x.data(), CPitchTrack::maxTrackFrames, &r), DspStatus::ok);
    EXPECT_FLOAT_EQ (r.level, 1e-12f);

    CPitchTrack* made = reinterpret_cast<CPitchTrack*> (&made);
    EXPECT_EQ (createPitchTrack (&made, 7999, 1, 1), DspStatus::badSampleRate);
    EXPECT_EQ (made, nullptr);
}

TEST (CPitchTrackTest, TrackingAndResetNeverAllocate)
{
    constexpr int rate = 44100;
    auto tracker = makeTracker (rate);
    std::vector<float> x (CPitchTrack::maxTrackFrames);
    addHarmonicTone (x, 0, 300.0, rate);
    PitchTrackResult r;
    vendril::test::ScopedAllocationCount allocations;
    for (const int n : { 1, 700, CPitchTrack::maxTrackFrames })
        EXPECT_EQ (tracker->track (x.data(), n, &r), DspStatus::ok);
    tracker->reset();
    EXPECT_EQ (tracker->track (x.data(), 5000, &r), DspStatus::ok);
    EXPECT_EQ (allocations.count(), 0u);
}

TEST (CPitchTrackTest, RunningOutOfMemoryAtAnyStepLeavesNothing)
{
    int steps = 0;
    {
        vendril::test::ScopedDspMemory memory;
        makeTracker (44100);
        steps = memory.requests();
        EXPECT_EQ (memory.liveBlocks(), 0);
    }
    ASSERT_GT (steps, 0);
    for (int successes = 0; successes < steps; ++successes)
    {
        vendril::test::ScopedDspMemory memory;
        memory.failAfter (successes);
        CPitchTrack* made = reinterpret_cast<CPitchTrack*> (&made);
        EXPECT_EQ (createPitchTrack (&made, 44100, 1, 1), DspStatus::outOfMemory) << successes;
        EXPECT_EQ (made, nullptr);
        EXPECT_EQ (memory.liveBlocks(), 0) << "after " << successes << " blocks";
    }
    vendril::test::ScopedFailingAllocations failing;
    CPitchTrack* made = reinterpret_cast<CPitchTrack*> (&made);
    EXPECT_EQ (createPitchTrack (&made, 44100, 1, 1), DspStatus::outOfMemory);
    EXPECT_EQ (made, nullptr);
}

TEST (CPitchTrackTest, AWholeCallAtTheLowestRateFindsTheTone)
{
    // 16384 samples at 8000 Hz make more than the ring holds at the analysis rate.
    constexpr int rate = 8000;
    auto tracker = makeTracker (rate);
    std::vector<float> x (CPitchTrack::maxTrackFrames);
    addHarmonicTone (x, 0, 220.0, rate);
    PitchTrackResult r;
    ASSERT_EQ (tracker->track (x.data(), static_cast<int> (x.size()), &r), DspStatus::ok);
    EXPECT_NEAR (r.frequency, 220.0f, 2.2f);
    EXPECT_GT (r.voicing, 0.0f);
}
} // namespace
