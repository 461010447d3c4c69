#pragma once

#include <cstddef>

namespace vendril::test
{
/** Counts the bytes that operator new hands out on the calling thread while it lives. The library
    test executable replaces the global operator new for this. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    std::size_t getBytes() const noexcept;
    std::size_t getCount() const noexcept;

private:
    std::size_t bytesBefore, countBefore;
};
} // namespace vendril::test
