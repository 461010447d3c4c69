/*
 * Loads the built instrument through JUCE's hosting classes and checks what a host relies on: its
 * description, bus layout, silence without a loop, saved state and parameter list. Each test runs
 * once per format and makes its own instances. Creating one does not prepare it here, so the tests
 * that process audio call prepareToPlay first. Parameters are reached by index or by identifier,
 * and the formats differ in how they order them.
 */
#include "tests/plugin/support/BuiltPlugin.h"
#include "tests/plugin/support/HostedPlugin.h"
#include "tests/support/BufferPeaks.h"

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

// Needed beside the peak checks: comparisons with NaN are false, so juce::jmax (0, NaN) gives 0
// and a NaN could pass for silence.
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
    // 16 buses * 2 channels = 32; the description counts the channels of all buses, not just the
    // main one.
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

    // Buses count from 0 and the channels in their names from 1, so bus b is "Out (2b+1)+(2b+2)":
    // bus 1 has 3+4, bus 15 has 31+32.
    EXPECT_EQ (instance->getBus (false, 1)->getName(), "Out 3+4");
    EXPECT_EQ (instance->getBus (false, numStereoOutputBuses - 1)->getName(), "Out 31+32");
}

TEST_P (JuceHostedPlugin, ANoteWithoutALoopOnItsKeyRendersSilence)
{
    const auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    // Must come before prepareToPlay, as the layout cannot change while playing. The channel count
    // asserted below holds only with every output bus on.
    instance->enableAllBuses();
    instance->prepareToPlay (sampleRate, blockSize);

    // processBlock works in place, so one buffer has to hold the larger side: 2 inputs against 32
    // outputs gives 32 channels.
    const auto numChannels = juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    ASSERT_EQ (instance->getTotalNumOutputChannels(), numStereoOutputBuses * 2);

    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    float mainPeak = 0.0f;
    float auxiliaryPeak = 0.0f;

    // 8 blocks of 512 samples are 4096 samples, about 85 ms. The note starts in the first block
    // and gets no note-off, so it is held throughout.
    for (int block = 0; block < 8; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);

        // The buffer carries the input in as well as the output out; without clearing, one block's
        // output would be the next one's input.
        buffer.clear();
        instance->processBlock (buffer, midi);

        ASSERT_TRUE (allFinite (buffer)) << "block " << block;
        mainPeak = juce::jmax (mainPeak, vendril::test::peakOf (buffer, 0, 2));
        // Channels 2 to 31, the 15 buses after the main one.
        auxiliaryPeak = juce::jmax (auxiliaryPeak, vendril::test::peakOf (buffer, 2, numChannels - 2));
    }

    instance->releaseResources();

    // Exactly zero, with no tolerance: nothing may be added to the cleared buffer.
    EXPECT_EQ (mainPeak, 0.0f);
    EXPECT_EQ (auxiliaryPeak, 0.0f);
}

TEST_P (JuceHostedPlugin, StateRoundTripsThroughASecondInstance)
{
    const auto original = createInstance();
    const auto restored = createInstance();
    ASSERT_NE (original, nullptr);
    ASSERT_NE (restored, nullptr);

    // Host parameters whose values a fresh instance does not have: C1 Volume, C#1 Pan, B6 Finetuning.
    const std::pair<int, float> changed[] = { { 2, 0.3f }, { 12, 0.9f }, { 647, 0.75f } };
    const auto originalParameters = published (*original);
    const auto restoredParameters = published (*restored);
    ASSERT_EQ (restoredParameters.size(), 648);

    // An index means the same parameter in both instances, which is all this test needs, even
    // where a format's sorting puts another parameter there than in the plug-in's own order.
    for (const auto& [index, value] : changed)
    {
        originalParameters[index]->setValueNotifyingHost (value);
        // The second instance must still differ here, or the comparison after the restore would
        // pass without any restoring.
        ASSERT_NE (restoredParameters[index]->getValue(), originalParameters[index]->getValue()) << index;
    }

    for (auto* instance : { original.get(), restored.get() })
        instance->prepareToPlay (sampleRate, blockSize);
    // Lets the changes reach the plug-in before its state is saved.
    processOneBlock (*original, blockSize);

    juce::MemoryBlock state;
    original->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);
    restored->setStateInformation (state.getData(), (int) state.getSize());
    processOneBlock (*restored, blockSize);

    for (const auto& [index, value] : changed)
        EXPECT_NEAR (restoredParameters[index]->getValue(), originalParameters[index]->getValue(), 1.0e-6f) << index;

    juce::MemoryBlock stateAfterRestore;
    restored->getStateInformation (stateAfterRestore);
    // Saving what was just restored must give the same bytes, so the state has to be written in a
    // fixed order and contain nothing particular to an instance.
    EXPECT_EQ (stateAfterRestore, state);

    // A broken blob changes nothing.
    const juce::MemoryBlock broken (state.getData(), state.getSize() / 2);
    restored->setStateInformation (broken.getData(), (int) broken.getSize());
    processOneBlock (*restored, blockSize);
    // The expected values are the restored ones, not the defaults, so a blob that is half applied
    // or resets the plug-in shows up.
    for (const auto& [index, value] : changed)
        EXPECT_NEAR (restoredParameters[index]->getValue(), originalParameters[index]->getValue(), 1.0e-6f) << index;
}

TEST_P (JuceHostedPlugin, ListsNineHostParametersPerKeySlot)
{
    const auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    const auto parameters = published (*instance);
    ASSERT_EQ (parameters.size(), 648);

    // An unknown id gives an empty name, which fails the comparison with the expected one.
    const auto nameOfId = [&] (const juce::String& id) {
        for (auto* parameter : parameters)
            if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter); withId != nullptr && withId->getParameterID() == id)
                return parameter->getName (100);
        return juce::String();
    };

    // VST3 lists the parameters in the plug-in's order; LV2 hosting sorts them by identifier.
    if (std::string (GetParam().formatName) == "LV2")
    {
        // Identifiers count the keys from 0, so loop0 is C1 and loop71 is B6, the last of the 72.
        const auto prefix = juce::String ("des:") + VENDRIL_TEST_LV2_URI + ":";
        EXPECT_EQ (nameOfId (prefix + "loop0-nextBeginLoop"), "C1 Begin");
        EXPECT_EQ (nameOfId (prefix + "loop71-resamplingRatio-fine"), "B6 Finetuning");
    }
    else
    {
        EXPECT_EQ (parameters[0]->getName (100), "C1 Begin");
        // The last parameter of the last key: 71 * 9 + 8 = 647.
        EXPECT_EQ (parameters[647]->getName (100), "B6 Finetuning");
    }
}

// The format's name ends each test's name, so a failure shows which format it belongs to.
INSTANTIATE_TEST_SUITE_P (BuiltFormats, JuceHostedPlugin, ::testing::ValuesIn (hostedFormats),
                          [] (const auto& testInfo) { return std::string (testInfo.param.formatName); });
} // namespace
