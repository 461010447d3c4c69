/*
 * Smooths a signal recursively, each output feeding into the next one.
 */
#include "dsp/stretch/psola/CSimpleIIRFilter.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/common/StretchObjectFactory.h"
#include "dsp/stretch/psola/PsolaLimits.h"

// With a = -0.9 the feedback is 0.9 and the gain 0.1, so a constant input settles at its own
// value, apart from the offset.
CSimpleIIRFilter::CSimpleIIRFilter (float a) : feedback (-a), gain (1.0f + a)
{
}

void CSimpleIIRFilter::process (const float* src, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
    {
        previousOutput = gain * src[i] + feedback * previousOutput + PsolaLimits::denormalOffset;
        dst[i] = previousOutput;
    }
}

int createIirFilter (CSimpleIIRFilter** out, float coefficient)
{
    if (out == nullptr)
        return DspStatus::badArgument;
    return constructStretchObject<CSimpleIIRFilter> (out, coefficient);
}
