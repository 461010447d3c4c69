/*
 * Keys are pressed on a prepared engine and its rendered output, timeline position and sync event
 * are checked against a grid of snap points. In trigger play mode the first key rewinds the
 * timeline and sounds at once, while a later key waits for the time the sync event holds. Timeline
 * times are in bars and positions in samples, so 0.5 bar is 44100 samples. Rendering is what moves
 * the timeline and fires the event, so each test renders up to a position before it reads the
 * event's state.
 */
#include "player/master/TriggerSyncMasterEvent.h"
#include "tests/player/engine/EngineFixture.h"

#include <gtest/gtest.h>

namespace
{
/** An engine at 120 beats per minute (a bar is 88200 samples, a quarter 22050) whose master
    chain renders straight to the test, with loops that hold a constant sample each. */
class TriggerSync : public vendril::test::EngineFixture
{
protected:
    TriggerSync()
    {
        path ("master.masterBpm").getValue()->setFromDouble (120.0);
        engine->getAudioSource()->prepareToPlay (blockSize, VendrilEngine::engineSampleRate);
    }

    ~TriggerSync() override { engine->getAudioSource()->releaseResources(); }

    /** The slot holds a constant sample, not playing, started at full level at once. */
    void loadConstant (int slot, float value)
    {
        // Four bars, 352800 samples, are longer than the longest render here, so the level does
        // not depend on what happens at the sample's end.
        juce::AudioBuffer<float> buffer (2, 4 * 88200);
        buffer.clear();
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), value, buffer.getNumSamples());

        engine->getLoop (slot)->getSampleSource().jobFinished (PreparedSample::create ("constant", nullptr, std::move (buffer)), 0);
        loopParameter (slot, "envelopeAttack").getValue()->setFromDouble (0.0);
    }

    void setTriggerPlayMode (bool on) { path ("master.triggerPlayMode").getValue()->setFromBool (on); }

    /** Renders blocks until the master position reaches end; returns the left channel. */
    std::vector<float> renderUntil (int end)
    {
        // Whole blocks are rendered, so the position may pass end by up to a block less one
        // sample: 30000 stops at 30208. Callers therefore read the position back instead of
        // assuming end. If end is already reached, the result is empty.
        std::vector<float> left;
        auto& timeline = engine->getMasterChain().getTimeline();

        while (timeline.getPosition() < end)
        {
            engine->getAudioSource()->getNextAudioBlock ({ &out, 0, blockSize });
            left.insert (left.end(), out.getReadPointer (0), out.getReadPointer (0) + blockSize);
        }

        return left;
    }

    TriggerSyncMasterSource& sync() const { return engine->getMasterChain().getTriggerSync(); }
    VendrilMasterTimeline& timeline() const { return engine->getMasterChain().getTimeline(); }

    juce::AudioBuffer<float> out { VendrilEngine::numOutputChannels, blockSize };
};

struct SnapCase
{
    // The mode is the number of grid points in a bar: 4 gives steps of 0.25 bar, 16 steps of
    // 0.0625.
    int mode;
    double now, next;
};

TEST_F (TriggerSync, TheNextSnapIsTheFirstGridPointMoreThanAFractionOfTheGridAhead)
{
    const SnapCase table[] = {
        { 4, 3.1, 3.5 },
        { 4, 3.0, 3.25 },
        { 4, 3.9, 4.0 },
        { 4, 3.79, 4.0 },
        { 4, 3.76, 4.0 },
        { 4, 0.0, 0.25 },
        { 1, 3.1, 4.0 },
        { 1, 3.0, 4.0 },
        { 1, 3.6, 4.0 },
        { 16, 3.0, 3.0625 },
        { 2, 2.4, 3.0 },
    };

    for (const auto& c : table)
    {
        sync().getSnapModeParameter().getValue()->setFromInt (c.mode);
        timeline().setCurrentTime (c.now);
        EXPECT_NEAR (sync().nextSnapTime(), c.next, 1e-9) << c.mode << " at " << c.now;
    }

    EXPECT_EQ (engine->getMasterChain().getControllable()->getParameter ("triggerSyncSnapMode")->isExcludedFromState(), true);
}

