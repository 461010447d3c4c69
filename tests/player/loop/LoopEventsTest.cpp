/*
 * Renders a looped sample and checks which read positions come out, and so when loop, slice and
 * single-shot events fire. Most tests set range parameters between renders, then compare the jumps
 * found in the recorded positions, each a pair of the last position before the jump and the first
 * one after it. Range parameters are fractions of the sample, with the end of the sample stored as
 * 0. Slice tests add a sequencer on the loop's queue, while the last ones inspect priorities and
 * skipping on a queue of their own without rendering.
 */
#include "tests/framework/support/AsyncUpdatesFixture.h"
#include "tests/player/support/LoopTestChain.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using hrbControllableHandle::FloatParamDefHandle;
using vendril::test::jumpsIn;
using vendril::test::LoopTestChain;
using vendril::test::runOnWorker;
using Jumps = std::vector<std::pair<int, int>>;

// Divides evenly by four, so quarter points fall on whole samples: 22050, 44100 and 66150.
constexpr int sampleLength = 88200;

/** Loop chains rendered on a worker thread, as the audio thread renders them; the message queue
    is not pumped unless a test says so. */
class LoopEvents : public vendril::test::AsyncUpdatesFixture
{
protected:
    // Room for eight passes, more than any test here renders, so the vector need not grow while
    // the worker is rendering.
    LoopEvents() { positions.reserve (8 * sampleLength); }

    double get (const char* name) const { return loop.loopParameter (name).getValue()->getAsDouble(); }
    void set (const char* name, double value) { loop.loopParameter (name).getValue()->setFromDouble (value); }

    // Positions pile up over successive calls, so jumps are counted from the start of the test and
    // not from the latest render.
    void render (int numSamples)
    {
        runOnWorker ([&] { loop.render (numSamples, positions); });
    }

    LoopTestChain loop;
    std::vector<int> positions;
};

TEST_F (LoopEvents, AFreshLoopPlaysTheWholeSampleAndWrapsAtItsEnd)
{
    EXPECT_EQ (get ("beginLoopFraction"), 0.0);
    EXPECT_EQ (get ("endLoopFraction"), 0.0);
    EXPECT_EQ (get ("nextBeginLoop"), 0.0);
    EXPECT_EQ (get ("nextLoopLength"), 1.0);
    EXPECT_EQ (get ("nextEndLoop"), 0.0);

    // Two full passes and 100 samples more: two wraps, then positions 0 to 99 of the third pass.
    render (2 * sampleLength + 100);
    EXPECT_EQ (positions.front(), 0);
    EXPECT_EQ (jumpsIn (positions), (Jumps { { sampleLength - 1, 0 }, { sampleLength - 1, 0 } }));
    EXPECT_EQ (positions.back(), 99);
}

TEST_F (LoopEvents, ANextRangeOverTheEndOfTheSampleTakesEffectAtTheNextEnd)
{
    // Moves off position 0 first. A fresh loop has its end at 0, so a next range set before any
    // rendering would already apply to the first sample, as the slice value test below relies on.
    render (1000);
    set ("nextBeginLoop", 0.75);
    set ("nextLoopLength", 0.5);
    // The next end is derived as soon as begin or length is written: 0.75 + 0.5 = 1.25, less 1 for
    // passing the end of the sample.
    EXPECT_EQ (get ("nextEndLoop"), 0.25);
    EXPECT_EQ (get ("beginLoopFraction"), 0.0) << "not before the loop's end";

    render (3 * sampleLength);
    EXPECT_EQ (get ("beginLoopFraction"), 0.75);
    EXPECT_EQ (get ("endLoopFraction"), 0.25);
    // 0.75 → 1 (wrap to 0) → 0.25 (back to 0.75), and again.
    const Jumps expected { { sampleLength - 1, 66150 }, { sampleLength - 1, 0 }, { 22049, 66150 }, { sampleLength - 1, 0 }, { 22049, 66150 }, { sampleLength - 1, 0 } };
    const auto jumps = jumpsIn (positions);
    ASSERT_GE (jumps.size(), expected.size());
    // The render goes round more often than the list, so only the leading six jumps are compared;
    // the size check above keeps the iterator in range.
    EXPECT_EQ (Jumps (jumps.begin(), jumps.begin() + static_cast<long> (expected.size())), expected);
}

