#include "dsp/stretch/eq/CParametricEq.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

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

/** One section step of the transposed direct form II, the one place its arithmetic is written;
    Sample is a float or a ChannelPair (below), Coefficients BiquadCoefficients or PairCoefficients. */
template <typename Sample, typename Coefficients>
inline Sample biquadStep (const Coefficients& c, Sample x, Sample& s1, Sample& s2) noexcept
{
    const Sample y = c.b0 * x + s1;
    s1 = c.b1 * x + c.d1 * y + s2;
    s2 = c.b2 * x + c.d2 * y;
    return y;
}

/** One channel through one section; noise is the stage's noise table or null. */
void filterChannel (const BiquadCoefficients& c, const float* noise, const float* in, float* out, int frames, float* state) noexcept
{
    float s1 = state[0], s2 = state[1];
    for (int n = 0; n < frames; ++n)
    {
        float x = in[n];
        if (noise != nullptr)
            x += noise[static_cast<size_t> (n % CParametricEq::noiseTableSize)];
        out[n] = biquadStep (c, x, s1, s2);
    }
    state[0] = s1;
    state[1] = s2;
}

/** Stages a cascade pass keeps in registers and on the stack at once; longer cascades run in
    consecutive groups, which gives the same result. */
constexpr int cascadeGroup = 8;

/** A stage as a cascade pass sees it. */
struct CascadeSection
{
    BiquadCoefficients coefficients;
    const float* noise; // the stage's noise table, null while its noise is off
    float* state; // s1, s2 of channel 0, then of channel 1, ...
};

/** Two channels side by side: the compiler keeps them in one SSE register and does each
    operation on both lanes at once, with the same IEEE single-precision result per lane as the
    scalar operation. */
using ChannelPair = float __attribute__ ((vector_size (8)));

/** BiquadCoefficients with every coefficient in both lanes. */
struct PairCoefficients
{
    ChannelPair b0, b1, b2, d1, d2;
};

/** Runs channels first and first + 1 through `count` sections, sample by sample; count is a
    template argument so that every section's memory stays in a register. */
template <int count>
void runCascadePair (const CascadeSection* sections, float** channels, int first, int frames) noexcept
{
    PairCoefficients c[count];
    ChannelPair s1[count], s2[count];
    for (int k = 0; k < count; ++k)
    {
        const BiquadCoefficients& b = sections[k].coefficients;
        c[k] = { ChannelPair { b.b0, b.b0 }, ChannelPair { b.b1, b.b1 }, ChannelPair { b.b2, b.b2 }, ChannelPair { b.d1, b.d1 },
                 ChannelPair { b.d2, b.d2 } };
        const float* state = sections[k].state + 2 * first;
        s1[k] = ChannelPair { state[0], state[2] };
        s2[k] = ChannelPair { state[1], state[3] };
    }

    float* left = channels[first];
    float* right = channels[first + 1];
    for (int n = 0; n < frames; ++n)
    {
        const auto noiseIndex = static_cast<size_t> (n % CParametricEq::noiseTableSize);
        ChannelPair x { left[n], right[n] };
        for (int k = 0; k < count; ++k)
        {
            if (sections[k].noise != nullptr)
                x += sections[k].noise[noiseIndex];
            x = biquadStep (c[k], x, s1[k], s2[k]);
        }
        left[n] = x[0];
        right[n] = x[1];
    }

    for (int k = 0; k < count; ++k)
    {
        float* state = sections[k].state + 2 * first;
        state[0] = s1[k][0];
        state[2] = s1[k][1];
        state[1] = s2[k][0];
        state[3] = s2[k][1];
    }
}

template <int... counts>
constexpr auto makePairRunners (std::integer_sequence<int, counts...>)
{
    using Runner = void (*) (const CascadeSection*, float**, int, int) noexcept;
    return std::array<Runner, sizeof...(counts)> { &runCascadePair<counts + 1>... };
}

/** runCascadePair<k + 1> at index k. */
constexpr auto pairRunners = makePairRunners (std::make_integer_sequence<int, cascadeGroup> {});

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
        filterChannel (coefficients, denormalNoise ? noiseTable.data() : nullptr, in[ch], out[ch], frames,
                       filterState.data() + 2 * static_cast<size_t> (ch));
    return eqOk;
}

int CParametricEq::processCascade (CParametricEq* const* stages, int count, float** channels, int frames)
{
    if (stages == nullptr || channels == nullptr || frames < 1)
        return eqBadArgument;
    for (int k = 0; k < count; ++k)
        if (stages[k] == nullptr || stages[k]->channels != stages[0]->channels)
            return eqBadArgument;
    if (count < 1)
        return eqOk;
    const int channelCount = stages[0]->channels;
    for (int ch = 0; ch < channelCount; ++ch)
        if (channels[ch] == nullptr)
            return eqBadArgument;

    for (int begin = 0; begin < count;)
    {
        // A bypassed stage leaves in-place buffers as they are, so it takes no part.
        std::array<CascadeSection, cascadeGroup> sections;
        int used = 0;
        for (; begin < count && used < cascadeGroup; ++begin)
        {
            CParametricEq& stage = *stages[begin];
            stage.designIfDirty();
            if (! stage.bypass)
                sections[static_cast<size_t> (used++)] = { stage.coefficients, stage.denormalNoise ? stage.noiseTable.data() : nullptr,
                                                           stage.filterState.data() };
        }

        if (used == 0)
            continue;
        int ch = 0;
        for (; ch + 1 < channelCount; ch += 2)
            pairRunners[static_cast<size_t> (used - 1)](sections.data(), channels, ch, frames);
        if (ch < channelCount)
            for (int k = 0; k < used; ++k)
                filterChannel (sections[static_cast<size_t> (k)].coefficients, sections[static_cast<size_t> (k)].noise, channels[ch],
                               channels[ch], frames, sections[static_cast<size_t> (k)].state + 2 * ch);
    }
    return eqOk;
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
