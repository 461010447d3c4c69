#include "player/processor/VendrilPluginProcessor.h"
#include "player/settings/PlayerLimits.h"

#include "tests/player/state/RenderWatchdog.h"
#include "tests/player/state/StateMutator.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedHome.h"
#include "tools/hoststate/DemoLoopState.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace vendril::test;

constexpr double restoreRate = 44100.0;
constexpr int restoreBlock = 64;
constexpr int demoNote = 36;

/** One processor with the demo soundbank in its library and the demo loop on slot 0, loaded and
    prepared for small blocks; states are restored into it one after another, with a block
    rendered after each (the loop's note on whenever it stopped). */
class RestoredStates : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::MemoryBlock blob;
        {
            VendrilPluginProcessor author;
            ASSERT_EQ (vendril::tools::putDemoLoopOnFirstSlot (author, home.getChildFile ("demo.vsb")), "");
            author.getStateInformation (blob);
        }
        fullState = juce::AudioProcessor::getXmlFromBinary (blob.getData(), static_cast<int> (blob.getSize()));
        ASSERT_NE (fullState, nullptr);
        // Its first slot's part alone restores cheaply and still changes what plays.
        cheapState = vendril::tools::firstSlotPartOf (*fullState);

        // Made after the import, so that its library holds the demo soundbank.
        processorHolder = std::make_unique<VendrilPluginProcessor>();
        buffer.setSize (processor().getTotalNumOutputChannels(), restoreBlock);
        processor().setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
        auto& totalLength = *parameter ("loop0.totalLength").getValue();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return totalLength.getAsInt() > 0; }, 60000));
        processor().prepareToPlay (restoreRate, restoreBlock);
    }

    void TearDown() override
    {
        if (processorHolder != nullptr)
            processorHolder->releaseResources();
    }

    VendrilPluginProcessor& processor() const { return *processorHolder; }

    hrbControllableAPI::Parameter& parameter (const juce::String& name)
    {
        auto* found = processor().getEngine().getDispatcher().getParameter (name);
        EXPECT_NE (found, nullptr) << name;
        return *found;
    }

    /** Renders one block under the watchdog, with the loop's note on whenever it stopped. */
    void renderBlock (const std::string& what)
    {
        watchdog.arm (what);
        juce::MidiBuffer midi;
        if (! parameter ("loop0.playing").getValue()->getAsBool())
            midi.addEvent (juce::MidiMessage::noteOn (1, demoNote, static_cast<juce::uint8> (127)), 0);
        buffer.clear();
        processor().processBlock (buffer, midi);
        watchdog.disarm();
    }

    /** Restores the blob and renders one block under the watchdog; false when a sample is not
        finite. */
    bool restoreAndRender (const juce::MemoryBlock& blob, const std::string& what)
    {
        watchdog.arm ("restore of " + what);
        processor().setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
        renderBlock ("block after " + what);

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (channel, i)))
                    return false;
        return true;
    }

    /** Renders blocks with the state as it is; the loop's peak over them. */
    float playedPeak (int blocks, const std::string& what)
    {
        float peak = 0.0f;
        for (int block = 0; block < blocks; ++block)
        {
            renderBlock (what + ", block " + std::to_string (block));
            peak = juce::jmax (peak, buffer.getMagnitude (0, restoreBlock));
        }
        return peak;
    }

    ScopedHome home; // before the processors, which read the settings and the library below it
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<VendrilPluginProcessor> processorHolder;
    juce::AudioBuffer<float> buffer;
    std::unique_ptr<juce::XmlElement> fullState, cheapState;
    RenderWatchdog watchdog { std::chrono::seconds (20) };
};

/** Restores of one mutated state each, after the playing demo state; VENDRIL_RESTORE_COUNT asks
    for another count (a restore costs about 5 ms in a Release build, a tenth of them of the full state more). */
int restoreCount()
{
    return juce::SystemStats::getEnvironmentVariable ("VENDRIL_RESTORE_COUNT", "400").getIntValue();
}

struct LoopBeginCase
{
    const char* what;
    const char* begin;
};

class RestoredLoopBegins : public RestoredStates,
                           public ::testing::WithParamInterface<LoopBeginCase>
{
};

// The demo loop plays from the first restore; the second moves its begin to the end of the sample
// (or within half an output sample of it) with the end at 0. The end-of-loop event sent the time
// to the begin, the end-of-sample event due there at once sent it to 0, where the end-of-loop
// event was due again: the audio thread spun. Now the loop plays from the sample's start.
TEST_P (RestoredLoopBegins, AtTheEndOfTheSampleTheLoopPlaysOnFromItsStart)
{
    auto state = std::make_unique<juce::XmlElement> (*cheapState);
    for (auto* p : state->getChildByName ("c")->getChildWithTagNameIterator ("p"))
        if (p->getStringAttribute ("name") == "loop0.beginLoopFraction")
            p->setAttribute ("value", GetParam().begin);

    ASSERT_TRUE (restoreAndRender (StateMutator::toBlob (*cheapState), "the demo state"));
    ASSERT_TRUE (restoreAndRender (StateMutator::toBlob (*state), std::string ("the demo state with the begin at ") + GetParam().begin));
    auto& time = *parameter ("loop0.currentTime").getValue();
    const double before = time.getAsDouble();
    EXPECT_GT (playedPeak (200, "playing from the end"), 0.01f);
    EXPECT_NE (time.getAsDouble(), before);
}