TEST_F (LoopEvents, ANextEndOfOneIsTheStartOfTheSample)
{
    render (1000);
    set ("nextBeginLoop", 0.5);
    set ("nextLoopLength", 0.5);
    EXPECT_EQ (get ("nextEndLoop"), 0.0);

    render (3 * sampleLength);
    // 265600 samples are rendered in all, so the jumps come after 88200, 132300, 176400, 220500
    // and 264600 samples.
    EXPECT_EQ (jumpsIn (positions), Jumps (5, { sampleLength - 1, 44100 })) << "the first pass, then four halves";
}

TEST_F (LoopEvents, ADirectChangeOfTheRangeIsCopiedBackAtTheNextEnd)
{
    render (1000);
    // This writes the range in use, not the next one; the next parameters keep their old values
    // until the end is reached.
    set ("beginLoopFraction", 0.25);
    EXPECT_EQ (get ("nextBeginLoop"), 0.0);

    render (sampleLength);
    EXPECT_EQ (get ("nextBeginLoop"), 0.25);
    EXPECT_EQ (get ("nextLoopLength"), 0.75) << "0 − 0.25, plus 1";
    EXPECT_EQ (get ("nextEndLoop"), 0.0);
    EXPECT_EQ (jumpsIn (positions), (Jumps { { sampleLength - 1, 22050 } })) << "L × 0.25";
}

TEST_F (LoopEvents, ABeginOfOneIsTheStartOfTheSample)
{
    render (1000);
    set ("nextBeginLoop", 1.0);
    set ("nextLoopLength", 0.5);

    render (2 * sampleLength);
    // A begin of 1.0 folds to 0, and 1.0 + 0.5 = 1.5 folds to an end of 0.5, so later passes leave
    // at 44099.
    EXPECT_EQ (get ("beginLoopFraction"), 0.0);
    EXPECT_EQ (get ("endLoopFraction"), 0.5);
    const auto jumps = jumpsIn (positions);
    ASSERT_GE (jumps.size(), 2u);
    EXPECT_EQ (jumps[0], std::make_pair (sampleLength - 1, 0));
    EXPECT_EQ (jumps[1], std::make_pair (44099, 0));
}

/** Writes a value into a parameter on the rendering thread when its time comes. */
class WritingEvent final : public hrbControllableAudio::AbstractAudioEvent
{
public:
    WritingEvent (double eventTime, hrbControllableAPI::Parameter& written, double newValue)
        : AbstractAudioEvent (0), parameter (&written), value (newValue)
    {
        setTime (eventTime);
    }

    void perform() override { parameter->getValue()->setFromDouble (value); }

private:
    hrbControllableAPI::ParameterPtr parameter;
    double value;
};

TEST_F (LoopEvents, ALengthWrittenInTheBlockThatReachesTheEndAppliesThere)
{
    // Integer division rounds down to a multiple of the block size; a block of 512, for example,
    // would give 172 * 512 = 88064.
    const int lastBlockStart = sampleLength / LoopTestChain::blockSize * LoopTestChain::blockSize;
    // Event times are fractions of the sample, hence the division by its length.
    juce::ReferenceCountedObjectPtr<WritingEvent> writer { new WritingEvent ((lastBlockStart + 10.0) / sampleLength, loop.loopParameter ("nextLoopLength"), 0.25) };
    render (10);
    set ("nextBeginLoop", 0.5);
    loop.chain->addEvent (*writer);

    render (2 * sampleLength);
    // 0.5 + 0.25. Had the write come too late, the old length of 1.0 would have given 1.5, folded
    // to 0.5.
    EXPECT_EQ (get ("endLoopFraction"), 0.75);
    const auto jumps = jumpsIn (positions);
    ASSERT_GE (jumps.size(), 2u);
    EXPECT_EQ (jumps[0], std::make_pair (sampleLength - 1, 44100));
    EXPECT_EQ (jumps[1], std::make_pair (66149, 44100));
    loop.queue().removeEvent (*writer);
}

