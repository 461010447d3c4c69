#pragma once

#include "framework/audio/GainAudioSource.h"
#include "framework/handle/ParameterHandles.h"
#include "framework/lib/forwarding/ForwardingChangeListener.h"
#include "player/loop/LoopEngineServices.h"
#include "player/loop/LoopEventHost.h"
#include "player/loop/LoopRangeEvents.h"
#include "player/loop/TimeStretchTypeListener.h"
#include "player/prerender/LoopSampleHost.h"
#include "player/sequencing/SliceSequencer.h"
#include "player/sequencing/VendrilLoopTimeline.h"
#include "player/sources/chains/MemorizingAudioChain.h"
#include "player/sources/sample/VendrilSampleAudioSource.h"
#include "player/sources/stages/InterpolatedBalanceSource.h"
#include "player/sources/stages/ParamEqSource.h"
#include "player/sources/stages/SliceAwareResampler.h"
#include "player/sources/stages/TriggerEnvelopeHost.h"
#include "player/sources/stages/TriggerEnvelopeSource.h"

#include <atomic>
#include <memory>

/** The player of one key slot: a memorizing chain that plays the loop's prepared sample through
    the slice-aware resampler, gain, balance, EQ and trigger envelope, with the loop's timeline,
    its loop-range events, seven slice sequencers (gain, balance, filterFrequency, filterQ,
    filterGain, resamplingRatio, reverse) with their value combiners, and the loop's own
    parameters. Its parameter list is the crossfade length, then the loop's own parameters in the
    order they are made, then one delegating parameter per further name of its members (sample
    source, replace event, resampler, gain, balance, EQ, timeline, end-of-loop, end-of-sample and
    single-shot events, envelope, sequencers, pre-render chain; the first member with a name wins).

    Playing: while "playing" is on, a block hands a pending release to the envelope and renders
    the chain; while it is off, a block is silent and returns a loop that stands away from its
    begin there (the end-of-loop event; the timeline itself when there is no sample). Trigger
    requests from the keyboard are forwarded to the engine once, at the start of the next block.

    Threads: built, detached (setMasterBpmParameter) and destroyed on the message thread.
    Rendering, the per-block forwarding, the pre-roll and the envelope's calls run on the audio
    thread and allocate nothing. The keyboard's requested trigger state and velocity are atomics
    written on the message thread and read once per block; the release-pending flag is exchanged
    atomically; "trigger", "playing" and "samplesPlayedInLoop" are switched on the audio thread
    only (or by an export on its own thread, for a loop without engine). */
class VendrilLoop final : public hrbControllableAudio::MemorizingAudioChain,
                          public LoopEventHost,
                          public LoopSampleHost,
                          public TriggerEnvelopeHost
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<VendrilLoop>;

    /** The memory an engine gives each loop for re-synchronisation. */
    static constexpr int engineMemorySize = 27648;

    /** Builds the whole loop over the engine's services; chainMemorySize is MemorizingAudioChain's memorySize.
        Allocates; message thread. */
    VendrilLoop (LoopEngineServices& engine, int chainMemorySize);
    ~VendrilLoop() override;

    /** A sequencer of the target on this loop's event queue. */
    SliceSequencer* createSliceSequencer (SnapParameterFactory& snapFactory, hrbControllableAPI::Parameter& target);

    /** Gives the sequencer its ranges and the combiner its target's name asks for, with the XY
        parameter (ranged d, lo … hi unless its range is set already, and added to the loop's
        saved parameters) and the fine parameter (or null). Returns the sequencer, or null when no
        combiner fits its target; the sequencer joins the loop's sequencers either way. */
    SliceSequencer* attachSliceCombiner (SliceSequencer& sequencer, double d, double lo, double hi, hrbControllableAPI::ParameterDef& xy,
                                         hrbControllableAPI::Parameter* fine);

    /** See the class comment. Never allocates. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    //==============================================================================================
    // Trigger plumbing

    /** Records a requested trigger state with its velocity (the keyboard, on the message thread,
        with velocity 1; the envelope after each change of "trigger"). */
    void setEnvelopeTriggerState (int state, float velocity) override;

    /** Once per block, before rendering: a requested state that differs from "trigger" goes to
        the engine's trigger operation, once. Audio thread. */
    void forwardTriggerRequest();

    /** Writes the velocity into "gain.fine" (so "gain" becomes slice × XY × velocity). */
    void setTriggerVelocity (float velocity);

    bool setReleasePending (bool pending) override;
    void resetSamplesPlayed() override;

    //==============================================================================================
    // Queries

    /** The slot of this loop in its engine; −1 for a loop without engine. Cached once found. */
    int getIndex() const;
    int getSamplesPlayedInLoop() const override;

    /** "playing" is on: the loop sounds. */
    bool isPlaying() const;

    /** "playing" or "trigger" is on, or the timeline stands away from the loop's begin. */
    bool isActive() const;

    /** The first snap time at (or strictly after) the timeline's time; the loop's begin when the
        loop ends first; 0 when there is none, and for the end of the sample. The times are those
        of the grid "loopSnapMode" made (the end-of-loop event's SnapGrid), read as one word, so a
        mode change on another thread gives the old grid or the new one. Lock-free. */
    double getNextSnapTime (bool strictlyAfter) override;

    /** The read position in beats of the sample source's master tempo (per resampling ratio in
        Pitch-Speed). */
    double getPositionInBeats() const;

    /** The loop's parameter of the name, or null (also while the loop is being built). Any thread
        but the rendering one. */
    hrbControllableAPI::Parameter* findLoopParameter (const juce::String& name) override;

    LoopEngineServices* getEngine() const noexcept { return engine; }
    hrbControllableAudio::VendrilSampleAudioSource& getSampleSource() const noexcept { return *sampleSource; }
    hrbControllableAudio::SliceAwareResampler& getResampler() const noexcept { return *resampler; }
    hrbControllableAudio::TriggerEnvelopeSource& getTriggerEnvelope() const noexcept { return *envelope; }
    hrbControllableAPI::Parameter& getLoopSnapTimesParameter() const noexcept { return *loopSnapTimes; }
    const juce::ReferenceCountedArray<SliceSequencer>& getSliceSequencers() const noexcept { return sequencers; }
    VendrilLoopTimeline& getTimeline() const noexcept { return *timeline; }

    int getNumSliceSequencers() const override { return sequencers.size(); }
    SliceSequencer& getSliceSequencer (int index) const override { return *sequencers.getObjectPointerUnchecked (index); }

    //==============================================================================================
    // Export

    /** Detaches the loop from its engine (no index, no forwarded triggers, no trigger
        synchronisation) and makes it render at the tempo of the parameter. Message thread. */
    void setMasterBpmParameter (hrbControllableAPI::Parameter& masterBpm);

    /** The chain's members that publish parameters, in the loop's order. */
    const juce::ReferenceCountedArray<hrbControllableAPI::Controllable>& getTargets() override { return targets; }

