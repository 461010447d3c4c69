/*
 * Exercises how a loop plays, with a constant sample and a fake engine that records what the loop
 * asks of it. The tests change parameters or call the loop directly, render blocks, and then read
 * parameters, output and the engine's records. They follow a loop from the trigger request through
 * start and release to its return to the begin, and also cover pre-roll, snap points and tempo.
 * Changes that travel through messages are pumped before they are checked, while trigger requests
 * wait for the next rendered block.
 */
#include "player/loop/VendrilLoop.h"

#include "tests/player/support/LoopRig.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using namespace vendril::test;

// Everything is in samples; expected is position minus preroll, wrapped into the range from 0 to
// length - 1.
struct PrerollCase
{
    int length, position, preroll, expected;
};

class LoopPreroll : public testing::TestWithParam<PrerollCase>
{
};

TEST_P (LoopPreroll, StepsTheReadPositionBackAroundTheSampleAndCountsTheSamplesBack)
{
    const auto [length, position, preroll, expected] = GetParam();
    LoopRig rig;
    rig.loadConstantSample (length);
    rig.parameter ("playing").getValue()->setFromBool (true);
    rig.render (preroll + LoopRig::blockSize); // enough memory for the whole pre-roll

    rig.parameter ("nextReadPosition").getValue()->setFromInt (position);
    // The count depends on how much was rendered above, so the check below is relative to this
    // reading.
    const int playedBefore = rig.loop->getSamplesPlayedInLoop();
    rig.loop->restartWithPreroll (preroll);

    EXPECT_EQ (rig.parameter ("nextReadPosition").getValue()->getAsInt(), expected);
    EXPECT_EQ (rig.parameter ("samplesPlayedInLoop").getValue()->getAsInt(), playedBefore - preroll);
}

// 300 - 1000 is -700, and one length of 44100 brings it to 43400. 100 - 5000 is -4900 and needs
// two lengths of 3000 to reach 1100. The last row steps back exactly one length and lands on 0
// again.
INSTANTIATE_TEST_SUITE_P (Table, LoopPreroll,
                          testing::Values (PrerollCase { 44100, 300, 1000, 43400 }, PrerollCase { 3000, 100, 5000, 1100 },
                                           PrerollCase { 3000, 2000, 1000, 1000 }, PrerollCase { 3000, 0, 3000, 0 }));

// Times are fractions of the sample's length. With strictlyAfter, a point that the time already
// stands on does not count.
struct SnapCase
{
    const char* name;
    double time, begin, end;
    bool strictlyAfter;
    double expected;
};

std::ostream& operator<< (std::ostream& stream, const SnapCase& c) { return stream << c.name; }

class LoopNextSnapTime : public testing::TestWithParam<SnapCase>
{
};

TEST_P (LoopNextSnapTime, IsTheNextGridPointOrTheBeginWhenTheLoopEndsFirst)
{
    const auto& c = GetParam();
    LoopRig rig;
    rig.loadConstantSample (44100);
    // Snap mode 4 puts the points a quarter of the sample apart: 0.25, 0.5 and 0.75.
    rig.set ("loopSnapMode", 4);
    rig.set ("beginLoopFraction", c.begin);
    rig.set ("endLoopFraction", c.end);

    const double halfSample = rig.loop->getTimeline().getTimePerSample() / 2.0;
    // A row's -0.5 turns into 0.5 minus half a sample's time, which the table cannot write itself
    // because it depends on the sample's length.
    rig.loop->getTimeline().setCurrentTime (c.time < 0.0 ? -c.time - halfSample : c.time);

    // From 0.3 the next point is 0.5, but a loop ending at 0.4 gets there first, so the answer is
    // its begin, 0.1. From 0.8 the next point is the sample's end, which is reported as 0. Half a
    // sample before 0.5 counts as being on that point, so the strict search goes on to 0.75.
    EXPECT_DOUBLE_EQ (rig.loop->getNextSnapTime (c.strictlyAfter), c.expected);
}

// A negative time stands for half a sample before that snap point.
INSTANTIATE_TEST_SUITE_P (Table, LoopNextSnapTime,
                          testing::Values (SnapCase { "Between", 0.3, 0.0, 0.0, false, 0.5 },
                                           SnapCase { "TheEndOfTheSampleIsZero", 0.8, 0.0, 0.0, false, 0.0 },
                                           SnapCase { "TheLoopEndsFirst", 0.3, 0.1, 0.4, false, 0.1 },
                                           SnapCase { "AtAPoint", 0.5, 0.0, 0.0, false, 0.5 },
                                           SnapCase { "AtAPointStrictly", 0.5, 0.0, 0.0, true, 0.75 },
                                           SnapCase { "HalfASampleBefore", -0.5, 0.0, 0.0, false, 0.5 },
                                           SnapCase { "HalfASampleBeforeStrictly", -0.5, 0.0, 0.0, true, 0.75 }),
                          [] (const testing::TestParamInfo<SnapCase>& row) { return std::string (row.param.name); });