TEST_F (LoopEvents, ALengthWrittenOnAnotherThreadBeforeTheLastBlockAppliesAtTheEnd)
{
    const int lastBlockStart = sampleLength / LoopTestChain::blockSize * LoopTestChain::blockSize;
    render (10);
    set ("nextBeginLoop", 0.5);
    // Together with the 10 samples above this stops exactly at lastBlockStart, so the write below
    // falls between two renders with less than one block left before the end.
    render (lastBlockStart - 10);
    runOnWorker ([&] { set ("nextLoopLength", 0.25); });

    render (sampleLength);
    EXPECT_EQ (get ("endLoopFraction"), 0.75);
    const auto jumps = jumpsIn (positions);
    ASSERT_GE (jumps.size(), 2u);
    EXPECT_EQ (jumps[0], std::make_pair (sampleLength - 1, 44100));
    EXPECT_EQ (jumps[1], std::make_pair (66149, 44100));
}

TEST_F (LoopEvents, AReversedSliceJumpsToItsAudioInTheReversedSampleAndBack)
{
    hrbControllableHandle::BoolParamDefHandle reverse { *hrbControllableLib::ParameterTypes::boolType().createParameter ("reverse") };
    juce::ReferenceCountedObjectPtr<ReverseSliceSequencer> sequencer {
        new ReverseSliceSequencer (reverse.getParameter(), loop.queue(), loop.snaps, loop.totalLength(), loop.nextReadPosition())
    };
    sequencer->rebuildEvents();
    sequencer->getSnapModeParameter().getValue()->setFromInt (4);
    // Slice 2 of four covers 44100 to 66150. In the reversed sample the same audio lies at 88200 -
    // 66150 = 22050 up to 44100, which is why playback jumps to 22050 at the slice start and from
    // 44099 on to 66150 at its end.
    sequencer->getSlicesParameter().getValueList()->get (2)->setFromBool (true);
    loop.loop.sequencers.push_back (sequencer.get());

    // 0.6 of the sample lies inside the reversed slice; the next render stops at 0.8, in the
    // forward slice after it.
    render (static_cast<int> (sampleLength * 0.6));
    EXPECT_TRUE (reverse.get());
    render (static_cast<int> (sampleLength * 0.2));
    EXPECT_FALSE (reverse.get());
    render (sampleLength);
    EXPECT_EQ (jumpsIn (positions), (Jumps { { 44099, 22050 }, { 44099, 66150 }, { sampleLength - 1, 0 }, { 44099, 22050 }, { 44099, 66150 } }));
}

TEST_F (LoopEvents, ASingleShotStopsAtItsEndOnlyAfterItPlayed)
{
    // Turning looping off swaps the two end events: the end-of-loop event is disabled and the
    // single-shot one takes over.
    set ("loopingEnabled", 0.0);
    EXPECT_FALSE (loop.endOfLoop->isEnabled());
    EXPECT_TRUE (loop.singleShot->isEnabled());
    loop.loop.samplesPlayed = 0;

    render (1000);
    EXPECT_TRUE (loop.trigger.get()) << "its end at 0 passed before anything played";

    // With something counted as played, the next end may stop the sound; the render below passes
    // it at 44100 with 1000 samples to spare.
    loop.loop.samplesPlayed = 1;
    set ("beginLoopFraction", 0.25);
    set ("endLoopFraction", 0.5);
    EXPECT_EQ (loop.singleShot->getTime(), 0.5);
    render (sampleLength / 2);
    EXPECT_FALSE (loop.trigger.get());
    EXPECT_FALSE (loop.playing.get());
    EXPECT_EQ (jumpsIn (positions), (Jumps { { 44099, 22050 } })) << "back at L × 0.25";
    // An end-of-loop event would have copied the direct change to 0.25 into this parameter.
    EXPECT_EQ (get ("nextBeginLoop"), 0.0) << "the end-of-loop event stays out of it";
}

/** Records the value of a slice parameter in effect at every rendered sample, with the sample's
    read position. */
class ValueRecorder final : public juce::AudioSource
{
public:
    explicit ValueRecorder (hrbControllableAPI::Parameter& slices) : value (*slices.getValue()) { samples.reserve (4 * sampleLength); }

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}

    // Channel 0 carries the read position as a sample value, exact in a float at this size. The
    // value is read anew per sample but is changed by events between calls, so a slice boundary
    // inside a block is recorded correctly only if the chain splits the block there.
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        for (int i = 0; i < info.numSamples; ++i)
            samples.emplace_back (static_cast<int> (info.buffer->getSample (0, info.startSample + i)), value.get());
    }

    hrbControllableLib::FloatShortcutValue value;
    std::vector<std::pair<int, double>> samples;
};

