#include "dsp/stretch/vocoder/IncoherentSumLevel.h"

#include "dsp/vector/VectorOps.h"

#include <algorithm>
#include <cmath>

namespace
{
/** The energy average spans about this many frame lengths. */
constexpr double averagedFrames = 1.0;
} // namespace

void IncoherentSumLevel::init (int length)
{
    frameLength = length;
    buffers.resize (5, length);
    squaredWeights.init (length);
    reset();
}

void IncoherentSumLevel::reset()
{
    vectorOps().zeroFloats (buffers[0], frameLength);
    vectorOps().zeroFloats (buffers[4], frameLength);
    inputEnergy = 0.0;
    squaredWeights.reset();
    squaredWeights.restart (hopLength);
    aloneCountdown = frameLength;
    sumEnergy = powerEnergy = measured = 0.0;
    previousGain = currentGain = soundGain = 1.0f;
}

void IncoherentSumLevel::restart (const float* analysisWindow, const float* synthesisWindow, int synthesisHop)
{
    float* squared = buffers[1];
    for (int i = 0; i < frameLength; ++i)
    {
        const float product = analysisWindow[i] * synthesisWindow[i];
        squared[i] = product * product;
        buffers[3][i] = synthesisWindow[i] * synthesisWindow[i];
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

void IncoherentSumLevel::addInput (const float* frame, int fftSize)
{
    // From zero-phase order back to the order of the window, as the overlap-add lays the frame.
    const int half = frameLength / 2;
    float* content = buffers[2];
    inputEnergy = 0.0;
    for (int i = 0; i < frameLength; ++i)
    {
        const float x = frame[i < half ? fftSize - half + i : i - half];
        content[i] = x * x;
        inputEnergy += static_cast<double> (content[i]);
    }
}

void IncoherentSumLevel::addFrame (const float* frame, int fftSize, int synthesisHop, bool alone, bool holds)
{
    // The frame's energy where its windowed input held it: at each sample the input's power times
    // the squared window product is the windowed input's power times the squared synthesis window.
    // Scaled to the frame's own energy, which the synthesis may have changed.
    double energy = 0.0;
    for (int i = 0; i < fftSize; ++i)
        energy += static_cast<double> (frame[i]) * frame[i];
    float* power = buffers[0];
    if (alone && aloneCountdown <= 0)
    {
        // The sound the frames so far carried on keeps its gain where they still make the sum.
        std::copy (power, power + frameLength, buffers[4]);
        soundGain = currentGain;
        sumEnergy = powerEnergy = measured = 0.0;
    }
    if (inputEnergy > 0.0)
    {
        const float share = static_cast<float> (energy / inputEnergy);
        const float* content = buffers[2];
        const float* squared = buffers[3];
        for (int i = 0; i < frameLength; ++i)
            power[i] += share * content[i] * squared[i];
    }
    squaredWeights.advance (buffers[1], synthesisHop);
    frozen = holds;
    if (alone)
        aloneCountdown = frameLength;
}

void IncoherentSumLevel::addHop (const float* normalisedSum, int hop)
{
    float* power = buffers[0];
    const float* inverseWeights = squaredWeights.gains();
    float* earlier = buffers[4];
    double hopSum = 0.0, hopPower = 0.0, hopEarlier = 0.0;
    for (int i = 0; i < hop; ++i)
    {
        hopSum += static_cast<double> (normalisedSum[i]) * normalisedSum[i];
        hopPower += static_cast<double> (power[i]) * inverseWeights[i];
        hopEarlier += static_cast<double> (earlier[i]) * inverseWeights[i];
    }
    for (float* row : { power, earlier })
    {
        std::copy (row + hop, row + frameLength, row);
        std::fill (row + frameLength - hop, row + frameLength, 0.0f);
    }

    previousGain = currentGain;
    if (aloneCountdown > 0)
    {
        // The frames from the lone one on are at their level; those before it fall short by the
        // gain their sound had: the hop's gain is the power they owe over the power they have.
        aloneCountdown -= hop;
        const double shortfall = 1.0 - 1.0 / (static_cast<double> (soundGain) * soundGain);
        const double has = hopPower - std::min (hopEarlier, hopPower) * shortfall;
        currentGain = has > 0.0 ? static_cast<float> (std::clamp (std::sqrt (hopPower / has), 1.0, static_cast<double> (soundGain))) : 1.0f;
        return;
    }
    if (frozen)
        return;
    const double keep = std::exp (-hop / (averagedFrames * frameLength));
    sumEnergy = sumEnergy * keep + hopSum;
    powerEnergy = powerEnergy * keep + hopPower;
    measured = std::min (measured + hop, static_cast<double> (frameLength));
    const double ratio = sumEnergy > 0.0 ? std::sqrt (powerEnergy / sumEnergy) : 1.0;
    const double target = std::clamp (ratio, 1.0, static_cast<double> (maxGain));
    currentGain = static_cast<float> (1.0 + (target - 1.0) * measured / frameLength);
}

void IncoherentSumLevel::apply (float* normalisedSum, int hop) const
{
    if (previousGain == 1.0f && currentGain == 1.0f)
        return;
    const float step = (currentGain - previousGain) / static_cast<float> (hop);
    for (int i = 0; i < hop; ++i)
        normalisedSum[i] *= previousGain + step * static_cast<float> (i + 1);
}
