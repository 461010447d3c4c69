/*
 * Runs a resampler behind a source that plays only ones, on a loop timeline with four slices, and
 * observes it from two sides. Zeros in the output show where the resampler silenced a slice, and
 * recorded writes to the source's position show where it jumped. Slice events on the chain's queue
 * fire during rendering and schedule a repeat event for the moment a slice's audio runs out.
 * Depending on the mode, that event silences the rest of the slice or plays it again. Further
 * tests cover the mapping of reversed slices, changes during rendering, and a loop left without a
 * sample.
 */
#include "player/sources/stages/SliceAwareResampler.h"

#include "framework/audio/AudioSourceChain.h"
#include "framework/lib/forwarding/ForwardToFirstStrategy.h"
#include "player/sequencing/SliceSequencer.h"
#include "player/sequencing/SnapParameterFactory.h"
#include "player/sequencing/VendrilLoopTimeline.h"
#include "tests/framework/support/AsyncUpdatesFixture.h"
#include "tests/framework/support/RecordingListener.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
using hrbControllableAudio::SliceAwareResampler;
using hrbControllableHandle::BoolParamDefHandle;
using hrbControllableHandle::IntParamDefHandle;
using hrbControllableLib::ParameterTypes;
using vendril::test::runOnWorker;

// Divisible by 8, so slice starts (22050 samples apart) and half slices (11025) fall on whole
// samples.
constexpr int sampleLength = 88200;
constexpr int resamplerBlock = 512;

/** A sample source as the resampler sees it: every sample is 1.0, even without a sample, so that
    a silence can only come from the resampler; its "nextReadPosition" moves on with the samples it
    plays without notifying anyone, so that the listeners of that parameter hear only the
    resampler's jumps. */
class ConstantSampleSource final : public juce::AudioSource
{
public:
    // Gives the source a length before the timeline and the resampler are built on this parameter.
    ConstantSampleSource() { totalLength.value.set (sampleLength); }

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}

    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        for (int channel = 0; channel < info.buffer->getNumChannels(); ++channel)
            juce::FloatVectorOperations::fill (info.buffer->getWritePointer (channel, info.startSample), 1.0f, info.numSamples);

        // Stores into the value directly, which is what keeps the listeners out of it. The
        // position wraps at the end: 88000 + 512 gives 312. Without a sample the total is 0, and
        // the modulo would divide by zero.
        if (const int total = totalLength.get(); total > 0)
            position.getDirect()->store ((position.getDirect()->load() + info.numSamples) % total);
    }

    IntParamDefHandle position { "nextReadPosition" };
    IntParamDefHandle totalLength { "totalLength" };
};

/** Records each value written to the source's position, with the loop time it was written at. */
class JumpRecorder final : public hrbControllableAPI::ParameterChangeListener
{
public:
    struct Jump
    {
        double time;
        int position;
    };

    JumpRecorder (hrbControllableAPI::Parameter& observed, const hrbControllableAudio::AudioEventTimeline& clock)
        : parameter (&observed), timeline (clock)
    {
        // Reserved here so that recording does not allocate on the render thread;
        // parameterChanged() drops jumps beyond this capacity.
        jumps.reserve (256);
        parameter->addListener (this, true);
    }

    // Uses the same flag as addListener(). The recorder is a local of a test and ends before the
    // source, which must not keep a listener that no longer exists.
    ~JumpRecorder() override { parameter->removeListener (this, true); }

    void parameterChanged (hrbControllableAPI::ParameterPtr) override
    {
        // Runs within the write to the position, so the timeline still shows the loop time of the
        // jump.
        if (jumps.size() < jumps.capacity())
            jumps.push_back ({ timeline.getCurrentTime(), parameter->getValue()->getAsInt() });
    }

    const hrbControllableAPI::ParameterPtr parameter;
    // Only a reference: the timeline has to outlive the recorder.
    const hrbControllableAudio::AudioEventTimeline& timeline;
    std::vector<Jump> jumps;
};

/** A loop's chain from the source through the resampler, on the loop timeline that the
    resampler's length ratio drives, with the resampling sequencer announcing four slices and a
    reverse sequencer with its "globalReverse" for the slice context. Renders on a worker thread,
    as the audio thread does. */
