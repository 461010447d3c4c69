#include "player/processor/VendrilPluginProcessor.h"

#include "player/processor/PluginIdentity.h"
#include "tests/support/MessagePump.h"
#include "tests/support/OnsetGrid.h"
#include "tests/support/ScopedHome.h"
#include "tools/hoststate/DemoLoopState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iostream>
#include <optional>
#include <thread>

// A host changes its tempo while its transport rolls and the key's note is held: the loop stops
// to be rendered at the new tempo and must come back on the host's new grid.
namespace
{
using namespace vendril::test;

constexpr double rollingRate = 44100.0;
constexpr int rollingBlock = 441; // 10 ms: a bar at 120 BPM is 200 blocks
constexpr double tempoBefore = 120.0, tempoAfter = 90.0;

/** A play head that tells the tempo and whether the transport rolls in every block, without a
    beat position, as Ardour's LV2 positions do. */
struct RollingPlayHead final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (playing);
        return info;
    }

    double bpm = tempoBefore;
    bool playing = true;
};

class TempoChangeWhileRolling : public ::testing::Test
{
protected:
    void SetUp() override
    {
        {
            VendrilPluginProcessor author;
            ASSERT_EQ (vendril::tools::putDemoLoopOnFirstSlot (author, home.getChildFile ("demo.vsb")), "");
            author.getStateInformation (demoState);
        }
        processor = std::make_unique<VendrilPluginProcessor>();
        processor->prepareToPlay (rollingRate, rollingBlock);
        processor->setPlayHead (&playHead);
        processor->setStateInformation (demoState.getData(), (int) demoState.getSize());
        processBlocks (1);
        ASSERT_TRUE (pumpMessagesUntil ([this] { return isSettled(); }, 60000));
    }

    void TearDown() override
    {
        processor->releaseResources();
        processor.reset();
    }

    bool isSettled() const
    {
        return value ("loop0.totalLength").getAsInt() > 0 && ! value ("loop0.adjusting").getAsBool() && ! value ("loop0.loading").getAsBool()
               && ! value ("loop0.rendering").getAsBool();
    }

    hrbControllableAPI::ParameterValue& value (const juce::String& path) const
    {
        return *processor->getEngine().getDispatcher().getParameter (path)->getValue();
    }

    /** Processes the blocks (the note of the first slot at the start of the first when asked) and
        appends their first output bus to the recording. Between blocks the message thread runs
        for as long as a block lasts, when asked, so that the loop's rendering keeps the pace it
        has in a live host. */
    void processBlocks (int count, bool withNote = false, bool livePace = false)
    {
        juce::AudioBuffer<float> output (2 * PluginIdentity::numStereoOutputBuses, rollingBlock);
        for (int block = 0; block < count; ++block)
        {
            juce::MidiBuffer midi;
            if (withNote && block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, VendrilPluginProcessor::firstSlotNote, (juce::uint8) 127), 0);
            processor->processBlock (output, midi);

            const int at = recorded.getNumSamples();
            recorded.setSize (2, at + rollingBlock, true);
            for (int channel = 0; channel < 2; ++channel)
                recorded.copyFrom (channel, at, output, channel, 0, rollingBlock);

            if (livePace)
                pumpPendingMessages (juce::roundToInt (1000.0 * rollingBlock / rollingRate));
        }
    }

    /** Plays on at a live pace until the first slot's sample for the tempo after the change is in
        place (its length changes; the note at the start of the first block when asked), then two
        bars of that tempo and a little more as fast as it goes. */
    void playUntilRenderedThenTwoBars (bool withNote)
    {
        const int blocksOfTwoBars = (int) std::ceil ((2.0 * barAfter + 0.1 * rollingRate) / rollingBlock);
        const int lengthBefore = value ("loop0.totalLength").getAsInt();
        int paced = 0;
        for (; paced < blocksOfTwoBars && value ("loop0.totalLength").getAsInt() == lengthBefore; ++paced)
            processBlocks (1, withNote && paced == 0, true);
        processBlocks (blocksOfTwoBars - paced);
        std::cout << "the sample for " << tempoAfter << " BPM was in place after " << paced * rollingBlock / rollingRate << " s\n";
    }

    /** One bar at the tempo before with the note held from its start, then the tempo after;
        returns the sample of the change. */
    int holdTheNoteForABarThenChangeTheTempo()
    {
        processBlocks (juce::roundToInt (4 * 60.0 / tempoBefore * rollingRate / rollingBlock), true);
        playHead.bpm = tempoAfter;
        return recorded.getNumSamples();
    }

    /** A block of the stopped transport at the tempo after, then rolling again; returns the
        sample where it rolls. */
    int changeTheTempoWhileStopped()
    {
        playHead.playing = false;
        playHead.bpm = tempoAfter;
        processBlocks (1);
        playHead.playing = true;
        return recorded.getNumSamples();
    }

    /** Renders offline, as a host's export does: the blocks of two bars at the tempo after the
        change, with no pause between them, on a thread of their own (the note at the start of the
        first when asked) while this thread runs the messages. Returns whether they finished. */
    bool renderTwoBarsOffline (bool withNote)
    {
        processor->setNonRealtime (true);
        const int blocksOfTwoBars = (int) std::ceil ((2.0 * barAfter + 0.1 * rollingRate) / rollingBlock);
        std::atomic<bool> done { false };
        std::thread renderer ([&] {
            processBlocks (1, withNote);
            processBlocks (blocksOfTwoBars - 1);
            done = true;
        });
        const auto finished = pumpMessagesUntil ([&] { return done.load(); }, 60000);
        renderer.join();
        processor->setNonRealtime (false);
        return finished;
    }

    /** The onsets from 50 ms after the sample on (the hit right at a change is the old loop's, on
        both grids) lie on the 90 BPM grid counted from that sample, within 2 ms; the first is the
        given eighth note, or else on a bar at most one bar after the sample; every eighth note
        from there has its onset. */
    void expectTheLoopOnTheGridAfter (int fromSample, std::optional<double> firstEighth = std::nullopt) const
    {
        const auto eighthAfter = barAfter / 8.0;
        std::vector<double> eighths;
        for (const auto onset : findOnsets (recorded, rollingRate))
            if (onset > fromSample + 0.05 * rollingRate)
                eighths.push_back ((onset - fromSample) / eighthAfter);

        ASSERT_FALSE (eighths.empty()) << "the loop did not play";

        for (const auto eighth : eighths)
            EXPECT_NEAR (eighth, std::round (eighth), 0.002 * rollingRate / eighthAfter) << "an onset off the 90 BPM grid, eighth " << eighth;

        const auto first = std::round (eighths.front());
        if (firstEighth.has_value())
        {
            EXPECT_EQ (first, *firstEighth) << "the loop came in at another eighth note";
        }
        else
        {
            EXPECT_LE (first, 8.0) << "the loop came in later than one bar";
            EXPECT_EQ (std::fmod (first, 8.0), 0.0) << "the loop came in off the bar";
        }
        const auto lastWhole = std::floor ((recorded.getNumSamples() - fromSample - 0.05 * rollingRate) / eighthAfter);
        EXPECT_EQ ((double) eighths.size(), lastWhole - first + 1.0) << "eighth notes without their onset";
    }

    static constexpr double barAfter = 4 * 60.0 / tempoAfter * rollingRate; // samples

    ScopedHome home; // before the processors, which keep their settings and library below it
    juce::ScopedJuceInitialiser_GUI gui;
    juce::MemoryBlock demoState;
    RollingPlayHead playHead;
    std::unique_ptr<VendrilPluginProcessor> processor;
    juce::AudioBuffer<float> recorded { 2, 0 };
};

