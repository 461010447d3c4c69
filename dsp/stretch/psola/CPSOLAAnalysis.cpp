#include "dsp/stretch/psola/CPSOLAAnalysis.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/common/FiniteSamples.h"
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

PsolaAnalysisSizes PsolaAnalysisSizes::forRate (float rate, int n, bool trackerOn)
{
    const int c = rateClass (rate);
    PsolaAnalysisSizes s {};
    s.defaultCapacity = 16384 << c;
    s.flushBlock = 4096 << c;
    if (n > 0)
    {
        s.frameSize = n << std::max (0, c - 1);
        s.minimumPeriod = (trackerOn ? 16 : 64) << c;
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
                                int bufferCapacity, bool trackerOn)
    : marks (markList),
      lowPass (PsolaLimits::lowPassCoefficient),
      difference (PsolaLimits::differenceCoefficient),
      initial (PsolaAnalysisSizes::forRate (rate, frameParameter, trackerOn)),
      capacity (bufferCapacity > 0 ? bufferCapacity : initial.defaultCapacity),
      channels (channelCount),
      sampleRate (rate),
      matchPeriods (frameParameter >= 0)
{
    if (trackerOn)
    {
        CPitchTrack* made = nullptr;
        if (createPitchTrack (&made, static_cast<int> (rate), 1, 1) != DspStatus::ok)
            throw std::bad_alloc();
        tracker.reset (made);
        trackerHop = tracker->getInputHop();
        trackerBuffer.resize (1, capacity);
        for (int i = 0; i < correlatorCount; ++i)
            if (correlators[i].init ((initial.frameSize / 4) << i) != DspStatus::ok)
                throw std::bad_alloc();
        correlator = &correlators[1];
    }
    else if (correlator->init (2 * initial.frameSize) != DspStatus::ok)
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
    if (tracker)
    {
        tracker->reset();
        trackerBuffer.clear();
        correlator = &correlators[1];
    }
    trackerFill = 0;
    trackerPosition = 0;
    period = -1.0f;
    trackResult = PitchTrackResult {};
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
        FiniteSamples::copy (target, in[0], frames);
        for (int c = 1; c < channels; ++c)
            FiniteSamples::add (target, in[c], frames);
        fill += frames;
        if (tracker)
        {
            std::memcpy (trackerBuffer[0] + trackerFill, target, sizeof (float) * static_cast<size_t> (frames));
            trackerFill += frames;
        }
    }

    // Until the end of the input (flush), a mark waits for the tracker's estimate over it, also in
    // a call without new frames: a mark must not depend on how the input was cut into calls. A
    // full reserved list is never grown: the input waits until its owner trims the list.
    while (fill >= 2 * initial.frameSize && ! marks->isFull() && placeNextMark (true))
    {
    }
    return DspStatus::ok;
}

int CPSOLAAnalysis::getMarkLead() const
{
    // A mark is placed while 2F samples are held, up to a window (W <= F) after the buffer start.
    // With the tracker it also waits until the tracker, which keeps F + one hop in hand, has
    // passed max(F, W) beyond the buffer start, and its window reaches 2F. The mark after a
    // position and the one after that lie up to a window further each.
    const int frameSize = initial.frameSize;
    if (tracker)
        return (frameSize + trackerHop + 2 * frameSize) + 2 * (2 * frameSize);
    return 2 * frameSize + 2 * frameSize;
}

int CPSOLAAnalysis::findLag()
{
    const int half = window / 2;
    if (largestMagnitude (mono, window) < PsolaLimits::silenceLevel)
        return 0;

    correlator->correlate (mono, mono + half, window, window);
    int lag = correlator->findPeak (half, previousLag, searchRadius);
    // The peak chooses the period (or the multiple of it) the mark follows; the match of the two
    // overlapping parts then places the mark on it, within an eighth of that distance. The plain
    // peak lies up to a few samples short of a smooth tone's period, which put a tone 10 cents
    // flat. The Pro engines' analysis of their high band (frame parameter -1) keeps the plain peak:
    // moved marks there added onsets and onset scatter at stretch 1.5.
    if (matchPeriods && std::abs (lag) < half && correlator->result()[correlator->size() / 2 + lag] > 0.0f)
        lag = correlator->refinePeak (mono, mono + half, lag, std::max (2, (half - lag) / 8), half);
    return std::clamp (lag, -(half - 1), half - 1);
}

bool CPSOLAAnalysis::followTracker (bool newInput)
{
    const int frameSize = initial.frameSize;
    while (bufferStart + std::max (frameSize, window) >= trackerPosition)
    {
        if (trackerFill <= frameSize + trackerHop)
        {
            if (newInput)
                return false;
            break;
        }
        float* samples = trackerBuffer[0];
        tracker->track (samples, trackerHop, &trackResult);
        std::memmove (samples, samples + trackerHop, sizeof (float) * static_cast<size_t> (trackerFill - trackerHop));
        std::fill (samples + trackerFill - trackerHop, samples + trackerFill, 0.0f);
        trackerFill -= trackerHop;
        trackerPosition += trackerHop;
        takeTrackerPeriod();
    }
    const int whole = static_cast<int> (period);
    if (whole > 0 && whole < 2 * initial.minimumPeriod)
    {
        window = std::max (std::min (2 * whole, 2 * frameSize), 2 * initial.minimumPeriod);
        previousLag = window / 2 - whole;
        searchRadius = std::min (window / 4, std::max (static_cast<int> (period * 0.0625f), initial.minimumPeriod / 4));
    }
    return true;
}

