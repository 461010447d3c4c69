#pragma once

#include "framework/api/AutomationHandle.h"
#include "framework/api/AutomationNormalizer.h"
#include "framework/api/Parameter.h"
#include "framework/toolbox/state/CommandLineStateSerializer.h"
#include "framework/toolbox/state/XmlStateSerializer.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace hrbControllableToolbox
{
/** The processor base of a plug-in built on the parameter framework. Every parameter published
    with addAutomatedParameter gets an automation handle and the next host index; the host sees it
    as one JUCE parameter object at that index. The base keeps an XML state serializer for the
    state blob and a command-line one for its programs (both without registrations until the
    derived processor adds them), and it runs the framework's asynchronous-update timers, shared
    by all instances, for as long as it exists. Name, channels, processing and the editor are the
    derived processor's. */
class AutomatedAudioProcessor : public juce::AudioProcessor
{
public:
    AutomatedAudioProcessor();
    explicit AutomatedAudioProcessor (const BusesProperties& buses);

    /** Takes every published parameter's handle away from it before the processor goes. */
    ~AutomatedAudioProcessor() override;

    /** Publishes the parameter at the next host index under the name (its own when empty), with
        the normalizer (owned from here on; chosen from the parameter when null), and returns its
        handle. Call it from the derived constructor, before the host asks for parameters. The
        host identifier comes from the parameter's name, which must be unique among those
        published. A parameter whose limits the normalizer cannot map (equal or undefined limits)
        is an error: debug builds stop here; release builds publish it with a constant host value
        of 0 and store the minimum for whatever the host sends. */
    virtual hrbControllableAPI::AutomationHandle* addAutomatedParameter (hrbControllableAPI::Parameter& parameter,
                                                                         const juce::String& name = {},
                                                                         hrbControllableAPI::AutomationNormalizer* normalizer = nullptr);

    int getNumAutomationHandles() const noexcept { return handles.size(); }
    hrbControllableAPI::AutomationHandle* getAutomationHandle (int hostIndex) const noexcept { return handles[hostIndex].get(); }

    int getNumPrograms() override { return programs.size(); }
    int getCurrentProgram() override { return currentProgram; }

    /** Makes the program current; when it has a state text and the command-line serializer has
        registrations, restores that text with processing suspended and tells the host. */
    void setCurrentProgram (int index) override;

    /** The program's name, empty past the end of the table. */
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    /** The XML state wrapped for the host; nothing when no controllable is registered. */
    void getStateInformation (juce::MemoryBlock& destination) override;

    /** Restores a blob written by getStateInformation and tells the host the restored values;
        a blob that readStateBlob refuses is logged and restores nothing, nor does a processor
        without registrations. Saving and restoring take the same lock, as hosts call them from
        different threads. */
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** The state document of a blob in getStateInformation's layout (JUCE's binary XML wrapper):
        refused when the blob is shorter than its header, lacks the magic number or holds fewer
        bytes than its length field says; the text is read by
        XmlStateSerializer::readStateDocument. Any thread. */
    static hrbControllableLib::SafeXml readStateBlob (const void* data, int sizeInBytes);

protected:
    XmlStateSerializer& getXmlStateSerializer() noexcept { return xmlState; }
    CommandLineStateSerializer& getCommandLineStateSerializer() noexcept { return commandLineState; }

    /** Program name to command-line state text; names compare without regard to case. */
    juce::StringPairArray& getPrograms() noexcept { return programs; }

    /** Tells the host the current value of every published parameter, after changes that did not
        come through the handles (a restored state or program). Hosts that keep their own copy of
        the values (LV2) would otherwise show and automate from stale ones. */
    void tellHostOfPublishedValues();

private:
    /** A serializer that can tell whether a controllable is registered with it. */
    template <typename Serializer>
    struct RegistrationAware final : Serializer
    {
        bool hasRegistrations() const { return ! this->controllables.isEmpty(); }

        /** The lock of the serializer's own locked entry points. */
        juce::CriticalSection& getLock() noexcept { return this->lock; }
    };

    juce::ReferenceCountedArray<hrbControllableAPI::AutomationHandle> handles;
    RegistrationAware<XmlStateSerializer> xmlState;
    RegistrationAware<CommandLineStateSerializer> commandLineState;
    juce::StringPairArray programs { true };
    int currentProgram = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomatedAudioProcessor)
};
} // namespace hrbControllableToolbox
