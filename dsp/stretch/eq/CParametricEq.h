#pragma once

#include "dsp/stretch/eq/CParametricEqIf.h"
#include "dsp/stretch/eq/ParametricEqDesign.h"

#include <array>
#include <vector>

namespace hParamEQ
{
// One biquad (transposed direct form II) per channel, all channels sharing one set of
// coefficients; designed lazily from type, frequency, Q and gain on the next process or
// magnitude query. Created by createParametricEq with type low-pass, 1000 Hz, Q 1, 0 dB,
// denormal noise on and bypass off.
class CParametricEq : public CParametricEqIf
{
public:
    static constexpr float kMinFrequencyHz = 10.0f;
    static constexpr float kMaxFrequencyHz = 20000.0f;
    static constexpr float kMinQ = 0.1f;
    static constexpr float kMaxQ = 24.0f;
    static constexpr float kMinGainDb = -24.0f;
    static constexpr float kMaxGainDb = 24.0f;
    static constexpr int kNoiseTableSize = 512;
    static constexpr float kNoiseLevel = 1.0e-20f; // noise entries lie in [-2 * level, 0]

    // Allocates the filter memory of every channel; use createParametricEq.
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

    const std::array<float, kNoiseTableSize>& getNoiseTable() const noexcept { return noiseTable; }

private:
    void designIfDirty() noexcept;
    void filterChannel (const float* in, float* out, int frames, float* state) const noexcept;

    float sampleRate;
    int channels;
    std::array<float, kNumParameters> parameters { 1000.0f, 1.0f, 0.0f };
    BiquadCoefficients coefficients; // all 0 until the first design
    std::vector<float> filterState; // s1, s2 per channel
    std::array<float, kNoiseTableSize> noiseTable {};
    bool coefficientsDirty = true;
    bool denormalNoise = true;
    bool bypass = false;
    int filterType = kLowPass;
};

// Creates an EQ: kEqOk with the new object in *out; kEqBadArgument (out null) when channels < 1
// or sampleRate is not a positive finite number; kEqOutOfMemory (out null) when memory is
// exhausted. Nothing is thrown.
int createParametricEq (CParametricEq** out, float sampleRate, int channels);

// Deletes the EQ and sets *eq to null; kEqBadArgument when eq or *eq is null.
int destroyParametricEq (CParametricEq** eq);
} // namespace hParamEQ