class ResamplerChain : public vendril::test::AsyncUpdatesFixture
{
protected:
    // The order matters: the timeline reads the source's length and the resampler's length ratio,
    // the chain needs the timeline, and the sequencers put their events into the chain's queue.
    // Snap mode 4 divides the loop into four slices, which start at 0, 0.25, 0.5 and 0.75.
    ResamplerChain()
    {
        timeline = new VendrilLoopTimeline (source.totalLength.getParameter(), resampler->getLengthRatioParameter());
        chain = new hrbControllableAudio::AudioSourceChain (*strategy, timeline.get());
        chain->setRootAudioSource (source, false);
        chain->appendProvider (*resampler);
        chain->prepareToPlay (resamplerBlock, 44100.0);

        slicing = new ResamplingSliceSequencer (resampler->getRatioParameter(), queue(), snaps, *resampler);
        slicing->rebuildEvents();
        slicing->getSnapModeParameter().getValue()->setFromInt (4);

        reversing = new ReverseSliceSequencer (reverse.getParameter(), queue(), snaps, source.totalLength.getParameter(), source.position.getParameter());
        reversing->rebuildEvents();
        reversing->getSnapModeParameter().getValue()->setFromInt (4);

        // Room for two loops at length ratio 1, so that collecting the output seldom has to
        // reallocate.
        output.reserve (static_cast<size_t> (2 * sampleLength));
    }

    // Usable only once the constructor has created the chain.
    hrbControllableAudio::AudioEventQueue& queue() const { return *chain->getEventQueue(); }

    // The numbers are 0 for Vari-Speed, 1 for Sliced, 2 for Looped and 3 for Pitch-Speed.
    void setMode (int mode) { resampler->getModeParameter().getValue()->setFromInt (mode); }
    void setRatio (double ratio) { resampler->getRatioParameter().getValue()->setFromDouble (ratio); }
    // Writes only as many entries as there are flags; later slices keep their state.
    void setReversedSlices (const std::vector<bool>& flags)
    {
        for (size_t i = 0; i < flags.size(); ++i)
            reversing->getSlicesParameter().getValueList()->get (static_cast<int> (i))->setFromBool (flags[i]);
    }

    /** Renders the output samples on a worker thread, appending channel 0 to output. */
    void render (int numSamples)
    {
        runOnWorker ([this, numSamples] {
            // Full blocks and then a shorter one for the rest: 22051 samples are 43 blocks of 512
            // and one of 35.
            for (int remaining = numSamples; remaining > 0; remaining -= resamplerBlock)
            {
                const int n = juce::jmin (remaining, resamplerBlock);
                chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, n));
                output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
            }
        });
    }

    /** Output samples [begin, end) that are exactly 0. */
    int silentSamples (int begin, int end) const
    {
        // An exact comparison is enough because the source plays 1.0. The range must lie within
        // what has been rendered so far.
        return static_cast<int> (std::count (output.begin() + begin, output.begin() + end, 0.0f));
    }

    // Declared before the resampler, whose initializer takes this source's parameters.
    ConstantSampleSource source;
    juce::ReferenceCountedObjectPtr<SliceAwareResampler> resampler {
        new SliceAwareResampler (source.totalLength.getParameter(), source.position.getParameter())
    };
    BoolParamDefHandle reverse { *ParameterTypes::boolType().createParameter ("reverse") };
    BoolParamDefHandle globalReverse { *ParameterTypes::boolType().createParameter ("globalReverse") };
    SnapParameterFactory snaps;
    juce::ReferenceCountedObjectPtr<hrbControllableLib::ForwardToFirstStrategy> strategy { new hrbControllableLib::ForwardToFirstStrategy() };
    juce::ReferenceCountedObjectPtr<VendrilLoopTimeline> timeline;
    juce::ReferenceCountedObjectPtr<hrbControllableAudio::AudioSourceChain> chain;
    juce::ReferenceCountedObjectPtr<ResamplingSliceSequencer> slicing;
    juce::ReferenceCountedObjectPtr<ReverseSliceSequencer> reversing;
    juce::AudioBuffer<float> buffer { 2, resamplerBlock };
    std::vector<float> output;
};

