/*
 * Gives tests a concrete processor with empty audio callbacks, and a listener that turns a
 * processor's parameter notifications into lines of text. The using-declarations make the base
 * class's serializers and programs callable from a test. The listener registers itself for its own
 * lifetime, so a test creates it, changes parameters and then compares the events in order.
 */
#pragma once

#include "framework/toolbox/processor/AutomatedAudioProcessor.h"

#include <vector>

namespace vendril::test
{
/** A processor that publishes what a test gives it and does nothing else. */
class TestAutomatedProcessor : public hrbControllableToolbox::AutomatedAudioProcessor
{
public:
    using AutomatedAudioProcessor::getCommandLineStateSerializer;
    using AutomatedAudioProcessor::getPrograms;
    using AutomatedAudioProcessor::getXmlStateSerializer;

    const juce::String getName() const override { return "test"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool hasEditor() const override { return false; }
    // Agrees with hasEditor() returning false.
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
};

/** Records what a host hears of a processor's parameters: "begin i", "value i n", "end i". */
class HostRecorder : public juce::AudioProcessorListener
{
public:
    // Keeps a reference that the destructor uses to unregister, so the processor must outlive the
    // recorder.
    explicit HostRecorder (juce::AudioProcessor& observed) : processor (observed) { processor.addListener (this); }
    ~HostRecorder() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        // Parameter 2 set to 0.5 gives "value 2 0.5".
        events.push_back ("value " + std::to_string (index) + " " + juce::String (value).toStdString());
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ("begin " + std::to_string (index));
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ("end " + std::to_string (index));
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    // Filled without a lock on whichever thread notifies, so read it once those calls are over.
    std::vector<std::string> events;

private:
    juce::AudioProcessor& processor;
};
} // namespace vendril::test
