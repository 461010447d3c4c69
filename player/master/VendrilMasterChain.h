#pragma once

#include "framework/audio/AudioSourceChain.h"
#include "framework/audio/GainAudioSource.h"
#include "framework/handle/ParameterHandles.h"
#include "framework/lib/values/GenericShortcutValue.h"
#include "player/master/MasterRequestQueue.h"
#include "player/master/MasterTempo.h"
#include "player/master/TriggerSyncMasterSource.h"
#include "player/master/VendrilMasterTimeline.h"
#include "player/settings/VendrilSettings.h"
#include "player/sources/stretch/BlockSizeLimitingSource.h"
#include "player/sources/stretch/KelvaneAudioSource.h"

class MasterEngineServices;

/** The engine's master chain: the loop mixer as root, then the master time-stretcher ("Pro",
    bypassed while neutral), the block-size limiter at 128 samples, the master gain with clip
    detection and the trigger synchronisation. Its events run on the master timeline (bars at the
    output tempo). Its own parameters come first in its list (and so first among the "master."
    paths): "triggerPlayMode" and "triggerPlayModeAvailable" (not saved), "masterBpm" and
    "outputBpm" (30 … 300, saved; 0 means no tempo is known yet) and "renderTrigger" (saved); the
    sources' parameters follow.

    Tempo rules: an unknown tempo takes the other one; with real-time stretching on, the stretcher
    plays the loops (rendered at "masterBpm") at "outputBpm" (stretch factor master / output);
    with it off, or on "renderTrigger", the output tempo is committed as the new master tempo and
    every loop stops. Switching "triggerPlayMode" off switches every trigger off.

    Threads: the rules run on whatever thread writes a tempo or a switch; they write parameters at
    once and hand the loop work to the audio thread through a request queue, which is drained at
    the start of the next block. Everything that touches the loops, the synced list or the
    stretcher's state runs on the audio thread and allocates nothing. Built and destroyed on the
    message thread. */
class VendrilMasterChain final : public hrbControllableAudio::AudioSourceChain,
                                 public hrbControllableAPI::ParameterChangeListener
{
public:
    static constexpr int limitedBlockSize = 128;
    static constexpr int crossfadeLength = 64;
    static constexpr double minimumGain = 0.0001;

    /** The engine owns the chain; the mixer is the root. Both must outlive the chain. */
    VendrilMasterChain (MasterEngineServices& engine, hrbControllableAudio::AudioSourceProvider& loopMixer);
    ~VendrilMasterChain() override;

    /** Drains the waiting loop work, forwards the keys, re-syncs the loops when the stretcher
        goes over to its bypass (the chain chooses the stretcher's bypass once per block), renders
        the chain with its events, keeps the trigger synchronisation on the grid and mixes in what
        is left of a crossfade. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** Performs the loop work the rules have posted (a commit, switching every trigger off). The
        chain does this at the start of each block; the processor calls it earlier, after its
        transport and tempo rules, so that the notes of the same host block come after that work.
        Audio thread; allocates nothing. */
    void applyPendingRequests();

    /** The samples the master stretcher holds ahead of its output ("kelvaneReadAhead", nearest
        int, ties to even). When there are any, the stretcher drains them (fed silence) into a
        crossfade that the next blocks fade out under the new output, and is reset so that it
        holds none; the caller has the loops replay them. The drain runs no keys, requests or
        events, the only ways to a re-sync, so it never comes back here. Audio thread; allocates
        nothing. */
    int flushReadAhead();

    void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override;

    hrbControllableAPI::ParameterDef& getTriggerPlayModeParameter() const noexcept { return triggerPlayMode.getParameterDef(); }
    hrbControllableAPI::ParameterDef& getMasterBpmParameter() const noexcept { return masterBpm.getParameterDef(); }
    hrbControllableAPI::ParameterDef& getOutputBpmParameter() const noexcept { return outputBpm.getParameterDef(); }
    hrbControllableAPI::ParameterDef& getRenderTriggerParameter() const noexcept { return renderTrigger.getParameterDef(); }
    hrbControllableAudio::KelvaneAudioSource& getTimeStretchSource() const noexcept { return *stretcher; }
    hrbControllableAudio::GainAudioSource& getGainSource() const noexcept { return *gain; }
    TriggerSyncMasterSource& getTriggerSync() const noexcept { return *sync; }
    VendrilMasterTimeline& getTimeline() const noexcept { return *timeline; }

private:
    void applyTempoRules();
    void commit();
    void handle (MasterRequestQueue::Request request);
    void leaveStretchingWhenNeutral();
    void mixCrossfade (juce::AudioBuffer<float>& buffer, int start, int numSamples) noexcept;
    int heldAhead() const;

    MasterEngineServices& engine;
    hrbControllableHandle::BoolParamDefHandle triggerPlayMode, triggerPlayModeAvailable, renderTrigger;
    hrbControllableHandle::FloatParamDefHandle masterBpm { "masterBpm" }, outputBpm { "outputBpm" };

    juce::ReferenceCountedObjectPtr<VendrilMasterTimeline> timeline;
    juce::ReferenceCountedObjectPtr<hrbControllableAudio::KelvaneAudioSource> stretcher;
    juce::ReferenceCountedObjectPtr<hrbControllableAudio::BlockSizeLimitingSource> limiter;
    juce::ReferenceCountedObjectPtr<hrbControllableAudio::GainAudioSource> gain;
    TriggerSyncMasterSource::Ptr sync;
    hrbControllableLib::FloatShortcutValue stretchFactor, readAhead;

    const VendrilSettings::Ptr settings;
    const hrbControllableAPI::ParameterPtr stretchingSetting;
    hrbControllableLib::BoolShortcutValue stretching;

    MasterRequestQueue requests;
    int crossfadeRemaining = 0;
    bool stretcherBypassed = true; // the bypass the chain chose for the stretcher's block; audio thread only
    juce::AudioBuffer<float> crossfade { 2, crossfadeLength }, flushRender { 2, crossfadeLength };
};
