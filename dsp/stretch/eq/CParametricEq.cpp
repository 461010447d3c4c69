#include "dsp/stretch/eq/CParametricEq.h"

#include "dsp/stretch/eq/BiquadStep.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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

    constexpr int next() noexcept
    {
        state = state * 214013u + 2531011u;
        return static_cast<int> ((state >> 16) & 0x7fffu);
    }

private:
    unsigned state = 1u;
};

constexpr int noiseSize = CParametricEq::noiseTableSize;
constexpr int noiseMask = noiseSize - 1;
static_assert ((noiseSize & noiseMask) == 0, "noise indices wrap by a mask");

using NoiseTable = std::array<float, noiseSize>;

/** The table every stage adds while its noise is on. Two draws summed give a triangular
    distribution over [0, 2 * maxValue]; shifted down by its maximum and scaled, every entry lies
    in [-2 * noiseLevel, 0]. */
constexpr NoiseTable makeNoiseTable() noexcept
{
    FifteenBitRandom random;
    NoiseTable table {};
    for (float& entry : table)
    {
        const int r1 = random.next();
        const int r2 = random.next();
        entry = static_cast<float> (r1 + r2 - 2 * FifteenBitRandom::maxValue) * CParametricEq::noiseLevel
                / static_cast<float> (FifteenBitRandom::maxValue);
    }
    return table;
}

constexpr NoiseTable noiseTable = makeNoiseTable();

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
    bool noise; // whether the stage adds the noise table
    float* state; // s1, s2 of channel 0, then of channel 1, ...
};

/** Lanes of a Quad (BiquadStep.h) here: the two channels of two sections. */
using QuadLanes = std::int32_t __attribute__ ((vector_size (16)));

/** The two channels of one section. */
using Pair = float __attribute__ ((vector_size (8)));

/** The noise table with every entry in both channels' lanes, and beside it what a section
    without noise adds: -0, the one value whose addition leaves every float as it is, signed
    zeros included. */
struct PairNoise
{
    Pair rows[2][noiseSize];
};

constexpr PairNoise makePairNoise() noexcept
{
    PairNoise pairs {};
    for (int i = 0; i < noiseSize; ++i)
    {
        pairs.rows[0][i] = Pair { -0.0f, -0.0f };
        pairs.rows[1][i] = Pair { noiseTable[static_cast<size_t> (i)], noiseTable[static_cast<size_t> (i)] };
    }
    return pairs;
}

constexpr PairNoise pairNoise = makePairNoise();

/** Runs two channels through `count` sections with the sections skewed in time: in step t,
    section k filters frame t - k, whose input section k - 1 made in step t - 1. The sections of
    one step do not depend on each other and share Quads: with q Quads, section k has the lanes
    of its channels in Quad k % q, the lower half for k < q and the upper half after, so that
    each section but the first of a half finds its input in the lanes of the Quad before. A step
    is then one short chain of dependent operations with a single move between lanes, instead of
    `count` chains. Each section still sees its frames in order, adds the noise entry of the
    frame's index and does the operations of biquadStep: the audio is that of running the
    sections one after the other. In the first and the last count - 1 steps some sections have
    no frame, and their memory stays as it is. At most noiseSize frames, so that a frame's index
    is its noise entry. count is a template argument so that every section's memory stays in a
    register. */
template <int count>
class SkewedCascade
{
public:
    /** Filters `frameCount` frames of `leftChannel` and `rightChannel` in place with the sections'
        memory of channels `first` and `first` + 1. */
    SkewedCascade (const CascadeSection* cascadeSections, float* leftChannel, float* rightChannel, int first, int frameCount) noexcept
        : sections (cascadeSections), left (leftChannel), right (rightChannel), frames (frameCount), stateOffset (2 * first)
    {
        // An odd count leaves the upper half of the last Quad without a section: it filters with
        // zero coefficients and its lanes are never read.
        const BiquadCoefficients none {};
        const float zeros[4] {};
        for (int v = 0; v < quads; ++v)
        {
            const CascadeSection& lower = sections[v];
            const bool paired = quads + v < count;
            const CascadeSection* upper = paired ? &sections[quads + v] : nullptr;
            const BiquadCoefficients& a = lower.coefficients;
            const BiquadCoefficients& b = paired ? upper->coefficients : none;
            c[v] = { Quad { a.b0, a.b0, b.b0, b.b0 }, Quad { a.b1, a.b1, b.b1, b.b1 }, Quad { a.b2, a.b2, b.b2, b.b2 },
                     Quad { a.d1, a.d1, b.d1, b.d1 }, Quad { a.d2, a.d2, b.d2, b.d2 } };

            const float* sa = lower.state + stateOffset;
            const float* sb = paired ? upper->state + stateOffset : zeros;
            s1[v] = Quad { sa[0], sa[2], sb[0], sb[2] };
            s2[v] = Quad { sa[1], sa[3], sb[1], sb[3] };

            lowerNoise[v] = pairNoise.rows[lower.noise ? 1 : 0];
            upperNoise[v] = pairNoise.rows[paired && upper->noise ? 1 : 0];
            lag[v] = QuadLanes { v, v, quads + v, quads + v };
        }
    }