// One bar at 120 BPM with the note held, then 90 BPM: the loop (one bar long) stops to render anew
// and plays again from the host's next bar after its rendering. A loop that stays stopped, one
// that comes back at once with the sample of the old tempo, or one that starts off the bar cannot
// pass.
TEST_F (TempoChangeWhileRolling, AHeldLoopComesBackOnTheNewGridWithinOneBar)
{
    const int changeAt = holdTheNoteForABarThenChangeTheTempo();
    playUntilRenderedThenTwoBars (false);
    expectTheLoopOnTheGridAfter (changeAt);
}

// The host stops, changes its tempo from 120 to 90 BPM and starts again at once with the key's
// note, before the loop's rendering for 90 BPM is in place (a host that exports right after
// locating to a part of the session at another tempo): the key comes in on a bar of the 90 BPM
// grid once that rendering is there. Started at once, it plays the sample rendered for 120 BPM,
// an eighth note every 0.25 s against the grid's 0.33 s, until the new sample replaces it.
TEST_F (TempoChangeWhileRolling, AKeyPlayedBeforeItsRenderingForTheTempoStartsOnTheNewGrid)
{
    const int noteAt = changeTheTempoWhileStopped();
    playUntilRenderedThenTwoBars (true);
    expectTheLoopOnTheGridAfter (noteAt);
}

// Offline, as Ardour exports, many times faster than real time: the blocks wait for the loop's
// rendering for the new tempo, so the held loop is back at the bar of the change, and a key played
// right after a tempo change starts with its note, each on every eighth note of the 90 BPM grid.
// Without the wait the loop came back bars late in the export's time, or not within two bars.
TEST_F (TempoChangeWhileRolling, OfflineTheLoopIsBackAtTheBarOfTheChange)
{
    const int changeAt = holdTheNoteForABarThenChangeTheTempo();
    ASSERT_TRUE (renderTwoBarsOffline (false));
    // Restarted at the change, whose own hit the check leaves out: from the next eighth on.
    expectTheLoopOnTheGridAfter (changeAt, 1.0);
}

TEST_F (TempoChangeWhileRolling, OfflineAKeyPlayedBeforeItsRenderingStartsWithItsNote)
{
    const int noteAt = changeTheTempoWhileStopped();
    ASSERT_TRUE (renderTwoBarsOffline (true));
    const auto onsets = findOnsets (recorded, rollingRate);
    ASSERT_FALSE (onsets.empty()) << "the key did not play";
    EXPECT_NEAR (onsets.front(), noteAt, 0.002 * rollingRate) << "the key did not start with its note";
    // The check starts 50 ms after the note, at its next eighth.
    expectTheLoopOnTheGridAfter (noteAt, 1.0);
}
} // namespace
