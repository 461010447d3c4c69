/*
 * Halves the base class's default order to size / 32 by calling setOrder again once the base
 * constructor has built the lifter, and adds a checked factory.
 */
#include "dsp/stretch/splitter/CSpectralEnvelopeV3.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/common/StretchObjectFactory.h"

CSpectralEnvelopeV3::CSpectralEnvelopeV3 (int size) : CSpectralEnvelope (size)
{
    setOrder (size / 32);
}

int createSpectralEnvelopeV3 (CSpectralEnvelopeV3** out, int n)
{
    if (out == nullptr)
        return DspStatus::badArgument;
    *out = nullptr;
    if (! CSpectralEnvelope::isValidSize (n))
        return DspStatus::badArgument;
    return constructStretchObject<CSpectralEnvelopeV3> (out, n);
}