INSTANTIATE_TEST_SUITE_P (Cases, RestoredLoopBegins,
                          ::testing::Values (LoopBeginCase { "one", "1" }, LoopBeginCase { "aTenBillionthBelowOne", "0.9999999999" },
                                             LoopBeginCase { "aFifthOfASampleBelowOne", "0.999999" }),
                          [] (const auto& testCase) { return std::string (testCase.param.what); });

// Mutated copies of real states (the demo loop's, mostly its cheap part, and every tenth the full
// 72-loop state) restored one after another into the playing processor: every block returns and
// is finite, and the demo state restored at the end plays again.
TEST_F (RestoredStates, MutatedRealStatesInSequenceKeepEveryBlockFinite)
{
    constexpr juce::int64 seed = 6401;
    SCOPED_TRACE ("seed " + std::to_string (seed));
    StateMutator cheap (*cheapState, seed, { "loop0.", "master." });
    StateMutator full (*fullState, seed + 1, { "loop0.", "master." });
    const auto kinds = StateMutator::allKinds();
    const int count = restoreCount();

    for (int i = 0; i < count; ++i)
    {
        const auto state = (i % 10 == 9 ? full : cheap).mutate (kinds);
        ASSERT_TRUE (restoreAndRender (StateMutator::toBlob (*state), "mutated state " + std::to_string (i) + " of seed " + std::to_string (seed)))
            << "restore " << i << ": " << state->toString (juce::XmlElement::TextFormat().singleLine());

        // The preparation thread's callbacks and the parameters' asynchronous listeners run here.
        if (i % 16 == 15)
            pumpMessagesUntil ([n = 0]() mutable { return ++n > 32; }, 2);
    }

    ASSERT_TRUE (restoreAndRender (StateMutator::toBlob (*fullState), "the demo state at the end"));
    auto& totalLength = *parameter ("loop0.totalLength").getValue();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return totalLength.getAsInt() > 0; }, 60000));
    EXPECT_GT (playedPeak (400, "the demo state at the end"), 0.01f);
}
// States restored while the loop's sample is being prepared: each restore changes the loop's
// source tempo (and so its stretch factor), and the next comes after the change has settled (a
// preparation then starts) while blocks play, so that results arrive on the preparation thread
// while the message thread restores. The ThreadSanitizer run of this suite checks those meetings;
// here every block is finite, the last preparation completes and the loop plays its result.
TEST_F (RestoredStates, StatesRestoredWhileTheLoopIsPreparedLeaveItPlaying)
{
    auto& rendering = *parameter ("loop0.rendering").getValue();
    auto& sourceBpm = *parameter ("loop0.sourceBpm").getValue();
    const double originalBpm = sourceBpm.getAsDouble();
    ASSERT_GT (originalBpm, 0.0);
    int renderings = 0;
    constexpr int restores = 4;
    for (int i = 1; i <= restores; ++i)
    {
        const double bpm = originalBpm * (1.0 + 0.02 * i);
        auto state = std::make_unique<juce::XmlElement> (*cheapState);
        bool found = false;
        for (auto* p : state->getChildByName ("c")->getChildWithTagNameIterator ("p"))
            if (p->getStringAttribute ("name") == "loop0.sourceBpm")
            {
                p->setAttribute ("value", juce::String (bpm));
                found = true;
            }
        ASSERT_TRUE (found);
        ASSERT_TRUE (restoreAndRender (StateMutator::toBlob (*state), "the demo state at " + std::to_string (bpm) + " BPM"));
        ASSERT_NEAR (sourceBpm.getAsDouble(), bpm, 1e-6);
        // Past the settling time, with the blocks that let a finished preparation take over.
        const auto until = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (PlayerLimits::settleMilliseconds + 150 * (i % 3 + 1));
        while (juce::Time::getMillisecondCounter() < until)
        {
            pumpPendingMessages (10);
            renderBlock ("a block after restore " + std::to_string (i));
            renderings += rendering.getAsBool() ? 1 : 0;
        }
    }
    EXPECT_GT (renderings, 0);
    ASSERT_TRUE (pumpMessagesUntil (
        [&] {
            renderBlock ("a block while the last state is prepared");
            return ! rendering.getAsBool();
        },
        60000));
    EXPECT_GT (playedPeak (400, "the last state"), 0.01f);
}
} // namespace
