/*
 * Renders a chain on a worker thread and checks that, after a warm-up, ten thousand blocks make no
 * counted allocation.
 */
#include "tests/framework/support/AsyncUpdatesFixture.h"
#include "tests/framework/support/ThreeStageChain.h"
#include "tests/support/AllocationCounter.h"

namespace
{
class ChainRealTime : public vendril::test::AsyncUpdatesFixture
{
};

TEST_F (ChainRealTime, TenThousandBlocksOfAThreeStageChainWithEventsAllocateNothing)
{
    vendril::test::ThreeStageChain loop;
    loop.chain->getControllable()->getParameter ("gain")->getValue()->setFromDouble (0.8);
    loop.chain->getControllable()->getParameter ("detectClipping")->getValue()->setFromBool (true);
    // Starts at 1 so that the test fails if the worker never stores its count.
    std::size_t allocations = 1;

    vendril::test::runOnWorker ([&] {
        // These blocks run before the counter exists, so allocations of the first renders are not
        // counted.
        for (int i = 0; i < 100; ++i)
            loop.renderBlock();

        const vendril::test::ScopedAllocationCount counter;

        for (int i = 0; i < 10000; ++i)
            loop.renderBlock();

        allocations = counter.count();
    });

    EXPECT_EQ (allocations, 0u);
    // Shows that events really fired during the rendering.
    EXPECT_GT (loop.events.getFirst()->fired, 1000);
}
} // namespace
