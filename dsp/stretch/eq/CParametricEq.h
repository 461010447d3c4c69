#pragma once

#include "dsp/stretch/eq/CParametricEqIf.h"
#include "dsp/stretch/eq/ParametricEqDesign.h"

#include <array>
#include <vector>

namespace hParamEQ
{
/** One biquad (transposed direct form II) per channel, all channels sharing one set of
    coefficients; designed lazily from type, frequency, Q and gain on the next process or
    magnitude query. Created by createParametricEq with type low-pass, 1000 Hz, Q 1, 0 dB,
    denormal noise on and bypass off. */
class CParametricEq : public CParametricEqIf
{
public:
    static constexpr float minFrequencyHz = 10.0f;
    static constexpr float maxFrequencyHz = 20000.0f;
    static constexpr float minQ = 0.1f;
    static constexpr float maxQ = 24.0f;
    static constexpr float minGainDb = -24.0f;
    static constexpr float maxGainDb = 24.0f;
    static constexpr int noiseTableSize = 512;
    static constexpr float noiseLevel = 1.0e-20f; // noise entries lie in [-2 * level, 0]

    /** Allocates the filter memory of every channel; use createParametricEq. */
    CParametricEq (float sampleRate, int channels);

    int process (float** in, float** out, int frames) override;
    int setFilterType (int type) override;
    int getFilterType() override { return filterType; }
    int setParameter (int index, float value) override;
    float getParameter (int index) override;
    float getMagnitudeDb (float frequencyHz) override;
    int setDenormalNoise (bool on) override;
    int hasDenormalNoise() override { return denormalNoise ? 1 : 0; }
    int setBypass (bool on) override;
    int isBypassed() override { return bypass ? 1 : 0; }
    int reset() override;

    /** The denormal noise, the same for every stage: entry n % noiseTableSize is added to frame n
        of a process call. */
    static const std::array<float, noiseTableSize>& getNoiseTable() noexcept;

    /** Filters the channels in place through the stages in order and returns what calling
        process (channels, channels, frames) on each stage in turn returns, with bit-identical
        audio: every section does the same float operations in the same order. Pairs of channels
        go through the stages with each stage one frame behind the one before it, so that the
        stages of a step do not wait on each other and two stages share one SSE register, which
        makes a cascade several times faster.
        The stages must be distinct objects. eqBadArgument, with nothing changed, when stages or
        channels is null, a stage or channel pointer is null, frames < 1 or the stages differ in
        channel count. Never allocates. */
    static int processCascade (CParametricEq* const* stages, int count, float** channels, int frames);

private:
    void designIfDirty() noexcept;

    float sampleRate;
    int channels;
    std::array<float, numParameters> parameters { 1000.0f, 1.0f, 0.0f };
    BiquadCoefficients coefficients; // all 0 until the first design
    std::vector<float> filterState; // s1, s2 per channel
    bool coefficientsDirty = true;
    bool denormalNoise = true;
    bool bypass = false;
    int filterType = lowPass;
};

/** Creates an EQ: eqOk with the new object in *out; eqBadArgument (out null) when channels < 1
    or sampleRate is not a positive finite number; eqOutOfMemory (out null) when memory is
    exhausted. Nothing is thrown. */
int createParametricEq (CParametricEq** out, float sampleRate, int channels);

/** Deletes the EQ and sets *eq to null; eqBadArgument when eq or *eq is null. */
int destroyParametricEq (CParametricEq** eq);
} // namespace hParamEQ
