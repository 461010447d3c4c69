#pragma once

#include "dsp/vector/DspMemory.h"

namespace vendril::test
{
/** Counts every allocation made while in scope: operator new of the whole process and DSP
    memory (dspAlloc and dspRealloc). For checking that a processing call allocates nothing. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();
    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

    int count() const;

private:
    DspMemoryHooks previous;
};
} // namespace vendril::test
