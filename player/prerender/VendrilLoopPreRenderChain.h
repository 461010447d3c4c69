#pragma once

#include "framework/audio/MemoryAudioSource.h"
#include "framework/handle/ParameterHandles.h"
#include "library/samples/PreparedSample.h"
#include "player/settings/PlayerLimits.h"
#include "player/sources/chains/EventCrossfadeAudioChain.h"
#include "player/sources/stretch/BlockSizeLimitingSource.h"
#include "player/sources/stretch/KelvaneAudioSource.h"

class LoopSampleHost;
class SliceSequencer;
class SnapParameterFactory;

/** A loop's offline rendering chain: the decoded source sample played from memory through a
    time-stretch source (never bypassed) and a 128-sample block limiter, on a loop timeline over the
    sample's length and "inverseStretchFactor" (1 / "stretchFactor"). Two slice sequencers on its
    queue vary the pitch ("pitchSemitones" = slice + "pitchSemitones.xyMode" +
    "pitchSemitones.fine") and the formant ("formantFactor" = slice × "formantFactor.xyMode") per
    slice. Its render-settings text names a rendering in the pool and the render cache.

    Threads: built and destroyed on the message thread; rendered only by its job on the
    preparation thread. installPreparedSample, the source sample and URL, and the master tempo
    parameter may be used on any thread but the audio thread (sourceLock guards them).
    describeRenderSettings builds its text from a snapshot made on the calling thread, so any
    number of threads may call it at once. */
class VendrilLoopPreRenderChain : public hrbControllableAudio::EventCrossfadeAudioChain
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<VendrilLoopPreRenderChain>;

    /** The engines come from the factory, which must outlive the chain. */
    VendrilLoopPreRenderChain (LoopSampleHost& loop, SnapParameterFactory& snapFactory, hrbControllableAPI::Parameter& masterBpm,
                               hrbControllableAudio::StretchEngineFactory& engineFactory);

    /** As above, with the program's engine factory. */
    VendrilLoopPreRenderChain (LoopSampleHost& loop, SnapParameterFactory& snapFactory, hrbControllableAPI::Parameter& masterBpm);

    ~VendrilLoopPreRenderChain() override;

    /** Holds the sample (or none) as the source sample under its URL and plays its forward
        buffer from the memory source. */
    void installPreparedSample (const juce::String& url, PreparedSample::Ptr sample);

    /** Lets the source sample go; the URL stays. */
    void dropSourceSample();

    PreparedSample::Ptr getSourceSample() const;
    juce::String getSourceUrl() const;

    /** The tempo the loop is rendered at; the sample source replaces it with its own. */
    void setMasterBpmParameter (hrbControllableAPI::Parameter& masterBpm);
    double getMasterBpm() const;

    /** The XML state of "sourceBpm", "relativeBpm", "pitchSemitones.xyMode", "pitchSemitones.fine",
        "pitchSemitones.slices", "formantFactor.xyMode", "formantFactor.slices",
        "crossfadeBufferSize" and "kelvaneProcMode" (as the loop finds them; the slice lists as
        their sequencers published them last), then the master tempo and "-stretch" with the
        stretch factor (each up to six significant digits, no trailing zeros), then "-beatSynched"
        when the loop's "resamplingMode" is Pitch-Speed (3). Allocates; any thread but the audio
        thread. */
    juce::String describeRenderSettings();

    /** The time-stretch source's "stretchFactor". */
    double getStretchFactor() const;

    /** Whether the settings change the sample: stretch, pitch, fine pitch or formant more than
        0.001 from neutral, or a published slice value more than 0.0001 from its default. */
    bool needsProcessing() const;

    hrbControllableAudio::KelvaneAudioSource& getTimeStretchSource() const noexcept { return *timeStretch; }
    hrbControllableAudio::MemoryAudioSource& getMemorySource() const noexcept { return *memory; }
    SliceSequencer& getPitchSequencer() const noexcept { return *pitchSequencer; }
    SliceSequencer& getFormantSequencer() const noexcept { return *formantSequencer; }

    hrbControllableAPI::ParameterDef& getAdjustingParameter() const noexcept { return adjusting.getParameterDef(); }
    hrbControllableAPI::ParameterDef& getRenderingParameter() const noexcept { return rendering.getParameterDef(); }
    hrbControllableAPI::ParameterDef& getPitchSemitonesXyParameter() const noexcept { return pitchXy.getParameterDef(); }
    hrbControllableAPI::ParameterDef& getPitchSemitonesFineParameter() const noexcept { return pitchFine.getParameterDef(); }
    hrbControllableAPI::ParameterDef& getFormantFactorXyParameter() const noexcept { return formantXy.getParameterDef(); }
    hrbControllableAPI::ParameterDef& getInverseStretchFactorParameter() const noexcept { return *inverseStretchFactor; }

private:
    LoopSampleHost& loop;

    mutable juce::CriticalSection sourceLock;
    juce::String sourceUrl; // guarded by sourceLock
    PreparedSample::Ptr sourceSample; // guarded by sourceLock
    hrbControllableAPI::ParameterPtr masterBpm; // guarded by sourceLock

    juce::ReferenceCountedObjectPtr<hrbControllableAudio::MemoryAudioSource> memory;
    juce::ReferenceCountedObjectPtr<hrbControllableAudio::KelvaneAudioSource> timeStretch;
    juce::ReferenceCountedObjectPtr<hrbControllableAudio::BlockSizeLimitingSource> limiter;
    hrbControllableAPI::ParameterDefPtr inverseStretchFactor;

    hrbControllableHandle::BoolParamDefHandle adjusting, rendering;
    hrbControllableHandle::FloatParamDefHandle pitchXy { "pitchSemitones.xyMode" }, pitchFine { "pitchSemitones.fine" },
        formantXy { "formantFactor.xyMode" };

    juce::ReferenceCountedObjectPtr<SliceSequencer> pitchSequencer, formantSequencer;
};
