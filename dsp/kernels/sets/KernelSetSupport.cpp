/*
 * Accepts a kernel set when none of its required feature bits is missing.
 */
#include "dsp/kernels/ProcessorQueries.h"
#include "dsp/kernels/sets/KernelSet.h"

bool kernelSetSupported (const KernelSet& set)
{
    std::uint64_t features = 0;
    kernQueryCpuFeatureMask (&features);
    return (features & set.requiredFeatures) == set.requiredFeatures;
}
