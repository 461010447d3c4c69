/*
 * Checks how a master timeline converts between samples and bars, moves, and restarts its grid.
 * The fixture owns the two parameters the timeline is built on, so a test drives it by writing the
 * tempo or the trigger play mode and reads positions back. The tempo is set before times are
 * written or read, since it decides their unit: bars of four beats at a positive tempo, plain
 * samples at 0.
 */
#include "player/master/VendrilMasterTimeline.h"

#include "framework/handle/ParameterHandles.h"

#include <gtest/gtest.h>

namespace
{
struct MasterTimeline : testing::Test
{
    void setTempo (double bpm) { outputBpm.value.set (bpm); }

    hrbControllableHandle::FloatParamDefHandle outputBpm { "outputBpm" };
    hrbControllableHandle::BoolParamDefHandle triggerPlayMode { *hrbControllableLib::ParameterTypes::boolType().createParameter ("triggerPlayMode") };
    // Declared last because its initializer needs both parameters, and members are built in the
    // order of declaration.
    juce::ReferenceCountedObjectPtr<VendrilMasterTimeline> timeline { new VendrilMasterTimeline (outputBpm.getParameter(), triggerPlayMode.getParameter()) };
};

struct ConversionCase
{
    double bpm, bars;
    int samples;
};

TEST_F (MasterTimeline, ConvertsBarsOfFourBeatsAtTheOutputTempo)
{
    // A bar at 120 is 2 s; at 100 it is 2.4 s; an exact half sample rounds up.
    const ConversionCase table[] = {
        { 120.0, 1.0, 88200 },
        { 120.0, 0.25, 22050 },
        { 100.0, 1.0, 105840 },
        { 120.0, 0.5 / 88200.0, 1 },
        { 300.0, 3.5, 123480 },
        { 120.0, 0.0, 0 },
    };

    for (const auto& c : table)
    {
        setTempo (c.bpm);
        EXPECT_EQ (timeline->barsToSamples (c.bars), c.samples) << c.bpm << " " << c.bars;
        // The half-sample row comes back as 1 sample, so it misses its bars by 0.5 / 88200, the
        // whole tolerance.
        EXPECT_NEAR (timeline->samplesToBars (timeline->barsToSamples (c.bars)), c.bars, 0.5 / 88200.0) << c.bpm << " " << c.bars;
    }

    setTempo (120.0);
    EXPECT_EQ (timeline->samplesToBars (88200), 1.0);
}

struct ClockCase
{
    double bpm;
    double setTo; // written with setCurrentTime
    int position; // samples afterwards
    double perSample; // time per sample
    double target; // a later time
    int untilTarget; // samplesUntil (target)
};

TEST_F (MasterTimeline, ReportsBarsWhileATempoIsKnownAndSamplesWithoutOne)
{
    // At 120, bar 1.25 is sample 110250, which leaves 110250 - 44100 = 66150 to go. Without a
    // tempo, 10.7 is cut to sample 10, not rounded.
    const ClockCase table[] = {
        { 120.0, 0.5, 44100, 1.0 / 88200.0, 1.25, 66150 },
        { 100.0, 2.0, 211680, 1.0 / 105840.0, 2.0, 0 },
        { 0.0, 10.7, 10, 1.0, 20.0, 10 },
        { 0.0, 0.0, 0, 1.0, 512.0, 512 },
    };

    for (const auto& c : table)
    {
        setTempo (c.bpm);
        timeline->setCurrentTime (c.setTo);
        EXPECT_EQ (timeline->getPosition(), c.position) << c.bpm;
        EXPECT_DOUBLE_EQ (timeline->getTimePerSample(), c.perSample) << c.bpm;
        EXPECT_EQ (timeline->samplesUntil (c.target), c.untilTarget) << c.bpm;
        EXPECT_TRUE (timeline->isNotPast (c.target)) << c.bpm;

        // One sample beyond the target is the smallest step that makes it past: standing exactly
        // on it, as the second row does, still counts as not past.
        timeline->advance (c.untilTarget + 1);
        EXPECT_EQ (timeline->getPosition(), c.position + c.untilTarget + 1) << c.bpm;
        EXPECT_FALSE (timeline->isNotPast (c.target)) << c.bpm;
        EXPECT_NEAR (timeline->getCurrentTime(), c.target + c.perSample, c.perSample * 1e-6 + 1e-9) << c.bpm;
    }
}

TEST_F (MasterTimeline, EveryMoveCountsAChangeSoThatEventsFireAgain)
{
    setTempo (120.0);
    auto before = timeline->getChangeCount();
    timeline->advance (128);
    EXPECT_NE (timeline->getChangeCount(), before);
    before = timeline->getChangeCount();
    timeline->setCurrentTime (0.0);
    EXPECT_NE (timeline->getChangeCount(), before);
}

TEST_F (MasterTimeline, SwitchingTriggerPlayModeOnRestartsTheGridAndOffKeepsThePosition)
{
    setTempo (120.0);
    timeline->advance (50000);

    triggerPlayMode.value.set (false);
    // Notifies by hand, so that listeners hear of the mode being off whether or not the write
    // changed the value.
    triggerPlayMode.getParameter().notifyListeners (false);
    EXPECT_EQ (timeline->getPosition(), 50000);

    triggerPlayMode.value.set (true);
    EXPECT_EQ (timeline->getPosition(), 0);
    EXPECT_EQ (timeline->getCurrentTime(), 0.0);
}
} // namespace
