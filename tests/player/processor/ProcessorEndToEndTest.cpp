#include "player/processor/VendrilPluginProcessor.h"

#include "tests/support/BufferPeaks.h"
#include "tests/support/MessagePump.h"
#include "tests/support/OnsetGrid.h"
#include "tests/support/ScopedHome.h"
#include "tools/hoststate/DemoLoopState.h"

#include <gtest/gtest.h>

namespace
{
using namespace vendril::test;

constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

// A library with the demo soundbank, a state with its 96 BPM drum loop on the first key slot at a
// master tempo of 120, and its note: the loop plays on the main output only, at the master tempo,
// with its hi-hat on every eighth note from the note on (one onset within 2 ms of each, none
// elsewhere), which neither silence, a held tone nor the loop at its own tempo can pass.
TEST (ProcessorEndToEnd, ANoteOfASlotWithALoopFromTheLibraryPlaysItOnTheMasterTempoGrid)
{
    ScopedHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    juce::MemoryBlock state;
    {
        VendrilPluginProcessor author;
        ASSERT_EQ (vendril::tools::putDemoLoopOnFirstSlot (author, home.getChildFile ("demo.vsb")), "");
        author.getStateInformation (state);
    }

    VendrilPluginProcessor processor;
    processor.setStateInformation (state.getData(), (int) state.getSize());
    auto& totalLength = *processor.getEngine().getDispatcher().getParameter ("loop0.totalLength")->getValue();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return totalLength.getAsInt() > 0; }, 60000));

    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), blockSize);
    constexpr int blocksBeforeTheNote = 100, blocksOfTheNote = 260; // about 3 s
    juce::AudioBuffer<float> noteAudio (2, blocksOfTheNote * blockSize);
    float peakBeforeTheNote = 0.0f, auxiliaryPeak = 0.0f;

    for (int block = 0; block < blocksBeforeTheNote + blocksOfTheNote; ++block)
    {
        juce::MidiBuffer midi;
        if (block == blocksBeforeTheNote)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127), 0);

        processor.processBlock (buffer, midi);
        auxiliaryPeak = juce::jmax (auxiliaryPeak, peakOf (buffer, 2, buffer.getNumChannels() - 2));
        if (block < blocksBeforeTheNote)
            peakBeforeTheNote = juce::jmax (peakBeforeTheNote, peakOf (buffer, 0, 2));
        else
            for (int channel = 0; channel < 2; ++channel)
                noteAudio.copyFrom (channel, (block - blocksBeforeTheNote) * blockSize, buffer, channel, 0, blockSize);
    }

    processor.releaseResources();
    EXPECT_EQ (peakBeforeTheNote, 0.0f);
    EXPECT_EQ (auxiliaryPeak, 0.0f);
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_GT (noteAudio.getMagnitude (channel, 0, noteAudio.getNumSamples()), 0.05f) << "channel " << channel;
    expectOnsetsOnGrid (noteAudio, sampleRate, 60.0 / vendril::tools::demoLoopMasterBpm / 2.0, 0.002);
}
} // namespace
