#pragma once

#include "framework/lib/parameters/BasicControllable.h"
#include "framework/toolbox/processor/AutomatedAudioProcessor.h"

/** A plug-in made of the parameter framework alone: 72 slots of nine parameters each (648 host
    parameters, as many as the product publishes), of every kind and normalizer, named by paths
    "slot<i>.<name>", saved in its state blob. It makes no sound. */
class FrameworkTestProcessor final : public hrbControllableToolbox::AutomatedAudioProcessor
{
public:
    static constexpr int numSlots = 72;

    FrameworkTestProcessor();

    const juce::String getName() const override { return JucePlugin_Name; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}

    /** Clears the output; allocates nothing. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override { buffer.clear(); }

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return new juce::GenericAudioProcessorEditor (*this); }

private:
    void addSlot (int slot);

    juce::ReferenceCountedObjectPtr<hrbControllableLib::BasicControllable> slots { new hrbControllableLib::BasicControllable() };
};
