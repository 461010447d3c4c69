#include "dsp/kernels/statistics/StatisticsKernels.h"

// One code for every set: the SSE4, SSE2 and AVX sets include this file, each over its own sums.
namespace VENDRIL_KERNEL_SET
{
double kernSumF32 (const float* v, int n, int hint) noexcept
{
    double sum;
    if (hint == blockedSumHint)
        kernSumBlockedF32 (v, n, &sum);
    else
        kernSumDoubleF32 (v, n, &sum);
    return static_cast<float> (sum);
}

float kernMeanF32 (const float* v, int n, int hint) noexcept
{
    return static_cast<float> (kernSumF32 (v, n, hint) / n);
}
} // namespace VENDRIL_KERNEL_SET
