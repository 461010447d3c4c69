#include "player/processor/VendrilPluginProcessor.h"
#include "player/processor/PluginIdentity.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

float peakOfMainOutput (const juce::AudioBuffer<float>& buffer)
{
    return juce::jmax (buffer.getMagnitude (0, 0, buffer.getNumSamples()),
                       buffer.getMagnitude (1, 0, buffer.getNumSamples()));
}

class ProcessorShell : public ::testing::Test
{
protected:
    void SetUp() override { processor.prepareToPlay (sampleRate, blockSize); }

    juce::AudioBuffer<float> render (juce::MidiBuffer& midi)
    {
        juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), blockSize);
        buffer.clear();
        processor.processBlock (buffer, midi);
        return buffer;
    }

    vendril::test::ScopedHome home; // before the processor, which reads the settings below it
    VendrilPluginProcessor processor;
};

TEST_F (ProcessorShell, ReportsIdentityAndBuses)
{
    EXPECT_EQ (processor.getName(), "Vendril 2");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (processor.getNumPrograms(), 0);

    ASSERT_EQ (processor.getBusCount (true), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());

    ASSERT_EQ (processor.getBusCount (false), PluginIdentity::numStereoOutputBuses);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 32);
    EXPECT_EQ (processor.getBus (false, 1)->getName(), "Out 3+4");
    EXPECT_EQ (processor.getBus (false, 15)->getName(), "Out 31+32");
    for (int bus = 0; bus < PluginIdentity::numStereoOutputBuses; ++bus)
        EXPECT_EQ (processor.getBus (false, bus)->getCurrentLayout(), juce::AudioChannelSet::stereo());
}

TEST_F (ProcessorShell, SoundsOnlyWhileANoteOfAKeySlotIsHeld)
{
    juce::MidiBuffer none;
    EXPECT_EQ (peakOfMainOutput (render (none)), 0.0f);

    juce::MidiBuffer outsideSlots;
    outsideSlots.addEvent (juce::MidiMessage::noteOn (1, 35, 1.0f), 0);
    EXPECT_EQ (peakOfMainOutput (render (outsideSlots)), 0.0f);

    juce::MidiBuffer noteOn;
    noteOn.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 100);
    const auto held = render (noteOn);
    EXPECT_EQ (held.getMagnitude (0, 0, 100), 0.0f);
    EXPECT_GT (held.getMagnitude (0, 100, blockSize - 100), 0.05f);

    juce::MidiBuffer velocityZero;
    velocityZero.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0), 0);
    EXPECT_EQ (peakOfMainOutput (render (velocityZero)), 0.0f);
}

TEST_F (ProcessorShell, StateRoundTripsAndGarbageIsHarmless)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    EXPECT_GT (state.getSize(), 0u);

    VendrilPluginProcessor restored;
    EXPECT_FALSE (restored.wasStateRestored());
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_TRUE (restored.wasStateRestored());

    const char garbage[] = "not a state blob";
    restored.setStateInformation (garbage, (int) sizeof (garbage));
    restored.setStateInformation (nullptr, 0);
    EXPECT_TRUE (restored.wasStateRestored());
}
} // namespace
