#pragma once

#include "dsp/kernels/DspStatus.h"
#include "dsp/vector/DspObjectFactory.h"
#include "dsp/vector/fft/ChrbfFFT_If.h"
#include "dsp/vector/fft/FftRequest.h"

/** The create and destroy operations of an FFT class, shared by every level's class. */

/** *out = a new Fft, initialised, and DspStatus::ok. Refused (with *out null) for a null out or
    arguments isValidFftRequest refuses; outOfMemory (object freed) when init reports a
    failure; allocation failure frees the half-built object and throws DspBadAlloc. */
template <typename Fft>
int createFftObject (ChrbfFFT_If** out, int blockLength, int zeroPadFactor, int windowType)
{
    if (out == nullptr)
        return DspStatus::badArgument;
    *out = nullptr;
    if (! isValidFftRequest (blockLength, zeroPadFactor, windowType))
        return DspStatus::badArgument;

    const int status = makeInitialisedObject<Fft> (out, blockLength, zeroPadFactor, windowType);
    return status == 0 ? DspStatus::ok : DspStatus::outOfMemory;
}

/** Deletes *p and nulls it when it is an object of class Fft; otherwise (null, or another
    level's class) refused, and the object stays alive. */
template <typename Fft>
int destroyFftObject (ChrbfFFT_If** p)
{
    if (p == nullptr || dynamic_cast<Fft*> (*p) == nullptr)
        return DspStatus::badArgument;
    delete *p;
    *p = nullptr;
    return DspStatus::ok;
}
