#pragma once

#include "dsp/vector/DspMemory.h"

#include <climits>

namespace vendril::test
{
/** DSP memory under test control while in scope: counts the requests and the blocks alive and can
    make every request fail after a given number of successful ones. */
class ScopedDspMemory
{
public:
    ScopedDspMemory();
    ~ScopedDspMemory();
    ScopedDspMemory (const ScopedDspMemory&) = delete;
    ScopedDspMemory& operator= (const ScopedDspMemory&) = delete;

    /** Lets `successes` more requests through, then fails every request. */
    void failAfter (int successes);
    void neverFail() { failAfter (INT_MAX); }

    /** Blocks allocated in scope and not yet freed. */
    int liveBlocks() const;

    /** Requests (dspAlloc, dspRealloc) made in scope, successful or not. */
    int requests() const;

private:
    DspMemoryHooks previous;
};
} // namespace vendril::test
