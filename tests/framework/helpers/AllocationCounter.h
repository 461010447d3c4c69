#pragma once

#include <cstddef>

namespace vendril::test
{
/** Counts the heap allocations made through operator new on the calling thread while armed.
    The test executable replaces the global operator new to feed it. */
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    std::size_t count() const noexcept;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

private:
    std::size_t startCount;
};
} // namespace vendril::test
