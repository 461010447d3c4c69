#include "player/processor/VendrilPluginProcessor.h"

#include "player/processor/PluginIdentity.h"

namespace
{
const char* const stateTag = "state";
}

VendrilPluginProcessor::VendrilPluginProcessor (std::unique_ptr<EditorFactory> factory)
    : juce::AudioProcessor (makeBusesProperties()),
      editorFactory (std::move (factory))
{
}

VendrilPluginProcessor::~VendrilPluginProcessor() = default;

juce::AudioProcessor::BusesProperties VendrilPluginProcessor::makeBusesProperties()
{
    auto buses = BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true);

    for (int bus = 0; bus < PluginIdentity::numStereoOutputBuses; ++bus)
        buses = buses.withOutput (PluginIdentity::outputBusName (bus), juce::AudioChannelSet::stereo(), true);

    return buses;
}

const juce::String VendrilPluginProcessor::getName() const
{
    return PluginIdentity::productName;
}

bool VendrilPluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    for (const auto& set : layouts.outputBuses)
        if (! set.isDisabled() && set != juce::AudioChannelSet::stereo())
            return false;

    for (const auto& set : layouts.inputBuses)
        if (! set.isDisabled() && set != juce::AudioChannelSet::stereo())
            return false;

    return ! layouts.outputBuses.isEmpty() && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void VendrilPluginProcessor::prepareToPlay (double sampleRate, int)
{
    heldNoteTone.prepare (sampleRate);
}

void VendrilPluginProcessor::releaseResources()
{
}

void VendrilPluginProcessor::reset()
{
    heldNoteTone.allNotesOff();
}

void VendrilPluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();

    int rendered = 0;
    const int numSamples = buffer.getNumSamples();

    for (const auto metadata : midi)
    {
        const auto position = juce::jlimit (0, numSamples, metadata.samplePosition);
        if (position > rendered)
        {
            heldNoteTone.render (buffer, rendered, position - rendered);
            rendered = position;
        }

        handleMidiEvent (metadata.getMessage());
    }

    heldNoteTone.render (buffer, rendered, numSamples - rendered);
}

void VendrilPluginProcessor::handleMidiEvent (const juce::MidiMessage& message) noexcept
{
    const auto slot = message.getNoteNumber() - firstSlotNote;
    if (! juce::isPositiveAndBelow (slot, numSlots))
        return;

    if (message.isNoteOn())
        heldNoteTone.noteOn (message.getNoteNumber(), message.getFloatVelocity());
    else if (message.isNoteOff())
        heldNoteTone.noteOff (message.getNoteNumber());
}

bool VendrilPluginProcessor::hasEditor() const
{
    return editorFactory != nullptr;
}

juce::AudioProcessorEditor* VendrilPluginProcessor::createEditor()
{
    return editorFactory != nullptr ? editorFactory->createEditor (*this) : nullptr;
}

void VendrilPluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement state (stateTag);
    copyXmlToBinary (state, destData);
}

void VendrilPluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    getXmlFromBinary (data, sizeInBytes);
    stateRestored = true;
}
