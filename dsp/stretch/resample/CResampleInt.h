#pragma once

#include "dsp/stretch/resample/CResampleTyped.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

/** Fixed-point arithmetic: taps in Q15, terms summed in 32 bits with 8 bits of headroom taken
    off each product, the output saturated to 16 bits. */
struct Int16SincTraits
{
    using Sample = std::int16_t;
    using Tap = std::int16_t;
    using Accumulator = std::int32_t;

    static Tap makeTap (double value) noexcept { return static_cast<Tap> (std::floor (value * 32767.0 + 0.5)); }
    static Tap makeCentreTap (float rolloff) noexcept { return static_cast<Tap> (rolloff * 32767.0f); }
    static Accumulator term (Tap tap, Tap difference, int fraction7, Sample x) noexcept
    {
        const std::int32_t coefficient = ((difference * fraction7) >> 7) + tap;
        return (coefficient * x) >> 8;
    }
    static Sample output (Accumulator left, Accumulator right, float scale) noexcept
    {
        const auto gain = static_cast<std::int64_t> (scale * 32768.0f);
        const std::int64_t value = (gain * ((static_cast<std::int64_t> (left) + right) >> 7)) >> 15;
        return static_cast<Sample> (std::clamp<std::int64_t> (value, -32768, 32767));
    }
};

/** The band-limited resampler over signed 16-bit samples. */
class CResampleInt final : public CResampleTyped<Int16SincTraits>
{
public:
    using CResampleTyped::CResampleTyped;
};
