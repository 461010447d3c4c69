/*
 * Checks that a scope object on the stack counts the heap allocations, bytes and releases of the
 * thread that created it, and that a second kind of scope makes allocations fail. The counting
 * tests read the counter while its scope is still open, so only calls made since it was opened
 * enter the result. Blocks pass through the volatile pointer keptBlock, which the tests share and
 * do not reset, so a test has to store its own block before it frees or checks one.
 */
#include "tests/support/AllocationCounter.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <thread>

namespace
{
using vendril::test::ScopedAllocationCount;

// Kept in a volatile place, so that the compiler cannot drop an allocation and its release.
void* volatile keptBlock = nullptr;

struct CAllocation
{
    const char* name;
    std::function<void*()> allocate;
};

// Googletest finds this through argument-dependent lookup, so it must stay in the namespace of
// CAllocation. A failure then shows the function's name instead of the bytes of the struct.
void PrintTo (const CAllocation& allocation, std::ostream* out) { *out << allocation.name; }

class CAllocationFunctions : public ::testing::TestWithParam<CAllocation>
{
};

// Every entry asks for at least the 100 bytes that the test checks: calloc gets 25 * 4 = 100, and
// aligned_alloc gets 128, a multiple of its alignment of 64. The names also become test name
// suffixes, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (Counter, CAllocationFunctions, ::testing::Values (CAllocation { "malloc", [] { return std::malloc (100); } }, CAllocation { "calloc", [] { return std::calloc (25, 4); } }, CAllocation { "realloc", [] { return std::realloc (nullptr, 100); } }, CAllocation { "memalign", [] { return memalign (64, 100); } }, CAllocation { "aligned_alloc", [] { return std::aligned_alloc (64, 128); } }, CAllocation { "posix_memalign", [] {
                                                                                                                                                                                                                                                                                                                                                                                                                                           void* block = nullptr;
                                                                                                                                                                                                                                                                                                                                                                                                                                           return posix_memalign (&block, 64, 100) == 0 ? block : nullptr;
                                                                                                                                                                                                                                                                                                                                                                                                                                       } }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_P (CAllocationFunctions, AreCountedWithTheirReleaseOnTheCountingThread)
{
    const ScopedAllocationCount counter;
    keptBlock = GetParam().allocate();
    ASSERT_NE (keptBlock, nullptr);
    EXPECT_EQ (counter.count(), 1u);
    EXPECT_GE (counter.bytes(), 100u);

    std::free (keptBlock);
    EXPECT_EQ (counter.releases(), 1u);
}

TEST (AllocationCounter, SeesAJuceArrayGrowAndAReallocMove)
{
    juce::Array<int> numbers;
    const ScopedAllocationCount counter;

    for (int i = 0; i < 1000; ++i)
        numbers.add (i);

    const auto growth = counter.count();
    EXPECT_GE (growth, 1u);
    EXPECT_EQ (numbers.size(), 1000);

    keptBlock = std::malloc (16);
    keptBlock = std::realloc (keptBlock, 1 << 20);
    // The malloc and the realloc add one each, whether or not the block could grow in place.
    EXPECT_EQ (counter.count(), growth + 2);
    std::free (keptBlock);
}

TEST (AllocationCounter, CountsOnlyTheCallingThread)
{
    std::atomic<bool> start { false }, finished { false };
    std::size_t workerCount = 0;

    std::thread worker ([&] {
        const ScopedAllocationCount workerCounter;

        while (! start.load())
            std::this_thread::yield();

        void* volatile block = std::malloc (16);
        std::free (block);
        // A plain variable is enough here: it is written before the worker ends and read only
        // after join, which orders the two accesses.
        workerCount = workerCounter.count();
        finished = true;
    });

    {
        // Opened after the thread was constructed, because constructing a std::thread may itself
        // allocate on this thread. Until the check below, this thread only spins and yields.
        const ScopedAllocationCount counter;
        start = true;

        while (! finished.load())
            std::this_thread::yield();

        EXPECT_EQ (counter.count(), 0u);
    }

    worker.join();
    EXPECT_EQ (workerCount, 1u);
}

TEST (AllocationCounter, FailingAllocationsStillMakeNewThrow)
{
    // Stays in force until the end of the test. operator new reports failure by throwing, so the
    // assignment to keptBlock never takes place.
    const vendril::test::ScopedFailingAllocations failing;
    EXPECT_THROW (keptBlock = ::operator new (16), std::bad_alloc);
}
} // namespace