protected:
    void segmentRendered (int numSamples) override;
    void preroll (int numSamples) override;

private:
    // TriggerEnvelopeHost
    void skipChainCrossfade() override { skipNextCrossfade(); }
    bool registerTrigger (bool on) override;
    void resyncForStart() override;

    void buildTargets();
    void addOwn (hrbControllableAPI::ParameterDef& parameter, bool excludedFromState = false);

    LoopEngineServices* engine;
    bool built = false;

    hrbControllableHandle::BoolParamDefHandle trigger, playing, freeMode;
    hrbControllableHandle::IntParamDefHandle samplesPlayedInLoop { "samplesPlayedInLoop" };
    hrbControllableHandle::FloatParamDefHandle gainXy { "gain.xyMode" }, gainFine { "gain.fine" }, balanceXy { "balance.xyMode" },
        resamplingXy { "resamplingRatio.xyMode" }, resamplingFine { "resamplingRatio.fine" }, filterFrequencyXy { "filterFrequency.xyMode" },
        filterGainXy { "filterGain.xyMode" }, filterQXy { "filterQ.xyMode" }, resamplingSliceSum { "resamplingSliceSum" };
    hrbControllableHandle::StringParamDefHandle colourCode;
    hrbControllableHandle::IntParamDefHandle outputBus { "outputBus" };

    hrbControllableAudio::VendrilSampleAudioSource::Ptr sampleSource;
    hrbControllableLib::IntShortcutValue totalLength, nextReadPosition;
    juce::ReferenceCountedObjectPtr<hrbControllableAudio::SliceAwareResampler> resampler;
    hrbControllableAPI::ParameterPtr lengthRatio;
    juce::ReferenceCountedObjectPtr<hrbControllableAudio::GainAudioSource> gain;
    juce::ReferenceCountedObjectPtr<hrbControllableAudio::InterpolatedBalanceSource> balance;
    juce::ReferenceCountedObjectPtr<hrbControllableAudio::ParamEqSource> eq;
    juce::ReferenceCountedObjectPtr<VendrilLoopTimeline> timeline;
    juce::ReferenceCountedObjectPtr<EndOfLoopEvent> endOfLoop;
    juce::ReferenceCountedObjectPtr<EndOfSampleEvent> endOfSample;
    juce::ReferenceCountedObjectPtr<SingleShotEndEvent> singleShotEnd;
    juce::ReferenceCountedObjectPtr<hrbControllableAudio::TriggerEnvelopeSource> envelope;
    hrbControllableAPI::ParameterPtr loopSnapTimes, beginLoopFraction, endLoopFraction;
    hrbControllableLib::FloatShortcutValue begin, end;

    juce::ReferenceCountedArray<SliceSequencer> sequencers;
    SliceSequencer* resamplingSequencer = nullptr;
    hrbControllableLib::FloatShortcutValue gainFineShortcut;
    std::unique_ptr<hrbControllableLib::ForwardingChangeListener> slicesForwarder;

    hrbControllableAPI::ParameterPtr kelvaneProcMode;
    hrbControllableHandle::StringParamDefHandle timeStretchType;
    hrbControllableAPI::ParameterDefPtr timeEffectType;
    std::unique_ptr<TimeStretchTypeListener> timeStretchTypeListener;

    juce::ReferenceCountedArray<hrbControllableAPI::Controllable> targets;

    // Audio-thread views of the switches and the counter, through their stored words.
    std::atomic<bool>* triggerWord = nullptr;
    std::atomic<bool>* playingWord = nullptr;
    std::atomic<int>* samplesPlayedWord = nullptr;

    mutable std::atomic<int> cachedIndex { -1 };
    std::atomic<int> requestedTriggerState { 0 };
    std::atomic<float> requestedVelocity { 1.0f };
    std::atomic<int> releasePending { 0 };
};