class StoppedLoop : public testing::TestWithParam<int>
{
};

// A length of 0 runs the same checks with no sample loaded; the timeline must still return to its
// begin.
TEST_P (StoppedLoop, RendersOneSilentBlockThatReturnsItToItsBeginThenIsInactive)
{
    const int length = GetParam();
    LoopRig rig;

    if (length > 0)
        rig.loadConstantSample (length);

    rig.set ("beginLoopFraction", 0.25);
    rig.loop->getTimeline().setCurrentTime (0.6);
    // The loop is not playing, yet it stays active while it stands away from its begin, because it
    // needs one more block to go back.
    ASSERT_TRUE (rig.loop->isActive());

    rig.output.clear();
    // A non-zero sample in the buffer, so that silence after rendering is a result and not just
    // the cleared buffer.
    rig.output.setSample (0, 0, 5.0f);
    rig.render (LoopRig::blockSize);

    EXPECT_EQ (rig.output.getMagnitude (0, LoopRig::blockSize), 0.0f);
    EXPECT_EQ (rig.loop->getTimeline().getCurrentTime(), 0.25);
    // A begin of 0.25 is sample 11025 of 44100, and sample 0 when nothing is loaded.
    EXPECT_EQ (rig.parameter ("nextReadPosition").getValue()->getAsInt(), length / 4);
    EXPECT_FALSE (rig.loop->isActive());
}

INSTANTIATE_TEST_SUITE_P (Lengths, StoppedLoop, testing::Values (44100, 0));

TEST (LoopTriggerRequests, AKeyboardRequestReachesTheEngineOnceAtTheNextBlock)
{
    LoopRig rig;
    rig.loadConstantSample (44100);

    // Made on the message thread while no block runs.
    std::thread keyboard ([&] { rig.loop->setEnvelopeTriggerState (1, 1.0f); });
    // The request is complete once the thread has ended, and still nothing has reached the engine:
    // rendering forwards it, not the thread that asks.
    keyboard.join();
    EXPECT_TRUE (rig.engine.triggers.empty());

    rig.render (LoopRig::blockSize);
    ASSERT_EQ (rig.engine.triggers.size(), 1u);
    EXPECT_EQ (rig.engine.triggers[0].slot, LoopRig::slot);
    EXPECT_TRUE (rig.engine.triggers[0].on);
    EXPECT_EQ (rig.engine.triggers[0].velocity, 1.0f);

    // The engine switches the trigger on; the envelope records that state, so nothing follows.
    rig.parameter ("trigger").getValue()->setFromBool (true);
    rig.render (4 * LoopRig::blockSize);
    EXPECT_EQ (rig.engine.triggers.size(), 1u);

    // A request withdrawn before the next block is never forwarded.
    rig.loop->setEnvelopeTriggerState (0, 1.0f);
    rig.loop->setEnvelopeTriggerState (1, 1.0f);
    rig.render (LoopRig::blockSize);
    EXPECT_EQ (rig.engine.triggers.size(), 1u);

    // The recorded state is on, so this request differs from it and goes through as an off.
    rig.loop->setEnvelopeTriggerState (0, 1.0f);
    rig.render (2 * LoopRig::blockSize);
    ASSERT_EQ (rig.engine.triggers.size(), 2u);
    EXPECT_FALSE (rig.engine.triggers[1].on);
}

TEST (LoopTriggerRequests, TheVelocityScalesTheGainAndTheIndexIsTheSlotUntilTheLoopIsDetached)
{
    LoopRig rig;
    rig.loop->setTriggerVelocity (0.5f);
    // The velocity is kept in gain.fine and multiplies the default XY gain: 0.7079458 * 0.5 =
    // 0.3539729.
    EXPECT_NEAR (rig.number ("gain"), 0.3539729, 1.0e-7);
    EXPECT_EQ (rig.number ("gain.fine"), 0.5);

    EXPECT_EQ (rig.loop->getIndex(), LoopRig::slot);
    // With the engine's list empty, a fresh lookup could not find the loop, so the same index
    // shows that it was kept.
    rig.engine.loops.clear();
    EXPECT_EQ (rig.loop->getIndex(), LoopRig::slot) << "cached";

    hrbControllableHandle::FloatParamDefHandle exportTempo { "masterBpm" };
    exportTempo.defaultValue.set (90.0);
    // Giving the loop a master tempo of its own detaches it from the engine: the index becomes -1,
    // the engine null, and the tempo comes from this parameter's default of 90.
    rig.loop->setMasterBpmParameter (exportTempo.getParameter());
    EXPECT_EQ (rig.loop->getIndex(), -1);
    EXPECT_EQ (rig.loop->getEngine(), nullptr);
    EXPECT_EQ (rig.loop->getSampleSource().getMasterBpm(), 90.0);

    rig.loop->setEnvelopeTriggerState (1, 1.0f);
    rig.render (LoopRig::blockSize);
    EXPECT_TRUE (rig.engine.triggers.empty()) << "a detached loop forwards nothing";
}

