#include "player/master/TriggerSyncMasterEvent.h"
#include "tests/player/master/RealtimeMasterFixture.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace
{
using MasterChainAllocations = vendril::test::RealtimeMasterFixture;

TEST_F (MasterChainAllocations, BlocksWithTriggersSyncsFlushesAndCommitsAllocateNothing)
{
    path ("master.masterBpm").getValue()->setFromDouble (120.0);
    path ("master.outputBpm").getValue()->setFromDouble (100.0);
    auto& mode = path ("master.triggerPlayMode");
    mode.getValue()->setFromBool (true);

    const int slots[] = { 2, 5, 9 };
    for (int slot : slots)
        playConstantSample (slot, 0.2f);

    for (int block = 0; block < 64; ++block)
    {
        engine->trigger (slots[block % 3], block % 2 == 0, 1.0f);
        renderBlock();
    }

    const int syncsBefore = engine->getMasterChain().getTriggerSync().getEvent().getSyncCount();
    std::size_t allocations = 0;
    int commits = 0, triggersWithReadAhead = 0, bypassesWithReadAhead = 0;
    auto& readAhead = *readAheadParameter().getValue();
    auto& stretcher = engine->getMasterChain().getTimeStretchSource();

    // The schedule below changes the tempo and commits every 400 blocks and toggles the play mode
    // every 1000; 6000 blocks take it round one and a half times, with three toggles (blocks 500,
    // 2500 and 4500) while the stretcher is bypassed.
    for (int block = 0; block < 6000; ++block)
    {
        // The rules run on this thread between blocks, as they would on the message thread; the
        // loop work they hand over runs inside the counted block.
        if (block % 400 == 200)
        {
            path ("master.outputBpm").getValue()->setFromDouble (block % 800 == 200 ? 110.0 : 100.0);
            path ("master.renderTrigger").getValue()->setFromBool (true);
            path ("master.outputBpm").getValue()->setFromDouble (block % 800 == 200 ? 100.0 : 110.0);
            ++commits;
        }

        // Back at the master tempo, the stretcher goes over to its bypass.
        if (block % 400 == 100)
            path ("master.outputBpm").getValue()->setFromDouble (path ("master.masterBpm").getValue()->getAsDouble());

        if (block % 1000 == 500)
        {
            mode.getValue()->setFromBool (false);
            mode.getValue()->setFromBool (true);
        }

        bypassesWithReadAhead += stretcher.hasNeutralFactors() && readAhead.getAsDouble() > 0.5 ? 1 : 0;
        vendril::test::ScopedAllocationCount count;

        if (block % 5 == 0)
        {
            triggersWithReadAhead += readAhead.getAsDouble() > 0.5 ? 1 : 0;
            engine->trigger (slots[(block / 5) % 3], (block / 15) % 2 == 0, 1.0f);
        }

        renderBlock();
        allocations += count.count();
    }

    EXPECT_EQ (allocations, 0u);
    EXPECT_GT (engine->getMasterChain().getTriggerSync().getEvent().getSyncCount(), syncsBefore);
    EXPECT_GT (commits, 0);
    EXPECT_GT (triggersWithReadAhead, 10);
    EXPECT_GT (bypassesWithReadAhead, 10);
}
} // namespace
