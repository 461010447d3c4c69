/*
 * Keeps preparation jobs in a locked list and runs them on one thread, which loops through
 * draining the audio thread's ring, picking a due job, executing it, calling its callback and
 * unqueueing it. Other threads add to the list directly and wake the loop, while the audio thread
 * only writes to the ring. Each queue change is followed by a progress update computed from the
 * list and the running work total. Stopping ends the loop first and only then releases whatever is
 * left in the ring and the list.
 */
#include "library/samples/SamplePreparationThread.h"

#include "framework/lib/logging/CategoryLogger.h"

#include <algorithm>

namespace
{
const CategoryLogger& logger()
{
    static const CategoryLogger instance ("SamplePreparationThread");
    return instance;
}
} // namespace

SamplePreparationThread::SamplePreparationThread (SamplePoolManager& owningPool)
    : juce::Thread ("VendrilSamplePreparer"), pool (owningPool)
{
    progress.minimum.set (0);
    progress.maximum.set (1);
    progress.value.set (1);
    addParameter (&progress.getParameterDef(), true);
    jobs.reserve (LibraryLimits::reservedQueuedJobs);
}

SamplePreparationThread::~SamplePreparationThread()
{
    stop();
}

void SamplePreparationThread::stop()
{
    signalThreadShouldExit();
    // Wakes the loop if it is sleeping between jobs, so it sees the exit request at once.
    notify();
    if (! waitForThreadToExit (LibraryLimits::threadStopMilliseconds))
    {
        logger().log (CategoryLogger::warn, "The running job has not finished yet; waiting for it.");
        waitForThreadToExit (-1);
    }

    // The thread has ended, so nothing else reads the ring now. A second call finds the ring and
    // the list empty.
    int start1, size1, start2, size2;
    handOver.prepareToRead (handOver.getNumReady(), start1, size1, start2, size2);
    for (int i = 0; i < size1 + size2; ++i)
        handedOver[static_cast<size_t> (i < size1 ? start1 + i : start2 + i - size1)]->decReferenceCount();
    handOver.finishedRead (size1 + size2);

    // Swapped out under the lock but released after it, so job destructors never run while
    // queueLock is held.
    std::vector<SamplePreparationJob::Ptr> remaining;
    {
        const juce::ScopedLock hold (queueLock);
        remaining.swap (jobs);
        totalWork = 1;
    }
    remaining.clear();
    publishProgress();
}

void SamplePreparationThread::addJob (SamplePreparationJob::Ptr job, bool toFront)
{
    if (job == nullptr)
        return;

    {
        const juce::ScopedLock hold (queueLock);
        if (isQueued (job.get()))
            return;

        // Counted once here and summed again by queuedWork, so a job's work amount must not change
        // while it is queued.
        totalWork += job->getWorkAmount();
        jobs.insert (toFront ? jobs.begin() : jobs.end(), std::move (job));
    }

    publishProgress();
    notify();
}

bool SamplePreparationThread::addJobFromAudioThread (SamplePreparationJob* job) noexcept
{
    if (job == nullptr)
        return false;

    int start1, size1, start2, size2;
    handOver.prepareToWrite (1, start1, size1, start2, size2);
    if (size1 + size2 == 0)
        return false;

    // The reference is taken before finishedWrite makes the slot visible; otherwise the reader
    // could release the job first. The thread is not woken, so an idle one finds the job on its
    // next pass.
    job->incReferenceCount();
    handedOver[static_cast<size_t> (size1 > 0 ? start1 : start2)] = job;
    handOver.finishedWrite (1);
    return true;
}

void SamplePreparationThread::takeAudioThreadJobs()
{
    const int ready = handOver.getNumReady();
    if (ready == 0)
        return;

    int start1, size1, start2, size2;
    handOver.prepareToRead (ready, start1, size1, start2, size2);
    std::vector<SamplePreparationJob::Ptr> arrived;
    arrived.reserve (static_cast<size_t> (ready));
    for (int i = 0; i < size1 + size2; ++i)
    {
        // The ready slots may wrap round the ring: with start1 3, size1 2, start2 0 and size2 1, i
        // = 0, 1, 2 reads slots 3, 4, 0.
        auto* job = handedOver[static_cast<size_t> (i < size1 ? start1 + i : start2 + i - size1)];
        arrived.emplace_back (job);
        job->decReferenceCount(); // the ring's reference; the Ptr above holds one of its own
    }
    handOver.finishedRead (size1 + size2);

    {
        const juce::ScopedLock hold (queueLock);
        auto position = jobs.begin();
        for (auto& job : arrived)
        {
            if (isQueued (job.get()))
                continue;

            totalWork += job->getWorkAmount();
            // Moving past each inserted job keeps arrival order: A then B handed over before a
            // queued X gives A, B, X. The iterator comes from insert because the old one may be
            // invalid.
            position = jobs.insert (position, std::move (job)) + 1;
        }
    }

    publishProgress();
}

