/*
 * Renders an event-driven chain block by block and compares its output, sample by sample, with a
 * model worked out in doubles. CrossfadeRig puts a position signal at the root of the chain,
 * passes settings and jumps in, and collects the blocks in one recording. CrossfadeModel walks the
 * same jumps and predicts both the samples and how many the signal had to render. The later tests
 * swap the signal for stages that record each call, call back into the chain or carry state, so as
 * to see the extra pass that renders the tail. Lengths and skips are changed between blocks,
 * through the callback of render.
 */
#include "player/sources/chains/EventCrossfadeAudioChain.h"
#include "framework/audio/GainAudioSource.h"
#include "framework/audio/MemoryAudioSource.h"
#include "framework/lib/forwarding/ForwardToFirstStrategy.h"
#include "player/sources/chains/CrossfadableFilterSourceAdapter.h"
#include "tests/framework/support/AudioTestSources.h"
#include "tests/framework/support/ThreeStageChain.h"
#include "tests/player/support/CrossfadeTestSources.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace
{
using hrbControllableAudio::EventCrossfadeAudioChain;
using vendril::test::JumpEvent;
using vendril::test::PositionSignal;
using vendril::test::RecurringEvent;

/** The chain with its event path open to a stage that calls back into it. */
class OpenCrossfadeChain final : public EventCrossfadeAudioChain
{
public:
    using EventCrossfadeAudioChain::EventCrossfadeAudioChain;
    using EventCrossfadeAudioChain::fireEvent;
    using EventCrossfadeAudioChain::renderSegment;
};

using ChainPtr = juce::ReferenceCountedObjectPtr<OpenCrossfadeChain>;

/** A crossfading chain over a position signal, rendered in blocks into one long recording. */
struct CrossfadeRig
{
    // The member initialisers further down have already made the strategy and the chain when this
    // body runs. The rig holds the signal only as a raw pointer and does not delete it; the chain
    // gets it with the flag true, whereas tests pass their stack objects with false.
    explicit CrossfadeRig (PositionSignal::Shape shape = PositionSignal::sine) : signal (new PositionSignal (shape))
    {
        chain->setRootAudioSource (*signal, true);
    }

    // Times count output samples from the start of the recording; target is the position the
    // signal continues from. The event goes to the chain by reference and the rig keeps no pointer
    // to it.
    void jumpAt (double time, int target) { chain->addEvent (*new JumpEvent (*signal, time, target)); }

    // Goes through the parameter's value, so a test can also call it between two blocks while a
    // tail is still being mixed.
    void setCrossfadeLength (int length) { chain->getControllable()->getParameter ("crossfadeBufferSize")->getValue()->setFromInt (length); }

    /** Renders count more samples in blocks of framesPerBlock, calling between after each block. */
    void render (int count, int framesPerBlock, const std::function<void (int rendered)>& between = {})
    {
        // One buffer serves all blocks and is not cleared in between, so a sample the chain failed
        // to write would show up as stale audio in the recording.
        juce::AudioBuffer<float> block (2, framesPerBlock);

        for (int done = 0; done < count;)
        {
            // The last block may be shorter: 4000 samples in blocks of 256 are 15 full blocks and
            // one of 160.
            const int length = juce::jmin (framesPerBlock, count - done);
            chain->getNextAudioBlock ({ &block, 0, length });

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < length; ++i)
                    output[static_cast<size_t> (channel)].push_back (block.getSample (channel, i));

            done += length;

            // The callback gets the length of the whole recording, earlier render calls included,
            // and not that of the last block. Tests compare it with a block boundary, so a change
            // made there takes effect from the next block.
            if (between)
                between (static_cast<int> (output[0].size()));
        }
    }

    // Must stay declared before the chain, whose initialiser dereferences it.
    juce::ReferenceCountedObjectPtr<hrbControllableLib::ForwardToFirstStrategy> strategy { new hrbControllableLib::ForwardToFirstStrategy() };
    ChainPtr chain { new OpenCrossfadeChain (*strategy, nullptr) };
    PositionSignal* signal;
    std::array<std::vector<float>, 2> output;
};

// time is an output sample, target a position of the signal. A list of jumps must be in ascending
// order of time, because the model looks only at the next one.
struct Jump
{
    int time, target;
};

/** What the chain must play: the signal from its position, jumping at each event; an event that
    finds no tail being mixed and a length n above 0 fades the next n samples of where it was out
    (gain 1 − j/n) over the new audio faded in (gain j/n). Also counts the samples the signal
    renders, the tails included. */
