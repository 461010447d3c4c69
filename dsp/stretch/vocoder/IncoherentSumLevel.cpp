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
    buffers.resize (4, length);
    squaredWeights.init (length);
    reset();
}

void IncoherentSumLevel::reset()
{
    vectorOps().zeroFloats (buffers[0], frameLength);
    inputEnergy = 0.0;
    squaredWeights.reset();
    squaredWeights.restart (hopLength);
    aloneCountdown = frameLength;
    sumEnergy = powerEnergy = measured = 0.0;
    previousGain = currentGain = 1.0f;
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
    {
        aloneCountdown = frameLength;
        sumEnergy = powerEnergy = measured = 0.0;
    }
}

void IncoherentSumLevel::addHop (const float* normalisedSum, int hop)
{
    float* power = buffers[0];
    const float* inverseWeights = squaredWeights.gains();
    double hopSum = 0.0, hopPower = 0.0;
    for (int i = 0; i < hop; ++i)
    {
        hopSum += static_cast<double> (normalisedSum[i]) * normalisedSum[i];
        hopPower += static_cast<double> (power[i]) * inverseWeights[i];
    }
    std::copy (power + hop, power + frameLength, power);
    std::fill (power + frameLength - hop, power + frameLength, 0.0f);

    previousGain = currentGain;
    if (aloneCountdown > 0)
    {
        aloneCountdown -= hop;
        currentGain = 1.0f;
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
