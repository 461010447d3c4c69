#pragma once

#include "framework/audio/AudioSourceProvider.h"
#include "framework/lib/values/GenericShortcutValue.h"
#include "library/samples/VendrilSampleManager.h"
#include "player/engine/IdleHeapRelease.h"
#include "player/engine/LoopExport.h"
#include "player/engine/RenderedLoopExport.h"
#include "player/engine/VendrilEngineDispatcher.h"
#include "player/engine/VendrilLoopMixer.h"
#include "player/loop/LoopEngineServices.h"
#include "player/loop/VendrilLoop.h"
#include "player/master/MasterEngineServices.h"
#include "player/master/VendrilMasterChain.h"
#include "player/prelisten/VendrilPrelistenChain.h"
#include "player/sequencing/SnapParameterFactory.h"
#include "player/settings/VendrilSettings.h"
#include "player/sources/stretch/SampleRateConverter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

class VendrilSampleLibrary;

/** The audio object graph of one player instance and the owner of its parameter tree: the sample
    manager, the loop mixer, the dispatcher, the master chain, 72 loops (one per key slot, each
    with a memory of 27648 samples), the snapshot of a fresh loop's saved state, and the converter
    from the engine's 44100 Hz to the host's rate (32 channels: 16 stereo buses). As a provider it
    renders through that converter and publishes the dispatcher.

    Threads: built and destroyed on the message thread; destruction stops the sample manager's
    threads before the loops go. The loop array is fixed in between. trigger and resyncLoops run
    on the audio thread only; they iterate the fixed array and allocate nothing. */
class VendrilEngine final : public hrbControllableAudio::AudioSourceProvider,
                            public LoopEngineServices,
                            public MasterEngineServices,
                            public EngineParameterSources
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<VendrilEngine>;

    static constexpr int numLoops = 72;
    static constexpr int numOutputBuses = 16;
    static constexpr int numOutputChannels = 2 * numOutputBuses;
    static constexpr double engineSampleRate = 44100.0;

    /** library may be null (only absolute sample paths open then); it must outlive the engine or
        be detached first. Takes a reference to the global settings. Message thread. */
    VendrilEngine (VendrilSampleLibrary* library, RenderCacheSettings cacheSettings);
    ~VendrilEngine() override;

    // AudioSourceProvider
    juce::AudioSource* getAudioSource() override { return output.get(); }
    bool hasControllable() override { return true; }
    hrbControllableAPI::Controllable* getControllable() override { return dispatcher.get(); }

    /** The loop of the slot, or null outside 0 … 71. */
    VendrilLoop* getLoop (int slot) const noexcept { return loops[slot].get(); }
    const juce::ReferenceCountedArray<VendrilLoop>& getLoops() const noexcept override { return loops; }

    /** The loop that "editLoopIndex" selects, or null. */
    VendrilLoop* getEditLoop() const noexcept { return getLoop (dispatcher->getEditLoopIndex()); }
    hrbControllableAPI::ParameterPtr getEditLoopIndexParameter() const { return dispatcher->getEditLoopIndexParameter(); }
    VendrilEngineDispatcher& getDispatcher() const noexcept { return *dispatcher; }
    VendrilMasterChain& getMasterChain() const noexcept { return *master; }
    VendrilLoopMixer& getLoopMixer() const noexcept { return *mixer; }
    VendrilPrelistenChain& getPrelistenChain() const noexcept { return *prelisten; }

    /** The "state" element of a fresh loop's saved parameters; restores into any loop. */
    const juce::XmlElement& getDefaultLoopState() const noexcept { return *defaultLoopState; }

    /** True in the Standalone application, by the wrapper that loaded the plug-in. */
    bool isStandalone() const noexcept { return juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_Standalone; }

    /** True while master real-time stretching is off: only then do loops use their own buses. */
    bool multipleOutputsActive() const noexcept { return ! realtimeStretching.get(); }

    /** The slot's "outputBus". Any thread. */
    int getOutputBus (int slot) const noexcept { return outputBusViews[static_cast<size_t> (slot)]->get(); }

    /** Loops whose sample source has a file name. Message thread. */
    int countLoadedLoops() const;

    /** Whether the slot's loop has a sample ("totalLength" above 0). */
    bool loopHasSample (int slot) const;

    /** Sets "masterBpm" and "outputBpm" to 0 (no tempo known), then notifies both: neither takes
        the other's old tempo. */
    void resetMasterTempo();

    /** Copies the loop's sample file, as the library holds it, into the export folder under its
        own file name (exportedSampleFileName; copySampleToFile). Not on the audio thread. */
    ExportResult exportOriginalSample (const VendrilLoop& loop, VendrilSampleLibrary& library) const;

    /** Renders the loop as it sounds at the output tempo, once from its begin to its end marker,
        into a WAV file of the export folder at the host's rate (RenderedLoopExport; before the
        host has prepared the engine the export waits for its rate), on the
        engine's export worker; the completion gets the file or the error on the message thread,
        unless the engine goes first. stopRequested (may be null; called on the export's thread)
        is asked while the export waits for its copy and between blocks: true ends it with
        RenderedLoopExport::cancelledMessage. The loop itself is only read. Message thread;
        returns at once. */
    void exportRenderedLoop (VendrilLoop& loop, LoopExporter::Completion completion, std::function<bool()> stopRequested);

    /** The sample manager and the prelisten forget the library; called before the library is
        deleted. */
    void detachLibraryDatabase();

    /** "C1" … "B6": the note of the slot (C, C#, … B by slot mod 12) and its octave (slot div 12
        + 1); empty outside 0 … 71. The table is filled once per process. */
    static const juce::String& getSlotName (int slot);

    // LoopEngineServices
    SnapParameterFactory& getSnapParameterFactory() override { return *snapFactory; }
    hrbControllableAPI::Parameter& getMasterBpmParameter() override { return master->getMasterBpmParameter(); }
    hrbControllableAPI::Parameter& getOutputBpmParameter() override { return master->getOutputBpmParameter(); }
    VendrilSampleManager& getSampleManager() override { return *sampleManager; }
    int getNumOutputBuses() const override { return numOutputBuses; }
    int indexOfLoop (const VendrilLoop& loop) const override;

    /** Switches the slot's "trigger": nothing happens outside 0 … 71 or when it already is so.
        Otherwise the loops re-synchronise around the slot's loop, "on" writes the velocity to
        the loop's "gain.fine", and with "triggerSwitch" on the slot becomes the edited loop.
        "On" re-synchronises after the write, so that the pre-roll of a loop that starts at once
        is taken from its begin; a loop left waiting for the grid is not restarted here. Audio
        thread. */
    void trigger (int slot, bool on, float velocity) override;

    /** Loops other than a and b replay what the master stretcher held ahead; a and b restart with
        that pre-roll (also when it is 0). Audio thread. */
    void resyncLoops (VendrilLoop* a, VendrilLoop* b) override;

    /** The master chain's trigger synchronisation decides. Audio thread. */
    bool registerTrigger (VendrilLoop& loop, bool on) override { return master->getTriggerSync().registerTrigger (loop, on); }

    // MasterEngineServices (getLoops, getSnapParameterFactory, trigger and resyncLoops above serve
    // it too)
    int getNumLoopSlots() const noexcept override { return numLoops; }

    /** Writes false to every loop's "trigger" without a re-sync: the loops stop. Audio thread;
        allocates nothing. */
    void stopLoopsWithoutResync() override;

    // EngineParameterSources
    hrbControllableAPI::Controllable& getMasterControllable() override { return *master->getControllable(); }
    int getNumLoops() const override { return loops.size(); }
    hrbControllableAPI::Controllable& getLoopControllable (int slot) override { return *loops.getObjectPointerUnchecked (slot)->getControllable(); }