TEST (LoopTempo, ThePositionCountsBeatsOfTheMasterTempoAndPerResamplingRatioInPitchSpeed)
{
    LoopRig rig;
    rig.loadConstantSample (44100);
    rig.parameter ("nextReadPosition").getValue()->setFromInt (22050);
    EXPECT_DOUBLE_EQ (rig.loop->getPositionInBeats(), 1.0); // half a second at 120 BPM

    rig.set ("resamplingRatio.xyMode", 2.0);
    EXPECT_DOUBLE_EQ (rig.loop->getPositionInBeats(), 1.0) << "outside Pitch-Speed the ratio does not count";

    // Mode 3 is Pitch-Speed. At ratio 2 the sample is read twice as fast, so the same position is
    // reached in half the beats: 1.0 / 2 = 0.5.
    rig.set ("resamplingMode", 3);
    pumpPendingMessages();
    ASSERT_EQ (rig.number ("resamplingRatio"), 2.0);
    EXPECT_DOUBLE_EQ (rig.loop->getPositionInBeats(), 0.5);
}

TEST (LoopTempo, ADetachedLoopFollowsItsOwnTempoInPitchSpeedAndNoLongerTheEngines)
{
    LoopRig rig;
    rig.set ("sourceBpm", 120.0);
    rig.set ("resamplingMode", 3);
    pumpPendingMessages();
    ASSERT_EQ (rig.number ("resamplingRatio"), 1.0);

    hrbControllableHandle::FloatParamDefHandle exportTempo { "masterBpm" };
    exportTempo.defaultValue.set (120.0);
    rig.loop->setMasterBpmParameter (exportTempo.getParameter());

    // In this mode the ratio is the master tempo over the source tempo, so it goes from 120 / 120
    // = 1 to 60 / 120 = 0.5.
    exportTempo.set (60.0);
    pumpPendingMessages();
    EXPECT_DOUBLE_EQ (rig.number ("resamplingRatio"), 0.5) << "120 BPM played at 60: half speed";

    // If the loop still followed the engine, the ratio would become 150 / 120 = 1.25.
    rig.engine.masterBpm.set (150.0);
    pumpPendingMessages();
    EXPECT_DOUBLE_EQ (rig.number ("resamplingRatio"), 0.5);
}

TEST (LoopTempo, PitchSpeedChosenAsTheStretchTypeStopsTheStretchAndResamplesByTheTempo)
{
    LoopRig rig;
    rig.engine.masterBpm.set (60.0);
    rig.set ("sourceBpm", 120.0);
    pumpPendingMessages();
    // Source tempo over master tempo: 120 / 60 = 2, the file has to last twice as long.
    ASSERT_EQ (rig.number ("stretchFactor"), 2.0);

    rig.parameter ("timeStretchType").getValue()->setFromString ("Pitch Speed");
    // Pitch Speed moves the tempo change from the stretcher to the resampler: the stretch factor
    // falls from 2 to 1 and the ratio becomes 60 / 120 = 0.5. The update takes a chain of
    // messages, so the test waits for the result.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return rig.number ("stretchFactor") == 1.0; }));
    EXPECT_EQ (rig.number ("resamplingMode"), 3.0);
    EXPECT_EQ (rig.number ("resamplingRatio"), 0.5);
    EXPECT_EQ (rig.text ("kelvaneProcMode"), "Pro V3");

    rig.parameter ("timeStretchType").getValue()->setFromString ("Efficient V3");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return rig.number ("stretchFactor") == 2.0; }));
    EXPECT_EQ (rig.text ("timeStretchType"), "Pro V3") << "leaving Pitch Speed restores the engine mode in effect before";
    EXPECT_EQ (rig.number ("resamplingRatio"), 1.0);
}

