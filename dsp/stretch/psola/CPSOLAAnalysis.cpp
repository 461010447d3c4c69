#include "dsp/stretch/psola/CPSOLAAnalysis.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/common/StretchLimits.h"
#include "dsp/stretch/common/StretchObjectFactory.h"
#include "dsp/stretch/psola/PsolaLimits.h"
#include "dsp/vector/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
/** 0 below 32 kHz, then one step per octave up to 4 from 256 kHz on. */
int rateClass (float rate)
{
    int c = 0;
    for (float limit = 32000.0f; c < 4 && rate >= limit; limit *= 2.0f)
        ++c;
    return c;
}

float largestMagnitude (const float* x, int n)
{
    float largest = 0.0f;
    for (int i = 0; i < n; ++i)
        largest = std::max (largest, std::fabs (x[i]));
    return largest;
}

/** The growth of a filter's peak over the previous mark's, squashed into 0 .. 1. */
float peakGrowth (float peak, float previousPeak)
{
    constexpr float tiny = 1e-31f;
    return std::tanh (((peak + tiny) / (previousPeak + tiny) * (peak - previousPeak) + tiny) / (previousPeak + peak + tiny));
}
} // namespace

PsolaAnalysisSizes PsolaAnalysisSizes::forRate (float rate, int n)
{
    const int c = rateClass (rate);
    PsolaAnalysisSizes s {};
    s.defaultCapacity = 16384 << c;
    s.flushBlock = 4096 << c;
    if (n > 0)
    {
        s.frameSize = n << std::max (0, c - 1);
        s.minimumPeriod = 64 << c;
        s.advanceHop = 512 << c;
    }
    else
    {
        s.frameSize = 256 << c;
        s.minimumPeriod = n == 0 ? s.frameSize : s.frameSize / 4;
        s.advanceHop = n == 0 ? 512 << c : 128 << c;
    }
    // Every frame parameter analyses with the window W = F.
    s.window = s.frameSize;
    if (n >= 1024 || n <= 0)
        s.searchRadius = n > 0 ? s.window / 4 : s.window / 2;
    else
        s.searchRadius = n >= 512 ? s.window / 16 : s.window / 8;
    return s;
}

CPSOLAAnalysis::CPSOLAAnalysis (CPitchMarksIf* markList, float rate, int frameParameter, int channelCount,
                                int bufferCapacity)
    : marks (markList),
      lowPass (PsolaLimits::lowPassCoefficient),
      difference (PsolaLimits::differenceCoefficient),
      initial (PsolaAnalysisSizes::forRate (rate, frameParameter)),
      capacity (bufferCapacity > 0 ? bufferCapacity : initial.defaultCapacity),
      channels (channelCount)
{
    if (const int status = correlator.init (2 * initial.frameSize); status != DspStatus::ok)
        throw std::bad_alloc();

    monoBuffer.resize (1, capacity);
    filteredBuffer.resize (1, 4 * initial.frameSize);
    mono = monoBuffer[0];
    filtered = filteredBuffer[0];

    window = initial.window;
    searchRadius = initial.searchRadius;
    if (marks->getCount() == 0)
        marks->addMark (0, 0.0f, 0.0f, 0.0f, 0.0f);
}

void CPSOLAAnalysis::reset()
{
    window = initial.window;
    searchRadius = initial.searchRadius;
    bufferStart = 0;
    fill = 0;
    previousLag = 0;
    lastDistance = 0;
    previousDifferencePeak = 0.0f;
    previousLowPassPeak = 0.0f;
    transient = false;
    previousTransient = false;
    lowPass.reset();
    difference.reset();
    monoBuffer.clear();
    marks->clear();
    marks->addMark (0, 0.0f, 0.0f, 0.0f, 0.0f);
}

int CPSOLAAnalysis::analyse (float** in, int frames)
{
    if (frames < 0 || frames > getFreeCapacity())
        return DspStatus::badArgument;
    if (in != nullptr && frames > 0)
    {
        float* target = mono + fill;
        std::memcpy (target, in[0], sizeof (float) * static_cast<size_t> (frames));
        for (int c = 1; c < channels; ++c)
            vectorOps().add (target, in[c], frames);
        fill += frames;
    }

    while (fill >= 2 * initial.frameSize && placeNextMark())
    {
    }
    return DspStatus::ok;
}

int CPSOLAAnalysis::findLag()
{
    const int half = window / 2;
    if (largestMagnitude (mono, window) < PsolaLimits::silenceLevel)
        return 0;

    correlator.correlate (mono, mono + half, window, window);
    const int lag = correlator.findPeak (half, previousLag, searchRadius);
    return std::clamp (lag, -(half - 1), half - 1);
}

