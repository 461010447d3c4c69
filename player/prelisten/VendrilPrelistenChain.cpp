/*
 * Joins a memory source, a time-stretch source and a block limiter into one chain and keeps it
 * aligned with the master. Changes that can upset the alignment just raise resyncNeeded;
 * renderNextBlock sees the flag, lets resync set stretch and read position, then pulls the audio.
 * Loading runs beside this: requestSample hands a URL to the loader thread, which fills the source
 * and reports back through sampleLoaded.
 */
#include "player/prelisten/VendrilPrelistenChain.h"

#include "framework/lib/forwarding/ForwardToFirstStrategy.h"
#include "player/settings/PlayerLimits.h"
#include "player/settings/VendrilSettings.h"
#include "player/sources/sample/SampleFileName.h"
#include "player/sources/stretch/KelvaneEngineFactory.h"

#include <cmath>

using hrbControllableLib::ParameterTypes;

namespace
{
/** The rate the chain plays at, inside the engine: the sample's frames count at it. */
constexpr double chainSampleRate = 44100.0;
} // namespace

VendrilPrelistenChain::VendrilPrelistenChain (VendrilSampleLibrary* library)
    : VendrilPrelistenChain (std::make_unique<LibrarySampleStreams> (library), hrbControllableAudio::KelvaneEngineFactory::getInstance())
{
    // The streams made just above.
    libraryStreams = static_cast<LibrarySampleStreams*> (streams.get());
}

// The initialisers depend on the order in which the members are declared: the source takes the
// opener from streams, and procMode and stretchView are looked up in timeStretch.
VendrilPrelistenChain::VendrilPrelistenChain (std::unique_ptr<SampleStreamOpener> sampleStreams, hrbControllableAudio::StretchEngineFactory& engines)
    : streams (std::move (sampleStreams)),
      source (new VendrilPrelistenSource (*streams)),
      timeStretch (new hrbControllableAudio::KelvaneAudioSource (true, engines)),
      limiter (new hrbControllableAudio::BlockSizeLimitingSource()),
      procMode (timeStretch->getParameter ("kelvaneProcMode")),
      syncToMaster (*ParameterTypes::boolType().createParameter ("syncToMaster")),
      stretchView (*timeStretch->getStretchFactorParameter().getValue())
{
    if (const auto settings = VendrilSettings::getInstance())
        syncToMaster.defaultValue.set (settings->isPrelistenSyncOnStartupEnabled());

    createEventDispatch (*new hrbControllableLib::ForwardToFirstStrategy(), nullptr);
    getDispatchingControllable()->addParameter (&syncToMaster.getParameterDef(), true);
    setRootAudioSource (*source, false);
    appendProvider (*timeStretch);
    limiter->getMaxBlockSizeParameter().getValue()->setFromInt (PlayerLimits::engineBlockSize);
    appendProvider (*limiter);

    procMode->addListener (this, true);
    // Created last because the thread starts in its constructor and works on this chain and its
    // source.
    loader = std::make_unique<PrelistenLoaderThread> (*this, *source);
}

VendrilPrelistenChain::~VendrilPrelistenChain()
{
    procMode->removeListener (this, true);
    // Once this returns, the loader can no longer call sampleLoaded or use the source, so the
    // members may go.
    loader->stop();
}

void VendrilPrelistenChain::detachLibrary()
{
    if (libraryStreams != nullptr)
        libraryStreams->detach();
}

void VendrilPrelistenChain::requestSample (const juce::String& url)
{
    loader->request (url);
}

bool VendrilPrelistenChain::isSyncToMaster() const noexcept
{
    return syncToMaster.getDirect()->load();
}

void VendrilPrelistenChain::setSyncToMaster (bool shouldSync)
{
    syncToMaster.set (shouldSync);
    // Raised after the value is set, so the resync it causes reads the new one. Switching off
    // needs it too: that resync brings the stretch back to 1.
    resyncNeeded = true;
}

void VendrilPrelistenChain::resync (double masterTempo, double masterBeats)
{
    const double tempo = sampleTempo.load();
    const auto length = static_cast<double> (source->getTotalLength());

    // The zero checks also guard the divisions below, by masterTempo and by beats, which is a
    // product of length and tempo.
    if (tempo != 0.0 && masterTempo != 0.0 && length != 0.0 && source->isLooping() && isSyncToMaster())
    {
        // A sample at 100 BPM under a master at 125 BPM gets 0.8.
        stretchView.set (tempo / masterTempo);

        // Folded into the sample's beats: a position past the end is where the loop has come
        // round to. fmod takes what repeated subtraction would leave, in one step.
        const double beats = length * tempo / chainSampleRate / 60.0;
        // A sample of 88200 frames at 120 BPM has 4 beats. With the master at beat 10, folded is
        // 2, and reading moves to frame 2 / 4 * 88200 = 44100.
        const double folded = masterBeats > beats ? std::fmod (masterBeats, beats) : masterBeats;
        source->setNextReadPosition (std::llround (folded / beats * length));
    }
    else
    {
        stretchView.set (1.0);
    }

    timeStretch->reset();
    resyncNeeded = false;
}

void VendrilPrelistenChain::renderNextBlock (const juce::AudioSourceChannelInfo& info, const PrelistenMasterClock& master)
{
    // Done before the block is pulled, so the new stretch and position hold from its first frame.
    if (resyncNeeded.load())
        resync (master.getMasterTempo(), master.getMasterPositionInBeats());

    getNextAudioBlock (info);
}

juce::String VendrilPrelistenChain::getLastLoadError() const
{
    const juce::ScopedLock hold (errorLock);
    return lastLoadError;
}

void VendrilPrelistenChain::sampleLoaded (const juce::String& url, const juce::String& error)
{
    // Stored before the flag is raised, so the resync works with the new sample's tempo. It is set
    // after a failed load as well; the emptied source then has length 0, and resync falls back to
    // a stretch of 1.
    sampleTempo = SampleFileName::tempoFromFileName (url);
    {
        const juce::ScopedLock hold (errorLock);
        lastLoadError = error;
    }

    if (isSyncToMaster())
        resyncNeeded = true;

    // The message is delivered later on the message thread, by which time the error text is in
    // place.
    sendChangeMessage();
}

void VendrilPrelistenChain::parameterChanged (hrbControllableAPI::ParameterPtr parameter)
{
    if (parameter == procMode)
        resyncNeeded = true;
}
