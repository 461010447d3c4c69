/*
 * Publishes parameters to the host and carries their state to and from it. Handles and JUCE
 * parameters are appended in pairs, so that one index serves both lists. The host's state is a
 * binary blob around XML text, while programs are command-line text. Both kinds of restore bypass
 * the handles, so each ends by telling the host the new values. Each constructor starts the
 * asynchronous updates that the destructor stops, which keeps the calls balanced.
 */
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
    // Done before the array is cleared, so that each handle is still referenced here while its
    // parameter lets go of it.
    for (auto* handle : handles)
        if (auto* parameter = handle->getParameter())
            parameter->dropAutomationHandle();

    handles.clear();
    hrbControllableLib::stopAllAsyncUpdates();
}

AutomationHandle* AutomatedAudioProcessor::addAutomatedParameter (Parameter& parameter, const juce::String& name, AutomationNormalizer* normalizer)
{
    // The current count is the new index: the first parameter gets 0, the second 1. A parameter
    // that yields no handle returns early and uses up no index.
    auto* handle = parameter.createAutomationHandle (*this, handles.size(), name.isNotEmpty() ? name : parameter.getName(), normalizer);

    if (handle == nullptr)
        return nullptr;

    if (auto* basic = dynamic_cast<hrbControllableLib::BasicAutomationHandle*> (handle); basic != nullptr && ! basic->canNormalize())
    {
        DBG ("Automated parameter \"" << parameter.getName() << "\" has limits or choices its normalizer cannot map to 0..1");
        jassertfalse;
    }

    handles.add (handle);
    // The processor takes ownership of the new object. Adding it right after its handle keeps the
    // two lists in step; a derived class that calls addParameter itself would shift the host's
    // indices against the handles.
    addParameter (new AutomationHandleParameter (*handle, parameter.getName()));
    return handle;
}

void AutomatedAudioProcessor::setCurrentProgram (int index)
{
    currentProgram = index;
    const auto text = juce::isPositiveAndBelow (index, programs.size()) ? programs.getAllValues()[index] : juce::String();

    if (text.isEmpty() || ! commandLineState.hasRegistrations())
        return;

    // Keeps the audio callback from running on a half-restored set of values.
    suspendProcessing (true);
    commandLineState.restoreFromString (text);
    suspendProcessing (false);
    tellHostOfPublishedValues();
}

const juce::String AutomatedAudioProcessor::getProgramName (int index)
{
    return juce::isPositiveAndBelow (index, programs.size()) ? programs.getAllKeys()[index] : juce::String();
}

namespace
{
// The layout of copyXmlToBinary: a magic number, the text's length in bytes (little-endian, the
// terminating zero not counted), the text and a terminating zero.
constexpr juce::uint32 xmlBlobMagic = 0x21324356;
constexpr size_t blobHeaderSize = 8;
} // namespace

void AutomatedAudioProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    if (! xmlState.hasRegistrations())
        return;

    // Written without building the document first.
    {
        juce::MemoryOutputStream output (destination, false);
        output.writeInt (static_cast<int> (xmlBlobMagic));
        // Placeholder for the length, which is unknown until the text has been written.
        output.writeInt (0);
        xmlState.writeSingleLine (output);
        output.writeByte (0);
    }

    // Computed after the inner scope, because the stream trims the block to the bytes written only
    // when it is finished. For 100 bytes of text the block holds 8 + 100 + 1 = 109 bytes, and 109
    // - 8 - 1 gives 100 again.
    const auto textLength = juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint32> (destination.getSize() - blobHeaderSize - 1));
    std::memcpy (static_cast<char*> (destination.getData()) + 4, &textLength, sizeof (textLength));
}

hrbControllableLib::SafeXml AutomatedAudioProcessor::readStateBlob (const void* data, int sizeInBytes)
{
    const auto refused = [] (const juce::String& why) { return hrbControllableLib::SafeXml { hrbControllableLib::SafeXml::Outcome::refused, why, {} }; };

    // Also turns away negative sizes, which would become huge in the unsigned subtraction below.
    if (data == nullptr || sizeInBytes < static_cast<int> (blobHeaderSize))
        return refused ("a blob of " + juce::String (juce::jmax (0, sizeInBytes)) + " bytes, shorter than its header");

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != xmlBlobMagic)
        return refused ("a blob without the XML state's magic number");

    // The length field is checked against the bytes given: a truncated blob is refused whole
    // instead of being read up to where it was cut.
    const auto textLength = static_cast<size_t> (juce::ByteOrder::littleEndianInt (bytes + 4));
    // Counts the terminating zero too: a complete blob of 109 bytes has 101 available for a text
    // of 100. Cut to 60 bytes it has 52, and is refused.
    const auto available = static_cast<size_t> (sizeInBytes) - blobHeaderSize;

    if (textLength > available)
        return refused ("a blob whose text of " + juce::String (static_cast<juce::int64> (textLength)) + " bytes is cut short after "
                        + juce::String (static_cast<juce::int64> (available)));

    return XmlStateSerializer::readStateDocument (bytes + blobHeaderSize, textLength);
}

void AutomatedAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! xmlState.hasRegistrations())
        return;

    // Parsed before the lock is taken, so that a refused blob never touches the state or holds up
    // a save.
    auto document = readStateBlob (data, sizeInBytes);

    if (document.outcome != hrbControllableLib::SafeXml::Outcome::parsed)
    {
        XmlStateSerializer::logRefusedDocument ("the host's state blob", document);
        return;
    }

    {
        // The lock that writeSingleLine takes for a save, so that the two never interleave.
        const juce::ScopedLock sl (xmlState.getLock());
        xmlState.restoreFromXml (std::move (document.element));
    }

    // Called with the lock released, so that the host's listeners do not run under it.
    tellHostOfPublishedValues();
}

void AutomatedAudioProcessor::tellHostOfPublishedValues()
{
    // Only notifies: each parameter's present value is sent out, and none is set again.
    for (auto* parameter : getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}
} // namespace hrbControllableToolbox
