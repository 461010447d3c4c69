/*
 * Replaces the global operator new and delete, and counts a thread's allocations while an
 * AllocationCounter is alive on it.
 */
#include "tests/framework/helpers/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
// A depth instead of a flag, so the end of a nested counter leaves the outer one counting.
thread_local int armedDepth = 0;
thread_local std::size_t allocations = 0;

void* countedAllocation (std::size_t size)
{
    if (armedDepth > 0)
        ++allocations;

    // malloc (0) may return null, which would look like a failure here.
    if (void* block = std::malloc (size == 0 ? 1 : size))
        return block;

    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return countedAllocation (size); }
void* operator new[] (std::size_t size) { return countedAllocation (size); }
void operator delete (void* block) noexcept { std::free (block); }
void operator delete[] (void* block) noexcept { std::free (block); }
void operator delete (void* block, std::size_t) noexcept { std::free (block); }
void operator delete[] (void* block, std::size_t) noexcept { std::free (block); }

namespace vendril::test
{
AllocationCounter::AllocationCounter() : startCount (allocations)
{
    ++armedDepth;
}

AllocationCounter::~AllocationCounter()
{
    --armedDepth;
}

// The thread's total is never reset, so each counter subtracts its own start.
std::size_t AllocationCounter::count() const noexcept
{
    return allocations - startCount;
}
} // namespace vendril::test