void SamplePreparationThread::removeJob (const SamplePreparationJob::Ptr& job)
{
    SamplePreparationJob::Ptr removed; // released after the lock is left
    {
        const juce::ScopedLock hold (queueLock);
        const auto found = std::find (jobs.begin(), jobs.end(), job);
        if (found == jobs.end())
            return;

        removed = std::move (*found);
        jobs.erase (found);
        // The total shrinks only when the queue empties. Two jobs of 20 give a total of 41, and
        // removing the first shows 21 of 41.
        if (jobs.empty())
            totalWork = 1;
    }

    publishProgress();
}

SamplePreparationJob::Ptr SamplePreparationThread::nextJob (juce::int64 now)
{
    const juce::ScopedLock hold (queueLock);
    for (const auto& job : jobs)
        if (job->getEarliestStart() < now)
            return job;

    return nullptr;
}

int SamplePreparationThread::millisecondsUntilDue (juce::int64 now) const
{
    // A job becomes due in the millisecond after its earliest start; waking then rather than a
    // whole idle pause later keeps a chain of jobs that queue each other moving.
    juce::int64 pause = LibraryLimits::preparationIdleMilliseconds;
    const juce::ScopedLock hold (queueLock);
    for (const auto& job : jobs)
        pause = std::min (pause, job->getEarliestStart() + 1 - now);

    // At least 1, because a due job may have been queued since nextJob looked, and a negative
    // timeout would wait without end. A start equal to now also gives 1.
    return static_cast<int> (std::max<juce::int64> (pause, 1));
}

int SamplePreparationThread::getNumQueuedJobs() const
{
    const juce::ScopedLock hold (queueLock);
    return static_cast<int> (jobs.size());
}

// The caller holds queueLock.
bool SamplePreparationThread::isQueued (const SamplePreparationJob* job) const
{
    return std::any_of (jobs.begin(), jobs.end(), [job] (const auto& queued) { return queued.get() == job; });
}

int SamplePreparationThread::queuedWork() const
{
    int work = 0;
    for (const auto& job : jobs)
        work += job->getWorkAmount();

    return work;
}

void SamplePreparationThread::publishProgress()
{
    // Publishing is serialised and always reads the queue afresh, so the last publisher leaves
    // the current state, whatever the order in which threads got here.
    const juce::ScopedLock publishing (progressLock);
    int maximum, done;
    {
        // Taken inside progressLock, so calling this with queueLock held could deadlock against
        // another publisher.
        const juce::ScopedLock hold (queueLock);
        maximum = totalWork;
        done = totalWork - queuedWork();
    }
    progress.maximum.set (maximum);
    progress.value.set (done);
}

void SamplePreparationThread::run()
{
    while (! threadShouldExit())
    {
        takeAudioThreadJobs();
        const auto now = juce::Time::currentTimeMillis();
        auto job = nextJob (now);
        if (job == nullptr)
        {
            wait (millisecondsUntilDue (now));
            continue;
        }

        try
        {
            job->execute (pool);
        }
        catch (const std::bad_alloc&)
        {
            // The callback below still runs and receives a null sample with this code.
            job->fail (SampleJobResult::tooLarge, "There is not enough memory to prepare the sample.");
            logger().log (CategoryLogger::error, "A job ran out of memory.");
        }

        // Read only after execute, since a job may drop its callback while it runs.
        if (auto* callback = job->getCallback())
        {
            try
            {
                callback->jobFinished (job->getPreparedSample(), job->getResult());
            }
            catch (const std::bad_alloc&)
            {
                logger().log (CategoryLogger::error, "A job's callback ran out of memory.");
            }
        }

        removeJob (job);
    }
}
