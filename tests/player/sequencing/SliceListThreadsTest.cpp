#include "tests/framework/support/AsyncUpdatesFixture.h"
#include "tests/player/support/LoopRig.h"
#include "tests/player/support/LoopTestChain.h"
#include "tests/support/AllocationCounter.h"

#include "framework/lib/notification/DeferredReleaseQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using hrbControllableHandle::FloatParamDefHandle;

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
        listsDeleted = 0;
        listsDeletedOffTheMessageThread = 0;
        SliceList::setDeletionObserver (recordDeletion);

        gain.maximum.set (100.0);
        gainSequencer = new SliceSequencer (gain.getParameter(), loop.queue(), loop.snaps);
        reverseSequencer = new ReverseSliceSequencer (reverse.getParameter(), loop.queue(), loop.snaps, loop.totalLength(), loop.nextReadPosition());

        for (SliceSequencer* sequencer : { gainSequencer.get(), static_cast<SliceSequencer*> (reverseSequencer.get()) })
        {
            sequencer->rebuildEvents();
            loop.loop.sequencers.push_back (sequencer);
        }

        loop.loopParameter ("nextBeginLoop").getValue()->setFromDouble (0.25);
        loop.loopParameter ("nextLoopLength").getValue()->setFromDouble (0.5);
    }

    void TearDown() override
    {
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
    EXPECT_TRUE (vendril::test::pumpMessagesUntil ([] { return hrbControllableLib::DeferredReleaseQueue::getInstance().getNumPending() == 0; }));
    EXPECT_GT (listsDeleted.load(), 100);
    EXPECT_EQ (listsDeletedOffTheMessageThread.load(), 0);
}
} // namespace

namespace
{
using namespace vendril::test;

constexpr int snapGridModes[] = { 4, 8, 16 };

/** The message thread switches a loop's "loopSnapMode", and so rebuilds its "loopSnapTimes",
    while another thread plays or arms the loop. */
class SnapGridThreads : public AsyncUpdatesFixture
{
protected:
    static void switchModes (hrbControllableAPI::Parameter& mode, const std::atomic<int>& looks)
    {
        for (int round = 0; round < 3000 || looks.load() < 1000; ++round)
            mode.getValue()->setFromInt (snapGridModes[round % 3]);
    }
};

// The replace-sample event asks for the next snap time on the audio thread, and arms itself with
// one on the preparation thread: what it gets is a time of the old grid or of the new one.
TEST_F (SnapGridThreads, ASnapTimeLookedUpDuringAModeSwitchIsOnTheOldGridOrTheNew)
{
    LoopRig rig;
    rig.loop->getTimeline().setCurrentTime (0.3);

    std::atomic<bool> stop { false };
    std::atomic<int> looks { 0 }, offGrid { 0 };
    std::thread arming ([&] {
        while (! stop.load())
        {
            // The first time at or after 0.3 of a grid of 4, 8 or 16.
            const double h = rig.loop->getNextSnapTime (false);
            if (h != 0.5 && h != 0.375 && h != 0.3125)
                offGrid.fetch_add (1);
            looks.fetch_add (1);
        }
    });

    switchModes (rig.parameter ("loopSnapMode"), looks);
    stop.store (true);
    arming.join();
    pumpPendingMessages (100);

    EXPECT_EQ (offGrid.load(), 0) << "of " << looks.load();
    rig.set ("loopSnapMode", 8);
    EXPECT_EQ (rig.loop->getNextSnapTime (false), 0.375);
}

// The end-of-loop event writes the next range on the audio thread at every end of a short loop
// while the grid, which is that range's choices, is rebuilt; once the message thread has heard of
// the writes, each value's choice index points at its place in the grid.
TEST_F (SnapGridThreads, TheEndOfLoopEventKeepsOffTheGridAndTheChoicesFollowItsWrites)
{
    LoopTestChain chain (64);
    auto& begin = chain.loopParameter ("beginLoopFraction");

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread render ([&] {
        std::vector<int> positions;
        positions.reserve (LoopTestChain::blockSize);
        while (! stop.load())
        {
            positions.clear();
            chain.render (LoopTestChain::blockSize, positions);
            blocks.fetch_add (1);
        }
    });

    // A begin written directly makes the event write the next range at the next end.
    for (int round = 0; round < 3000 || blocks.load() < 1000; ++round)
    {
        chain.loopParameter ("loopSnapMode").getValue()->setFromInt (snapGridModes[round % 3]);
        begin.getValue()->setFromDouble (round % 2 == 0 ? 0.25 : 0.5);
    }
    stop.store (true);
    render.join();
    pumpPendingMessages (100);

    const auto& grid = *chain.loopParameter ("loopSnapTimes").getValueList();
    for (const char* name : { "nextBeginLoop", "nextLoopLength", "nextEndLoop" })
    {
        const auto& value = *chain.loopParameter (name).getValue();
        int expected = -1;
        for (int i = 0; i < grid.size() && expected < 0; ++i)
            expected = grid.get (i)->getAsDouble() == value.getAsDouble() ? i : -1;
        EXPECT_EQ (value.getChoiceIndex(), expected) << name << " " << value.getAsDouble();
    }
}
} // namespace
