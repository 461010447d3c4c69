/*
 * Puts malloc and free wrappers behind the DSP memory hooks for an object's lifetime, keeping the
 * tallies and the success budget in file-level variables that its methods read and set.
 */
#include "tests/dsp/support/ScopedDspMemory.h"

#include <cstdlib>

namespace
{
int remainingSuccesses = INT_MAX;
int live = 0;
int requestCount = 0;

void* allocate (std::size_t bytes)
{
    ++requestCount;
    if (remainingSuccesses <= 0)
        return nullptr;
    --remainingSuccesses;
    ++live;
    return std::malloc (bytes);
}

void release (void* raw)
{
    --live;
    std::free (raw);
}
} // namespace

namespace vendril::test
{
ScopedDspMemory::ScopedDspMemory() : previous (installDspMemoryHooksForTesting ({ &allocate, &release }))
{
    // The tallies are shared between instances, so constructing a nested one wipes the outer one's
    // counts.
    remainingSuccesses = INT_MAX;
    live = 0;
    requestCount = 0;
}

ScopedDspMemory::~ScopedDspMemory()
{
    installDspMemoryHooksForTesting (previous);
}

void ScopedDspMemory::failAfter (int successes)
{
    remainingSuccesses = successes;
}

int ScopedDspMemory::liveBlocks() const
{
    return live;
}

int ScopedDspMemory::requests() const
{
    return requestCount;
}
} // namespace vendril::test
