#include "dsp/stretch/eq/CParametricEq.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

namespace hParamEQ
{
namespace
{
// A small linear congruential generator with a 15-bit output (0 .. 32767). The noise table's
// scale is derived from this range, whatever the C library's rand() would return.
class FifteenBitRandom
{
public:
    static constexpr int kMax = 32767;

    int next() noexcept
    {
        state = state * 214013u + 2531011u;
        return static_cast<int> ((state >> 16) & 0x7fffu);
    }

private:
    unsigned state = 1u;
};

bool isInRange (int index, float value) noexcept
{
    switch (index)
    {
        case kFrequencyHz: return value >= CParametricEq::kMinFrequencyHz && value <= CParametricEq::kMaxFrequencyHz;
        case kQ:           return value >= CParametricEq::kMinQ && value <= CParametricEq::kMaxQ;
        case kGainDb:      return value >= CParametricEq::kMinGainDb && value <= CParametricEq::kMaxGainDb;
        default:           return false;
    }
}
} // namespace

CParametricEq::CParametricEq (float rate, int channelCount)
    : sampleRate (rate), channels (channelCount), filterState (2 * static_cast<size_t> (channelCount), 0.0f)
{
    // Two draws summed give a triangular distribution over [0, 2 * kMax]; shifted down by its
    // maximum and scaled, every entry lies in [-2 * kNoiseLevel, 0].
    FifteenBitRandom random;
    for (float& entry : noiseTable)
    {
        const int r1 = random.next();
        const int r2 = random.next();
        entry = static_cast<float> (r1 + r2 - 2 * FifteenBitRandom::kMax) * kNoiseLevel
                / static_cast<float> (FifteenBitRandom::kMax);
    }
}

int CParametricEq::process (float** in, float** out, int frames)
{
    designIfDirty();
    if (in == nullptr || out == nullptr || frames < 1)
        return kEqBadArgument;
    for (int ch = 0; ch < channels; ++ch)
        if (in[ch] == nullptr || out[ch] == nullptr)
            return kEqBadArgument;

    if (bypass)
    {
        if (out != in)
            for (int ch = 0; ch < channels; ++ch)
                if (out[ch] != in[ch])
                    std::memmove (out[ch], in[ch], sizeof (float) * static_cast<size_t> (frames));
        return kEqOk;
    }

    for (int ch = 0; ch < channels; ++ch)
        filterChannel (in[ch], out[ch], frames, filterState.data() + 2 * static_cast<size_t> (ch));
    return kEqOk;
}

void CParametricEq::filterChannel (const float* in, float* out, int frames, float* state) const noexcept
{
    const BiquadCoefficients c = coefficients;
    float s1 = state[0], s2 = state[1];
    for (int n = 0; n < frames; ++n)
    {
        float x = in[n];
        if (denormalNoise)
            x += noiseTable[static_cast<size_t> (n % kNoiseTableSize)];
        const float y = c.b0 * x + s1;
        s1 = c.b1 * x + c.d1 * y + s2;
        s2 = c.b2 * x + c.d2 * y;
        out[n] = y;
    }
    state[0] = s1;
    state[1] = s2;
}

int CParametricEq::setFilterType (int type)
{
    filterType = type;
    coefficientsDirty = true;
    return kEqOk;
}

int CParametricEq::setParameter (int index, float value)
{
    if (! isInRange (index, value))
        return kEqBadArgument;
    parameters[static_cast<size_t> (index)] = value;
    coefficientsDirty = true;
    return kEqOk;
}

float CParametricEq::getParameter (int index)
{
    return index >= 0 && index < kNumParameters ? parameters[static_cast<size_t> (index)] : 0.0f;
}

float CParametricEq::getMagnitudeDb (float frequencyHz)
{
    designIfDirty();
    return biquadMagnitudeDb (coefficients, frequencyHz, sampleRate);
}

int CParametricEq::setDenormalNoise (bool on)
{
    denormalNoise = on;
    return kEqOk;
}

int CParametricEq::setBypass (bool on)
{
    bypass = on;
    return kEqOk;
}

int CParametricEq::reset()
{
    std::fill (filterState.begin(), filterState.end(), 0.0f);
    coefficientsDirty = true;
    return kEqOk;
}

void CParametricEq::designIfDirty() noexcept
{
    if (! coefficientsDirty)
        return;
    designParametricEq (filterType, sampleRate, parameters[kFrequencyHz], parameters[kQ], parameters[kGainDb],
                        coefficients);
    coefficientsDirty = false;
}

int createParametricEq (CParametricEq** out, float sampleRate, int channels)
{
    if (out == nullptr)
        return kEqBadArgument;
    *out = nullptr;
    if (channels < 1 || ! std::isfinite (sampleRate) || sampleRate <= 0.0f)
        return kEqBadArgument;
    try
    {
        *out = new CParametricEq (sampleRate, channels);
    }
    catch (const std::bad_alloc&)
    {
        return kEqOutOfMemory;
    }
    catch (const std::length_error&)
    {
        return kEqOutOfMemory;
    }
    return kEqOk;
}

int destroyParametricEq (CParametricEq** eq)
{
    if (eq == nullptr || *eq == nullptr)
        return kEqBadArgument;
    delete *eq;
    *eq = nullptr;
    return kEqOk;
}
} // namespace hParamEQ