    void run() noexcept
    {
        const int steps = frames + count - 1;
        for (int t = 0; t < std::min (count - 1, steps); ++t)
            step<true> (t);
        for (int t = count - 1; t < frames; ++t)
            step<false> (t);
        for (int t = std::max (count - 1, frames); t < steps; ++t)
            step<true> (t);

        for (int k = 0; k < count; ++k)
        {
            float* state = sections[k].state + stateOffset;
            const int v = k % quads, lane = 2 * (k / quads);
            state[0] = s1[v][lane];
            state[2] = s1[v][lane + 1];
            state[1] = s2[v][lane];
            state[3] = s2[v][lane + 1];
        }
    }

private:
    static constexpr int quads = (count + 1) / 2;

    /** Step t; `partial` when some section has no frame in it. */
    template <bool partial>
    [[gnu::always_inline]] void step (int t) noexcept
    {
        Quad input {};
        if (! partial || t < frames)
            input = Quad { left[t], right[t], 0.0f, 0.0f };

        // Every section takes what the one before it made in the previous step: the first of
        // the upper half takes the last of the lower half.
        Quad x[quads];
        x[0] = __builtin_shufflevector (input, y[quads - 1], 0, 1, 4, 5);
#pragma GCC unroll 4
        for (int v = 1; v < quads; ++v)
            x[v] = y[v - 1];

#pragma GCC unroll 4
        for (int v = 0; v < quads; ++v)
        {
            // In a full step every section's frame lies in 0 .. frames - 1. With an odd count the
            // upper half's last lane holds no section, and its frame is one below the lowest
            // (-1 in the first full step): its noise row is all -0, read within the table.
            const int lowerFrame = partial ? (t - v) & noiseMask : t - v;
            const int upperFrame = (t - quads - v) & noiseMask;
            x[v] += __builtin_shufflevector (lowerNoise[v][lowerFrame], upperNoise[v][upperFrame], 0, 1, 2, 3);

            Quad newS1 = s1[v], newS2 = s2[v];
            y[v] = biquadStep (c[v], x[v], newS1, newS2);
            if constexpr (partial)
            {
                const QuadLanes frame = t - lag[v];
                const QuadLanes inside = frame >= 0 && frame < frames;
                s1[v] = inside ? newS1 : s1[v];
                s2[v] = inside ? newS2 : s2[v];
            }
            else
            {
                s1[v] = newS1;
                s2[v] = newS2;
            }
        }

        if (! partial || t >= count - 1)
        {
            constexpr int v = (count - 1) % quads, lane = 2 * ((count - 1) / quads);
            left[t - count + 1] = y[v][lane];
            right[t - count + 1] = y[v][lane + 1];
        }
    }

    const CascadeSection* sections;
    float* left;
    float* right;
    const int frames;
    const int stateOffset;
    QuadCoefficients c[quads]; // two sections each, a coefficient in the two lanes of its section
    Quad s1[quads], s2[quads], y[quads] {};
    const Pair* lowerNoise[quads];
    const Pair* upperNoise[quads];
    QuadLanes lag[quads];
};

/** Runs channels first and first + 1 through `count` sections. */
template <int count>
void runCascadePair (const CascadeSection* sections, float** channels, int first, int frames) noexcept
{
    // A pass covers at most one noise table, whose entry for a frame is its index modulo the size.
    for (int done = 0; done < frames; done += noiseSize)
        SkewedCascade<count> (sections, channels[first] + done, channels[first + 1] + done, first, std::min (noiseSize, frames - done)).run();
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
}

const std::array<float, CParametricEq::noiseTableSize>& CParametricEq::getNoiseTable() noexcept
{
    return noiseTable;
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
                sections[static_cast<size_t> (used++)] = { stage.coefficients, stage.denormalNoise, stage.filterState.data() };
        }

        if (used == 0)
            continue;
        int ch = 0;
        for (; ch + 1 < channelCount; ch += 2)
            pairRunners[static_cast<size_t> (used - 1)](sections.data(), channels, ch, frames);
        if (ch < channelCount)
            for (int k = 0; k < used; ++k)
            {
                const CascadeSection& section = sections[static_cast<size_t> (k)];
                filterChannel (section.coefficients, section.noise ? noiseTable.data() : nullptr, channels[ch], channels[ch], frames,
                               section.state + 2 * ch);
            }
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
