/*
 * Checks that writing values on a worker thread allocates no memory, even while the changes are
 * passed to a synchronous listener and queued for an asynchronous one. The counts checked
 * afterwards prove that those paths were really taken.
 */
#include "tests/framework/support/AsyncUpdatesFixture.h"
#include "tests/support/AllocationCounter.h"

#include <atomic>

namespace
{
using namespace hrbControllableAPI;
using hrbControllableLib::ParameterTypes;
using vendril::test::runOnWorker;

class RealTimeSafety : public vendril::test::AsyncUpdatesFixture
{
};

/** Counts calls and does nothing else, so that only the framework's own allocations count. */
struct CountingListener final : public ParameterChangeListener
{
    void parameterChanged (ParameterPtr) override { ++calls; }
    std::atomic<int> calls { 0 };
};

TEST_F (RealTimeSafety, WritesOffTheMessageThreadNeverAllocate)
{
    auto gain = ParameterTypes::floatType().createParameter ("gain");
    auto steps = ParameterTypes::intType().createParameter ("steps");
    steps->getMinimum()->setFromInt (0);
    // The writes go up to 1000. A lower limit would clamp the last ones to equal values, which
    // queue nothing.
    steps->getMaximum()->setFromInt (1000);
    CountingListener synchronous, asynchronous;
    gain->addListener (&synchronous, true);
    gain->addListener (&asynchronous, false);
    steps->addListener (&asynchronous, false);
    // Starts at 1 so that the test fails if the worker never stores its count.
    std::size_t allocations = 1;

    runOnWorker ([&] {
        // Created inside the worker's function, so that starting the thread stays out of the
        // count.
        const vendril::test::ScopedAllocationCount counter;

        for (int i = 1; i <= 1000; ++i)
        {
            gain->getValue()->setFromDouble (i * 0.001);
            steps->getValue()->setFromInt (i);
        }

        allocations = counter.count();
    });

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (synchronous.calls.load(), 1000);
    EXPECT_EQ (ParameterTypes::floatType().getNumQueued(), 1000);
    EXPECT_EQ (ParameterTypes::intType().getNumQueued(), 1000);

    gain->removeListener (&synchronous, true);
    gain->removeListener (&asynchronous, false);
    steps->removeListener (&asynchronous, false);
}
} // namespace
