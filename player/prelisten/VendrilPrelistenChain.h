#pragma once

#include "framework/audio/AudioSourceChain.h"
#include "framework/lib/values/GenericShortcutValue.h"
#include "player/prelisten/PrelistenLoaderThread.h"
#include "player/prelisten/PrelistenMasterClock.h"
#include "player/prelisten/VendrilPrelistenSource.h"
#include "player/sources/stretch/BlockSizeLimitingSource.h"
#include "player/sources/stretch/KelvaneAudioSource.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

/** Plays the sample the browser picks before it goes on a key: the prelisten source, a
    time-stretch source (bypassed while neutral) and a block limiter of
    PlayerLimits::engineBlockSize, so that no engine mode is ever asked for a larger block. While
    "syncToMaster" is on, a looping sample whose name gives a tempo is stretched to the master
    tempo and started at the place of the master's beat. "syncToMaster" is not part of the state:
    each chain starts from the setting "enablePrelistenSyncOnStartup". Samples load on the chain's
    PrelistenLoaderThread, and every finished load sends a change message, so that the browser
    can show getLastLoadError.

    Threads: requestSample, setSyncToMaster and getLastLoadError on the message thread; resync,
    renderNextBlock and getNextAudioBlock on the audio thread, where they never allocate. The
    loader, the message thread and the "kelvaneProcMode" listener raise the needs-resync flag; the
    audio thread clears it. */
class VendrilPrelistenChain : public hrbControllableAudio::AudioSourceChain,
                              public juce::ChangeBroadcaster,
                              private hrbControllableAPI::ParameterChangeListener
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<VendrilPrelistenChain>;

    /** Opens samples through the library (none opens without one), which must outlive the chain;
        the program's engines. */
    explicit VendrilPrelistenChain (VendrilSampleLibrary* library);

    /** Opens samples through the opener; the engines come from the factory, which must outlive
        the chain. */
    VendrilPrelistenChain (std::unique_ptr<SampleStreamOpener> streams, hrbControllableAudio::StretchEngineFactory& engines);

    /** A chain built over a library opens nothing through it once this returns (a sample being
        opened is opened first); called before the library is deleted. */
    void detachLibrary();

    /** Stops the loader (waiting for it to leave a decoding) before anything goes. */
    ~VendrilPrelistenChain() override;

    /** Loads the sample at url next (an empty URL silences the prelisten); a request the loader has
        not taken yet is replaced. */
    void requestSample (const juce::String& url);

    bool isSyncToMaster() const noexcept;
    void setSyncToMaster (bool shouldSync);

    bool needsResync() const noexcept { return resyncNeeded.load(); }

    /** Aligns the sample with the master at tempo masterTempo and position masterBeats: when the
        sample loops, has a tempo and a length, masterTempo is not 0 and "syncToMaster" is on, the
        stretch becomes sample tempo / master tempo and the sample moves to the master position
        folded into its beats; otherwise the stretch becomes 1 and the position stays. Resets the
        time-stretch source and clears needs-resync. Never allocates. */
    void resync (double masterTempo, double masterBeats);

    /** Resyncs to the clock when needed, then renders the block. Never allocates. */
    void renderNextBlock (const juce::AudioSourceChannelInfo& info, const PrelistenMasterClock& master);

    /** Why the last sample does not play, for the browser to show; empty after a good load. */
    juce::String getLastLoadError() const;

    double getSampleTempo() const noexcept { return sampleTempo.load(); }

    VendrilPrelistenSource& getPrelistenSource() const noexcept { return *source; }
    hrbControllableAudio::KelvaneAudioSource& getTimeStretchSource() const noexcept { return *timeStretch; }

private:
    friend class PrelistenLoaderThread;

    /** The loader finished url; error says why it does not play. */
    void sampleLoaded (const juce::String& url, const juce::String& error);

    void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override;

    const std::unique_ptr<SampleStreamOpener> streams;
    LibrarySampleStreams* libraryStreams = nullptr; // the streams, when they are the library's
    const VendrilPrelistenSource::Ptr source;
    const juce::ReferenceCountedObjectPtr<hrbControllableAudio::KelvaneAudioSource> timeStretch;
    const juce::ReferenceCountedObjectPtr<hrbControllableAudio::BlockSizeLimitingSource> limiter;
    const hrbControllableAPI::ParameterPtr procMode;
    hrbControllableHandle::BoolParamDefHandle syncToMaster;
    hrbControllableLib::FloatShortcutValue stretchView;

    std::atomic<bool> resyncNeeded { false };
    std::atomic<double> sampleTempo { 0.0 };

    mutable juce::CriticalSection errorLock;
    juce::String lastLoadError; // guarded by errorLock

    std::unique_ptr<PrelistenLoaderThread> loader;
};
