/*
 * Replaces the global operator new and delete so that tests can count or refuse allocations. Both
 * scope types work through per-thread counters, so scopes may nest and other threads are
 * unaffected.
 */
#include "tests/dsp/stretch/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local int armedScopes = 0;
thread_local long countedAllocations = 0;
thread_local int failingScopes = 0;

void* allocateCounted (std::size_t size)
{
    // Refusal comes before counting, so a refused request is not counted.
    if (failingScopes > 0)
        throw std::bad_alloc();
    if (armedScopes > 0)
        ++countedAllocations;
    // malloc may return null for zero bytes, which would look like exhaustion, so one byte is
    // requested instead.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocateCounted (size); }
void* operator new[] (std::size_t size) { return allocateCounted (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

namespace stretchtest
{
ScopedAllocationCount::ScopedAllocationCount() : startCount (countedAllocations)
{
    ++armedScopes;
}

ScopedAllocationCount::~ScopedAllocationCount()
{
    --armedScopes;
}

long ScopedAllocationCount::allocations() const
{
    // The running total is never reset; the difference from the start isolates this scope,
    // including scopes nested in it.
    return countedAllocations - startCount;
}
} // namespace stretchtest

namespace stretchtest
{
ScopedFailingAllocations::ScopedFailingAllocations()
{
    ++failingScopes;
}

ScopedFailingAllocations::~ScopedFailingAllocations()
{
    --failingScopes;
}
} // namespace stretchtest
