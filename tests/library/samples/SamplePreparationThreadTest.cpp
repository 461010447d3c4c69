/*
 * Checks which job the preparation thread picks, when, and what happens to jobs that cannot run.
 * The JobQueue tests call addJob, nextJob and removeJob themselves on a queue without a running
 * thread and pass the time in, so they need no waiting. The JobRunner tests use the manager's live
 * thread; their jobs write to the fixture under a lock or through atomics, and waitFor bridges the
 * two threads.
 */
#include "tests/library/support/SamplePoolSupport.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace
{
using namespace vendril::test;

/** A queue that no thread runs (the manager's own thread runs beside it, untouched), so that the
    test alone decides what happens. */
class JobQueue : public SamplePoolFixture
{
protected:
    // The queue refers to the manager, which is therefore declared first and destroyed last.
    JobQueue() : manager (nullptr, makeSettings()), queue (new SamplePreparationThread (manager)) {}

    SamplePreparationJob::Ptr makeJob (int work = SampleJobWork::library)
    {
        return new FunctionJob ([] {}, work);
    }

    /** The queued jobs in order, as nextJob sees them when each is due and removed in turn. */
    std::vector<SamplePreparationJob*> drain()
    {
        std::vector<SamplePreparationJob*> order;
        // A job made just now is not due within its own millisecond; a time one second ahead makes
        // the fresh jobs due.
        const auto later = juce::Time::currentTimeMillis() + 1000;
        while (auto job = queue->nextJob (later))
        {
            order.push_back (job.get());
            // nextJob leaves the job in the queue, so without this line the loop would get the
            // same job for ever.
            queue->removeJob (job);
        }
        return order;
    }

    // The pair is the value and then the maximum, so (301, 321) means 301 of 321.
    std::pair<int, int> progress() const
    {
        const hrbControllableHandle::IntParamDefHandle handle (queue->getProgressParameter());
        return { handle.value.get(), handle.maximum.get() };
    }

    VendrilSampleManager manager;
    SamplePreparationThread::Ptr queue;
};

TEST_F (JobQueue, AddingAQueuedJobAgainChangesNothingAndFrontInsertionGoesFirst)
{
    const auto a = makeJob(), b = makeJob(), c = makeJob();
    queue->addJob (a, false);
    queue->addJob (b, false);
    const auto before = progress();
    queue->addJob (a, false);
    // Asking for the front does not move a job that is already queued, nor count its work twice.
    queue->addJob (a, true);
    EXPECT_EQ (progress(), before);
    EXPECT_EQ (queue->getNumQueuedJobs(), 2);

    queue->addJob (c, true);
    EXPECT_EQ (drain(), (std::vector<SamplePreparationJob*> { c.get(), a.get(), b.get() }));
}

// Both numbers start at 1. A render job adds 300 to the maximum and a library job 20, hence 301
// and then 321. Removing the render job moves the value to 1 + 300 = 301 and leaves the maximum
// alone; when the last job goes, both fall back to 1 instead of staying at 321.
TEST_F (JobQueue, ProgressCountsQueuedWorkAndReturnsToOneOfOneWhenEmpty)
{
    EXPECT_EQ (progress(), std::make_pair (1, 1));

    const auto render = makeJob (SampleJobWork::render);
    queue->addJob (render, false);
    EXPECT_EQ (progress(), std::make_pair (1, 301));

    const auto load = makeJob();
    queue->addJob (load, false);
    EXPECT_EQ (progress(), std::make_pair (1, 321));
    queue->removeJob (render);
    EXPECT_EQ (progress(), std::make_pair (301, 321));

    queue->removeJob (load);
    EXPECT_EQ (progress(), std::make_pair (1, 1));
}

TEST_F (JobQueue, AJobIsDueOnlyAfterItsStartMillisecondAndAFutureJobDoesNotBlockOthers)
{
    const auto job = makeJob();
    const auto start = job->getEarliestStart();
    queue->addJob (job, false);
    EXPECT_EQ (queue->nextJob (start), nullptr) << "not within the millisecond it was made";
    EXPECT_EQ (queue->nextJob (start + 1), job);

    const auto delayed = makeJob();
    delayed->setEarliestStart (start + 2000);
    queue->removeJob (job);
    // The delayed job now stands in front of the other. At start + 1 nextJob has to pass over it,
    // at start + 1999 it is alone and not yet due, and at start + 2001 it is handed out.
    queue->addJob (delayed, false);
    queue->addJob (job, false);
    EXPECT_EQ (queue->nextJob (start + 1), job);
    queue->removeJob (job);
    EXPECT_EQ (queue->nextJob (start + 1999), nullptr);
    EXPECT_EQ (queue->nextJob (start + 2001), delayed);
}

TEST_F (JobQueue, AudioThreadHandOverAllocatesNothingAndRefusesWhenFull)
{
    std::vector<SamplePreparationJob::Ptr> jobs;
    // One job more than fits, made before the counting starts because making them allocates. No
    // thread empties this queue, so the last job is sure to meet a full one.
    for (int i = 0; i <= LibraryLimits::audioThreadJobCapacity; ++i)
        jobs.push_back (makeJob (SampleJobWork::release));

    {
        const ScopedAllocationCount allocations;
        for (int i = 0; i < LibraryLimits::audioThreadJobCapacity; ++i)
            EXPECT_TRUE (queue->addJobFromAudioThread (jobs[(size_t) i].get()));
        EXPECT_FALSE (queue->addJobFromAudioThread (jobs.back().get()));
        EXPECT_EQ (allocations.count(), 0u);
    }
    // One reference is the vector's own; a second one belongs to the queue, which took the raw
    // pointer.
    EXPECT_EQ (jobs.back()->getReferenceCount(), 1) << "a refused job is not taken";
    EXPECT_EQ (jobs.front()->getReferenceCount(), 2) << "a handed-over job is held";
}

/** The jobs below run on the manager's own thread. */
class JobRunner : public SamplePoolFixture
{
protected:
    // Runs on the manager's thread while the test reads the list through getOrder, so both take
    // the lock. The managers are locals of the tests and are gone before these members are.
    void record (const juce::String& name)
    {
        const std::lock_guard<std::mutex> hold (lock);
        order.add (name);
    }

    juce::StringArray getOrder() const
    {
        const std::lock_guard<std::mutex> hold (lock);
        return order;
    }

    /** A job that notes its name when it runs; due at once (made long ago), so that the order
        does not hang on the millisecond in which it was made. */
    SamplePreparationJob::Ptr recorder (const juce::String& name)
    {
        SamplePreparationJob::Ptr job = new FunctionJob ([this, name] { record (name); });
        job->setEarliestStart (0);
        return job;
    }

    /** A job that runs until released. */
    SamplePreparationJob::Ptr blocker()
    {
        // The test waits for blockerRunning and later sets releaseBlocker. The limit of 10 seconds
        // lets the thread end even if a failed assertion leaves the test before the release.
        return new FunctionJob ([this] {
            blockerRunning = true;
            waitFor ([this] { return releaseBlocker.load(); }, 10000);
        });
    }

    mutable std::mutex lock;
    juce::StringArray order;
    std::atomic<bool> blockerRunning { false }, releaseBlocker { false };
};

TEST_F (JobRunner, AudioThreadJobsRunBeforeTheQueuedOnesInTheOrderTheyCame)
{
    VendrilSampleManager manager (nullptr, makeSettings());
    auto& thread = manager.getPreparationThread();
    thread.addJob (blocker(), false);
    // Once the thread is inside the blocker, the four jobs pile up behind it. Without this wait
    // "queued 1" could run before the audio jobs have arrived, and the order would prove nothing.
    ASSERT_TRUE (waitFor ([this] { return blockerRunning.load(); }));

    thread.addJob (recorder ("queued 1"), false);
    thread.addJob (recorder ("queued 2"), false);
    const auto first = recorder ("audio 1"), second = recorder ("audio 2");
    {
        const ScopedAllocationCount allocations;
        EXPECT_TRUE (thread.addJobFromAudioThread (first.get()));
        EXPECT_TRUE (thread.addJobFromAudioThread (second.get()));
        EXPECT_EQ (allocations.count(), 0u);
    }
    releaseBlocker = true;

    EXPECT_TRUE (waitFor ([this] { return getOrder().size() == 4; }));
    EXPECT_EQ (getOrder().joinIntoString (", "), "audio 1, audio 2, queued 1, queued 2");
}

TEST_F (JobRunner, ADelayedJobLetsTheOthersRunAndRunsAboutTwoSecondsLater)
{
    VendrilSampleManager manager (nullptr, makeSettings());
    std::atomic<juce::int64> ranAt { 0 };
    const SamplePreparationJob::Ptr delayed = new FunctionJob ([&] { ranAt = juce::Time::currentTimeMillis(); });
    const auto start = juce::Time::currentTimeMillis();
    delayed->setEarliestStart (start + 2000);

    manager.getPreparationThread().addJob (delayed, false);
    manager.getPreparationThread().addJob (recorder ("behind"), false);
    // The limit of 1500 ms lies below the delay of 2000 ms, so "behind" has to overtake the
    // delayed job and cannot merely follow it.
    EXPECT_TRUE (waitFor ([this] { return getOrder().size() == 1; }, 1500));
    EXPECT_EQ (ranAt.load(), 0);

    EXPECT_TRUE (waitFor ([&] { return ranAt.load() != 0; }, 5000));
    EXPECT_GE (ranAt.load() - start, 2000);
    EXPECT_LT (ranAt.load() - start, 3000);
}

TEST_F (JobRunner, ARunningJobThatAddsItselfAgainRunsOnceAndItsCallbackIsTold)
{
    VendrilSampleManager manager (nullptr, makeSettings());
    RecordingCallback callback;
    std::atomic<int> runs { 0 };
    SamplePreparationJob::Ptr job;
    // The lambda takes job by reference, because the pointer is still null when the lambda is made
    // and gets its value afterwards.
    job = new FunctionJob ([&] {
        ++runs;
        manager.getPreparationThread().addJob (job, true);
    },
                           SampleJobWork::library, &callback);

    manager.getPreparationThread().addJob (job, false);
    EXPECT_TRUE (waitFor ([&] { return callback.getCalls().size() == 1; }));
    EXPECT_TRUE (waitFor ([&] { return manager.getPreparationThread().getNumQueuedJobs() == 0; }));
    // Gives a wrongly queued second run time to show before the runs are counted.
    juce::Thread::sleep (250);
    EXPECT_EQ (runs.load(), 1);
    EXPECT_TRUE (job->isFinished());
    EXPECT_EQ (callback.getCalls().at (0).result, SampleJobResult::done);
    job = nullptr;
}

TEST_F (JobRunner, AJobThatRunsOutOfMemoryEndsWithResultFourAndTheNextJobRuns)
{
    VendrilSampleManager manager (nullptr, makeSettings());
    RecordingCallback callback;
    // An exception thrown by a job must not end the thread. It is turned into the result tooLarge
    // with an error text, and the callback hears of it as it would of any other end.
    const SamplePreparationJob::Ptr hungry = new FunctionJob ([] { throw std::bad_alloc(); }, SampleJobWork::library, &callback);

    hungry->setEarliestStart (0);
    manager.getPreparationThread().addJob (hungry, false);
    manager.getPreparationThread().addJob (recorder ("next"), false);
    // One thread runs the jobs in turn, so once "next" has run the failed job is over and its
    // callback can be checked without another wait.
    EXPECT_TRUE (waitFor ([this] { return getOrder().size() == 1; }));
    ASSERT_EQ (callback.getCalls().size(), 1u);
    EXPECT_EQ (callback.getCalls()[0].result, SampleJobResult::tooLarge);
    EXPECT_EQ (hungry->getResult(), SampleJobResult::tooLarge);
    EXPECT_TRUE (hungry->getErrorText().isNotEmpty());
}

TEST_F (JobRunner, DestroyingTheManagerFinishesTheRunningJobAndRunsNoOther)
{
    auto manager = std::make_unique<VendrilSampleManager> (nullptr, makeSettings());
    RecordingCallback callback;
    const SamplePreparationJob::Ptr running = new FunctionJob ([this] {
        blockerRunning = true;
        juce::Thread::sleep (300);
        record ("running");
    },
                                                               SampleJobWork::library, &callback);
    running->setEarliestStart (0);
    const auto queued = recorder ("queued");

    manager->getPreparationThread().addJob (running, false);
    manager->getPreparationThread().addJob (queued, false);
    // The job must be running before the manager goes, or it might be dropped like the one behind
    // it.
    ASSERT_TRUE (waitFor ([this] { return blockerRunning.load(); }));
    // Returns after the running job has slept its 300 ms, noted its name and told its callback.
    // The job behind it is released without a run, which leaves the test's own reference as the
    // last.
    manager.reset();

    EXPECT_EQ (getOrder().joinIntoString (", "), "running");
    EXPECT_EQ (callback.getCalls().size(), 1u);
    EXPECT_FALSE (queued->isFinished());
    EXPECT_EQ (queued->getReferenceCount(), 1) << "the queue let it go";
}
} // namespace
