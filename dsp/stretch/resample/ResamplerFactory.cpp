#include "dsp/stretch/resample/ResamplerFactory.h"

#include "dsp/stretch/resample/CResampleFloat.h"
#include "dsp/stretch/resample/CResampleInt.h"
#include "dsp/stretch/common/StretchLimits.h"
#include "dsp/stretch/common/StretchStatus.h"
#include "dsp/vector/VectorOps.h"

#include <memory>
#include <new>

int createResampler (CResampleBase** out, int type, int quality, int maxFrames, int channels)
{
    if (out == nullptr)
        return kStretchBadArgument;
    *out = nullptr;
    if (type != kResampleFloatType && type != kResampleIntType)
        return kStretchBadArgument;
    if (quality < StretchLimits::kMinResampleQuality || quality > StretchLimits::kMaxResampleQuality)
        return kStretchBadArgument;
    if (maxFrames < 1 || maxFrames > StretchLimits::kMaxResampleFrames)
        return kStretchBadArgument;
    if (channels < StretchLimits::kMinChannels || channels > StretchLimits::kMaxChannels)
        return kStretchBadChannelCount;

    std::unique_ptr<CResampleBase> resampler;
    try
    {
        selectVectorLevel (-1);
        if (type == kResampleFloatType)
            resampler = std::make_unique<CResampleFloat> (quality, maxFrames, channels);
        else
            resampler = std::make_unique<CResampleInt> (quality, maxFrames, channels);
    }
    catch (const std::bad_alloc&)
    {
        return kStretchOutOfMemory;
    }
    if (resampler->init() != kStretchOk)
        return kStretchOutOfMemory;
    *out = resampler.release();
    return kStretchOk;
}

int openResampler (CResampleBase** out, int quality, int maxFrames, int channels, int type)
{
    return createResampler (out, type, quality, maxFrames, channels);
}

int closeResampler (CResampleBase** resampler)
{
    if (resampler != nullptr)
    {
        delete *resampler;
        *resampler = nullptr;
    }
    return kStretchOk;
}
