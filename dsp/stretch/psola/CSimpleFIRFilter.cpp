/*
 * Mixes each sample with the one before it, using weights whose magnitudes sum to one while |a| is
 * at most 1.
 */
#include "dsp/stretch/psola/CSimpleFIRFilter.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/common/StretchObjectFactory.h"

#include <cmath>

CSimpleFIRFilter::CSimpleFIRFilter (float a) : coefficient (a), gain (1.0f - std::fabs (a))
{
}

void CSimpleFIRFilter::process (const float* src, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
    {
        // Saved before dst[i] is written: when dst is src, that write replaces the input.
        const float x = src[i];
        dst[i] = gain * x + coefficient * previousInput;
        previousInput = x;
    }
}

int createFirFilter (CSimpleFIRFilter** out, float coefficient)
{
    if (out == nullptr)
        return DspStatus::badArgument;
    return constructStretchObject<CSimpleFIRFilter> (out, coefficient);
}