void CPSOLAAnalysis::takeTrackerPeriod()
{
    const int frameSize = initial.frameSize;
    period = trackResult.frequency > 0.0f ? std::min (2.0f * static_cast<float> (frameSize), sampleRate / trackResult.frequency)
                                          : -1.0f;
    if (static_cast<int> (period + 0.5f) < 1)
    {
        // Unvoiced: a short window that follows whatever the signal does.
        window = frameSize / 4;
        if (searchRadius > frameSize / 16)
            searchRadius /= 2;
        return;
    }
    const int whole = static_cast<int> (period);
    window = std::max (std::min (2 * whole, 2 * frameSize), 2 * initial.minimumPeriod);
    const int radius = static_cast<int> (period * (trackResult.voicing != 0.0f ? 0.0625f : 0.125f));
    searchRadius = std::min (window / 4, std::max (radius, initial.minimumPeriod / 4));
    previousLag = window / 2 - std::clamp (whole, -window / 2, window / 2);
}

void CPSOLAAnalysis::chooseCorrelator()
{
    // The smallest correlator whose half holds the window: sizes F/4 .. 4F for W up to F/8 .. 2F.
    for (int i = 0; i < correlatorCount; ++i)
        if (window <= (initial.frameSize / 8) << i)
        {
            correlator = &correlators[i];
            return;
        }
}

int CPSOLAAnalysis::snapToPeak (int lag) const
{
    // On voiced input the mark moves towards the largest sample within half a period of it: by 2
    // samples per mark when the peak lies further than 4 samples away, else onto it. When no
    // sample beats the mark's own, the mark stays where the correlation put it (offset 0). Reading
    // the lag itself as the offset there put the mark at the window's half, the tracker's period
    // truncated to whole samples, which is up to a sample short on every mark: low tones drifted
    // sharp by 3 to 5 cents.
    const int half = window / 2;
    const int distance = half - lag;
    if (trackResult.voicing == 0.0f || distance <= 4 * initial.minimumPeriod)
        return lag;
    const float centre = mono[half - lag];
    float best = 1.25f * centre * centre;
    int bestOffset = 0;
    for (int j = -distance / 2; j < distance / 2; ++j)
    {
        const int index = half - lag + j;
        if (index >= 1 && mono[index] * mono[index] > best)
        {
            best = mono[index] * mono[index];
            bestOffset = j;
        }
    }
    int snapped = half - std::max (half - lag + bestOffset, 1);
    if (bestOffset < -4)
        snapped = lag + 2;
    else if (bestOffset > 4)
        snapped = lag - 2;
    return std::abs (snapped) < half ? snapped : lag;
}

bool CPSOLAAnalysis::placeNextMark (bool newInput)
{
    if (tracker && ! followTracker (newInput))
        return false;
    if (fill < window)
        return false;

    const int half = window / 2;
    if (tracker)
        chooseCorrelator();
    int lag = findLag();
    previousLag = lag;
    if (tracker)
        lag = snapToPeak (lag);

    int position = bufferStart + half - lag;
    int distance = position - bufferStart;
    if (distance < initial.minimumPeriod / 4 && tracker)
    {
        dropFront (distance);
        bufferStart = position;
        lastDistance = distance;
        return true;
    }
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
    float voicing = lowPassPeak < PsolaLimits::quietLowPassPeak ? PsolaLimits::unvoicedVoicing : PsolaLimits::voicedVoicing;
    if (tracker)
        voicing = trackResult.voicing;
    float energy = 0.0f;
    for (int i = 0; i < distance; ++i)
        energy += mono[i] * mono[i];
    energy /= static_cast<float> (distance);
    dropFront (distance);

    marks->addMarkFull (position, voicing, energy, strength, trackResult.sharpness, static_cast<float> (half - lag));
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
    while (marks->getLastPosition() < end && ! marks->isFull())
    {
        const int padding = std::min (initial.flushBlock, getFreeCapacity());
        if (padding <= 0)
            break;
        fill += padding; // the buffer beyond the fill is kept at zero
        if (tracker)
            trackerFill = std::min (trackerFill + padding, capacity);
        while (fill >= 2 * initial.frameSize && ! marks->isFull() && placeNextMark (false))
        {
        }
    }

    // A list still full here ends with the end mark in place of its last one.
    while (marks->getCount() > 0 && (marks->getLastPosition() >= end || marks->isFull()))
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
    if (trackerOn && frameParameter <= 0)
        return DspStatus::badArgument;
    if (trackerOn && rate < PsolaLimits::minTrackerRate)
        return DspStatus::badSampleRate;
    if (capacity > 0 && capacity < 2 * PsolaAnalysisSizes::forRate (rate, frameParameter, trackerOn).frameSize)
        return DspStatus::badArgument;

    return constructStretchObject<CPSOLAAnalysis> (out, marks, rate, frameParameter, channels, capacity, trackerOn);
}