TEST_F (ResamplerChain, DeclaresItsModeAndExcludedLengthRatioAfterTheBasesParameters)
{
    const auto& parameters = resampler->getParameters();
    // Fatal, since the following lines index the list up to 3.
    ASSERT_EQ (parameters.size(), 4);
    EXPECT_EQ (parameters[0]->getName(), "resamplingRatio");
    EXPECT_EQ (parameters[1]->getName(), "resamplingLinear");
    EXPECT_EQ (parameters[2]->getName(), "resamplingMode");
    EXPECT_EQ (parameters[3]->getName(), "resamplingLengthRatio");
    EXPECT_FALSE (parameters[2]->isExcludedFromState());
    EXPECT_TRUE (parameters[3]->isExcludedFromState());

    auto& mode = resampler->getModeParameter();
    EXPECT_EQ (mode.getValue()->getAsInt(), 2);
    EXPECT_EQ (mode.getDefaultValue()->getAsInt(), 2);
    EXPECT_EQ (mode.getValue()->getAsString(), "Looped");
    juce::StringArray choices;

    for (auto* choice : mode.getChoices()->getArray())
        choices.add (choice->getAsString());

    EXPECT_EQ (choices, juce::StringArray ({ "Sliced", "Looped", "Vari-Speed", "Pitch-Speed" }));
    mode.getValue()->setFromString ("Reverse");
    EXPECT_EQ (mode.getValue()->getAsInt(), 2) << "an unknown name reads as Looped";
    EXPECT_EQ (resampler->getLengthRatioParameter().getValue()->getAsDouble(), 1.0);
    // One repeat event, four slice starts of the resampling sequencer and four of the reversing
    // one.
    EXPECT_EQ (queue().size(), 1 + 4 + 4) << "the repeat event joined the queue with the input";
}

struct ModeCase
{
    int mode;
    // The length ratio expected at a resampling ratio of 2: it follows the ratio in modes 0 and 3
    // and stays at 1 in modes 1 and 2.
    double lengthRatio;
};

class ResamplerModes : public ResamplerChain,
                       public ::testing::WithParamInterface<ModeCase>
{
};

// Each render adds one block to the output, so block n of the output belongs to step n. Blocks 0
// and 1 bring the resampler into a silence, block 2 follows the mode change and block 3 the ratio
// change. Only Sliced may stay silent in the last two.
TEST_P (ResamplerModes, SetTheLengthRatioSilentlyAndEndASilenceUnlessSliced)
{
    const auto [mode, expectedLengthRatio] = GetParam();
    vendril::test::RecordingListener listener;
    // Registered with both values of the flag, so that a notification of either kind would be
    // counted.
    resampler->getLengthRatioParameter().addListener (&listener, true);
    resampler->getLengthRatioParameter().addListener (&listener, false);

    // A silenced Sliced resampler: past the first slice's start, its repeat event has fired.
    setMode (1);
    setRatio (2.0);
    render (resamplerBlock);
    // Fired by hand instead of rendering up to its time; in Sliced mode this silences the rest of
    // the slice.
    resampler->getRepeatEvent().perform();
    render (resamplerBlock);
    ASSERT_EQ (silentSamples (resamplerBlock, 2 * resamplerBlock), resamplerBlock);

    setMode (mode);
    EXPECT_EQ (resampler->getLengthRatioParameter().getValue()->getAsDouble(), expectedLengthRatio);
    render (resamplerBlock);
    EXPECT_EQ (silentSamples (2 * resamplerBlock, 3 * resamplerBlock), mode == 1 ? resamplerBlock : 0) << "after the mode change";

    // Tries to silence the resampler a second time, now in the mode under test.
    resampler->getRepeatEvent().perform();
    setRatio (3.0);
    EXPECT_EQ (resampler->getLengthRatioParameter().getValue()->getAsDouble(), expectedLengthRatio == 1.0 ? 1.0 : 3.0);
    render (resamplerBlock);
    EXPECT_EQ (silentSamples (3 * resamplerBlock, 4 * resamplerBlock), mode == 1 ? resamplerBlock : 0) << "after the ratio change";

    // Delivers whatever is still waiting in the message queue, because a notification on its way
    // would otherwise escape the count.
    vendril::test::pumpPendingMessages();
    EXPECT_EQ (listener.count(), 0) << "the sampleLength ratio is written without notification";
    resampler->getLengthRatioParameter().removeListener (&listener, true);
    resampler->getLengthRatioParameter().removeListener (&listener, false);
}

