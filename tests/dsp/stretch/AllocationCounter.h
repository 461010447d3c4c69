#pragma once

// Counts calls of the global operator new made on the calling thread while a ScopedAllocationCount
// is alive, so that a test can prove a real-time path allocates nothing.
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
} // namespace stretchtest
