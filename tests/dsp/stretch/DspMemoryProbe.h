#pragma once

#include "dsp/vector/DspMemory.h"

#include <cstdlib>

namespace stretchtest
{
// DSP memory hooks that count live blocks and can refuse after a number of allocations.
struct DspMemoryProbe
{
    static inline int live = 0;
    static inline int allocationsLeft = -1; // -1: never refuse

    static void* allocate (std::size_t bytes)
    {
        if (allocationsLeft == 0)
            return nullptr;
        if (allocationsLeft > 0)
            --allocationsLeft;
        ++live;
        return std::malloc (bytes);
    }
    static void release (void* raw)
    {
        --live;
        std::free (raw);
    }

    DspMemoryProbe()
    {
        live = 0;
        allocationsLeft = -1;
        previous = installDspMemoryHooksForTesting ({ &allocate, &release });
    }
    ~DspMemoryProbe() { installDspMemoryHooksForTesting (previous); }

    DspMemoryHooks previous;
};
} // namespace stretchtest
