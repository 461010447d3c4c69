#pragma once

#include "player/processor/EditorFactory.h"
#include "player/processor/HeldNoteTone.h"
#include "player/settings/VendrilSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** The object every host format creates for one plug-in instance: where the host's audio blocks,
    MIDI, transport and state blobs meet the player. */
class VendrilPluginProcessor : public juce::AudioProcessor
{
public:
    /** The lowest MIDI note that drives a key slot: note n drives slot n - firstSlotNote. */
    static constexpr int firstSlotNote = 36;
    static constexpr int numSlots = 72;

    explicit VendrilPluginProcessor (std::unique_ptr<EditorFactory> editorFactory = nullptr);
    ~VendrilPluginProcessor() override;

    static BusesProperties makeBusesProperties();

    const juce::String getName() const override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    bool hasEditor() const override;
    juce::AudioProcessorEditor* createEditor() override;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    int getNumPrograms() override { return 0; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool wasStateRestored() const noexcept { return stateRestored; }

private:
    void handleMidiEvent (const juce::MidiMessage& message) noexcept;

    // Taken first and held for the processor's whole life, so that one settings object serves
    // every processor of the process while any lives.
    const VendrilSettings::Ptr settings { VendrilSettings::getInstance() };
    std::unique_ptr<EditorFactory> editorFactory;
    HeldNoteTone heldNoteTone;
    bool stateRestored = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VendrilPluginProcessor)
};
