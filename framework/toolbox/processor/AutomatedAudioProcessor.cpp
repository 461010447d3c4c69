#include "framework/toolbox/processor/AutomatedAudioProcessor.h"

#include "framework/lib/automation/BasicAutomationHandle.h"
#include "framework/lib/parameters/ParameterTypes.h"
#include "framework/toolbox/processor/AutomationHandleParameter.h"

#include <cstring>

namespace hrbControllableToolbox
{
using namespace hrbControllableAPI;

AutomatedAudioProcessor::AutomatedAudioProcessor()
{
    hrbControllableLib::startAllAsyncUpdates();
}

AutomatedAudioProcessor::AutomatedAudioProcessor (const BusesProperties& buses)
    : juce::AudioProcessor (buses)
{
    hrbControllableLib::startAllAsyncUpdates();
}

AutomatedAudioProcessor::~AutomatedAudioProcessor()
{
    for (auto* handle : handles)
        if (auto* parameter = handle->getParameter())
            parameter->dropAutomationHandle();

    handles.clear();
    hrbControllableLib::stopAllAsyncUpdates();
}

AutomationHandle* AutomatedAudioProcessor::addAutomatedParameter (Parameter& parameter, const juce::String& name, AutomationNormalizer* normalizer)
{
    auto* handle = parameter.createAutomationHandle (*this, handles.size(), name.isNotEmpty() ? name : parameter.getName(), normalizer);

    if (handle == nullptr)
        return nullptr;

    if (auto* basic = dynamic_cast<hrbControllableLib::BasicAutomationHandle*> (handle); basic != nullptr && ! basic->canNormalize())
    {
        DBG ("Automated parameter \"" << parameter.getName() << "\" has limits or choices its normalizer cannot map to 0..1");
        jassertfalse;
    }

    handles.add (handle);
    addParameter (new AutomationHandleParameter (*handle, parameter.getName()));
    return handle;
}

void AutomatedAudioProcessor::setCurrentProgram (int index)
{
    currentProgram = index;
    const auto text = juce::isPositiveAndBelow (index, programs.size()) ? programs.getAllValues()[index] : juce::String();

    if (text.isEmpty() || ! commandLineState.hasRegistrations())
        return;

    suspendProcessing (true);
    commandLineState.restoreFromString (text);
    suspendProcessing (false);
    tellHostOfPublishedValues();
}

const juce::String AutomatedAudioProcessor::getProgramName (int index)
{
    return juce::isPositiveAndBelow (index, programs.size()) ? programs.getAllKeys()[index] : juce::String();
}

void AutomatedAudioProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    if (! xmlState.hasRegistrations())
        return;

    // The layout of copyXmlToBinary, written without building the document first: a magic
    // number, the text's length, the single-line text and a terminating zero.
    constexpr juce::uint32 xmlBlobMagic = 0x21324356;
    constexpr size_t headerSize = 8;
    {
        juce::MemoryOutputStream output (destination, false);
        output.writeInt (static_cast<int> (xmlBlobMagic));
        output.writeInt (0);
        xmlState.writeSingleLine (output);
        output.writeByte (0);
    }

    const auto textLength = juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint32> (destination.getSize() - headerSize - 1));
    std::memcpy (static_cast<char*> (destination.getData()) + 4, &textLength, sizeof (textLength));
}

void AutomatedAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! xmlState.hasRegistrations())
        return;

    if (auto xml = getXmlFromBinary (data, sizeInBytes))
    {
        {
            // The lock that writeSingleLine takes for a save, so that the two never interleave.
            const juce::ScopedLock sl (xmlState.getLock());
            xmlState.restoreFromXml (std::move (xml));
        }

        tellHostOfPublishedValues();
    }
}

void AutomatedAudioProcessor::tellHostOfPublishedValues()
{
    for (auto* parameter : getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}
} // namespace hrbControllableToolbox
