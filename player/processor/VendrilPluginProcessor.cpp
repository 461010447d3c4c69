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
    for (int slot = 0; slot < numSlots; ++slot)
    {
        triggerViews[(size_t) slot].rebind (*dispatcher.getParameter ("loop" + juce::String (slot) + ".trigger")->getValue());
    }
    restartAtBeat.fill (-1.0);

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
    hostSampleRate = sampleRate;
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

    std::array<bool, numSlots> soundingBefore {};
    for (size_t slot = 0; slot < soundingBefore.size(); ++slot)
        soundingBefore[slot] = triggerViews[slot].get();

    if (hostBpm > 0.0)
        followTempo (hostBpm);

    // The rules above post their loop work; it runs now, before this block's notes.
    getEngine().getMasterChain().applyPendingRequests();
    markHeldKeysStoppedByTheTempo (soundingBefore);
    scheduleRestartsOfRenderedKeys();

    // Positions outside the block are clamped into it, so that nothing renders past its end.
    const int numSamples = buffer.getNumSamples();
    int rendered = 0;

    for (const auto metadata : midi)
    {
        const auto at = juce::jlimit (rendered, numSamples, metadata.samplePosition);

        if (at > rendered)
        {
            renderRestartingHeldKeys (buffer, rendered, at);
            rendered = at;
        }

        handleMidiEvent (metadata.getMessage(), at);
    }

    renderRestartingHeldKeys (buffer, rendered, numSamples);

    if (hostPlaying)
        blockStartBeat += numSamples * beatsPerSample();
}

double VendrilPluginProcessor::beatsPerSample() const noexcept
{
    return hostBpm > 0.0 && hostSampleRate > 0.0 ? hostBpm / 60.0 / hostSampleRate : 0.0;
}

void VendrilPluginProcessor::markHeldKeysStoppedByTheTempo (const std::array<bool, numSlots>& soundingBefore)
{
    for (size_t slot = 0; slot < heldKeys.size(); ++slot)
        if (hostPlaying && heldKeys[slot] && soundingBefore[slot] && ! triggerViews[slot].get())
        {
            awaitingRendering[slot] = true;
            waitedOffline[slot] = false;
            restartAtBeat[slot] = -1.0;
        }
}

void VendrilPluginProcessor::scheduleRestartsOfRenderedKeys()
{
    if (! hostPlaying || beatsPerSample() <= 0.0)
        return;

    for (size_t slot = 0; slot < heldKeys.size(); ++slot)
    {
        if (! awaitingRendering[slot] || ! waitForRenderingWhenOffline ((int) slot))
            continue;

        takeArmedRendering ((int) slot);

        // The next whole bar from now on, counted from the note on; a bar that starts right at
        // this block's start is taken.
        const auto bars = std::ceil ((blockStartBeat - heldSinceBeat[slot]) / hostBeatsPerBar - 1.0e-9);
        restartAtBeat[slot] = heldSinceBeat[slot] + juce::jmax (0.0, bars) * hostBeatsPerBar;
        awaitingRendering[slot] = false;
    }
}

bool VendrilPluginProcessor::isRenderedForTheTempo (int slot) const noexcept
{
    return getEngine().getLoop (slot)->getSampleSource().isRenderedForTheTempo();
}

bool VendrilPluginProcessor::waitForRenderingWhenOffline (int slot)
{
    const auto index = (size_t) slot;
    if (isRenderedForTheTempo (slot))
        return true;
    if (! isNonRealtime() || waitedOffline[index] || juce::MessageManager::existsAndIsCurrentThread())
        return false;

    // An export runs many times faster than real time, so a rendering of a fraction of a second
    // would keep the key silent for bars of it. Offline, nobody listens to this thread's timing:
    // the block waits, once per wait of the key, within a bound. Not on the message thread, whose
    // timer asks for the rendering; not in real time, where the key comes in a bar later instead.
    waitedOffline[index] = true;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) offlineRenderingWaitMilliseconds;
    while (! isRenderedForTheTempo (slot) && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (1);
    return isRenderedForTheTempo (slot);
}

