/*
 * Range checks shared by the engines and their factories, free of side effects so that a caller
 * can refuse a request before it allocates or stores anything. They build on one another:
 * checkCreation ends in checkFormat and checkFactors starts with checkFactor, and the first
 * failing test decides the code returned.
 */
#include "dsp/stretch/engines/EngineArgumentChecks.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/common/StretchLimits.h"

#include <algorithm>
#include <cmath>

namespace EngineArgumentChecks
{
int checkFormat (double sampleRate, int channels)
{
    // The in-range test is negated because NaN fails every comparison: it would slip through a
    // pair of "below minimum" and "above maximum" tests.
    if (! (sampleRate >= StretchLimits::minSampleRate && sampleRate <= StretchLimits::maxSampleRate))
        return DspStatus::badSampleRate;
    if (channels < StretchLimits::minChannels || channels > StretchLimits::maxChannels)
        return DspStatus::badChannelCount;
    return DspStatus::ok;
}

int checkCreation (int blockSize, double sampleRate, int channels)
{
    if (blockSize < 0 || blockSize > StretchLimits::maxBlockSize)
        return DspStatus::badArgument;
    return checkFormat (sampleRate, channels);
}

int checkBlockSize (int frames, int limit)
{
    // With limit 4096 the largest block is still maxBlockSize; with limit 0 every count is
    // refused.
    const int largest = std::min (limit, StretchLimits::maxBlockSize);
    return frames >= 1 && frames <= largest ? DspStatus::ok : DspStatus::badArgument;
}

int checkFactor (float factor)
{
    return std::isfinite (factor) && factor > 0.0f ? DspStatus::ok : DspStatus::badArgument;
}

int checkFactors (float stretch, float pitch, float minProduct, float maxProduct)
{
    if (checkFactor (stretch) != DspStatus::ok || checkFactor (pitch) != DspStatus::ok)
        return DspStatus::badArgument;
    // The product is formed in double so that two large finite factors cannot overflow to inf.
    const double product = static_cast<double> (stretch) * static_cast<double> (pitch);
    // Both bounds are themselves accepted, and an infinite maxProduct never refuses.
    if (product < minProduct || product > maxProduct)
        return DspStatus::badArgument;
    return DspStatus::ok;
}
} // namespace EngineArgumentChecks