private:
    /** The manager with its threads stoppable by the engine, before the loops go. */
    struct EngineSampleManager final : VendrilSampleManager
    {
        using SamplePoolManager::stopThreads;
        using VendrilSampleManager::VendrilSampleManager;
    };

    // First, so that it goes last: the free pages may be returned once everything below is freed.
    IdleHeapRelease::User heapUser;
    const VendrilSettings::Ptr settings;
    hrbControllableLib::BoolShortcutValue realtimeStretching;
    VendrilPrelistenChain::Ptr prelisten;
    std::unique_ptr<EngineSampleManager> sampleManager;
    std::unique_ptr<SnapParameterFactory> snapFactory;
    juce::ReferenceCountedArray<VendrilLoop> loops;
    VendrilLoopMixer::Ptr mixer;
    VendrilEngineDispatcher::Ptr dispatcher;
    juce::ReferenceCountedObjectPtr<VendrilMasterChain> master;
    std::vector<std::unique_ptr<hrbControllableLib::BoolShortcutValue>> triggerViews;
    std::vector<std::unique_ptr<hrbControllableLib::IntShortcutValue>> outputBusViews;
    std::unique_ptr<juce::XmlElement> defaultLoopState;
    std::unique_ptr<hrbControllableAudio::SampleRateConverter> output;
    std::unique_ptr<LoopExporter> exporter = std::make_unique<LoopExporter>();
};

/** The saved parameters of the tree as a "state" element (the controllable under an empty
    prefix); owned by the caller. */
std::unique_ptr<juce::XmlElement> captureStateAsXml (hrbControllableAPI::Controllable& controllable);

/** Restores the tree's saved parameters from such an element; 0 on success. */
int restoreStateFromXml (hrbControllableAPI::Controllable& controllable, const juce::XmlElement& state);