INSTANTIATE_TEST_SUITE_P (Table, ResamplerModes,
                          ::testing::Values (ModeCase { 0, 2.0 }, ModeCase { 1, 1.0 }, ModeCase { 2, 1.0 }, ModeCase { 3, 2.0 }));
// At ratio 2 the audio of a slice lasts half its time, 0.125 of 0.25 of the loop. Play and silence
// therefore alternate in eighths of the loop, 11025 samples each, starting with sound.
TEST_F (ResamplerChain, SlicedAtRatioTwoSilencesEachSliceOnceItsAudioRunsOut)
{
    setMode (1);
    setRatio (2.0);
    // The one sample beyond the quarter lets the event of slice 1 at 0.25 fire, which sets the
    // repeat to 0.25 + 0.125.
    render (sampleLength / 4 + 1);
    EXPECT_EQ (resampler->getRepeatEvent().getTime(), 0.375) << "slice 1 starts at 0.25; its audio lasts 0.125";

    // Brings the total to 66151 samples, just past the six eighths that are checked.
    render (sampleLength / 2);
    const int q = sampleLength / 8;
    EXPECT_EQ (silentSamples (q, 2 * q), q) << "slice 0 from 0.125";
    EXPECT_EQ (silentSamples (2 * q, 3 * q), 0) << "slice 1 plays";
    EXPECT_EQ (silentSamples (3 * q, 4 * q), q) << "silent from 0.375 until the slice at 0.5";
    EXPECT_EQ (silentSamples (4 * q, 5 * q), 0) << "slice 2 plays";
    EXPECT_EQ (silentSamples (5 * q, 6 * q), q);
}

// Runs in the initial mode, Looped. A slice's audio is used up after 0.125 of the loop, so each
// slice is heard twice, with a jump back to its start in between.
TEST_F (ResamplerChain, LoopedAtRatioTwoPlaysEachSliceAgainFromItsStart)
{
    JumpRecorder recorder (source.position.getParameter(), *timeline);
    setRatio (2.0);
    render (sampleLength / 4 + 1);
    EXPECT_EQ (resampler->getRepeatEvent().getTime(), 0.375);
    EXPECT_EQ (resampler->getRepeatEvent().describe(), "ResamplerRepeatEvent at 0.375 with sliceBeginTime=0.25");

    // Ends at about 0.70 of the loop: after the repeat at 0.625 and before slice 3 at 0.75, which
    // would add jumps to the list.
    render (sampleLength * 45 / 100);
    EXPECT_EQ (silentSamples (resamplerBlock, sampleLength * 7 / 10), 0);

    // Where a repeat falls on a slice start (0.25, 0.5) it comes first (priority 3), and the
    // slice start then moves the source on.
    const std::vector<std::pair<double, int>> expected {
        { 0.125, 0 },
        { 0.25, 0 },
        { 0.25, sampleLength / 4 },
        { 0.375, sampleLength / 4 },
        { 0.5, sampleLength / 4 },
        { 0.5, sampleLength / 2 },
        { 0.625, sampleLength / 2 },
    };
    // Stops the test on a different count, because the loop below indexes both lists together.
    ASSERT_EQ (recorder.jumps.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        // The tolerance is half a sample, expressed in loop time.
        EXPECT_NEAR (recorder.jumps[i].time, expected[i].first, 0.5 / sampleLength) << i;
        EXPECT_EQ (recorder.jumps[i].position, expected[i].second) << i;
    }
}

class AtRatioOne : public ResamplerChain,
                   public ::testing::WithParamInterface<int>
{
};

