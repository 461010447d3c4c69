#pragma once

#include "framework/audio/AudioSourceChain.h"
#include "framework/audio/GainAudioSource.h"
#include "framework/handle/ParameterHandles.h"
#include "framework/lib/values/GenericShortcutValue.h"
#include "player/loop/VendrilLoop.h"
#include "player/sources/BlockSizeLimitingSource.h"
#include "player/sources/KelvaneAudioSource.h"

/** The engine's master chain: the loop mixer as root, then the master time-stretcher ("Pro",
    bypassed while neutral), the block-size limiter at 128 samples, and the master gain with clip
    detection. Its own parameters come first in its list (and so first among the "master." paths):
    "triggerPlayMode" and "triggerPlayModeAvailable" (not saved), "masterBpm" and "outputBpm"
    (30 … 300, saved; 0 means no tempo is known yet) and "renderTrigger" (saved); the sources'
    parameters follow.

    Each block first forwards the loops' pending keyboard trigger requests to the engine, then
    runs the chain as it is, with its events on a sample timeline; the tempo rules, the
    master timeline in bars and the trigger synchronisation are not part of it yet, so the
    stretcher holds nothing ahead while its stretch factor stays 1.

    Threads: built and destroyed on the message thread; rendering on the audio thread allocates
    nothing. */
class VendrilMasterChain final : public hrbControllableAudio::AudioSourceChain
{
public:
    static constexpr int limitedBlockSize = 128;
    static constexpr double minimumGain = 0.0001;
    static constexpr double minimumBpm = 30.0, maximumBpm = 300.0;

    /** The mixer is the root; it and the engine's loop array (fixed once rendering starts) must
        outlive the chain. */
    VendrilMasterChain (hrbControllableAudio::AudioSourceProvider& loopMixer, const juce::ReferenceCountedArray<VendrilLoop>& loops);
    ~VendrilMasterChain() override;

    /** Forwards every loop's trigger request, then renders the chain. Audio thread. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** The samples the master stretcher holds ahead of its output ("kelvaneReadAhead", nearest
        int, ties to even). When there are any, the stretcher is reset so that it holds none;
        the caller has the loops replay them. Audio thread; allocates nothing. */
    int flushReadAhead();

    hrbControllableAPI::ParameterDef& getTriggerPlayModeParameter() const noexcept { return triggerPlayMode.getParameterDef(); }
    hrbControllableAPI::ParameterDef& getMasterBpmParameter() const noexcept { return masterBpm.getParameterDef(); }
    hrbControllableAPI::ParameterDef& getOutputBpmParameter() const noexcept { return outputBpm.getParameterDef(); }
    hrbControllableAudio::KelvaneAudioSource& getTimeStretchSource() const noexcept { return *stretcher; }
    hrbControllableAudio::GainAudioSource& getGainSource() const noexcept { return *gain; }

private:
    const juce::ReferenceCountedArray<VendrilLoop>& loops;
    hrbControllableHandle::BoolParamDefHandle triggerPlayMode, triggerPlayModeAvailable, renderTrigger;
    hrbControllableHandle::FloatParamDefHandle masterBpm { "masterBpm" }, outputBpm { "outputBpm" };

    juce::ReferenceCountedObjectPtr<hrbControllableAudio::KelvaneAudioSource> stretcher;
    juce::ReferenceCountedObjectPtr<hrbControllableAudio::BlockSizeLimitingSource> limiter;
    juce::ReferenceCountedObjectPtr<hrbControllableAudio::GainAudioSource> gain;
    hrbControllableLib::FloatShortcutValue readAhead;
};
