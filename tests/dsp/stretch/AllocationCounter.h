#pragma once

// Test control over the global operator new of the test executable.

// Counts calls of the global operator new made on the calling thread while alive, so that a test
// can prove a real-time path allocates nothing.
namespace stretchtest
{
class ScopedAllocationCount
{
public:
    ScopedAllocationCount();
    ~ScopedAllocationCount();

    ScopedAllocationCount (const ScopedAllocationCount&) = delete;
    ScopedAllocationCount& operator= (const ScopedAllocationCount&) = delete;

    long allocations() const;

private:
    long startCount;
};

// Makes every global operator new on the calling thread throw std::bad_alloc while alive, so
// that a test can reach the out-of-memory paths.
class ScopedFailingAllocations
{
public:
    ScopedFailingAllocations();
    ~ScopedFailingAllocations();

    ScopedFailingAllocations (const ScopedFailingAllocations&) = delete;
    ScopedFailingAllocations& operator= (const ScopedFailingAllocations&) = delete;
};
} // namespace stretchtest
