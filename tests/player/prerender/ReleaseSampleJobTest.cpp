/*
 * Checks the job that takes over a sample nobody else needs, stores it in the cache and frees it.
 * Most tests call run directly on the test thread, so the result can be examined at once. A job
 * holds one sample at a time: takeSample fills it, and run or giveBack makes it free again. The
 * last test also uses the real preparation thread, blocked by a holding job, to pin down when the
 * job leaves the queue.
 */
#include "player/prerender/ReleaseSampleJob.h"
#include "library/cache/SampleCacheKey.h"
#include "tests/player/support/SampleLoopFixture.h"

#include <gtest/gtest.h>

namespace
{
using namespace vendril::test;

/** Holds the preparation thread until it is let go. */
class HoldingJob final : public SamplePreparationJob
{
public:
    int run (SamplePoolManager&) override
    {
        started.signal();
        // A timeout of -1 waits without limit, so a test that starts this job has to signal
        // release or the thread never continues.
        release.wait (-1);
        return SampleJobResult::done;
    }

    int getWorkAmount() const override { return SampleJobWork::library; }

    juce::WaitableEvent started, release;
};

class ReleaseJob : public ::testing::Test
{
protected:
    PreparedSample::Ptr makeSample (const juce::String& name)
    {
        juce::AudioBuffer<float> audio (2, 256);
        audio.clear();
        return PreparedSample::create (makeSampleCacheKey (name, "settings"), engine.manager.get(), std::move (audio));
    }

    SamplePreparationThread& thread() { return engine.manager->getPreparationThread(); }

    // Declared before the job, which is constructed with this engine's preparation thread.
    SampleEngineFixture engine;
    ReleaseSampleJob::Ptr job { new ReleaseSampleJob (engine.manager->getPreparationThread()) };
};

TEST_F (ReleaseJob, StoresOnlyASampleItHoldsAlone)
{
    auto alone = makeSample ("alone.wav");
    const auto aloneKey = alone->getKey();
    // takeSample moves the reference out of the caller's variable. Were a copy left behind, the
    // job would not be the sole holder and would store nothing.
    ASSERT_TRUE (job->takeSample (alone));
    EXPECT_EQ (alone, nullptr);
    job->run (*engine.manager);
    EXPECT_TRUE (engine.manager->getCacheFile (aloneKey).existsAsFile());
    EXPECT_FALSE (engine.manager->isAvailable (aloneKey, false)) << "freed by the run";

    const auto shared = makeSample ("shared.wav");
    // A second reference to the same sample. The job takes this one while shared keeps the other,
    // so the run must leave the sample in the pool and write no file.
    auto handed = shared;
    ASSERT_TRUE (job->takeSample (handed));
    job->run (*engine.manager);
    EXPECT_FALSE (engine.manager->getCacheFile (shared->getKey()).existsAsFile());
    EXPECT_TRUE (engine.manager->isAvailable (shared->getKey(), false));
}

TEST_F (ReleaseJob, ATakenJobRefusesAnotherSampleUntilItHasRun)
{
    auto first = makeSample ("first.wav");
    auto second = makeSample ("second.wav");
    ASSERT_TRUE (job->takeSample (first));
    EXPECT_FALSE (job->takeSample (second));
    EXPECT_NE (second, nullptr) << "left where it was";
    EXPECT_FALSE (job->isFree());

    // Hands the sample back without a run, which also makes the job free for another one.
    job->giveBack (first);
    EXPECT_NE (first, nullptr);
    EXPECT_TRUE (job->isFree());
}

TEST_F (ReleaseJob, AJobThatHasRunIsQueuedAgainAtOnce)
{
    juce::ReferenceCountedObjectPtr<HoldingJob> holder (new HoldingJob());
    thread().addJob (holder, true);
    // Once the holder is running, the thread can take nothing else, so the queue counts below
    // cannot change by themselves.
    ASSERT_TRUE (holder->started.wait (5000));

    // Queued behind the holder, the job runs (here, as the thread would) and is handed over again
    // before the thread has moved on: it must be queued again, not found still queued and dropped.
    auto first = makeSample ("first.wav");
    ASSERT_TRUE (job->takeSample (first));
    thread().addJob (job, true);
    const int queued = thread().getNumQueuedJobs();
    job->run (*engine.manager);
    // The run itself takes the job off the queue. If it stayed listed until the thread reached it,
    // the second addJob would find it there and the second sample would never be handled.
    EXPECT_EQ (thread().getNumQueuedJobs(), queued - 1);

    auto second = makeSample ("second.wav");
    const auto secondKey = second->getKey();
    ASSERT_TRUE (job->takeSample (second));
    thread().addJob (job, true);
    EXPECT_EQ (thread().getNumQueuedJobs(), queued);

    holder->release.signal();
    // The thread now works through the queue. The job becoming free is the sign that its run with
    // the second sample is over.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return job->isFree(); }));
    EXPECT_FALSE (engine.manager->isAvailable (secondKey, false));
    EXPECT_TRUE (engine.manager->getCacheFile (secondKey).existsAsFile());
}
} // namespace
