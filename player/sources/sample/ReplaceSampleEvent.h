#pragma once

#include "framework/audio/AbstractAudioEvent.h"
#include "framework/lib/values/GenericShortcutValue.h"
#include "library/samples/PreparedSample.h"
#include "player/prerender/ReleaseSampleJob.h"
#include "player/settings/PlayerLimits.h"

#include <array>
#include <atomic>

class LoopSampleHost;
class SamplePreparationThread;

namespace hrbControllableAudio
{
class VendrilSampleAudioSource;
}

/** Puts a newly prepared sample into the loop's sample source at the loop's next snap time (or at
    once), keeping the read position at the same fraction of the sample. The sample it replaces
    goes to one of the event's own release jobs (PlayerLimits::releaseJobsPerLoop, made up front),
    which frees it on the preparation thread; when every job is still taken, the replacement waits
    for the next snap time after this one.

    Threads: arm runs under the sample source's lock (jobFinished on the preparation thread, or the
    thread that cleared the file name); perform takes that lock, on the rendering thread when the
    loop's timeline reaches the event, or on the thread that performs it at once. On the rendering
    thread the release job is handed over without a lock or allocation
    (SamplePreparationThread::addJobFromAudioThread); on the message and preparation threads it
    goes to the front of the queue (SamplePreparationThread::addJob). */
class ReplaceSampleEvent final : public hrbControllableAudio::AbstractAudioEvent,
                                 public hrbControllableAPI::ParameterChangeListener
{
public:
    static constexpr int replacePriority = 3;

    ReplaceSampleEvent (hrbControllableAudio::VendrilSampleAudioSource& source, LoopSampleHost& loop, SamplePreparationThread& preparationThread);
    ~ReplaceSampleEvent() override;

    /** Binds the views of the loop's "playing" and "trigger" and listens to "playing"
        synchronously. The loop calls it once, after building its parameters; message thread. */
    void bindToLoop (hrbControllableAPI::Parameter& playing, hrbControllableAPI::Parameter& trigger);

    /** Moves the event to the loop's next snap time (at or after now), holds the sample (null
        silences the loop) as pending and arms the event. The caller holds the sample source's lock;
        never on the rendering thread. */
    void arm (PreparedSample::Ptr sample);

    bool isEnabled() const override { return armed.load (std::memory_order_acquire) != 0; }

    /** Replaces the sample when armed; see the class comment. Never allocates on the rendering
        thread. */
    void perform() override;

    /** "ReplaceSampleEvent (Priority=3, sample=" + the pending sample's key, or "0", + ")". */
    juce::String describe() override;

    /** "playing" or "trigger" is true. */
    bool isLoopActive() const;

    /** A change of "playing" while armed performs the replacement at once, on the notifying thread. */
    void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override;

    /** Release jobs that are neither queued nor holding a sample. */
    int getNumFreeReleaseJobs() const noexcept;

private:
    /** Hands the sample to a free release job and queues it; false, leaving the sample, when no
        job is free or the hand-over is refused. */
    bool release (PreparedSample::Ptr& sample);
    bool isPreparationOrMessageThread() const;

    hrbControllableAudio::VendrilSampleAudioSource& source;
    LoopSampleHost& loop;
    SamplePreparationThread& preparationThread;
    std::array<ReleaseSampleJob::Ptr, PlayerLimits::releaseJobsPerLoop> releaseJobs;

    PreparedSample::Ptr pending; // guarded by the sample source's lock
    std::atomic<int> armed { 0 };

    hrbControllableAPI::ParameterPtr playingParameter;
    hrbControllableLib::BoolShortcutValue playing, trigger;
    hrbControllableAPI::ParameterPtr totalLength, nextReadPosition;
};

using ReplaceSampleEventPtr = juce::ReferenceCountedObjectPtr<ReplaceSampleEvent>;
