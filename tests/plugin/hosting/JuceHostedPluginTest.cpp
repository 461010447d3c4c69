#include "tests/plugin/BuiltPlugin.h"
#include "tests/plugin/HostedPlugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numStereoOutputBuses = 16;

using vendril::test::HostedFormat;

const HostedFormat hostedFormats[] = {
    { "VST3", vendril::test::built::vst3Bundle, "" },
    { "LV2", vendril::test::built::lv2Uri, vendril::test::built::lv2Folder },
};

/** Loads the built plug-in through JUCE's hosting classes, as a JUCE-based host would. */
class JuceHostedPlugin : public vendril::test::HostedPluginTest
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> createInstance() { return HostedPluginTest::createInstance (sampleRate, blockSize); }
};

float peakOfChannels (const juce::AudioBuffer<float>& buffer, int firstChannel, int numChannels)
{
    float peak = 0.0f;
    for (int channel = firstChannel; channel < firstChannel + numChannels; ++channel)
        peak = juce::jmax (peak, buffer.getMagnitude (channel, 0, buffer.getNumSamples()));
    return peak;
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (channel, i)))
                return false;
    return true;
}

TEST_P (JuceHostedPlugin, DescribesItselfAsTheInstrument)
{
    EXPECT_EQ (description.name, vendril::test::built::productName);
    EXPECT_EQ (description.manufacturerName, vendril::test::built::vendorName);
    EXPECT_EQ (description.pluginFormatName, GetParam().formatName);
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (description.numOutputChannels, numStereoOutputBuses * 2);

    const auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), vendril::test::built::productName);
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_EQ (instance->getLatencySamples(), 0);
}

TEST_P (JuceHostedPlugin, HasSixteenStereoOutputBusesAndAStereoInput)
{
    const auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    ASSERT_EQ (instance->getBusCount (true), 1);
    EXPECT_EQ (instance->getChannelCountOfBus (true, 0), 2);

    ASSERT_EQ (instance->getBusCount (false), numStereoOutputBuses);
    for (int bus = 0; bus < numStereoOutputBuses; ++bus)
        EXPECT_EQ (instance->getChannelCountOfBus (false, bus), 2) << "output bus " << bus;

    EXPECT_EQ (instance->getBus (false, 1)->getName(), "Out 3+4");
    EXPECT_EQ (instance->getBus (false, numStereoOutputBuses - 1)->getName(), "Out 31+32");
}

TEST_P (JuceHostedPlugin, RendersAHeldNoteOnTheMainOutputOnly)
{
    const auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    instance->enableAllBuses();
    instance->prepareToPlay (sampleRate, blockSize);

    const auto numChannels = juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    ASSERT_EQ (instance->getTotalNumOutputChannels(), numStereoOutputBuses * 2);

    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    float mainPeak = 0.0f;
    float auxiliaryPeak = 0.0f;

    for (int block = 0; block < 8; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);

        buffer.clear();
        instance->processBlock (buffer, midi);

        ASSERT_TRUE (allFinite (buffer)) << "block " << block;
        mainPeak = juce::jmax (mainPeak, peakOfChannels (buffer, 0, 2));
        auxiliaryPeak = juce::jmax (auxiliaryPeak, peakOfChannels (buffer, 2, numChannels - 2));
    }

    instance->releaseResources();

    // The shell sounds a test tone on held notes until the engine renders loops.
    EXPECT_GT (mainPeak, 0.05f);
    EXPECT_EQ (auxiliaryPeak, 0.0f);
}

TEST_P (JuceHostedPlugin, StateRoundTripsThroughASecondInstance)
{
    const auto original = createInstance();
    const auto restored = createInstance();
    ASSERT_NE (original, nullptr);
    ASSERT_NE (restored, nullptr);

    juce::MemoryBlock state;
    original->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    restored->setStateInformation (state.getData(), (int) state.getSize());

    juce::MemoryBlock stateAfterRestore;
    restored->getStateInformation (stateAfterRestore);
    EXPECT_EQ (stateAfterRestore, state);
}

INSTANTIATE_TEST_SUITE_P (BuiltFormats, JuceHostedPlugin, ::testing::ValuesIn (hostedFormats),
                          [] (const auto& testInfo) { return std::string (testInfo.param.formatName); });
} // namespace
