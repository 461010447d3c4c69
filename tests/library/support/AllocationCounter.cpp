/*
 * Replaces the global operator new and delete to measure what one thread allocates. The totals are
 * thread-local and are not reset; each counter notes them at its start and reports the difference.
 */
#include "tests/library/support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local bool armed = false;
thread_local std::size_t allocatedBytes = 0;
thread_local std::size_t allocationCount = 0;
} // namespace

void* operator new (std::size_t size)
{
    if (armed)
    {
        allocatedBytes += size;
        ++allocationCount;
    }

    // malloc may return null for zero bytes, which would be mistaken for exhausted memory, so one
    // byte is requested instead.
    if (auto* memory = std::malloc (size != 0 ? size : 1))
        return memory;

    throw std::bad_alloc();
}

void operator delete (void* memory) noexcept
{
    std::free (memory);
}

void operator delete (void* memory, std::size_t) noexcept
{
    std::free (memory);
}

namespace vendril::test
{
ScopedAllocationCounter::ScopedAllocationCounter()
    : bytesBefore (allocatedBytes), countBefore (allocationCount)
{
    armed = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    armed = false;
}

std::size_t ScopedAllocationCounter::getBytes() const noexcept
{
    return allocatedBytes - bytesBefore;
}

std::size_t ScopedAllocationCounter::getCount() const noexcept
{
    return allocationCount - countBefore;
}
} // namespace vendril::test
