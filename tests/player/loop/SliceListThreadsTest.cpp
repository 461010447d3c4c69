/*
 * Stress test for slice sequencers that are edited and rendered at the same time. The main thread
 * changes snap modes and slice values and pumps messages while a second thread renders the same
 * short loop block after block. An observer counts deleted slice lists, and separately those
 * deleted away from the message thread. Once the renderer has ended and the release queue has
 * drained, the test expects no allocation on the render thread after its first block and no
 * deletion off the message thread.
 */
#include "tests/framework/helpers/AsyncUpdatesFixture.h"
#include "tests/player/loop/helpers/LoopTestChain.h"
#include "tests/support/AllocationCounter.h"

#include "framework/lib/notification/DeferredReleaseQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using hrbControllableHandle::FloatParamDefHandle;

// Atomic and at namespace scope, because the observer is a plain function without context and
// either thread could end up calling it.
std::atomic<int> listsDeleted { 0 };
std::atomic<int> listsDeletedOffTheMessageThread { 0 };

void recordDeletion()
{
    ++listsDeleted;

    if (! juce::MessageManager::existsAndIsCurrentThread())
        ++listsDeletedOffTheMessageThread;
}

/** The message thread reslices and edits while a render thread plays a short loop whose slice
    events fire and whose end-of-loop event applies the slice values at its begin. */
class SliceListThreads : public vendril::test::AsyncUpdatesFixture
{
protected:
    void SetUp() override
    {
        AsyncUpdatesFixture::SetUp();
        // The counters outlive a single test, so they go back to zero before the observer is
        // installed.
        listsDeleted = 0;
        listsDeletedOffTheMessageThread = 0;
        SliceList::setDeletionObserver (recordDeletion);

        gain.maximum.set (100.0);
        gainSequencer = new SliceSequencer (gain.getParameter(), loop.queue(), loop.snaps);
        reverseSequencer = new ReverseSliceSequencer (reverse.getParameter(), loop.queue(), loop.snaps, loop.totalLength(), loop.nextReadPosition());

        for (SliceSequencer* sequencer : { gainSequencer.get(), static_cast<SliceSequencer*> (reverseSequencer.get()) })
        {
            // The events are built before the sequencer joins the chain, so the first rendered
            // block already finds them.
            sequencer->rebuildEvents();
            loop.loop.sequencers.push_back (sequencer);
        }

        // The next loop runs from 0.25 to 0.75 of the 4410 samples, about 2205 samples, so its end
        // comes round many times during the test.
        loop.loopParameter ("nextBeginLoop").getValue()->setFromDouble (0.25);
        loop.loopParameter ("nextLoopLength").getValue()->setFromDouble (0.5);
    }

    void TearDown() override
    {
        // The chain gives up the sequencers before the fixture drops its references. The pump then
        // lets pending work run while the observer is still installed.
        loop.loop.sequencers.clear();
        gainSequencer = nullptr;
        reverseSequencer = nullptr;
        vendril::test::pumpPendingMessages (100);
        SliceList::setDeletionObserver (nullptr);
        AsyncUpdatesFixture::TearDown();
    }

    /** Reslices both sequencers and writes new per-slice values. */
    void changeSlices (int round)
    {
        static constexpr int modes[] = { 4, 8, 3, 16, 64 };
        // The two sequencers step through the modes two places apart: round 0 sets 4 and 3, round
        // 1 sets 8 and 16.
        const int mode = modes[round % 5];
        gainSequencer->getSnapModeParameter().getValue()->setFromInt (mode);
        reverseSequencer->getSnapModeParameter().getValue()->setFromInt (modes[(round + 2) % 5]);
        auto& gains = *gainSequencer->getSlicesParameter().getValueList();

        for (int i = 0; i < gains.size(); ++i)
            gains.get (i)->setFromDouble ((round + i) % 7 + 1.0);

        auto& flags = *reverseSequencer->getSlicesParameter().getValueList();

        for (int i = 0; i < flags.size(); ++i)
            flags.get (i)->setFromBool ((round + i) % 3 == 0);
    }

    vendril::test::LoopTestChain loop { 4410 };
    FloatParamDefHandle gain { "gain" };
    hrbControllableHandle::BoolParamDefHandle reverse { *hrbControllableLib::ParameterTypes::boolType().createParameter ("reverse") };
    juce::ReferenceCountedObjectPtr<SliceSequencer> gainSequencer;
    juce::ReferenceCountedObjectPtr<ReverseSliceSequencer> reverseSequencer;
};

TEST_F (SliceListThreads, ReslicingWhileRenderingIsSafeAllocatesNothingThereAndFreesListsOnTheMessageThread)
{
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::size_t allocations = 0;
    std::vector<int> positions;
    // Reserved before counting starts; clear() keeps the capacity, so collecting positions adds no
    // allocations of its own.
    positions.reserve (2 * vendril::test::LoopTestChain::blockSize);

    std::thread renderer ([&] {
        // One block first: the chain's first events fire and the first lists are adopted.
        loop.render (vendril::test::LoopTestChain::blockSize, positions);
        const vendril::test::ScopedAllocationCount counter;

        while (! stop.load())
        {
            positions.clear();
            loop.render (vendril::test::LoopTestChain::blockSize, positions);
            ++blocks;
            // About ten times faster than real time, as a host's audio thread renders.
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        allocations = counter.count();
    });

    const auto end = juce::Time::getMillisecondCounter() + 3000;

    for (int round = 0; juce::Time::getMillisecondCounter() < end; ++round)
    {
        changeSlices (round);
        vendril::test::pumpPendingMessages (2);
    }

    stop = true;
    renderer.join();

    EXPECT_EQ (allocations, 0u);
    EXPECT_GT (blocks.load(), 500);
    // Lists may still be queued when the renderer ends, so the queue has to drain before the
    // deletion counts are final.
    EXPECT_TRUE (vendril::test::pumpMessagesUntil ([] { return hrbControllableLib::DeferredReleaseQueue::getInstance().getNumPending() == 0; }));
    EXPECT_GT (listsDeleted.load(), 100);
    EXPECT_EQ (listsDeletedOffTheMessageThread.load(), 0);
}
} // namespace
