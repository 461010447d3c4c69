/*
 * Builds the engine's object graph, takes it down piece by piece, and carries out triggers,
 * exports and state snapshots over it. The master chain is built on the mixer, and the output
 * converter takes the master's sound to the host's rate. The slot index ties the loop array to the
 * cached trigger and bus values. A trigger change also flushes what the master holds ahead, and
 * the loops are moved back or restarted by that same amount, so that they stay in step.
 */
#include "player/engine/VendrilEngine.h"

#include "framework/toolbox/state/XmlStateSerializer.h"

VendrilEngine::VendrilEngine (VendrilSampleLibrary* library, RenderCacheSettings cacheSettings)
    : settings (VendrilSettings::getInstance()),
      realtimeStretching (*settings->getEnableMasterRealtimeStretchingParameter()->getValue()),
      prelisten (new VendrilPrelistenChain (library)),
      sampleManager (std::make_unique<EngineSampleManager> (library, std::move (cacheSettings))),
      snapFactory (std::make_unique<SnapParameterFactory>()),
      mixer (new VendrilLoopMixer (*this)),
      dispatcher (new VendrilEngineDispatcher (*this)),
      master (new VendrilMasterChain (*this, *mixer))
{
    triggerViews.reserve (numLoops);
    outputBusViews.reserve (numLoops);

    for (int slot = 0; slot < numLoops; ++slot)
    {
        // The views are pushed in slot order along with the loops, so one index serves all three;
        // trigger and getOutputBus rely on that.
        auto* loop = loops.add (new VendrilLoop (*this, VendrilLoop::engineMemorySize));
        auto& controllable = *loop->getControllable();
        dispatcher->addTarget (controllable);
        triggerViews.push_back (std::make_unique<hrbControllableLib::BoolShortcutValue> (*controllable.getParameter ("trigger")->getValue()));
        outputBusViews.push_back (std::make_unique<hrbControllableLib::IntShortcutValue> (*controllable.getParameter ("outputBus")->getValue()));
    }

    dispatcher->buildParameterList();
    // Taken from slot 0 before anything is loaded or changed, so the snapshot holds a fresh loop's
    // values.
    defaultLoopState = captureStateAsXml (getLoopControllable (0));
    output = std::make_unique<hrbControllableAudio::SampleRateConverter> (*master, engineSampleRate, numOutputChannels);
    mixer->bindMasterTempo (master->getMasterBpmParameter());
}

VendrilEngine::~VendrilEngine()
{
    // The views refer to parameters of the loops, so they go before them.
    triggerViews.clear();
    outputBusViews.clear();
    dispatcher = nullptr;
    output = nullptr;
    master = nullptr;
    mixer->releaseResources();
    // No preparation job may reach a loop's sample source while the loops go.
    sampleManager->stopThreads();
    // The exporter's loop copies use the sample manager, so they go after its threads have stopped
    // and before it is deleted.
    exporter = nullptr;
    loops.clear();
    snapFactory = nullptr;
    sampleManager = nullptr;
    mixer = nullptr;
    prelisten = nullptr;
}

// Gives -1 for a loop outside the slots, such as the copy an export renders.
int VendrilEngine::indexOfLoop (const VendrilLoop& loop) const
{
    return loops.indexOf (&loop);
}

int VendrilEngine::countLoadedLoops() const
{
    int loaded = 0;

    for (auto* loop : loops)
        if (loop->getSampleSource().getFileName().isNotEmpty())
            ++loaded;

    return loaded;
}

bool VendrilEngine::loopHasSample (int slot) const
{
    auto* loop = getLoop (slot);
    return loop != nullptr && loop->getControllable()->getParameter ("totalLength")->getValue()->getAsInt() > 0;
}

void VendrilEngine::resetMasterTempo()
{
    const auto tempos = { &master->getMasterBpmParameter(), &master->getOutputBpmParameter() };

    for (auto* bpm : tempos)
        hrbControllableLib::storedWordOf<double> (*bpm->getValue())->store (0.0);

    for (auto* bpm : tempos)
        bpm->notifyListeners (false);
}

