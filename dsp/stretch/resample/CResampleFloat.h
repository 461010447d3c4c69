/*
 * Supplies the float arithmetic for CResampleTyped's filter loop; nothing is saturated, so an
 * output may exceed 1.0.
 */
#pragma once

#include "dsp/stretch/resample/CResampleTyped.h"

struct FloatSincTraits
{
    using Sample = float;
    using Tap = float;
    using Accumulator = float;

    static Tap makeTap (double value) noexcept { return static_cast<float> (value); }
    static Tap makeCentreTap (float rolloff) noexcept { return rolloff; }
    static Accumulator term (Tap tap, Tap difference, int fraction7, Sample x) noexcept
    {
        /* Interpolates linearly between neighbouring table points: tap 0.5, difference -0.25 and
           fraction7 64 give 0.375, which then weighs x. */
        return (tap + static_cast<float> (fraction7) * (1.0f / 128.0f) * difference) * x;
    }
    static Sample output (Accumulator left, Accumulator right, float scale) noexcept { return (left + right) * scale; }
};

/** The band-limited resampler over float samples (the engines' resampler). */
class CResampleFloat final : public CResampleTyped<FloatSincTraits>
{
public:
    using CResampleTyped::CResampleTyped;
};
