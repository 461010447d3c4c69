#include "player/processor/VendrilPluginProcessor.h"

#include "player/master/MasterTempo.h"
#include "player/master/VendrilMasterChain.h"
#include "player/processor/PluginIdentity.h"

#include <cmath>
#include <optional>

std::atomic<int> VendrilPluginProcessor::liveProcessors { 0 };

namespace
{
hrbControllableAPI::ParameterValue& masterValue (VendrilEngine& engine, const char* name)
{
    return *engine.getDispatcher().getParameter (juce::String ("master.") + name)->getValue();
}

/** Holds the message thread for a scope when the caller is another thread.

    JUCE's LV2 and VST3 clients on Linux run a message thread of their own, while the host creates
    and destroys the processor on a thread of its choice. The screens are built and torn down with
    the processor, and that message thread's timers and asynchronous calls reach them as soon as
    they exist: without the hold, both threads touch the same components at once (seen as a crash
    in a text editor's teardown). On the message thread itself the hold costs nothing. */
class MessageThreadHold
{
public:
    MessageThreadHold()
    {
        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            lock.emplace();
    }

private:
    std::optional<juce::MessageManagerLock> lock;
};
} // namespace

VendrilPluginProcessor::VendrilPluginProcessor (std::unique_ptr<EditorFactory> factory, const VendrilPlayerInstance::GuiHolderFactory& guiHolderFactory)
    : AutomatedAudioProcessor (makeBusesProperties()),
      editorFactory (std::move (factory))
{
    const MessageThreadHold hold;
    ++liveProcessors;
    instance = new VendrilPlayerInstance (guiHolderFactory);
    auto& engine = getEngine();
    auto& dispatcher = engine.getDispatcher();

    auto& gui = instance->getGuiHolder();
    connector = gui.makeComponentConnector (*instance);
    connector->connectTree (*gui.getMainComponent(), dispatcher);
    if (auto* spoolview = gui.getSpoolviewScreen())
        connector->connectTree (*spoolview, dispatcher);
    // The browser's filter area edits the library's filter options rather than engine parameters.
    if (auto* browser = gui.getBrowserScreen())
        connector->connectTree (*browser, instance->getLibraryDatabase().getFilterOptions());

    for (int slot = 0; slot < numSlots; ++slot)
        for (const auto& column : getHostParameterColumns())
        {
            const auto path = juce::String (column.pathPattern).replace ("$", juce::String (slot));
            const auto name = juce::String (column.namePattern).replace ("$", VendrilEngine::getSlotName (slot));
            addAutomatedParameter (*dispatcher.getParameter (path), name);
        }

    outputBpm.rebind (masterValue (engine, "outputBpm"));
    masterBpm.rebind (masterValue (engine, "masterBpm"));
    triggerPlayMode.rebind (masterValue (engine, "triggerPlayMode"));
    triggerPlayModeAvailable.rebind (masterValue (engine, "triggerPlayModeAvailable"));

    getXmlStateSerializer().addControllable (dispatcher, "engine");
    instance->getLibraryDatabase().loadSoundbanks();
}

VendrilPluginProcessor::~VendrilPluginProcessor()
{
    const MessageThreadHold hold;
    connector->disconnectAll();
    connector = nullptr;
    // The holder keeps the main component across editor windows but leaves its deletion to us.
    delete instance->getGuiHolder().getMainComponent();
    instance = nullptr;
    --liveProcessors;
}

const std::array<VendrilPluginProcessor::HostParameterColumn, VendrilPluginProcessor::parametersPerSlot>&
VendrilPluginProcessor::getHostParameterColumns()
{
    static const std::array<HostParameterColumn, parametersPerSlot> columns { {
        { "loop$.nextBeginLoop", "$ Begin" },
        { "loop$.nextLoopLength", "$ Length" },
        { "loop$.gain.xyMode", "$ Volume" },
        { "loop$.balance.xyMode", "$ Pan" },
        { "loop$.filterFrequency.xyMode", "$ Cutoff" },
        { "loop$.filterQ.xyMode", "$ Resonance" },
        { "loop$.globalReverse", "$ Reverse" },
        { "loop$.resamplingRatio.xyMode", "$ Resampling" },
        { "loop$.resamplingRatio.fine", "$ Finetuning" },
    } };
    return columns;
}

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

void VendrilPluginProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    getEngine().getAudioSource()->prepareToPlay (maximumBlockSize, sampleRate);
}

void VendrilPluginProcessor::releaseResources()
{
    getEngine().getAudioSource()->releaseResources();
}

void VendrilPluginProcessor::reset()
{
    resetRequested = true;
}

void VendrilPluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();

    if (resetRequested.exchange (false))
        switchEveryTriggerOff();

    // Blocks without a position (the LV2 client's, between the host's positions) keep what the
    // host told last, so that a state restored meanwhile cannot bring back its own tempo.
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            rememberHostPosition (*position);

    followTransport (hostPlaying);

    if (hostBpm > 0.0)
        followTempo (hostBpm);

    // The rules above post their loop work; it runs now, before this block's notes.
    getEngine().getMasterChain().applyPendingRequests();

    // Positions outside the block are clamped into it, so that nothing renders past its end.
    const int numSamples = buffer.getNumSamples();
    int rendered = 0;

    for (const auto metadata : midi)
    {
        const auto at = juce::jlimit (rendered, numSamples, metadata.samplePosition);

        if (at > rendered)
        {
            render (buffer, rendered, at - rendered);
            rendered = at;
        }

        handleMidiEvent (metadata.getMessage());
    }

    render (buffer, rendered, numSamples - rendered);
}

void VendrilPluginProcessor::render (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    getEngine().getAudioSource()->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, startSample, numSamples));
}

void VendrilPluginProcessor::rememberHostPosition (const juce::AudioPlayHead::PositionInfo& position)
{
    hostPlaying = position.getIsPlaying();

    // A host without a tempo may send none, 0 or garbage: the last tempo it told stands then.
    if (const auto bpm = position.getBpm(); bpm.hasValue() && std::isfinite (*bpm) && *bpm > 0.0)
        hostBpm = *bpm;
}

void VendrilPluginProcessor::followTransport (bool playing)
{
    if (playing)
    {
        if (triggerPlayMode.get())
            triggerPlayMode.set (false);
        if (triggerPlayModeAvailable.get())
            triggerPlayModeAvailable.set (false);
        hostWasPlaying = true;
    }
    else if (hostWasPlaying && ! triggerPlayMode.get())
    {
        switchEveryTriggerOff();
        hostWasPlaying = false;
        triggerPlayModeAvailable.set (true);
    }
}

void VendrilPluginProcessor::followTempo (double bpm)
{
    // Compared after clamping, so that a host outside the range settles after one block.
    const auto tempo = MasterTempo::limit (bpm);
    const auto output = outputBpm.get();

    if (tempo == output)
        return;

    if (std::abs (masterBpm.get() - output) < sameTempoTolerance)
        getEngine().resyncLoops (nullptr, nullptr);

    outputBpm.set (tempo);
}

void VendrilPluginProcessor::switchEveryTriggerOff()
{
    for (int slot = 0; slot < numSlots; ++slot)
        getEngine().trigger (slot, false, 1.0f);
}

void VendrilPluginProcessor::handleMidiEvent (const juce::MidiMessage& message)
{
    // The engine ignores slots outside its array.
    if (message.isNoteOn())
        getEngine().trigger (message.getNoteNumber() - firstSlotNote, true, message.getFloatVelocity());
    else if (message.isNoteOff())
        getEngine().trigger (message.getNoteNumber() - firstSlotNote, false, message.getFloatVelocity());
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
    getEngine().getSampleManager().saveAllToCache();
    AutomatedAudioProcessor::getStateInformation (destData);
}

void VendrilPluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    AutomatedAudioProcessor::setStateInformation (data, sizeInBytes);
    stateRestored = true;
}

juce::ReferenceCountedObjectPtr<hrbControllableToolbox::XmlStateSerializer> VendrilPluginProcessor::makeStateSerializer() const
{
    juce::ReferenceCountedObjectPtr<hrbControllableToolbox::XmlStateSerializer> serializer (new hrbControllableToolbox::XmlStateSerializer());
    serializer->addControllable (getEngine().getDispatcher(), "engine");
    return serializer;
}
