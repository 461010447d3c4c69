#pragma once

#include "library/samples/SamplePreparationJob.h"
#include "library/samples/SamplePreparationThread.h"

#include <atomic>

/** Frees a replaced sample on the preparation thread, storing it in the render cache first when
    the job holds its last reference. A job serves one sample at a time: it is taken when a sample
    is handed to it and free again once its run has dropped the sample, so no sample is ever let go
    by a later hand-over.

    Threads: takeSample and giveBack on the thread that replaces samples (the audio thread among
    them), lock-free and allocation-free; run on the preparation thread. The taken flag orders the
    hand-over: the sample written after a successful take is seen by run through the queue's
    hand-over, and run's release of the sample happens before the flag is cleared. run takes the job
    out of the queue itself before it clears the flag, so that a job handed over again at once is
    queued anew rather than found still queued and dropped. */
class ReleaseSampleJob : public SamplePreparationJob
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ReleaseSampleJob>;

    /** A free job for the thread that runs it. */
    explicit ReleaseSampleJob (SamplePreparationThread& thread) : preparationThread (thread) {}

    /** When the job is free: moves the sample into it, marks it taken and returns true. Otherwise
        returns false and leaves the sample where it was. Never allocates. */
    bool takeSample (PreparedSample::Ptr& sample) noexcept;

    /** Moves the sample back out of a taken job that was never queued (its hand-over was refused)
        and frees the job. Never allocates. */
    void giveBack (PreparedSample::Ptr& sample) noexcept;

    bool isFree() const noexcept { return ! taken.load (std::memory_order_acquire); }

    /** Stores the sample in the cache when no one else holds it, drops it, leaves the queue and
        frees the job. Returns 0. */
    int run (SamplePoolManager& pool) override;

    int getWorkAmount() const override { return SampleJobWork::release; }

private:
    SamplePreparationThread& preparationThread;
    PreparedSample::Ptr held; // written only by the taker while taken, then by run
    std::atomic<bool> taken { false };
};