struct CrossfadeModel
{
    // Walks the output one sample at a time. position is where the signal is read next, remaining
    // how many tail samples are still to be mixed, and lengthAt gives the crossfade length in
    // force at a sample.
    CrossfadeModel (PositionSignal::Shape shape, int channel, int count, const std::vector<Jump>& jumps, const std::function<int (int time)>& lengthAt)
    {
        int position = 0, tailLength = 0, remaining = 0;
        std::vector<double> tail;
        size_t next = 0;
        rendered = count;

        for (int s = 0; s < count; ++s)
        {
            for (; next < jumps.size() && jumps[next].time == s; ++next)
            {
                // With a length of 128, a jump at 200 makes a tail for samples 200 to 327. A
                // second one at 250 finds 78 of them left, so it only moves the position and the
                // first tail goes on fading.
                if (const int n = lengthAt (s); remaining == 0 && n > 0)
                {
                    // The tail is computed before position takes the jump's target, since it
                    // continues the audio from where the signal was.
                    tail.resize (static_cast<size_t> (n));

                    for (int j = 0; j < n; ++j)
                        tail[static_cast<size_t> (j)] = shape (channel, position + j) * (1.0 - static_cast<double> (j) / n);

                    tailLength = remaining = n;
                    // Making a tail costs n extra samples of the signal whether or not the output
                    // runs long enough to mix them all.
                    rendered += n;
                }

                position = jumps[next].target;
            }

            double value = shape (channel, position++);

            if (remaining > 0)
            {
                // j runs from 0 to n − 1: for n = 128, remaining 128 gives j = 0 and remaining 1
                // gives j = 127. At j = 0 the new audio has gain 0 and the old one gain 1, so the
                // output carries on without a step.
                const int j = tailLength - remaining--;
                value = value * j / tailLength + tail[static_cast<size_t> (j)];
            }

            samples.push_back (value);
        }
    }

    std::vector<double> samples;
    int rendered = 0;
};

// The size check comes first because the loop indexes both vectors. An ASSERT leaves only this
// helper, after the first sample that differs; the calling test carries on.
void expectSamplesNear (const std::vector<float>& actual, const std::vector<double>& expected, double tolerance)
{
    ASSERT_EQ (actual.size(), expected.size());

    for (size_t i = 0; i < actual.size(); ++i)
        ASSERT_NEAR (actual[i], expected[i], tolerance) << "sample " << i;
}

struct CrossfadeCase
{
    const char* name;
    int blockSize;
    int count;
    std::vector<Jump> jumps;
    int length; // "crossfadeBufferSize" from the start
    int changedLength; // set after the block that ends at changeAfter
    // Must be a block boundary, because the test compares it with the recorded length after each
    // block; 256 fits blocks of 256.
    int changeAfter; // -1: no change

    // GoogleTest finds this through the argument's type and prints the name instead of the raw
    // bytes of the case.
    friend void PrintTo (const CrossfadeCase& c, std::ostream* os) { *os << c.name; }
};

class CrossfadeArithmetic : public ::testing::TestWithParam<CrossfadeCase>
{
};

TEST_P (CrossfadeArithmetic, TheTailFadesOutOverTheNewAudioWithTheLengthItWasMadeWith)
{
    const auto& c = GetParam();
    CrossfadeRig rig;
    rig.setCrossfadeLength (c.length);

    for (const auto& jump : c.jumps)
        rig.jumpAt (jump.time, jump.target);

    rig.render (c.count, c.blockSize, [&] (int rendered) {
        if (rendered == c.changeAfter)
            rig.setCrossfadeLength (c.changedLength);
    });

    // Mirrors the callback above: the change is made once changeAfter samples exist, so an event
    // at that very sample already sees the new length. A tail that was begun before keeps its own
    // length in the model.
    const auto lengthAt = [&] (int time) { return c.changeAfter >= 0 && time >= c.changeAfter ? c.changedLength : c.length; };

    for (int channel = 0; channel < 2; ++channel)
    {
        SCOPED_TRACE (channel);
        const CrossfadeModel model (PositionSignal::sine, channel, c.count, c.jumps, lengthAt);
        expectSamplesNear (rig.output[static_cast<size_t> (channel)], model.samples, 1.0e-6);

        // Audio alone would not reveal a tail that was rendered and thrown away. With length 0 the
        // count must equal the output length exactly.
        EXPECT_EQ (rig.signal->rendered, model.rendered) << "samples pre-rendered for tails";
    }
}