TEST_F (LoopEvents, EverySampleRendersWithTheValueOfItsOwnSliceAlsoWhereTheLoopReturns)
{
    FloatParamDefHandle gain { "gain" };
    // Widens the range to hold the slice values 1 to 4 set below.
    gain.maximum.set (10.0);
    juce::ReferenceCountedObjectPtr<SliceSequencer> sequencer { new SliceSequencer (gain.getParameter(), loop.queue(), loop.snaps) };
    sequencer->rebuildEvents();
    sequencer->getSnapModeParameter().getValue()->setFromInt (4);

    for (int i = 0; i < 4; ++i)
        sequencer->getSlicesParameter().getValueList()->get (i)->setFromDouble (i + 1.0);

    loop.loop.sequencers.push_back (sequencer.get());
    ValueRecorder recorder (sequencer->getSlicesParameter());
    loop.chain->appendAudioSource (recorder, false);
    set ("nextBeginLoop", 0.25);
    set ("nextLoopLength", 0.5);

    render (2 * sampleLength);
    ASSERT_EQ (recorder.samples.size(), 2u * sampleLength);
    EXPECT_EQ (recorder.samples.front(), std::make_pair (22050, 2.0)) << "the loop starts on slice 1's start";
    int sliceStarts = 0;

    for (const auto& [position, value] : recorder.samples)
    {
        // Slice i holds i + 1, so the position predicts the value: 44099 / 22050 is 1 and gives
        // 2.0, while 44100 gives 3.0.
        ASSERT_EQ (value, position / 22050 + 1.0) << "at " << position;
        sliceStarts += position % 22050 == 0 ? 1 : 0;
    }

    // 176400 samples in stretches of 22050 make eight slice starts, so the loop's return is
    // covered several times.
    EXPECT_GT (sliceStarts, 6);
}

TEST_F (LoopEvents, ResamplerSliceEventsAnnounceEachSliceStart)
{
    FloatParamDefHandle ratio { "resamplingRatio" };
    vendril::test::RecordingSliceStarts resampler;
    juce::ReferenceCountedObjectPtr<ResamplingSliceSequencer> sequencer {
        new ResamplingSliceSequencer (ratio.getParameter(), loop.queue(), loop.snaps, resampler)
    };
    sequencer->rebuildEvents();
    sequencer->getSnapModeParameter().getValue()->setFromInt (4);

    // The one extra sample reaches position 44100, so the starts at 0, 0.25 and 0.5 are announced.
    render (sampleLength / 2 + 1);
    ASSERT_EQ (resampler.starts.size(), 3u) << "always enabled, whatever the values";
    EXPECT_EQ (resampler.starts[2].sliceCount, 4);
    EXPECT_EQ (resampler.starts[2].beginTime, 0.5);
    // Half a sample of tolerance, as a fraction of the sample length.
    EXPECT_NEAR (resampler.starts[2].currentTime, 0.5, 0.5 / sampleLength);
}

