#include "tests/support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local int countingScopes = 0;
thread_local std::size_t countedAllocations = 0;
thread_local std::size_t countedBytes = 0;
thread_local int failingScopes = 0;

void* allocate (std::size_t size)
{
    if (failingScopes > 0)
        throw std::bad_alloc();

    if (countingScopes > 0)
    {
        ++countedAllocations;
        countedBytes += size;
    }

    if (void* block = std::malloc (size == 0 ? 1 : size))
        return block;

    throw std::bad_alloc();
}
} // namespace

// The replaceable global allocation functions of the test executables.
void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void operator delete (void* block) noexcept { std::free (block); }
void operator delete[] (void* block) noexcept { std::free (block); }
void operator delete (void* block, std::size_t) noexcept { std::free (block); }
void operator delete[] (void* block, std::size_t) noexcept { std::free (block); }

// The nothrow forms answer a failure with null, and share the counting so that the plain and the
// nothrow forms of new and delete always pair up.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); }
    catch (const std::bad_alloc&) { return nullptr; }
}

void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }
void operator delete (void* block, const std::nothrow_t&) noexcept { std::free (block); }
void operator delete[] (void* block, const std::nothrow_t&) noexcept { std::free (block); }

namespace vendril::test
{
ScopedAllocationCount::ScopedAllocationCount() : startCount (countedAllocations), startBytes (countedBytes)
{
    ++countingScopes;
}

ScopedAllocationCount::~ScopedAllocationCount()
{
    --countingScopes;
}

std::size_t ScopedAllocationCount::count() const noexcept
{
    return countedAllocations - startCount;
}

std::size_t ScopedAllocationCount::bytes() const noexcept
{
    return countedBytes - startBytes;
}

ScopedFailingAllocations::ScopedFailingAllocations()
{
    ++failingScopes;
}

ScopedFailingAllocations::~ScopedFailingAllocations()
{
    --failingScopes;
}
} // namespace vendril::test