TEST (LoopTriggerSynchronisation, ALoopThatMustWaitStartsAtThePendingTriggerWithOneResync)
{
    LoopRig rig;
    rig.loadConstantSample (44100);
    // Makes the fake engine hold the start back, so switching the trigger on registers the loop
    // but leaves it silent and not playing.
    rig.engine.startsAtOnce = false;

    rig.parameter ("trigger").getValue()->setFromBool (true);
    ASSERT_EQ (rig.engine.registrations.size(), 1u);
    EXPECT_EQ (rig.engine.registrations[0].loop, rig.loop.get());
    EXPECT_TRUE (rig.engine.registrations[0].on);
    EXPECT_EQ (rig.number ("playing"), 0.0);

    rig.render (2 * LoopRig::blockSize);
    EXPECT_EQ (rig.output.getMagnitude (0, LoopRig::blockSize), 0.0f);
    EXPECT_EQ (rig.number ("playing"), 0.0);

    // Applied by hand, since the two blocks above did not start the loop. This step sets it
    // playing and asks the engine for one resync, with no second loop given.
    rig.loop->getTriggerEnvelope().applyPendingTrigger();
    ASSERT_EQ (rig.engine.resyncs.size(), 1u);
    EXPECT_EQ (rig.engine.resyncs[0].a, rig.loop.get());
    EXPECT_EQ (rig.engine.resyncs[0].b, nullptr);
    EXPECT_EQ (rig.number ("playing"), 1.0);

    rig.render (LoopRig::blockSize);
    EXPECT_GT (rig.output.getMagnitude (0, LoopRig::blockSize), 0.0f);
}

TEST (LoopRelease, TheTriggerGoingOffFadesTheLoopOutStopsItAndReturnsItToItsBegin)
{
    LoopRig rig;
    rig.loadConstantSample (44100);
    rig.set ("gain.xyMode", 1.0);
    rig.parameter ("trigger").getValue()->setFromBool (true);
    // Four blocks take the loop past its attack to the steady level of 1, from which the release
    // line starts.
    rig.render (4 * LoopRig::blockSize);
    EXPECT_NEAR (rig.output.getSample (0, LoopRig::blockSize - 1), 1.0f, 1.0e-6);

    rig.parameter ("trigger").getValue()->setFromBool (false);
    // Sample 110 of this block is at 0.5, and from sample 220 on the output is 0. The playing flag
    // drops within the same block.
    rig.render (LoopRig::blockSize);

    // The release of 220 samples ends in this block: a line down to 0, then silence.
    for (int i = 0; i < LoopRig::blockSize; ++i)
        ASSERT_NEAR (rig.output.getSample (1, i), i < 220 ? 1.0f - i / 220.0f : 0.0f, 1.0e-5) << i;

    EXPECT_EQ (rig.number ("playing"), 0.0);
    EXPECT_EQ (rig.number ("trigger"), 0.0);
    // The release has ended, but a stopped loop needs one more block before it becomes inactive.
    rig.render (LoopRig::blockSize);
    EXPECT_FALSE (rig.loop->isActive());
}

TEST (LoopRendering, TenThousandBlocksWithTriggersReleasesAndRetriggersAllocateNothing)
{
    LoopRig rig;
    rig.loadConstantSample (44100);
    rig.set ("resamplingRatio.xyMode", 1.5); // the resampler and its repeat events at work
    rig.set ("gain.snapMode", 8);
    auto& trigger = rig.parameter ("trigger");
    // Starts at 1, so the expected 0 has to come from the thread's own count.
    std::size_t allocations = 1;
    float loudest = 0.0f;

    // On a thread of its own, as the audio thread switches triggers and renders.
    std::thread audio ([&] {
        const ScopedAllocationCount counter;

        // A cycle lasts 40 blocks: trigger on at 0, off at 25, on again at 33, and a keyboard
        // release at 37. The run repeats it 250 times.
        for (int block = 0; block < 10000; ++block)
        {
            if (block % 40 == 0)
                trigger.getValue()->setFromBool (true);
            else if (block % 40 == 25 || block % 40 == 33)
                trigger.getValue()->setFromBool (block % 40 == 25 ? false : true); // a release, then a re-trigger in it
            else if (block % 40 == 37)
                rig.loop->setEnvelopeTriggerState (0, 1.0f);

            rig.render (LoopRig::blockSize);
            loudest = juce::jmax (loudest, rig.output.getMagnitude (0, LoopRig::blockSize));
        }

        allocations = counter.count();
    });
    // The thread writes allocations and loudest without locking, so they may be read only after
    // this join.
    audio.join();

    EXPECT_EQ (allocations, 0u);
    EXPECT_GT (loudest, 0.5f) << "the loop played";
    EXPECT_FALSE (rig.engine.triggers.empty()) << "the keyboard's releases were forwarded";
}
} // namespace
