/*
 * Checks a band splitter's arguments in one place and then has the object constructed, so both
 * splitter factories accept the same ranges and return the same codes.
 */
#pragma once

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/common/StretchLimits.h"
#include "dsp/stretch/common/StretchObjectFactory.h"
#include "dsp/stretch/psola/PsolaLimits.h"

/** The argument checks and the construction shared by the band splitters' factories. */
template <typename Splitter>
int makeBandSplitter (Splitter** out, int rate, int channels, float splitHz, int fftLength, int capacity)
{
    if (out == nullptr)
        return DspStatus::badArgument;
    *out = nullptr;
    if (rate < PsolaLimits::minSplitterRate)
        return DspStatus::badSampleRate;
    if (channels < StretchLimits::minChannels || channels > PsolaLimits::maxSplitterChannels)
        return DspStatus::badChannelCount;
    /* 1024 & 1023 is 0, while 1536 & 1535 leaves 1024. The > 0 test is needed because 0 & -1 is 0
       too. */
    const bool powerOfTwo = fftLength > 0 && (fftLength & (fftLength - 1)) == 0;
    /* Capacity 0 passes and makes the splitter choose its default. The negated comparison also
       turns away a NaN splitHz. */
    if (! powerOfTwo || fftLength < PsolaLimits::minSplitterLength || fftLength > PsolaLimits::maxSplitterLength
        || capacity < 0 || (capacity > 0 && capacity < 2 * fftLength) || capacity > PsolaLimits::maxSplitterCapacity
        || ! (splitHz >= 0.0f))
        return DspStatus::badArgument;

    return constructStretchObject<Splitter> (out, rate, channels, splitHz, fftLength, capacity);
}
