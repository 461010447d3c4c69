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
/** A small linear congruential generator with a 15-bit output (0 .. 32767). The noise table's
    scale is derived from this range, whatever the C library's rand() would return. */
class FifteenBitRandom
{
public:
    static constexpr int maxValue = 32767;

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
        case frequencyHzParameter: return value >= CParametricEq::minFrequencyHz && value <= CParametricEq::maxFrequencyHz;
        case qParameter: return value >= CParametricEq::minQ && value <= CParametricEq::maxQ;
        case gainDbParameter: return value >= CParametricEq::minGainDb && value <= CParametricEq::maxGainDb;
        default: return false;
    }
}
} // namespace

CParametricEq::CParametricEq (float rate, int channelCount)
    : sampleRate (rate), channels (channelCount), filterState (2 * static_cast<size_t> (channelCount), 0.0f)
{
    // Two draws summed give a triangular distribution over [0, 2 * maxValue]; shifted down by its
    // maximum and scaled, every entry lies in [-2 * noiseLevel, 0].
    FifteenBitRandom random;
    for (float& entry : noiseTable)
    {
        const int r1 = random.next();
        const int r2 = random.next();
        entry = static_cast<float> (r1 + r2 - 2 * FifteenBitRandom::maxValue) * noiseLevel
                / static_cast<float> (FifteenBitRandom::maxValue);
    }
}

int CParametricEq::process (float** in, float** out, int frames)
{
    designIfDirty();
    if (in == nullptr || out == nullptr || frames < 1)
        return eqBadArgument;
    for (int ch = 0; ch < channels; ++ch)
        if (in[ch] == nullptr || out[ch] == nullptr)
            return eqBadArgument;

    if (bypass)
    {
        if (out != in)
            for (int ch = 0; ch < channels; ++ch)
                if (out[ch] != in[ch])
                    std::memmove (out[ch], in[ch], sizeof (float) * static_cast<size_t> (frames));
        return eqOk;
    }

    for (int ch = 0; ch < channels; ++ch)
        filterChannel (in[ch], out[ch], frames, filterState.data() + 2 * static_cast<size_t> (ch));
    return eqOk;
}

void CParametricEq::filterChannel (const float* in, float* out, int frames, float* state) const noexcept
{
    const BiquadCoefficients c = coefficients;
    float s1 = state[0], s2 = state[1];
    for (int n = 0; n < frames; ++n)
    {
        float x = in[n];
        if (denormalNoise)
            x += noiseTable[static_cast<size_t> (n % noiseTableSize)];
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
    return eqOk;
}

int CParametricEq::setParameter (int index, float value)
{
    if (! isInRange (index, value))
        return eqBadArgument;
    parameters[static_cast<size_t> (index)] = value;
    coefficientsDirty = true;
    return eqOk;
}

float CParametricEq::getParameter (int index)
{
    return index >= 0 && index < numParameters ? parameters[static_cast<size_t> (index)] : 0.0f;
}

float CParametricEq::getMagnitudeDb (float frequencyHz)
{
    designIfDirty();
    return biquadMagnitudeDb (coefficients, frequencyHz, sampleRate);
}

int CParametricEq::setDenormalNoise (bool on)
{
    denormalNoise = on;
    return eqOk;
}

int CParametricEq::setBypass (bool on)
{
    bypass = on;
    return eqOk;
}

int CParametricEq::reset()
{
    std::fill (filterState.begin(), filterState.end(), 0.0f);
    coefficientsDirty = true;
    return eqOk;
}

void CParametricEq::designIfDirty() noexcept
{
    if (! coefficientsDirty)
        return;
    designParametricEq (filterType, sampleRate, parameters[frequencyHzParameter], parameters[qParameter], parameters[gainDbParameter],
                        coefficients);
    coefficientsDirty = false;
}

int createParametricEq (CParametricEq** out, float sampleRate, int channels)
{
    if (out == nullptr)
        return eqBadArgument;
    *out = nullptr;
    if (channels < 1 || ! std::isfinite (sampleRate) || sampleRate <= 0.0f)
        return eqBadArgument;
    try
    {
        *out = new CParametricEq (sampleRate, channels);
    }
    catch (const std::bad_alloc&)
    {
        return eqOutOfMemory;
    }
    catch (const std::length_error&)
    {
        return eqOutOfMemory;
    }
    return eqOk;
}

int destroyParametricEq (CParametricEq** eq)
{
    if (eq == nullptr || *eq == nullptr)
        return eqBadArgument;
    delete *eq;
    *eq = nullptr;
    return eqOk;
}
} // namespace hParamEQ
