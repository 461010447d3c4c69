/*
 * Counts heap requests through two routes that meet in countedMalloc, the replaced global operator
 * new and the DSP memory hooks, both tallied only while armed is set.
 */
#include "tests/dsp/vector/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<bool> armed { false };
std::atomic<int> allocations { 0 };

void* countedMalloc (std::size_t bytes)
{
    if (armed.load())
        ++allocations;
    return std::malloc (bytes);
}

void* allocateOrThrow (std::size_t bytes)
{
    // malloc may return null for zero bytes, which would look like a failure here, so one byte is
    // asked for instead.
    if (void* p = countedMalloc (bytes == 0 ? 1 : bytes))
        return p;
    throw std::bad_alloc();
}
} // namespace

// The replaceable global allocation functions of this test program, counting while armed.
void* operator new (std::size_t bytes)
{
    return allocateOrThrow (bytes);
}

void operator delete (void* p) noexcept
{
    std::free (p);
}

void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}

namespace vendril::test
{
ScopedAllocationCounter::ScopedAllocationCounter()
    : previous (installDspMemoryHooksForTesting ({ &countedMalloc, &std::free }))
{
    allocations = 0;
    armed = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    // Disarmed before the hooks go back; operator new keeps working, uncounted.
    armed = false;
    installDspMemoryHooksForTesting (previous);
}

int ScopedAllocationCounter::count() const
{
    return allocations.load();
}
} // namespace vendril::test