ExportResult VendrilEngine::exportOriginalSample (const VendrilLoop& loop, VendrilSampleLibrary& library) const
{
    // The copy runs on the calling thread, with no way to stop it midway. An existing file of the
    // same name is replaced, whereas a rendered export takes the next free numbered name.
    const auto url = loop.getSampleSource().getFileName();
    return copySampleToFile (url, settings->getExportFolder().getChildFile (exportedSampleFileName (url)), library);
}

void VendrilEngine::exportRenderedLoop (VendrilLoop& loop, LoopExporter::Completion completion, std::function<bool()> stopRequested)
{
    // Folder, tempo and memory size are fixed at the moment of the request; later changes to them
    // do not affect this export.
    RenderedExportSetup setup;
    setup.folder = settings->getExportFolder();
    setup.tempo = master->getOutputBpmParameter().getValue()->getAsDouble();
    // Asked when the export renders: a host that prepares after the request still sets the rate.
    setup.hostRate = [this] { return output->getHostRate(); };
    setup.memorySize = master->getTimeStretchSource().probeFramesNeeded();
    exporter->start (std::make_unique<RenderedLoopExport> (*this, loop, std::move (setup)), std::move (completion), std::move (stopRequested));
}

void VendrilEngine::detachLibraryDatabase()
{
    sampleManager->detachLibrary();
    prelisten->detachLibrary();
}

const juce::String& VendrilEngine::getSlotName (int slot)
{
    static const juce::StringArray names = [] {
        const auto notes = juce::StringArray::fromTokens ("C,C#,D,D#,E,F,F#,G,G#,A,A#,B", ",", {});
        juce::StringArray all;

        // Slot 13 gives 13 % 12 = 1, so C#, and 13 / 12 + 1 = 2: the name is C#2.
        for (int i = 0; i < numLoops; ++i)
            all.add (notes[i % notes.size()] + juce::String (i / notes.size() + 1));

        return all;
    }();

    return names[slot];
}

void VendrilEngine::trigger (int slot, bool on, float velocity)
{
    if (! juce::isPositiveAndBelow (slot, numLoops))
        return;

    auto& view = *triggerViews[static_cast<size_t> (slot)];

    if (view.get() == on)
        return;

    auto* loop = loops.getObjectPointerUnchecked (slot);

    if (! on)
    {
        // The release starts where the listener is: the loop first moves back over what the
        // master stretcher held ahead, then the envelope takes its release start.
        resyncLoops (loop, nullptr);
        view.set (false);
        return;
    }

    // The velocity is in place before the trigger goes on, so the note does not start with the
    // gain of the one before.
    loop->setTriggerVelocity (velocity);

    // The envelope returns the loop to its begin, so the pre-roll comes after it and moves the
    // loop back from there. A loop left waiting for the next grid point keeps its memory and
    // takes its pre-roll when the trigger sync starts it.
    view.set (true);
    resyncLoops (loop->isPlaying() ? loop : nullptr, nullptr);

    if (dispatcher->isTriggerSwitchOn())
        dispatcher->setEditLoopIndex (slot);
}

void VendrilEngine::stopLoopsWithoutResync()
{
    for (auto& view : triggerViews)
        view->set (false);
}

void VendrilEngine::resyncLoops (VendrilLoop* a, VendrilLoop* b)
{
    // A read-ahead of 1024 moves the other loops back by 1024 samples, while a and b restart with
    // a pre-roll of 1024. At 0 the others are left alone, but a and b still restart.
    const int readAhead = master->flushReadAhead();

    if (readAhead > 0)
        for (auto* loop : loops)
            if (loop != a && loop != b)
                loop->rewind (readAhead);

    for (auto* restarted : { a, b })
        if (restarted != nullptr)
            restarted->restartWithPreroll (readAhead);
}

std::unique_ptr<juce::XmlElement> captureStateAsXml (hrbControllableAPI::Controllable& controllable)
{
    hrbControllableToolbox::XmlStateSerializer serializer;
    serializer.addControllable (controllable, {});
    return serializer.createXml();
}

int restoreStateFromXml (hrbControllableAPI::Controllable& controllable, const juce::XmlElement& state)
{
    // The empty prefix has to match the one captureStateAsXml uses, or the saved names would not
    // be found again.
    hrbControllableToolbox::XmlStateSerializer serializer;
    serializer.addControllable (controllable, {});
    return serializer.restoreFromXml (state);
}