TEST_F (TriggerSync, TheFirstKeyStartsAtOnceAndTheSecondOnTheNextSnapPoint)
{
    loadConstant (2, 0.25f);
    loadConstant (5, 0.5f);
    setTriggerPlayMode (true);
    // Moves the position off zero first, as otherwise the check that the first key rewinds the
    // timeline to 0 would prove nothing.
    renderUntil (10000);

    engine->trigger (2, true, 1.0f);
    EXPECT_EQ (timeline().getPosition(), 0);
    const auto first = renderUntil (30000);
    EXPECT_FLOAT_EQ (first.front(), 0.25f);

    // The event fired at 0.25 bar and waits at 0.5; the key pressed at 30208 samples (0.342 bar)
    // starts there.
    const int pressedAt = timeline().getPosition();
    EXPECT_NEAR (sync().getEvent().getTime(), 0.5, 1e-12);
    engine->trigger (5, true, 1.0f);
    // The second loop is listed from its key press on, while it is still waiting to sound.
    EXPECT_EQ (sync().getNumSyncedLoops(), 2);
    const auto second = renderUntil (100000);
    const int snap = timeline().barsToSamples (0.5);
    ASSERT_EQ (snap, 44100);

    // The mix level eases down once two loops are triggered; the first loop alone stays at or
    // below its own level, with the second the sum stays above the second's.
    for (int i = 0; i < static_cast<int> (second.size()); ++i)
    {
        // Index i of the render is master position pressedAt + i. The snap at 44100 falls 68
        // samples into the block that begins at 44032, so the loop has to start inside a block,
        // not at its edge.
        const float sample = second[static_cast<size_t> (i)];

        if (pressedAt + i < snap)
            ASSERT_LE (sample, 0.25f) << pressedAt + i;
        else
            ASSERT_GT (sample, 0.5f) << pressedAt + i;
    }

    // The list keeps the order of the key presses; when the first loop is released, the next one
    // takes its place at the front.
    EXPECT_EQ (sync().getFirstSyncedLoop(), engine->getLoop (2));
    engine->trigger (2, false, 1.0f);
    EXPECT_EQ (sync().getFirstSyncedLoop(), engine->getLoop (5));
}

TEST_F (TriggerSync, WithoutTriggerPlayModeEveryKeyStartsAtOnce)
{
    loadConstant (2, 0.25f);
    loadConstant (5, 0.5f);
    engine->trigger (2, true, 1.0f);
    renderUntil (30000);

    // This key comes at 30208, between the grid points 22050 and 44100, so a loop that waited for
    // the grid would leave the first output sample at 0.25 or below.
    engine->trigger (5, true, 1.0f);
    const auto next = renderUntil (31000);
    EXPECT_GT (next.front(), 0.5f);
}

TEST_F (TriggerSync, ASingleShotIsNeverListed)
{
    loopParameter (7, "fileName").getValue()->setFromString ("/nowhere/kick_s_.wav");
    // No sample is handed to the slot; setting the file name is enough for it to count as a single
    // shot.
    ASSERT_TRUE (engine->getLoop (7)->getSampleSource().isSingleShot());
    setTriggerPlayMode (true);
    engine->trigger (7, true, 1.0f);
    EXPECT_EQ (sync().getNumSyncedLoops(), 0);
    EXPECT_EQ (sync().getFirstSyncedLoop(), nullptr);
}

TEST_F (TriggerSync, TheEventActsOnlyWithAMasterTempoAndTriggerPlayMode)
{
    auto& event = sync().getEvent();
    EXPECT_EQ (event.describe(), "TriggerSyncEvent of master chain");
    EXPECT_EQ (event.getPriority(), 0);

    const struct
    {
        double bpm;
        bool mode, enabled;
    } table[] = { { 120, true, true }, { 120, false, false }, { 0, true, false }, { 0, false, false } };

    for (const auto& c : table)
    {
        // The tempo goes straight into the value's stored word instead of through setFromDouble;
        // the 0 in two of the rows lies below the range of 30 to 300 that masterBpm has.
        hrbControllableLib::storedWordOf<double> (*engine->getMasterBpmParameter().getValue())->store (c.bpm);
        setTriggerPlayMode (c.mode);
        EXPECT_EQ (event.isEnabled(), c.enabled) << c.bpm << " " << c.mode;
    }
}

TEST_F (TriggerSync, ASnapPointFiresOnceAndAMissedOneIsRescheduled)
{
    loadConstant (2, 0.25f);
    setTriggerPlayMode (true);
    engine->trigger (2, true, 1.0f);
    auto& event = sync().getEvent();

    renderUntil (20000);
    const int before = event.getSyncCount();
    EXPECT_NEAR (event.getTime(), 0.25, 1e-12);
    // The render before stopped at 20480, short of the snap at 22050; this one ends at 22528, so
    // the point is crossed exactly once. The next stops at 40448, still before 44100, and the
    // count must stay.
    renderUntil (22050 + 1);
    EXPECT_EQ (event.getSyncCount(), before + 1);
    EXPECT_NEAR (event.getTime(), 0.5, 1e-12);
    renderUntil (40000);
    EXPECT_EQ (event.getSyncCount(), before + 1);

    // The timeline jumps past the scheduled point; the next block moves the event on.
    timeline().setCurrentTime (2.1);
    // One sample past the current position makes renderUntil render a single block. From 2.1 the
    // point at 2.25 is too near, so the event moves to 2.5.
    renderUntil (timeline().getPosition() + 1);
    EXPECT_NEAR (event.getTime(), 2.5, 1e-12);
}
} // namespace
