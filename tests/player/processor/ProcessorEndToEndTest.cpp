#include "player/processor/VendrilPluginProcessor.h"

#include "tests/support/BufferPeaks.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedHome.h"
#include "tools/soundbank/DemoSoundbank.h"

#include <gtest/gtest.h>

namespace
{
using namespace vendril::test;

constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

// A library with the demo soundbank, a state with a loop of it on the first key slot, and its note.
TEST (ProcessorEndToEnd, ANoteOfASlotWithALoopFromTheLibraryPlaysItOnTheMainOutput)
{
    ScopedHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    const auto archive = home.getChildFile ("demo.vsb");
    ASSERT_TRUE (vendril::tools::writeDemoSoundbank (archive));
    juce::MemoryBlock state;
    {
        VendrilPluginProcessor author;
        std::atomic<double> progress { 0.0 };
        ASSERT_EQ (author.getPlayerInstance().getLibraryDatabase().addSoundbank (archive, progress), "");

        auto& dispatcher = author.getEngine().getDispatcher();
        dispatcher.getParameter ("master.masterBpm")->getValue()->setFromDouble (120.0);
        dispatcher.getParameter ("loop0.kelvaneProcMode")->getValue()->setFromString ("Pro V3");
        dispatcher.getParameter ("loop0.fileName")->getValue()->setFromString ("vendril:Vendril 2 Demo/Loops/01drm096_1.wav");
        author.getStateInformation (state);
    }

    VendrilPluginProcessor processor;
    processor.setStateInformation (state.getData(), (int) state.getSize());
    auto& totalLength = *processor.getEngine().getDispatcher().getParameter ("loop0.totalLength")->getValue();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return totalLength.getAsInt() > 0; }, 60000));

    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), blockSize);
    float peakBeforeTheNote = 0.0f, mainPeak = 0.0f, auxiliaryPeak = 0.0f;
    constexpr int noteBlock = 100;

    for (int block = 0; block < 2 * noteBlock; ++block)
    {
        juce::MidiBuffer midi;
        if (block == noteBlock)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127), 0);

        processor.processBlock (buffer, midi);
        auto& peak = block < noteBlock ? peakBeforeTheNote : mainPeak;
        peak = juce::jmax (peak, peakOf (buffer, 0, 2));
        auxiliaryPeak = juce::jmax (auxiliaryPeak, peakOf (buffer, 2, buffer.getNumChannels() - 2));
    }

    processor.releaseResources();
    EXPECT_EQ (peakBeforeTheNote, 0.0f);
    EXPECT_GT (mainPeak, 0.05f);
    EXPECT_EQ (auxiliaryPeak, 0.0f);
}
} // namespace
