#include "dsp/stretch/engines/EngineArgumentChecks.h"

#include "dsp/stretch/common/StretchLimits.h"
#include "dsp/kernels/DspStatus.h"

#include <algorithm>
#include <cmath>

namespace EngineArgumentChecks
{
int checkFormat (double sampleRate, int channels)
{
    if (! (sampleRate >= StretchLimits::kMinSampleRate && sampleRate <= StretchLimits::kMaxSampleRate))
        return DspStatus::badSampleRate;
    if (channels < StretchLimits::kMinChannels || channels > StretchLimits::kMaxChannels)
        return DspStatus::badChannelCount;
    return DspStatus::ok;
}

int checkBlockSize (int frames, int limit)
{
    const int largest = std::min (limit, StretchLimits::kMaxBlockSize);
    return frames >= 1 && frames <= largest ? DspStatus::ok : DspStatus::badArgument;
}

int checkFactors (float stretch, float pitch, float minProduct, float maxProduct)
{
    const auto usable = [] (float factor) { return std::isfinite (factor) && factor > 0.0f; };
    if (! usable (stretch) || ! usable (pitch))
        return DspStatus::badArgument;
    // The product is formed in double so that two large finite factors cannot overflow to inf.
    const double product = static_cast<double> (stretch) * static_cast<double> (pitch);
    if (product < minProduct || product > maxProduct)
        return DspStatus::badArgument;
    return DspStatus::ok;
}
} // namespace EngineArgumentChecks
