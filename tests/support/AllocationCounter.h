#pragma once

#include <cstddef>

// Test control over the global operator new of every test executable (tests/support replaces it).

namespace vendril::test
{
/** Counts the calls of the global operator new made on the calling thread while alive, so that a
    test can prove that a real-time path allocates nothing. */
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

private:
    std::size_t startCount;
    std::size_t startBytes;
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