// A jump at 178 with length 128 has 78 tail samples mixed by the end of the first block of 256,
// which leaves 50 when the length changes. A jump at 60 in blocks of 50 has a tail from 60 to 187,
// which touches the blocks from 50, 100 and 150. The second jump at 400 shows that the new length
// applies to the next tail.
INSTANTIATE_TEST_SUITE_P (
    Events, CrossfadeArithmetic,
    ::testing::Values (
        CrossfadeCase { "MidBlock", 512, 1024, { { 200, 5000 } }, 128, 0, -1 },
        CrossfadeCase { "TailOverThreeBlocksOf50", 50, 400, { { 60, 5000 } }, 128, 0, -1 },
        CrossfadeCase { "EventAtABlockStart", 256, 768, { { 256, 5000 } }, 128, 0, -1 },
        CrossfadeCase { "SecondEventInsideTheTailMakesNoTail", 256, 768, { { 200, 5000 }, { 250, 9000 } }, 128, 0, -1 },
        CrossfadeCase { "LengthZeroJumpsWithoutPreRender", 256, 768, { { 200, 5000 }, { 500, 100 } }, 0, 0, -1 },
        CrossfadeCase { "ShorterLengthSetWhile50TailSamplesAreLeft", 256, 768, { { 178, 5000 }, { 400, 9000 } }, 128, 16, 256 },
        CrossfadeCase { "LongerLengthSetWhile50TailSamplesAreLeft", 256, 2048, { { 178, 5000 }, { 400, 9000 } }, 128, 1024, 256 },
        CrossfadeCase { "LengthZeroSetWhile50TailSamplesAreLeft", 256, 768, { { 178, 5000 }, { 400, 9000 } }, 128, 0, 256 },
        CrossfadeCase { "LongestLength", 300, 3000, { { 1000, 20000 } }, 1024, 0, -1 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (CrossfadeLength, IsAnUnsavedParameterOfTheChainFrom0To1024)
{
    CrossfadeRig rig;
    auto* length = rig.chain->getControllable()->getParameter ("crossfadeBufferSize");
    ASSERT_NE (length, nullptr);
    // The tests below that set no length rely on this default when they expect 128 tail samples.
    EXPECT_EQ (length->getValue()->getAsInt(), 128);
    EXPECT_EQ (length->getMinimum()->getAsInt(), 0);
    EXPECT_EQ (length->getMaximum()->getAsInt(), 1024);
    EXPECT_TRUE (length->isExcludedFromState());
}

TEST (SkipNextCrossfade, TheNextEventMakesNoTailAndTheOneAfterCrossfadesAgain)
{
    CrossfadeRig rig;
    rig.jumpAt (256, 5000);
    rig.jumpAt (600, 9000);

    // The event at 256 fires at the start of the second block, so a skip requested after 256
    // samples comes just before it.
    rig.render (768, 256, [&] (int rendered) {
        if (rendered == 256)
            rig.chain->skipNextCrossfade();
    });

    // A length of 0 at time 256 stands for the skipped crossfade. Only the event at 600 makes a
    // tail, hence the single 128 added to the rendered count below.
    const CrossfadeModel model (PositionSignal::sine, 0, 768, { { 256, 5000 }, { 600, 9000 } }, [] (int time) { return time == 256 ? 0 : 128; });
    expectSamplesNear (rig.output[0], model.samples, 1.0e-6);
    EXPECT_EQ (rig.signal->rendered, 768 + 128);
}

TEST (SkipNextCrossfade, DropsWhatIsLeftOfATail)
{
    CrossfadeRig rig;
    rig.jumpAt (200, 5000);

    rig.render (768, 256, [&] (int rendered) {
        if (rendered == 256)
            rig.chain->skipNextCrossfade();
    });

    // 56 tail samples are mixed in the first block; the skipped one and all after are plain.
    const CrossfadeModel model (PositionSignal::sine, 0, 256, { { 200, 5000 } }, [] (int) { return 128; });
    expectSamplesNear ({ rig.output[0].begin(), rig.output[0].begin() + 256 }, model.samples, 1.0e-6);

    // The skip after 256 samples discards the other 72 of the 128. From there the signal is heard
    // at full gain from its new place: sample 256 is position 5056.
    for (int s = 256; s < 768; ++s)
        ASSERT_NEAR (rig.output[0][static_cast<size_t> (s)], PositionSignal::sine (0, 5000 + s - 200), 1.0e-6) << s;
}

/** Writes silence and records, for each call, whether it was rendering a tail pass, and how often
    it was memorized and restored. */
class PassRecorder final : public juce::AudioSource, public CrossfadeableSource
{
public:
    void prepareToPlay (int, double) override {}
    void releaseResources() override {}

    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        // One entry for each call, so the list shows both how the chain split a block and which of
        // the calls was the tail pass.
        passes.push_back (isMemorizing());
        info.clearActiveBufferRegion();
    }

    void memorizeState() override { ++memorized; }
    void restoreState() override { ++restored; }

    std::vector<bool> passes;
    int memorized = 0, restored = 0;
};

TEST (CrossfadableAdapters, MarkTheTailPassOnTheSourcesTheyWrapAndLeaveOthersAlone)
{
    CrossfadeRig rig;
    PassRecorder root, stage;
    vendril::test::AddingSource plain (0.5f); // no crossfadeable view: neither memorized nor restored
    rig.chain->setRootAudioSource (root, false);
    rig.chain->appendAudioSource (stage, false);
    rig.chain->appendAudioSource (plain, false);
    // First due at sample 100, then every 1000, so just one event falls into the 256 samples
    // rendered here.
    rig.chain->addEvent (*new RecurringEvent (100.0, 1000.0));

    // The block is rendered as 100 samples up to the event, 128 for the tail, 128 that the tail is
    // mixed into and the remaining 28, which makes four calls for each stage.
    rig.render (256, 256);

    // Before the event, the tail pass, the segment the tail is mixed into, the rest of the block.
    const std::vector<bool> beforeTailAfter { false, true, false, false };

    for (const auto* recorder : { &root, &stage })
    {
        EXPECT_EQ (recorder->passes, beforeTailAfter);
        EXPECT_EQ (recorder->memorized, 1);
        EXPECT_EQ (recorder->restored, 1);
    }

    // The gains j/128 and 1 − j/128 add up to 1, and each is exact in a float, so the comparison
    // needs no tolerance.
    for (const float sample : rig.output[0])
        ASSERT_EQ (sample, 0.5f) << "a constant passes the crossfade unchanged";
}

/** A stage that is its own crossfadeable view (appended as a provider, not through an adapter):
    records whether each call renders a tail pass. */
class PassRecordingStage final : public hrbControllableAudio::ChainableAudioSourceProvider, public juce::AudioSource, public CrossfadeableSource
{
public:
    juce::AudioSource* getAudioSource() override { return this; }
    bool hasControllable() override { return false; }
    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        passes.push_back (isMemorizing());
        info.clearActiveBufferRegion();
    }

    std::vector<bool> passes;

protected:
    void inputChanged (hrbControllableAudio::AudioSourceChain*, AudioSourceProvider*, AudioSourceProvider*) override {}
};

TEST (CrossfadableAdapters, MarkTheTailPassOnStagesThatAreTheirOwnView)
{
    CrossfadeRig rig;
    // The test keeps a reference of its own, so the stage can still be examined whatever the chain
    // does with its one.
    juce::ReferenceCountedObjectPtr<PassRecordingStage> stage (new PassRecordingStage());
    rig.chain->appendProvider (*stage);
    rig.chain->addEvent (*new RecurringEvent (100.0, 1000.0));

    rig.render (256, 256);

    EXPECT_EQ (stage->passes, (std::vector<bool> { false, true, false, false }));
    // The mark has to be taken off again after the tail pass, or later segments would look like
    // tails to the stage.
    EXPECT_FALSE (stage->isMemorizing());
}

/** An in-place stage that, once armed, calls back into its chain in the middle of the pass that
    renders a tail. */
class ReentrantStage final : public juce::AudioSource, public CrossfadeableSource
{
public:
    void prepareToPlay (int, double) override {}
    void releaseResources() override {}

    void getNextAudioBlock (const juce::AudioSourceChannelInfo&) override
    {
        // The exchange empties callBack before the call, so when the nested segment runs through
        // this stage again the callback is not entered a second time. The buffer is left as it
        // came, which lets the signal pass unchanged.
        if (isMemorizing() && callBack)
            std::exchange (callBack, {})();
    }

    std::function<void()> callBack;
};

TEST (CrossfadeReentrancy, EventsAndSegmentsCausedWhileTheTailRendersNeitherMakeNorMixATail)
{
    CrossfadeRig rig;
    ReentrantStage stage;
    auto* adapter = new hrbControllableAudio::CrossfadableFilterSourceAdapter (stage, false);
    rig.chain->appendProvider (*adapter);
    rig.jumpAt (100, 5000);

    // Due far beyond the 512 samples rendered, so only the callback can make it fire.
    auto* nested = new RecurringEvent (1.0e9, 0.0);
    rig.chain->addEvent (*nested);

    juce::AudioBuffer<float> scratch (2, 32);
    stage.callBack = [&] {
        nested->incReferenceCount(); // the reference fireEvent hands back
        rig.chain->fireEvent (*nested, *adapter->getAudioSource());
        rig.chain->renderSegment (*adapter->getAudioSource(), { &scratch, 0, 32 }, 32);
    };

    rig.render (512, 256);

    EXPECT_EQ (nested->fired, 1) << "the nested event still performs";

    // The stage called back after the root had rendered the tail's 128 samples from position 100.
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ (scratch.getSample (0, i), PositionSignal::sine (0, 228 + i)) << "plain audio, no tail, at " << i;

    // The outer output must look as if the callback had not happened: one tail from position 100,
    // then the audio from 5000.
    const CrossfadeModel model (PositionSignal::sine, 0, 512, { { 100, 5000 } }, [] (int) { return 128; });
    expectSamplesNear (rig.output[0], model.samples, 1.0e-6);
}

/** A looping memory source, a gain stage and a stage with memory: every stage has state that a
    tail pass moves on. */
struct ThreeStages
{
    explicit ThreeStages (bool withEvents)
    {
        for (int i = 0; i < samples.getNumSamples(); ++i)
            for (int channel = 0; channel < 2; ++channel)
                samples.setSample (channel, i, std::sin (0.013f * static_cast<float> (i) + static_cast<float> (channel)));

        // The source reads straight from samples, so that buffer has to outlive its use by the
        // chain.
        memory->setBuffer (&samples, false);
        rig.chain->setRootAudioSource (*memory, true);

        auto* gain = new hrbControllableAudio::GainAudioSource();
        gain->getParameter ("gainRamp")->getValue()->setFromInt (0);
        gain->getParameter ("gain")->getValue()->setFromDouble (0.8);
        rig.chain->appendAudioSource (*gain, true);
        rig.chain->appendAudioSource (*new vendril::test::OnePoleStage(), true);

        if (withEvents)
            rig.chain->addEvent (*events);
    }

    // Runs before the members are destroyed, so the chain still holds the memory source when its
    // buffer is taken away.
    ~ThreeStages() { memory->setBuffer (nullptr, false); }

    juce::AudioBuffer<float> samples { 2, 1000 };
    CrossfadeRig rig;
    hrbControllableAudio::MemoryAudioSource* memory = new hrbControllableAudio::MemoryAudioSource();
    // Due at 300, 600 and so on. Holding a reference here lets the test read the count afterwards.
    juce::ReferenceCountedObjectPtr<RecurringEvent> events { new RecurringEvent (300.0, 300.0) };
};

class CrossfadeRestoring : public ::testing::TestWithParam<int>
{
};

TEST_P (CrossfadeRestoring, NeutralEventsLeaveTheOutputOfStagesWithStateUnchanged)
{
    // These events change nothing, so old and new audio are the same and x(1 − j/n) + x·j/n gives
    // x back. A stage that was not restored after the tail pass would play on from a later state
    // and differ from the plain chain.
    ThreeStages plain (false), crossfaded (true);
    plain.rig.render (4000, GetParam());
    crossfaded.rig.render (4000, GetParam());

    // 300, 600, … 3900 lie within the 4000 samples; the next one, 4200, does not.
    EXPECT_EQ (crossfaded.events->fired, 13);

    for (size_t channel = 0; channel < 2; ++channel)
        for (size_t i = 0; i < 4000; ++i)
            ASSERT_NEAR (crossfaded.rig.output[channel][i], plain.rig.output[channel][i], 1.0e-6) << "channel " << channel << " sample " << i;
}

// Blocks of 50 spread one tail of 128 over several blocks, while a block of 1000 can hold three
// events.
INSTANTIATE_TEST_SUITE_P (BlockSizes, CrossfadeRestoring, ::testing::Values (256, 50, 1000));
} // namespace
