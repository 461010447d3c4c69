/*
 * Provokes two races between the manager's preparation thread and other threads. One test deletes
 * the library right after detaching it, while a look-up is still inside it; the other drops
 * samples on four threads while a job on the preparation thread keeps finding them by key.
 */
#include "tests/library/support/EmptySampleLibrary.h"
#include "tests/library/support/SamplePoolSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace
{
using namespace vendril::test;

// Lives outside the library because it is read after the object is gone, when a member could no
// longer be read.
std::atomic<bool> libraryDeleted { false };

/** A library that takes its time to look a soundbank up and aborts the process when it is used
    after its deletion. */
class SlowLibrary : public EmptySampleLibrary
{
public:
    SlowLibrary() { libraryDeleted = false; }
    ~SlowLibrary() override { libraryDeleted = true; }

    VendrilSoundbank::Ptr getSoundbankByTitle (const juce::String&) override
    {
        if (libraryDeleted)
            std::abort();
        // Set before the sleep, so the test can detach while this call is under way. The check
        // after the sleep catches a deletion during those 300 ms.
        asked = true;
        juce::Thread::sleep (300);
        if (libraryDeleted)
            std::abort();
        return nullptr;
    }

    std::atomic<bool> asked { false };
};

class SampleManagerThreads : public SamplePoolFixture
{
};

TEST_F (SampleManagerThreads, DetachingTheLibraryWaitsForAStreamRequestAndNoJobReachesItAfterwards)
{
    auto library = std::make_unique<SlowLibrary>();
    VendrilSampleManager manager (library.get(), makeSettings());
    const juce::ReferenceCountedObjectPtr<SpyRenderJob> spy (new SpyRenderJob ("settings"));

    manager.requestSample ("vendril:Bank/a.wav", spy, nullptr);
    ASSERT_TRUE (waitFor ([&] { return library->asked.load(); }));
    // Must not return before the running call has left the library, which is deleted on the next
    // line.
    manager.detachLibrary();
    library.reset();

    // The look-up and the load that follows it find no library and end as "not found".
    EXPECT_TRUE (waitFor ([&] { return spy->getRuns() == 1; }));
    ASSERT_EQ (spy->getInstalls().size(), 1u);
    EXPECT_EQ (spy->getInstalls()[0].result, SampleJobResult::notFound);

    const juce::ReferenceCountedObjectPtr<SpyRenderJob> later (new SpyRenderJob ("settings"));
    manager.requestSample ("vendril:Bank/b.wav", later, nullptr);
    EXPECT_TRUE (waitFor ([&] { return later->getRuns() == 1; }));
    EXPECT_EQ (later->getInstalls().at (0).result, SampleJobResult::notFound);
}

TEST_F (SampleManagerThreads, LookUpsRacingWithLastReleasesNeverReviveADyingSample)
{
    constexpr int threads = 4, rounds = 3000, length = 64;
    VendrilSampleManager manager (nullptr, makeSettings());
    const juce::StringArray keys { "key0", "key1", "key2", "key3" };
    std::atomic<bool> done { false };
    std::atomic<int> found { 0 }, wrong { 0 };

    const SamplePreparationJob::Ptr lookups = new FunctionJob ([&] {
        while (! done)
            for (const auto& key : keys)
                if (auto sample = manager.findSample (key).sample)
                {
                    // The ramp starts at 0 and rises by 1, so the last of its 64 samples is 63. A
                    // wrong key, length or last value counts as a sample found while it was being
                    // destroyed.
                    const bool intact = sample->getKey() == key && sample->getForwardBuffer().getNumSamples() == length
                                        && sample->getForwardBuffer().getSample (0, length - 1) == static_cast<float> (length - 1);
                    ++(intact ? found : wrong);
                }
    });
    manager.getPreparationThread().addJob (lookups, false);

    std::vector<std::thread> droppers;
    for (int t = 0; t < threads; ++t)
        droppers.emplace_back ([&, t] {
            for (int i = 0; i < rounds; ++i)
            {
                // The threads step through the four keys from different starts, so samples of one
                // key come and go on several threads.
                auto sample = PreparedSample::create (keys[(t + i) % 4], &manager, makeRamp (1, length));
                std::this_thread::yield();
                sample.reset(); // the last reference goes here, on this thread
            }
        });
    for (auto& dropper : droppers)
        dropper.join();
    // The look-up job loops until this is set. It uses locals by reference that are destroyed
    // before the manager, so the test waits for its end.
    done = true;

    EXPECT_TRUE (waitFor ([&] { return lookups->isFinished(); }));
    EXPECT_EQ (wrong.load(), 0);
    EXPECT_EQ (manager.getNumListedSamples(), 0);
    // Recorded and not checked, since the timing of the threads decides how many look-ups hit.
    RecordProperty ("samplesFound", found.load());
}
} // namespace
