#pragma once

#include <cstddef>

// Test control over the allocations of every test executable: tests/support replaces the global
// operator new and delete and counts the C allocation functions (malloc and its kin) as well.

namespace vendril::test
{
/** Counts the allocations made on the calling thread while alive, through the global operator new
    or any C allocation function (malloc, calloc, realloc, memalign, aligned_alloc,
    posix_memalign), so that a test can prove that a real-time path allocates nothing. */
class ScopedAllocationCount
{
public:
    ScopedAllocationCount();
    ~ScopedAllocationCount();

    ScopedAllocationCount (const ScopedAllocationCount&) = delete;
    ScopedAllocationCount& operator= (const ScopedAllocationCount&) = delete;

    std::size_t count() const noexcept;

    /** The bytes those calls asked for. */
    std::size_t bytes() const noexcept;

    /** The blocks released on the calling thread meanwhile (delete, free, realloc to size 0). */
    std::size_t releases() const noexcept;

private:
    std::size_t startCount;
    std::size_t startBytes;
    std::size_t startReleases;
};

/** Makes every global operator new on the calling thread throw std::bad_alloc while alive, so
    that a test can reach the out-of-memory paths. */
class ScopedFailingAllocations
{
public:
    ScopedFailingAllocations();
    ~ScopedFailingAllocations();

    ScopedFailingAllocations (const ScopedFailingAllocations&) = delete;
    ScopedFailingAllocations& operator= (const ScopedFailingAllocations&) = delete;
};
} // namespace vendril::test
