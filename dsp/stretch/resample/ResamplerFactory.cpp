/*
 * Turns checked arguments into one of two resampler classes and passes ownership to the caller as
 * a raw base-class pointer. createResampler does the work, openResampler only reorders its
 * arguments, and closeResampler ends the ownership.
 */
#include "dsp/stretch/resample/ResamplerFactory.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/common/StretchLimits.h"
#include "dsp/stretch/resample/CResampleFloat.h"
#include "dsp/stretch/resample/CResampleInt.h"

#include <memory>
#include <new>

int createResampler (CResampleBase** out, int type, int quality, int maxFrames, int channels)
{
    // Tested before the first write through out. Nulling *out next means the failures below leave
    // no stale pointer behind.
    if (out == nullptr)
        return DspStatus::badArgument;
    *out = nullptr;
    if (type != resampleFloatType && type != resampleIntType)
        return DspStatus::badArgument;
    if (quality < StretchLimits::minResampleQuality || quality > StretchLimits::maxResampleQuality)
        return DspStatus::badArgument;
    if (maxFrames < 1 || maxFrames > StretchLimits::maxResampleFrames)
        return DspStatus::badArgument;
    if (channels < StretchLimits::minChannels || channels > StretchLimits::maxChannels)
        return DspStatus::badChannelCount;

    std::unique_ptr<CResampleBase> resampler;
    try
    {
        if (type == resampleFloatType)
            resampler = std::make_unique<CResampleFloat> (quality, maxFrames, channels);
        else
            resampler = std::make_unique<CResampleInt> (quality, maxFrames, channels);
    }
    catch (const std::bad_alloc&)
    {
        return DspStatus::outOfMemory;
    }
    // Whatever code init fails with, the caller gets outOfMemory, and the unique_ptr deletes the
    // object on that return. Ownership is released only after init has succeeded.
    if (resampler->init() != DspStatus::ok)
        return DspStatus::outOfMemory;
    *out = resampler.release();
    return DspStatus::ok;
}

int openResampler (CResampleBase** out, int quality, int maxFrames, int channels, int type)
{
    return createResampler (out, type, quality, maxFrames, channels);
}

int closeResampler (CResampleBase** resampler)
{
    if (resampler != nullptr)
    {
        // Nulling the pointer after the delete makes a second close a no-op.
        delete *resampler;
        *resampler = nullptr;
    }
    return DspStatus::ok;
}
