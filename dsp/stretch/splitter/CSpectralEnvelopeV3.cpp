#include "dsp/stretch/splitter/CSpectralEnvelopeV3.h"

#include "dsp/stretch/common/StretchObjectFactory.h"
#include "dsp/stretch/common/StretchStatus.h"

CSpectralEnvelopeV3::CSpectralEnvelopeV3 (int size) : CSpectralEnvelope (size)
{
    setOrder (size / 32);
}

int createSpectralEnvelopeV3 (CSpectralEnvelopeV3** out, int n)
{
    if (out == nullptr)
        return kStretchBadArgument;
    *out = nullptr;
    if (! CSpectralEnvelope::isValidSize (n))
        return kStretchBadArgument;
    return constructStretchObject<CSpectralEnvelopeV3> (out, n);
}