// At ratio 1 a slice's audio lasts exactly as long as the slice, so there is nothing to repeat or
// to silence in any mode. The render covers three quarters of the loop and passes slice starts
// without a single write to the position.
TEST_P (AtRatioOne, NothingIsRepositionedAndTheRepeatEventStaysDisabled)
{
    resampler->setSliceContext (*reversing, globalReverse.getParameter());
    setMode (GetParam());
    JumpRecorder recorder (source.position.getParameter(), *timeline);
    render (sampleLength * 3 / 4);

    EXPECT_FALSE (resampler->getRepeatEvent().isEnabled());
    EXPECT_TRUE (recorder.jumps.empty());
    EXPECT_EQ (silentSamples (0, sampleLength * 3 / 4), 0);

    // The counterpart: changing the ratio alone enables the event, with no render in between.
    setRatio (2.0);
    EXPECT_EQ (resampler->getRepeatEvent().isEnabled(), GetParam() != 0) << "enabled at any other ratio, but not in mode 0";
}

INSTANTIATE_TEST_SUITE_P (Modes, AtRatioOne, ::testing::Values (0, 1, 2, 3));

struct ReverseCase
{
    const char* what;
    // One flag per slice, true for a reversed one.
    std::vector<bool> flags;
    // Inverts the meaning of the flags: with it set, a flagged slice plays forward and the others
    // are reversed.
    bool global;
    double loopTime;
    // Expected position in samples, rounded: 0.2495 * 88200 = 22005.9 gives 22006.
    int position;
};

// Makes GoogleTest show the description instead of the raw bytes of the case.
void PrintTo (const ReverseCase& c, std::ostream* os)
{
    *os << c.what;
}

class ReverseMapping : public ResamplerChain,
                       public ::testing::WithParamInterface<ReverseCase>
{
};

// Calls jumpToPosition() directly, without rendering. Take slice 1 reversed at 0.3: the time lies
// 0.05 into the slice, whose reversed audio begins at (3 - 1) / 4 = 0.5, so the source goes to
// 0.55 * 88200 = 48510.
TEST_P (ReverseMapping, MovesTheSourceToWhereTheLoopTimeLiesInTheSampleAsItPlays)
{
    const auto& c = GetParam();
    resampler->setSliceContext (*reversing, globalReverse.getParameter());
    setReversedSlices (c.flags);
    globalReverse.set (c.global);
    setRatio (2.0);
    // A start value that no case expects, so that a jump to 0 is told apart from no jump.
    source.position.set (1);

    resampler->jumpToPosition (c.loopTime);
    EXPECT_EQ (source.position.get(), c.position) << c.what;
}

// L = 88200. Slice i of 4 covers [i / 4, (i + 1) / 4); a reversed slice i plays from (3 − i) / 4.
INSTANTIATE_TEST_SUITE_P (
    Table, ReverseMapping,
    ::testing::Values (ReverseCase { "forward", { false, false, false, false }, false, 0.3, 26460 },
                       ReverseCase { "all reversed: 0.7 L", { false, false, false, false }, true, 0.3, 61740 },
                       ReverseCase { "all reversed at 0: L modulo L", { false, false, false, false }, true, 0.0, 0 },
                       ReverseCase { "slice 1 reversed: 0.5 + 0.05", { false, true, false, false }, false, 0.3, 48510 },
                       ReverseCase { "slice 1 forward in a reversed loop", { false, true, false, false }, true, 0.3, 26460 },
                       ReverseCase { "slice 0 reversed in a reversed loop: 0.75 + 0.1", { false, true, false, false }, true, 0.1, 74970 },
                       ReverseCase { "0.9995 lies in slice 3, not past the list: 0 + 0.2495", { false, false, false, true }, false, 0.9995, 22006 },
                       ReverseCase { "a hair before slice 2 counts to it: 0.25 − 0.0005", { false, false, true, false }, false, 0.4995, 22006 }));

