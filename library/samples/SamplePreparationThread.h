#pragma once

#include "framework/handle/ParameterHandles.h"
#include "framework/lib/parameters/BasicControllable.h"
#include "library/LibraryLimits.h"
#include "library/samples/SamplePreparationJob.h"

#include <array>
#include <vector>

/** The thread "VendrilSamplePreparer" (the loop's sample source knows it by this name): runs the
    queued preparation jobs one at a time, in queue order, each once its earliest start has
    passed; a job not yet due does not hold up the jobs behind it. After a job has run, its
    callback is called on this thread and the job leaves the queue, so a running job keeps its
    place and adding it again does nothing.

    "jobQueueProgress" (excluded from the state) shows the work: its maximum is the total work of
    the jobs queued since the queue was last empty, its value the part of it done; an empty queue
    reads 1 of 1.

    Threads: addJob, removeJob and nextJob may be called on any thread but the audio thread; they
    hold queueLock only for list work, and the progress listeners are told after it is left (under
    progressLock, which only publishing takes). The audio thread uses addJobFromAudioThread, which
    neither locks nor allocates. */
class SamplePreparationThread : public juce::Thread, public hrbControllableLib::BasicControllable
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<SamplePreparationThread>;

    explicit SamplePreparationThread (SamplePoolManager& pool);

    /** Stops the thread (see stop). */
    ~SamplePreparationThread() override;

    /** Queues the job at the front or the back, unless it is queued already. */
    void addJob (SamplePreparationJob::Ptr job, bool toFront);

    /** Hands the job over from the audio thread: it goes to the front of the queue before the
        thread picks its next job. Never locks or allocates (the job's count goes up by one); false,
        with nothing taken, when LibraryLimits::audioThreadJobCapacity jobs are already waiting.
        One audio thread at a time. */
    bool addJobFromAudioThread (SamplePreparationJob* job) noexcept;

    void removeJob (const SamplePreparationJob::Ptr& job);

    /** The first queued job whose earliest start lies strictly before now (ms), or null; the job
        stays queued. */
    SamplePreparationJob::Ptr nextJob (juce::int64 now);

    /** Asks the thread to stop and waits until it has: the running job finishes with its callback,
        no other starts. Waits LibraryLimits::threadStopMilliseconds, then logs and waits on
        without a limit: the thread is never killed. Then releases the jobs still queued or
        handed over, so that the samples they hold go while their pool exists. */
    void stop();

    int getNumQueuedJobs() const;
    hrbControllableAPI::ParameterDef& getProgressParameter() const noexcept { return progress.getParameterDef(); }

    void run() override;

private:
    /** Moves the jobs handed over by the audio thread to the front, in the order they came. */
    void takeAudioThreadJobs();
    bool isQueued (const SamplePreparationJob* job) const;

    /** How long to sleep when no job is due: until the first queued job becomes due, at most
        LibraryLimits::preparationIdleMilliseconds. */
    int millisecondsUntilDue (juce::int64 now) const;
    int queuedWork() const;

    /** Sets "jobQueueProgress" from the queue as it is now; call without queueLock. */
    void publishProgress();

    SamplePoolManager& pool;

    juce::CriticalSection queueLock;
    std::vector<SamplePreparationJob::Ptr> jobs; // guarded by queueLock
    int totalWork = 1; // guarded by queueLock

    juce::CriticalSection progressLock;
    hrbControllableHandle::IntParamDefHandle progress { "jobQueueProgress" };

    // Single-producer ring from the audio thread: each slot holds one counted reference.
    juce::AbstractFifo handOver { LibraryLimits::audioThreadJobCapacity + 1 }; // holds one item less than its size
    std::array<SamplePreparationJob*, LibraryLimits::audioThreadJobCapacity + 1> handedOver {};
};
