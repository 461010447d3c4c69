#include "dsp/stretch/vocoder/IncoherentSumLevel.h"

#include "dsp/stretch/eq/BiquadStep.h"
#include "dsp/stretch/eq/CParametricEqIf.h"
#include "dsp/vector/VectorOps.h"

#include <algorithm>
#include <cmath>

namespace
{
/** The energy averages (the measure's and each band's level) span about this many frame lengths. */
constexpr double averagedFrames = 1.0;
/** The sound's level falls from where it was held with a time constant of this many frame
    lengths: slow beside a decay, so the floor between hits stays below the level of the hits. */
constexpr double heldFrames = 8.0;
/** A hop that owes less than this share of the held level (30 dB below it) is the floor, not the
    sound. */
constexpr double floorShare = 1.0e-3;
/** The band filters run over a frame in this many stretches side by side, one to a lane. */
constexpr int lanes = 4;
/** A band filter's response to where it started has fallen below 1e-5 after this many samples
    (its poles lie 0.83 from the origin at a crossover of 1/24 of the sample rate). */
constexpr int settle = 64;
/** Butterworth: the low-pass's and the high-pass's squared responses sum to 1. */
constexpr float butterworthQ = 0.70710678f;

using hParamEQ::biquadStep;
using hParamEQ::Quad;

/** One section's coefficients in every lane. */
hParamEQ::QuadCoefficients inEveryLane (const hParamEQ::BiquadCoefficients& c) noexcept
{
    return { Quad { c.b0, c.b0, c.b0, c.b0 }, Quad { c.b1, c.b1, c.b1, c.b1 }, Quad { c.b2, c.b2, c.b2, c.b2 },
             Quad { c.d1, c.d1, c.d1, c.d1 }, Quad { c.d2, c.d2, c.d2, c.d2 } };
}
} // namespace

void IncoherentSumLevel::init (int length, int channelCount)
{
    frameLength = length;
    channels.assign (static_cast<size_t> (std::max (channelCount, 1)), Channel {});
    buffers.resize (sharedRows + rowsPerChannel * static_cast<int> (channels.size()), length);
    hParamEQ::designParametricEq (hParamEQ::lowPass, 1.0f, crossoverShare, butterworthQ, 0.0f, bandFilter[0]);
    hParamEQ::designParametricEq (hParamEQ::highPass, 1.0f, crossoverShare, butterworthQ, 0.0f, bandFilter[1]);
    squaredWeights.init (length);
    reset();
}

void IncoherentSumLevel::reset()
{
    for (int channel = 0; channel < static_cast<int> (channels.size()); ++channel)
    {
        channels[static_cast<size_t> (channel)] = Channel {};
        for (int band = 0; band < bands; ++band)
        {
            vectorOps().zeroFloats (row (channel, owedRow, band), frameLength);
            vectorOps().zeroFloats (row (channel, loneRow, band), frameLength);
        }
    }
    squaredWeights.reset();
    squaredWeights.restart (hopLength);
    aloneCountdown = frameLength;
    frameAlone = measuring = false;
}

void IncoherentSumLevel::restart (const float* analysisWindow, const float* synthesisWindow, int synthesisHop)
{
    float* squared = buffers[squaredProductRow];
    for (int i = 0; i < frameLength; ++i)
    {
        const float product = analysisWindow[i] * synthesisWindow[i];
        squared[i] = product * product;
        buffers[squaredSynthesisRow][i] = synthesisWindow[i] * synthesisWindow[i];
    }
    squaredWeights.restart (synthesisHop);
    hopLength = synthesisHop;
    // The largest shortfall of frames that add in power, over the positions of a hop.
    maxGain = 1.0f;
    for (int i = 0; i < synthesisHop; ++i)
    {
        double sum = 0.0, squares = 0.0;
        for (int at = i; at < frameLength; at += synthesisHop)
        {
            sum += analysisWindow[at] * synthesisWindow[at];
            squares += squared[at];
        }
        if (squares > 0.0)
            maxGain = std::max (maxGain, static_cast<float> (std::sqrt (sum * sum / squares)));
    }
}