// Changes mode and ratio 2000 times against a running renderer, through all 12 pairs of them, and
// then checks that the final pair has taken effect.
TEST_F (ResamplerChain, ModeAndRatioChangeOnTheMessageThreadWhileItRenders)
{
    resampler->setSliceContext (*reversing, globalReverse.getParameter());
    setReversedSlices ({ false, true, false, false });
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread renderer ([this, &stop, &blocks] {
        while (! stop.load())
        {
            chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, resamplerBlock));
            ++blocks;
        }
    });

    // Waits for the first block, so that the changes really overlap with rendering and are not
    // over before the thread starts.
    while (blocks.load() == 0)
        std::this_thread::yield();

    const double ratios[] = { 2.0, 0.5, 1.0 };

    for (int change = 0; change < 2000; ++change)
    {
        setMode (change % 4);
        setRatio (ratios[change % 3]);
    }

    // Mode 3 takes the ratio over as length ratio, and a ratio other than 1 enables the repeat
    // event; both are checked below.
    setMode (3);
    setRatio (1.5);
    stop = true;
    // Has to come before render(), which uses the same buffer and chain from another thread.
    renderer.join();

    EXPECT_EQ (resampler->getLengthRatioParameter().getValue()->getAsDouble(), 1.5);
    EXPECT_TRUE (resampler->getRepeatEvent().isEnabled());
    // A repeat that fired in mode 1 as the mode changed may still silence the slice; past the
    // next slice start nothing does.
    timeline->setCurrentTime (0.0);
    render (sampleLength / 4);
    EXPECT_EQ (silentSamples (sampleLength / 4 - resamplerBlock, sampleLength / 4), 0) << "Pitch-Speed never silences";
}

/** A replacement that leaves the loop without a sample, at its time, before the slice events. */
class EmptyReplacementEvent final : public hrbControllableAudio::AbstractAudioEvent
{
public:
    // Passes priority 3 to the base class and sets the time at once, so the event is complete when
    // it joins the queue.
    EmptyReplacementEvent (double eventTime, IntParamDefHandle& sourceLength) : AbstractAudioEvent (3), totalLength (sourceLength)
    {
        setTime (eventTime);
    }

    // Runs in the middle of a render, so the resampler loses its sample partway through the loop.
    void perform() override { totalLength.set (0); }

    IntParamDefHandle& totalLength;
};

// The source keeps playing ones without a sample, so the zeros after the middle of the loop come
// from the resampler. The test then checks that jumps are withheld as well, and that sound returns
// as soon as there is a length again.
TEST_F (ResamplerChain, WithoutASampleNothingIsWrittenAndTheBlocksAreSilentUntilOneArrives)
{
    setRatio (2.0);
    resampler->setSliceContext (*reversing, globalReverse.getParameter());
    juce::ReferenceCountedObjectPtr<EmptyReplacementEvent> replacement { new EmptyReplacementEvent (0.5, source.totalLength) };
    chain->addEvent (*replacement);
    JumpRecorder recorder (source.position.getParameter(), *timeline);

    // Passes the replacement at 0.5: the first 44100 samples have the sample, the remaining 8820
    // do not.
    render (sampleLength * 6 / 10);
    const int half = sampleLength / 2;
    EXPECT_EQ (silentSamples (resamplerBlock, half), 0);
    EXPECT_EQ (silentSamples (half, sampleLength * 6 / 10), sampleLength * 6 / 10 - half) << "silent from the empty replacement on";
    // The resampler slice event of that instant, and a repeat, find no sample to map to.
    const auto written = recorder.jumps.size();
    // Kept for comparison, since a write of an unexpected position would show here as well as in
    // the recorder's count.
    const int position = source.position.get();
    resampler->startSlice (4, 0.5, 0.5);
    resampler->getRepeatEvent().perform();
    EXPECT_EQ (recorder.jumps.size(), written);
    EXPECT_EQ (source.position.get(), position);

    // Nothing else is reset: restoring the length alone has to bring the sound back in the very
    // next block.
    source.totalLength.set (sampleLength);
    const auto before = output.size();
    render (resamplerBlock);
    EXPECT_EQ (silentSamples (static_cast<int> (before), static_cast<int> (output.size())), 0) << "a sample with a sampleLength plays again";
}
} // namespace