bool CPSOLAAnalysis::placeNextMark()
{
    if (fill < window)
        return false;

    const int half = window / 2;
    const int lag = findLag();
    previousLag = lag;

    int position = bufferStart + half - lag;
    int distance = position - bufferStart;
    if (distance < initial.minimumPeriod / 4)
    {
        // Too close to the previous mark: keep the previous spacing (half a window before there
        // is one, so that the analysis always moves on).
        distance = lastDistance > 0 ? lastDistance : half;
        position = bufferStart + distance;
        if (initial.frameSize >= PsolaLimits::minLargeFrame)
        {
            window = initial.frameSize;
            searchRadius = window / 2;
            previousLag = window / 2 - distance;
        }
    }
    if (distance > fill)
        return false;

    float lowPassPeak = 0.0f;
    const float strength = onsetStrength (distance, lowPassPeak);
    const float voicing = lowPassPeak < PsolaLimits::quietLowPassPeak ? PsolaLimits::unvoicedVoicing
                                                                      : PsolaLimits::voicedVoicing;
    float energy = 0.0f;
    for (int i = 0; i < distance; ++i)
        energy += mono[i] * mono[i];
    energy /= static_cast<float> (distance);
    dropFront (distance);

    marks->addMarkFull (position, voicing, energy, strength, 0.0f, static_cast<float> (half - lag));
    bufferStart = position;
    lastDistance = distance;
    previousTransient = transient;
    transient = strength > PsolaLimits::transientStrength;
    return true;
}

float CPSOLAAnalysis::onsetStrength (int distance, float& lowPassPeak)
{
    const bool afterTransient = transient || previousTransient;

    difference.process (mono, filtered, distance);
    const float differencePeak = largestMagnitude (filtered, distance);
    const float fromDifference = differencePeak > previousDifferencePeak
                                         && differencePeak > PsolaLimits::differencePeakFloor && ! afterTransient
                                     ? peakGrowth (differencePeak, previousDifferencePeak)
                                     : 0.0f;
    previousDifferencePeak = differencePeak;

    lowPass.process (mono, filtered, distance);
    lowPassPeak = largestMagnitude (filtered, distance);
    const float fromLowPass = lowPassPeak > previousLowPassPeak && lowPassPeak > PsolaLimits::lowPassPeakFloor
                                      && ! afterTransient
                                  ? peakGrowth (lowPassPeak, previousLowPassPeak)
                                  : 0.0f;
    previousLowPassPeak = lowPassPeak;
    return std::max (fromDifference, fromLowPass);
}

void CPSOLAAnalysis::dropFront (int samples)
{
    samples = std::min (samples, fill);
    std::memmove (mono, mono + samples, sizeof (float) * static_cast<size_t> (fill - samples));
    std::fill (mono + fill - samples, mono + fill, 0.0f);
    fill -= samples;
}

void CPSOLAAnalysis::skipHop()
{
    dropFront (initial.advanceHop);
    bufferStart += initial.advanceHop;
    marks->addMark (bufferStart, 0.0f, 0.0f, 0.0f, 0.0f);
}

void CPSOLAAnalysis::flush()
{
    const int end = bufferStart + fill;
    while (marks->getLastPosition() < end)
    {
        const int padding = std::min (initial.flushBlock, getFreeCapacity());
        if (padding <= 0)
            break;
        fill += padding; // the buffer beyond the fill is kept at zero
        while (fill >= 2 * initial.frameSize && placeNextMark())
        {
        }
    }

    while (marks->getCount() > 0 && marks->getLastPosition() >= end)
        marks->removeLast();
    marks->addMark (end, 0.0f, 0.0f, 0.0f, 0.0f);

    // The analysis goes on (after a reset, normally) from the end of the input.
    dropFront (fill);
    bufferStart = end;
}

int createPsolaAnalysis (CPSOLAAnalysisIf** out, CPitchMarksIf* marks, float rate, int frameParameter, int channels,
                         bool trackerOn, int variant, int capacity)
{
    if (out == nullptr)
        return DspStatus::badArgument;
    *out = nullptr;
    if (marks == nullptr || ! (rate > 0.0f) || rate >= PsolaLimits::maxAnalysisRate || frameParameter < -1
        || frameParameter > PsolaLimits::maxAnalysisFrameParameter || variant != 1 || capacity < 0)
        return DspStatus::badArgument;
    if (channels < StretchLimits::minChannels || channels > StretchLimits::maxChannels)
        return DspStatus::badChannelCount;
    if (trackerOn)
        return DspStatus::optionRefused;
    if (capacity > 0 && capacity < 2 * PsolaAnalysisSizes::forRate (rate, frameParameter).frameSize)
        return DspStatus::badArgument;

    return constructStretchObject<CPSOLAAnalysis> (out, marks, rate, frameParameter, channels, capacity);
}