void IncoherentSumLevel::bandPowers (int channel, const float* frame, int fftSize, double* energies, bool intoContent)
{
    // From zero-phase order back to the order of the window, as the overlap-add lays the frame:
    // its last half, then its first. A windowed frame starts near silence, so the filters start
    // from rest. They run over `lanes` stretches of the frame at once, one to a lane, each lane
    // first over the last `settle` samples of the stretch before its own (the first from rest).
    const int half = frameLength / 2;
    const int stretch = frameLength / lanes;
    static_assert (lanes == 4, "two stretches to each half of the frame");
    const float* const from[lanes] { frame + fftSize - half, frame + fftSize - half + stretch, frame, frame + stretch };

    const hParamEQ::QuadCoefficients lowPass = inEveryLane (bandFilter[0]), highPass = inEveryLane (bandFilter[1]);
    Quad low0 {}, low1 {}, high0 {}, high1 {};
    for (int k = stretch - std::min (settle, stretch); k < stretch; ++k)
    {
        const Quad x { 0.0f, from[0][k], from[1][k], from[2][k] }; // each lane's stretch before it
        biquadStep (lowPass, x, low0, low1);
        biquadStep (highPass, x, high0, high1);
    }

    // The squared responses sum to 1 and the frame's ends are near silence, so the high band's
    // energy is what the low band leaves of the frame's.
    float* lowContent = row (channel, contentRow, 0);
    float* highContent = row (channel, contentRow, 1);
    Quad lowEnergy {}, totalEnergy {};
    for (int k = 0; k < stretch; ++k)
    {
        const Quad x { from[0][k], from[1][k], from[2][k], from[3][k] };
        const Quad y = biquadStep (lowPass, x, low0, low1);
        const Quad ySquared = y * y;
        lowEnergy += ySquared;
        totalEnergy += x * x;
        if (intoContent)
        {
            const Quad h = biquadStep (highPass, x, high0, high1);
            const Quad hSquared = h * h;
            for (int lane = 0; lane < lanes; ++lane)
            {
                lowContent[lane * stretch + k] = ySquared[lane];
                highContent[lane * stretch + k] = hSquared[lane];
            }
        }
    }
    energies[0] = energies[1] = 0.0;
    for (int lane = 0; lane < lanes; ++lane)
    {
        energies[0] += lowEnergy[lane];
        energies[1] += totalEnergy[lane];
    }
    energies[1] = std::max (energies[1] - energies[0], 0.0);
}

void IncoherentSumLevel::addInput (int channel, const float* frame, int fftSize)
{
    bandPowers (channel, frame, fftSize, channels[static_cast<size_t> (channel)].inputEnergy, true);
}

void IncoherentSumLevel::startFrame (int synthesisHop, bool alone, bool holds)
{
    squaredWeights.advance (buffers[squaredProductRow], synthesisHop);
    frameAlone = alone;
    if (alone)
        aloneCountdown = frameLength;
    // The measure goes on while no lone frame is in the sum and the frames say how the sound adds.
    measuring = aloneCountdown <= 0 && ! holds;
    aloneCountdown = std::max (aloneCountdown - synthesisHop, 0);
}

void IncoherentSumLevel::addFrame (int channel, const float* frame, int fftSize)
{
    // Each band's energy where the windowed input held it: at each sample the input's power in
    // the band times the squared synthesis window, scaled to the band's energy in the frame, which
    // the synthesis may have changed. A frame that stands alone is laid out once more on its own.
    const auto& state = channels[static_cast<size_t> (channel)];
    double energy[bands] {};
    bandPowers (channel, frame, fftSize, energy, false);
    const float* squared = buffers[squaredSynthesisRow];
    for (int band = 0; band < bands; ++band)
    {
        if (state.inputEnergy[band] <= 0.0)
            continue;
        const float share = static_cast<float> (energy[band] / state.inputEnergy[band]);
        const float* content = row (channel, contentRow, band);
        float* power = row (channel, owedRow, band);
        float* lone = row (channel, loneRow, band);
        for (int i = 0; i < frameLength; ++i)
        {
            const float owed = share * content[i] * squared[i];
            power[i] += owed;
            if (frameAlone)
                lone[i] += owed;
        }
    }
}