TEST (LoopEventOrder, EventsAtOneTimeFireByPriorityAndDescribeThemselves)
{
    hrbControllableHandle::IntParamDefHandle totalLength { "totalLength" }, nextReadPosition { "nextReadPosition" };
    FloatParamDefHandle gain { "gain" };
    hrbControllableHandle::BoolParamDefHandle reverse { *hrbControllableLib::ParameterTypes::boolType().createParameter ("reverse") };
    vendril::test::FakeLoop host;
    SnapParameterFactory snaps;
    hrbControllableAudio::AudioEventQueuePtr queue { new hrbControllableAudio::AudioEventQueue() };
    // rebuildEvents is not called on either sequencer, so the queue holds just the four events
    // added by hand.
    juce::ReferenceCountedObjectPtr<SliceSequencer> plain { new SliceSequencer (gain.getParameter(), *queue, snaps) };
    juce::ReferenceCountedObjectPtr<ReverseSliceSequencer> reversing {
        new ReverseSliceSequencer (reverse.getParameter(), *queue, snaps, totalLength.getParameter(), nextReadPosition.getParameter())
    };
    juce::ReferenceCountedObjectPtr<SliceEvent> slice { new SliceEvent (1.0, 0, plain->getSlicesParameter(), plain->getPublishedList()) };
    juce::ReferenceCountedObjectPtr<ReverseSliceEvent> reversed { new ReverseSliceEvent (1.0, 0, reversing->getSlicesParameter(),
                                                                                         reversing->getPublishedList(), totalLength.getParameter(),
                                                                                         nextReadPosition.getParameter(), reverse.getParameter()) };
    juce::ReferenceCountedObjectPtr<EndOfLoopEvent> endOfLoop { new EndOfLoopEvent (totalLength.getParameter(), nextReadPosition.getParameter(), snaps, host) };
    juce::ReferenceCountedObjectPtr<EndOfSampleEvent> endOfSample { new EndOfSampleEvent (nextReadPosition.getParameter()) };
    juce::ReferenceCountedObjectPtr<SingleShotEndEvent> singleShot { new SingleShotEndEvent (host, totalLength.getParameter()) };
    // Moves the loop end to 1.0 to tie with the other events, leaving priority to settle their
    // order.
    endOfLoop->getParameter ("endLoopFraction")->getValue()->setFromDouble (1.0);
    // Added with priorities 1, 2, 2, 3, so the descending order expected below must come from the
    // queue.
    const std::initializer_list<hrbControllableAudio::AbstractAudioEvent*> events { reversed.get(), endOfSample.get(), slice.get(), endOfLoop.get() };

    for (auto* event : events)
        queue->addEvent (*event);

    std::vector<int> priorities;

    for (int i = 0; i < queue->size(); ++i)
        priorities.push_back (queue->getEvent (i)->getPriority());

    EXPECT_EQ (priorities, (std::vector<int> { 3, 2, 2, 1 }));
    EXPECT_EQ (singleShot->getPriority(), 3);
    EXPECT_EQ (slice->describe(), "SliceEvent for gain.slices (Priority=2)");
    // A reversed slice event also calls itself SliceEvent; the parameter name and priority tell it
    // apart.
    EXPECT_EQ (reversed->describe(), "SliceEvent for reverse.slices (Priority=1)");
    EXPECT_EQ (endOfLoop->describe(), "EndOfLoopEvent (Priority=3)");
    EXPECT_EQ (endOfSample->describe(), "EndOfSampleEvent (Priority=2)");
    EXPECT_EQ (singleShot->describe(), "SingleShotEndEvent (Priority=3)");

    for (auto* event : events)
        queue->removeEvent (*event);
}

TEST_F (LoopEvents, ASliceEventWhoseValueIsCurrentIsSkippedByTheQueue)
{
    FloatParamDefHandle gain { "gain" };
    SnapParameterFactory snaps;
    hrbControllableAudio::AudioEventQueuePtr queue { new hrbControllableAudio::AudioEventQueue() };
    juce::ReferenceCountedObjectPtr<SliceSequencer> sequencer { new SliceSequencer (gain.getParameter(), *queue, snaps) };
    sequencer->getSnapModeParameter().getValue()->setFromInt (2);
    sequencer->rebuildEvents();
    auto& values = *sequencer->getSlicesParameter().getValueList();
    values.get (0)->setFromDouble (0.5);
    values.get (1)->setFromDouble (0.5);
    // The parameter's own value is the one in effect. Both slices equal it, so neither event would
    // change anything and both are passed over.
    sequencer->getSlicesParameter().getValue()->setFromDouble (0.5);

    int offset = 0;
    EXPECT_EQ (queue->nextDueEvent (offset), nullptr) << "no event, so no crossfade";
    EXPECT_FALSE (sequencer->getEvents()[0]->isEnabled());

    // Now slice 1 differs from the value in effect, which enables its event at once, without
    // another rebuildEvents.
    values.get (1)->setFromDouble (0.8);
    EXPECT_TRUE (sequencer->getEvents()[1]->isEnabled());
    auto* due = queue->nextDueEvent (offset);
    EXPECT_EQ (due, sequencer->getEvents()[1].get());
    EXPECT_EQ (offset, 0) << "time 0.5 lies in the first sample of a sample timeline";
    // nextDueEvent returns the event with a reference added for the caller, which has to be given
    // back here or the event would never be freed.
    due->decReferenceCount();
}
} // namespace
