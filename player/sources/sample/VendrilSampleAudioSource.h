#pragma once

#include "framework/audio/MemoryAudioSource.h"
#include "framework/lib/values/GenericShortcutValue.h"
#include "library/samples/SamplePreparationJob.h"
#include "player/prerender/LoopSampleHost.h"
#include "player/prerender/VendrilLoopPreRenderChain.h"
#include "player/prerender/VendrilLoopPreRenderJob.h"
#include "player/sequencing/FloatValueCombiner.h"
#include "player/sources/sample/ReplaceSampleEvent.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace hrbControllableAudio
{
/** The root of a loop's real-time chain: plays the loop's prepared sample (rendered to the master
    tempo by the loop's pre-render chain, which this source owns) forward or reversed from memory,
    and asks for a new rendering whenever the sample or a render setting changes.

    The sequence: a change raises "adjusting"; every PlayerLimits::settleTimerMilliseconds the timer
    looks whether "adjusting" has rested for more than PlayerLimits::settleMilliseconds while
    neither "loading" nor "rendering" is set, and then raises "rendering" and asks the sample manager
    for the rendering of "fileName"; the result arrives in jobFinished on the preparation thread,
    which arms the replace-sample event (performed at the loop's next snap time, or at once when the
    loop is idle or silent).

    The stretch factor (the pre-render's "stretchFactor") is "sourceBpm" / master tempo /
    "relativeBpm" when all three are above 0 and the loop's "resamplingMode" is not Pitch-Speed (3),
    else 1; a Pitch-Speed loop follows the tempo through its resampling ratio alone
    (computeStretchFactor, the same quotient without the mode).

    Threads: built and destroyed on the message thread. getNextAudioBlock runs on the audio thread
    under the memory source's lock, which also guards the current sample; jobFinished arms the
    event under it on the preparation thread. "fileName", "stretchFactor" and "adjusting" are heard
    on the setting thread, the tempos and "resamplingMode" on the message thread, the timer runs on
    the message thread. computeStretchFactor is lock-free and allocation-free, on any thread.
    Requests call this source back from the preparation thread, so it is destroyed only while none
    is outstanding ("rendering" down) or after the preparation thread has stopped. */
class VendrilSampleAudioSource : public MemoryAudioSource,
                                 public hrbControllableAPI::ParameterChangeListener,
                                 public SamplePreparationCallback,
                                 public StretchFactorProvider,
                                 private juce::Timer
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<VendrilSampleAudioSource>;

    /** Builds the parameters, the pre-render chain (engines from the factory, which must outlive
        the source), its job and the replace event, and starts the timer. Message thread. */
    VendrilSampleAudioSource (LoopSampleHost& loop, const LoopSampleServices& services, hrbControllableAudio::StretchEngineFactory& engineFactory);

    /** As above, with the program's engine factory. */
    VendrilSampleAudioSource (LoopSampleHost& loop, const LoopSampleServices& services);

    ~VendrilSampleAudioSource() override;

    /** Plays the current sample forward, or reversed while "reverse" differs from "globalReverse";
        silence without a sample. Never allocates. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override;

    /** The result of a request (or none), then lets the job's result go; preparation thread. */
    void jobFinished (PreparedSample::Ptr sample, int result) override;

    /** "sourceBpm" / master tempo / "relativeBpm" when all three are above 0, else 1. */
    double computeStretchFactor() override;

    /** Raises "adjusting": a new rendering is wanted. */
    void setAdjusting();

    /** Listens to another master tempo (message thread, while the loop is not rendered). */
    void setMasterBpmParameter (hrbControllableAPI::Parameter& masterBpm);

    PreparedSample::Ptr getPreparedSample();
    juce::String getFileName() const { return fileName.get(); }

    /** Whether "fileName" names a single shot ("_s_"); kept when the name changes, so that the
        audio thread reads it without text work. */
    bool isSingleShot() const noexcept { return singleShot.load(); }
    hrbControllableAPI::Parameter& getMasterBpmParameter() const noexcept { return *masterBpm; }
    double getMasterBpm() const { return masterView.get(); }
    hrbControllableAPI::ParameterDef& getSourceBpmParameter() const noexcept { return sourceBpm.getParameterDef(); }
    hrbControllableAPI::ParameterDef& getRelativeBpmParameter() const noexcept { return relativeBpm.getParameterDef(); }
    VendrilLoopPreRenderChain& getPreRenderChain() const noexcept { return *chain; }
    VendrilLoopPreRenderJob& getPreRenderJob() const noexcept { return *job; }
    ReplaceSampleEvent& getReplaceSampleEvent() const noexcept { return *replaceEvent; }

    /** The lock of the memory source, which guards the current sample. */
    juce::CriticalSection& getSampleLock() noexcept { return getLock(); }

    /** Moves the current sample out (the source then plays nothing); the caller holds the lock.
        Never allocates. */
    PreparedSample::Ptr takeCurrentSample() noexcept;

    /** Makes the sample current and plays from it; the caller holds the lock. Never allocates. */
    void setCurrentSample (PreparedSample::Ptr sample) noexcept;

    /** Makes the result of the last request current (setCurrentSample) and notes the stretch
        factor it was rendered with; the caller holds the lock. Never allocates. */
    void setCurrentResult (PreparedSample::Ptr sample) noexcept;

    /** Whether the current sample, or the one armed to replace it, was rendered with the stretch
        factor the tempos now ask for: false from the moment the master tempo (or "relativeBpm")
        changes until the rendering for it is current or armed (a loop started then takes the armed
        sample at its start). True for a rendering that does not follow the tempo (Pitch-Speed) and
        while no sample has been rendered. The master tempo is read at once, not through the
        listeners that ask for the new rendering later, so that the thread that changed it sees the
        change. Lock-free and allocation-free, on any thread. */
    bool isRenderedForTheTempo() noexcept;

    /** Lowers "rendering", notifying its listeners when it was up. */
    void clearRendering() { renderingView.set (false); }

private:
    /** Arms the replace event with the sample (or none) and lowers "loading"; preparation thread,
        or the thread that cleared the file name. The job's result is left alone: only the
        preparation thread, which writes it, lets it go. */
    void takeResult (PreparedSample::Ptr sample);
    void timerCallback() override;
    void fileNameChanged();
    void updateStretchFactor();
    bool isPitchSpeed();
    void selectBuffer() noexcept;

    LoopSampleHost& loop;
    VendrilSampleManager& sampleManager;
    VendrilLoopPreRenderChain::Ptr chain;
    VendrilLoopPreRenderJob::Ptr job;
    ReplaceSampleEventPtr replaceEvent;
    PreparedSample::Ptr currentSample; // guarded by the memory source's lock

    // The key of the last request, and of the request whose result the loop plays or is about to:
    // a rendering with neutral settings is the decoded sample itself, listed under the key of its
    // audio alone, so the sample's own key does not tell which settings it stands for. Guarded by
    // the memory source's lock.
    juce::String requestedKey, resultKey;
    // The stretch factor of the last request and of the result armed last (0: the rendering does
    // not follow the tempo), guarded by the memory source's lock; and that of the current sample.
    double requestedStretch = 0.0, resultStretch = 0.0;
    std::atomic<double> currentStretch { 0.0 };
    std::atomic<double> armedStretch { noArmedStretch }; // that of the armed sample
    static constexpr double noArmedStretch = -1.0;

    hrbControllableAPI::ParameterPtr masterBpm, outputBpm, stretchSource, adjustingSource;
    hrbControllableLib::FloatShortcutValue masterView;
    hrbControllableLib::BoolShortcutValue renderingView, adjustingView;
    std::atomic<juce::uint32> lastAdjustTime { 0 };
    std::atomic<bool> singleShot { false };

    hrbControllableHandle::BoolParamDefHandle reverse, globalReverse, loading;
    hrbControllableHandle::FloatParamDefHandle sourceBpm { "sourceBpm" }, relativeBpm { "relativeBpm" };
    hrbControllableHandle::StringParamDefHandle fileName;
};
} // namespace hrbControllableAudio