void IncoherentSumLevel::addHop (int channel, const float* normalisedSum, int hop)
{
    auto& state = channels[static_cast<size_t> (channel)];
    const float* inverseWeights = squaredWeights.gains();
    double hopSum[bands] {}, hopPower[bands] {}, hopLone[bands] {};
    for (int band = 0; band < bands; ++band)
    {
        const float* power = row (channel, owedRow, band);
        const float* lone = row (channel, loneRow, band);
        for (int i = 0; i < hop; ++i)
        {
            const float y = biquadStep (bandFilter[band], normalisedSum[i], state.measureState[band][0], state.measureState[band][1]);
            hopSum[band] += static_cast<double> (y) * y;
            hopPower[band] += static_cast<double> (power[i]) * inverseWeights[i];
            hopLone[band] += static_cast<double> (lone[i]) * inverseWeights[i];
        }
        for (float* moving : { row (channel, owedRow, band), row (channel, loneRow, band) })
        {
            std::copy (moving + hop, moving + frameLength, moving);
            std::fill (moving + frameLength - hop, moving + frameLength, 0.0f);
        }
    }

    const double keep = std::exp (-hop / (averagedFrames * frameLength));
    state.soundLevel *= std::exp (-hop / (heldFrames * frameLength));
    for (int band = 0; band < bands; ++band)
    {
        state.bandLevel[band] = state.bandLevel[band] * keep + hopPower[band] * (1.0 - keep);
        state.soundLevel = std::max (state.soundLevel, state.bandLevel[band]);
    }
    // Each band that holds the sound rather than the floor below it is measured.
    for (int band = 0; band < bands && measuring; ++band)
    {
        if (hopPower[band] < floorShare * state.soundLevel)
            continue;
        state.measured[band] = std::min (state.measured[band] + hop, static_cast<double> (frameLength));
        state.sumEnergy[band] = state.sumEnergy[band] * keep + hopSum[band];
        state.powerEnergy[band] = state.powerEnergy[band] * keep + hopPower[band];
        const double ratio = state.sumEnergy[band] > 0.0 ? std::sqrt (state.powerEnergy[band] / state.sumEnergy[band]) : 1.0;
        const double target = std::clamp (ratio, 1.0, static_cast<double> (maxGain));
        state.measuredGain[band] = static_cast<float> (1.0 + (target - 1.0) * state.measured[band] / frameLength);
    }

    // Lone frames are at their level, the others short by the measured gain: the hop's gain is
    // the power they owe over the power they have.
    std::copy (state.currentGain, state.currentGain + bands, state.previousGain);
    for (int band = 0; band < bands; ++band)
    {
        const double sound = state.measuredGain[band];
        const double lone = std::min (hopLone[band], hopPower[band]);
        const double has = lone + (hopPower[band] - lone) / (sound * sound);
        state.currentGain[band] = has > 0.0 ? static_cast<float> (std::clamp (std::sqrt (hopPower[band] / has), 1.0, sound)) : state.measuredGain[band];
    }
}

void IncoherentSumLevel::apply (int channel, float* normalisedSum, int hop)
{
    // The sum plus its high-passed part times the difference of the bands' gains: equal gains
    // scale the waveform as it is. The high-pass runs on every hop, so that its state is current
    // when the gains part.
    auto& state = channels[static_cast<size_t> (channel)];
    const float* previous = state.previousGain;
    const float* current = state.currentGain;
    const bool unity = std::all_of (previous, previous + bands, [] (float g) { return g == 1.0f; })
                       && std::all_of (current, current + bands, [] (float g) { return g == 1.0f; });
    const float lowStep = (current[0] - previous[0]) / static_cast<float> (hop);
    const float highStep = (current[1] - previous[1]) / static_cast<float> (hop);
    for (int i = 0; i < hop; ++i)
    {
        const float x = normalisedSum[i];
        const float high = biquadStep (bandFilter[1], x, state.applyState[0], state.applyState[1]);
        if (unity)
            continue;
        const float low = previous[0] + lowStep * static_cast<float> (i + 1);
        normalisedSum[i] = low * x + (previous[1] + highStep * static_cast<float> (i + 1) - low) * high;
    }
}
