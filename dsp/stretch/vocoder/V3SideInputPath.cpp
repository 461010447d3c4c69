/*
 * A second signal is windowed, transformed, masked and overlap-added into the vocoder's output.
 * For each channel and frame analyse, applyMasks and synthesiseAndMix run in that order on the
 * same work array, and the masks must be set before applyMasks. synthesiseAndMix also moves the
 * newest side hop to where the next analyse expects the older one, so it has to run even when
 * nothing is mixed in.
 */
#include "dsp/stretch/vocoder/V3SideInputPath.h"

#include "dsp/kernels/MathConstants.h"
#include "dsp/stretch/common/CFFT.h"
#include "dsp/vector/VectorOps.h"

#include <algorithm>
#include <cmath>

void V3SideInputPath::init (int channels, int length, int size, int synthesisHop)
{
    frameLength = length;
    fftSize = size;
    sideTime.resize (channels, length);
    accumulator.resize (channels, 2 * length);
    sideWindow.resize (1, size);
    masks.resize (2, size);
    vectorOps().zeroFloats (sideWindow[0], size);
    buildFallingHalf (synthesisHop);
    mirrorRisingHalf();
    clearMasks();
    reset();
}

void V3SideInputPath::reset()
{
    const auto& ops = vectorOps();
    for (int channel = 0; channel < sideTime.getChannels(); ++channel)
    {
        ops.zeroFloats (sideTime[channel], frameLength);
        ops.zeroFloats (accumulator[channel], 2 * frameLength);
    }
}

void V3SideInputPath::buildFallingHalf (int hop)
{
    const int half = fftSize / 2;
    // Returning early leaves the window as it was; on init that is all zeros, which mutes the side
    // signal.
    if (hop < 1 || half - hop <= 0)
        return;
    float* window = sideWindow[0];
    const double step = pi<double> / (2 * hop - 1);
    // The window is applied before the transform and again after it, so the squares of falling and
    // rising halves overlap, and for long hops add up to about 1. For hop 4 the values are 0.97,
    // 0.78, 0.43 and 0.
    for (int g = hop - 1, i = half; g >= 0; --g, ++i)
        window[i] = static_cast<float> (std::sin (g * step));
    // Clears what a longer hop may have left behind.
    std::fill (window + half + hop, window + fftSize, 0.0f);
}

void V3SideInputPath::mirrorRisingHalf()
{
    float* window = sideWindow[0];
    for (int j = 0; j < fftSize / 2; ++j)
        window[j] = window[fftSize - 1 - j];
}

void V3SideInputPath::clearMasks()
{
    // DC and Nyquist too come from the vocoder only: its own input is the whole signal, so they
    // already hold the side band's share, and adding the side's would count that twice.
    std::fill_n (masks[0], fftSize, 0.0f);
    std::fill_n (masks[1], fftSize, 1.0f);
}

void V3SideInputPath::take (int bin)
{
    masks[0][2 * bin] = masks[0][2 * bin + 1] = 1.0f;
    masks[1][2 * bin] = masks[1][2 * bin + 1] = 0.0f;
}

void V3SideInputPath::scaleSide (int bin, float gain)
{
    // take writes 1 again, so a gain set before take or completeRange reaches the same bin is
    // lost.
    masks[0][2 * bin] *= gain;
    masks[0][2 * bin + 1] *= gain;
}

void V3SideInputPath::completeRange (int first, int end, int taken)
{
    const int range = end - first;
    // With 20 bins in the range, 15 taken leaves 5 and the range is filled; 14 taken leaves 6 and
    // it stays as it is.
    if (range <= 0 || 4 * (range - taken) > range)
        return;
    for (int bin = first; bin < end; ++bin)
        take (bin);
}

void V3SideInputPath::analyse (int channel, const float* side, int hop, float* work, CFFT& fft)
{
    const auto& ops = vectorOps();
    float* time = sideTime[channel];
    // The new hop goes just after the centre, next to the previous one that ends there.
    std::copy (side, side + hop, time + frameLength / 2);
    ops.zeroFloats (work, fftSize);
    std::copy (time, time + frameLength, work);
    ops.multiply (work, sideWindow[0], frameLength);
    fft.forward (work, work);
    ops.scale (work, 1.0f / static_cast<float> (fftSize), fftSize);
}

void V3SideInputPath::applyMasks (float* work, float* outputSpectrum) const
{
    const auto& ops = vectorOps();
    ops.multiply (work, masks[0], fftSize);
    ops.multiply (outputSpectrum, masks[1], fftSize);
}

void V3SideInputPath::synthesiseAndMix (int channel, float* work, CFFT& fft, float* overlap, int hop, bool passThrough)
{
    const auto& ops = vectorOps();
    fft.inverse (work, work);
    ops.multiply (work, sideWindow[0], frameLength);
    float* sum = accumulator[channel];
    ops.add (sum, work, frameLength);
    // In pass-through the accumulator still fills and shifts, so the side signal is in step when
    // mixing resumes.
    if (! passThrough)
        ops.add (overlap, sum, hop);
    std::copy (sum + hop, sum + frameLength, sum);
    ops.zeroFloats (sum + frameLength / 2, frameLength + frameLength / 2);

    float* time = sideTime[channel];
    // The hop that began at the centre now ends there, and the space after it is cleared for the
    // next one.
    std::copy (time + frameLength / 2, time + frameLength, time + frameLength / 2 - hop);
    ops.zeroFloats (time + frameLength / 2, frameLength / 2);
}