void VendrilPluginProcessor::takeArmedRendering (int slot)
{
    // Armed for a loop still winding down from its stop, the rendering would wait for the loop's
    // next snap time and then keep the old sample's fraction of the loop: it takes its place now,
    // and the key's start plays it from its beginning. The source marks a rendering in place and
    // arms it under its sample lock, which perform takes before it asks whether it is armed: a
    // rendering that counts as in place here may not be armed yet, but is once that lock is free.
    getEngine().getLoop (slot)->getSampleSource().getReplaceSampleEvent().perform();
}

void VendrilPluginProcessor::renderRestartingHeldKeys (juce::AudioBuffer<float>& buffer, int startSample, int endSample)
{
    const auto perSample = beatsPerSample();

    while (startSample < endSample)
    {
        int until = endSample;
        int restarted = -1;

        for (int slot = 0; slot < numSlots && perSample > 0.0; ++slot)
        {
            if (restartAtBeat[(size_t) slot] < 0.0)
                continue;

            // Compared as a double first: a far beat over a tiny tempo lies beyond the int range.
            const auto offset = std::ceil ((restartAtBeat[(size_t) slot] - blockStartBeat) / perSample - 1.0e-6);
            if (offset < until)
            {
                until = (int) juce::jmax ((double) startSample, offset);
                restarted = slot;
            }
        }

        render (buffer, startSample, until - startSample);
        startSample = until;

        if (restarted >= 0)
        {
            restartAtBeat[(size_t) restarted] = -1.0;
            getEngine().trigger (restarted, true, heldVelocity[(size_t) restarted]);
        }
    }
}

void VendrilPluginProcessor::render (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    getEngine().getAudioSource()->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, startSample, numSamples));
}

void VendrilPluginProcessor::rememberHostPosition (const juce::AudioPlayHead::PositionInfo& position)
{
    hostPlaying = position.getIsPlaying();

    if (const auto ppq = position.getPpqPosition(); ppq.hasValue() && std::isfinite (*ppq))
        blockStartBeat = *ppq;

    if (const auto signature = position.getTimeSignature(); signature.hasValue() && signature->numerator > 0 && signature->denominator > 0)
        hostBeatsPerBar = 4.0 * signature->numerator / signature->denominator;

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
    // A stop or reset ends what the keys held, restarts included.
    heldKeys.fill (false);
    awaitingRendering.fill (false);
    restartAtBeat.fill (-1.0);

    for (int slot = 0; slot < numSlots; ++slot)
        getEngine().trigger (slot, false, 1.0f);
}

void VendrilPluginProcessor::handleMidiEvent (const juce::MidiMessage& message, int samplePosition)
{
    const int slot = message.getNoteNumber() - firstSlotNote;
    const bool isNote = message.isNoteOn() || message.isNoteOff();

    if (isNote && slot >= 0 && slot < numSlots)
    {
        const auto index = (size_t) slot;
        heldKeys[index] = message.isNoteOn();
        heldSinceBeat[index] = blockStartBeat + samplePosition * beatsPerSample();
        heldVelocity[index] = message.getFloatVelocity();
        restartAtBeat[index] = -1.0;
        // A rolling host's key waits for its loop's rendering for the tempo (see the class).
        waitedOffline[index] = false;
        awaitingRendering[index] = message.isNoteOn() && hostPlaying && beatsPerSample() > 0.0 && ! waitForRenderingWhenOffline (slot);
        if (awaitingRendering[index])
            return;
        if (waitedOffline[index])
            takeArmedRendering (slot);
    }

    // The engine ignores slots outside its array.
    if (message.isNoteOn())
        getEngine().trigger (slot, true, message.getFloatVelocity());
    else if (message.isNoteOff())
        getEngine().trigger (slot, false, message.getFloatVelocity());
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
