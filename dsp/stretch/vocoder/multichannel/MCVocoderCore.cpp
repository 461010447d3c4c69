#include "dsp/stretch/vocoder/multichannel/MCVocoderCore.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/kernels/MathConstants.h"
#include "dsp/stretch/vocoder/SpectralPeakPicker.h"
#include "dsp/stretch/vocoder/V3VocoderFrames.h"
#include "dsp/stretch/vocoder/edges/V3SilentLeadIn.h"
#include "dsp/stretch/vocoder/multichannel/MCVocoderWindows.h"
#include "dsp/vector/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
enum MagnitudeRows
{
    currentRow,
    previousRow,
    secondPreviousRow,
    magnitudeRows
};
enum RotationRows
{
    angleRow,
    cosineRow,
    sineRow,
    rotationRows
};
enum PeakRows
{
    newPhaseRow,
    peakAngleRow,
    peakSineRow,
    peakCosineRow,
    peakRows
};

/** Differences at or below this are rounding noise of an unchanged bin, not spectral change. */
constexpr double changeFloor = 1.0e-7;
/** Keeps an all-zero reference from dividing by zero. */
constexpr double energyFloor = 1.0e-24;
/** A frame holds a hit when its transient regions hold more than this share of its energy ... */
constexpr double hitFrameShare = 0.4;
/** ... and is louder than the reference frame by this factor of energy. */
constexpr double hitFrameRise = 2.0;

/** Into (-pi, pi]: x + 2 pi + 2 pi floor(-(x + pi) / 2 pi). */
float wrap (float x) noexcept
{
    return x + twoPi<float> + twoPi<float> * std::floor (-(x + pi<float>) / twoPi<float>);
}

void copyFloats (float* dst, const float* src, int n) noexcept
{
    std::memcpy (dst, src, sizeof (float) * static_cast<size_t> (n));
}

/** The whole hop nearest to the mean plus the error carried: the floor or the ceiling of the mean. */
int ditheredHop (double mean, double error) noexcept
{
    return static_cast<int> (std::floor (mean + error + 0.5));
}
} // namespace

int MCVocoderCore::init (int n, int ha, double meanHop, int channelCount)
{
    frameLength = fftSize = n;
    halfFrame = n / 2;
    channels = channelCount;
    const int bins = n / 2;

    spectrum.resize (channels, fftSize + 1);
    outputSpectrum.resize (1, fftSize + 1);
    history.resize (channels, n);
    overlap.resize (channels, n);
    previousPhase.resize (1, bins + 1);
    synthesisPhase.resize (1, bins + 1);
    magnitudes.resize (magnitudeRows, bins + 1);
    phase.resize (1, bins + 1);
    advance.resize (1, bins + 1);
    binPhaseAdvance.resize (1, bins + 1);
    rotation.resize (rotationRows, bins + 1);
    peakScratch.resize (peakRows, bins + 1);
    transientFlags.resize (1, bins);
    window.resize (1, n);
    work.resize (1, fftSize);
    regionMap.resize (1, bins);
    peakBins.resize (1, bins);
    candidates.resize (1, bins);
    if (fft.init (fftSize) != DspStatus::ok)
        return DspStatus::outOfMemory;
    offsetContinuation.init (channels, n);
    startAlignment.init (n);
    incoherentLevel.init (n, channels);

    analysisHop = normalisationHop = 0; // forces the window and the gains' bound to be built
    reset();
    reconfigure (n, ha, meanHop);
    synthesisHop = previousHop = normalisationHop;
    return DspStatus::ok;
}

void MCVocoderCore::reset()
{
    spectrum.clear();
    outputSpectrum.clear();
    history.clear();
    overlap.clear();
    previousPhase.clear();
    synthesisPhase.clear();
    magnitudes.clear();
    phase.clear();
    advance.clear();
    rotation.clear();
    peakScratch.clear();
    transientFlags.clear();
    work.clear();
    regionMap.clear();
    peakBins.clear();
    candidates.clear();
    offsetContinuation.reset();
    incoherentLevel.reset();
    frameCount = peakCount = hitFramesLeft = 0;
    startAlignment.reset();
    currentMagnitude = currentRow;
    ratioInUse = 1.0f;
    hopError = 0.0;
    synthesisHop = previousHop = normalisationHop;
    binCount = frameLength / 2;
}

void MCVocoderCore::reconfigure (int n, int ha, double meanHop)
{
    meanSynthesisHop = meanHop;
    pendingRatio = static_cast<float> (meanHop / ha);
    // The frames overlap at the mean hop; its nearest whole hop normalises them (the hops differ
    // from it by less than a sample, far below the frame).
    const auto normHop = static_cast<int> (std::lround (meanHop));
    const bool running = frameCount != 0;
    if (running && normHop == normalisationHop && ha == analysisHop)
        return;
    if (ha != analysisHop)
    {
        analysisHop = ha;
        buildPowerHammingWindow (window[0], n, ha);
        SpectralPeakPicker::fillBinPhaseAdvance (binPhaseAdvance[0], fftSize, ha);
    }
    startAlignment.restart (window[0], window[0], normHop);
    incoherentLevel.restart (window[0], window[0], normHop);
    normalisationHop = normHop;
}

int MCVocoderCore::nextSynthesisHop() const noexcept
{
    return ditheredHop (meanSynthesisHop, hopError);
}

int MCVocoderCore::upcomingSynthesisHops (int frames) const noexcept
{
    int sum = 0;
    double error = hopError;
    for (int frame = 0; frame < frames; ++frame)
    {
        const int hop = ditheredHop (meanSynthesisHop, error);
        error += meanSynthesisHop - hop;
        sum += hop;
    }
    return sum;
}

void MCVocoderCore::setBinCount (int bins) noexcept
{
    binCount = std::clamp (bins, 1, frameLength / 2);
}

int MCVocoderCore::step (float* const* in, float* const* out, int index)
{
    if (index < 0)
    {
        const int channel = -1 - index;
        if (index >= lowestPrimingStep && channel < channels)
            prime (channel, in[channel]);
        return synthesisHop;
    }
    const int channel = index / stepsPerChannel;
    if (channel >= channels)
        return synthesisHop;
    switch (index % stepsPerChannel)
    {
        case 0:
            if (channel == 0)
            {
                previousHop = synthesisHop;
                synthesisHop = nextSynthesisHop();
                hopError += meanSynthesisHop - synthesisHop;
            }
            analyse (channel, in[channel]);
            break;
        case 1:
            if (channel == 0)
                measurePhases();
            break;
        case 2:
            if (channel == 0)
                findPeaks();
            break;
        case 3:
            if (channel == 0)
            {
                startAlignment.findStart (history[0], meanSynthesisHop / analysisHop, previousHop, analysisHop);
                detectTransients();
                synthesisePeakPhases();
            }
            synthesiseBins (channel);
            break;
        default:
            overlapAdd (channel, out[channel]);
            break;
    }
    return synthesisHop;
}

void MCVocoderCore::prime (int channel, const float* in)
{
    float* h = history[channel];
    std::memmove (h, h + analysisHop, sizeof (float) * static_cast<size_t> (frameLength - analysisHop));
    copyFloats (h + frameLength - analysisHop, in, analysisHop);
}

void MCVocoderCore::analyse (int channel, const float* in)
{
    prime (channel, in);
    if (channel == 0)
        offsetContinuation.track (history[0], frameLength, analysisHop, previousHop, meanSynthesisHop / analysisHop,
                                  meanSynthesisHop != analysisHop);
    const auto& ops = vectorOps();
    const float* h = offsetContinuation.frameInput (channel, history[channel], frameLength);
    const float* w = window[0];
    float* frame = work[0];
    // Zero-phase order: the frame's centre lands on sample 0 of the transform, so the phases
    // measure the frame's centre and need no linear correction.
    copyFloats (frame, h + halfFrame, halfFrame);
    ops.multiply (frame, w + halfFrame, halfFrame);
    copyFloats (frame + fftSize - halfFrame, h, halfFrame);
    ops.multiply (frame + fftSize - halfFrame, w, halfFrame);
    incoherentLevel.addInput (channel, frame, fftSize);
    fft.forward (spectrum[channel], frame);
    // 2/F makes a bin's magnitude the amplitude of the sinusoid it carries (for a unit window).
    ops.scale (spectrum[channel], 2.0f / static_cast<float> (fftSize), fftSize);
}

void MCVocoderCore::measurePhases()
{
    const auto& ops = vectorOps();
    const int bins = frameLength / 2;
    const float* spec = spectrum[0];
    float* ph = phase[0];
    ops.phase (ph, spec, bins);
    ph[0] = spec[0] >= 0.0f ? 0.0f : pi<float>;
    ph[bins] = spec[1] >= 0.0f ? 0.0f : pi<float>;

    SpectralPeakPicker::measurePhaseAdvance (advance[0], ph, previousPhase[0], binPhaseAdvance[0], binCount);

    // The oldest magnitude row becomes the current one: current -> previous -> second previous.
    currentMagnitude = (currentMagnitude + magnitudeRows - 1) % magnitudeRows;
    float* mag = magnitudes[currentMagnitude];
    ops.magnitude (mag, spec, bins);
    mag[0] = std::fabs (spec[0]) * 0.5f;
    mag[bins] = std::fabs (spec[1]) * 0.5f;
}

void MCVocoderCore::findPeaks()
{
    SpectralPeakPicker::Frame frame;
    frame.phaseAdvance = advance[0];
    frame.magnitude = magnitudes[currentMagnitude];
    frame.fftSize = fftSize;
    frame.binCount = binCount;
    frame.analysisHop = analysisHop;
    peakCount = SpectralPeakPicker::findPeaks (frame, regionMap[0], candidates[0], peakBins[0]);
    ++frameCount;
}

void MCVocoderCore::detectTransients()
{
    // With long hops at a stretching ratio the previous frame lies far enough back; otherwise
    // the frame before it, so that the change is measured over a comparable stretch of input.
    const int referenceAge = ratioInUse > 1.0f && analysisHop == frameLength / 4 ? 1 : 2;
    const float* current = magnitudes[currentMagnitude];
    const float* reference = magnitudes[(currentMagnitude + referenceAge) % magnitudeRows];
    const int* peaks = peakBins[0];
    const int* region = regionMap[0];
    const int bins = std::min (binCount, frameLength / 2);
    float* flags = transientFlags[0];
    int end = 0;
    double hitEnergy = 0.0;
    for (int i = 0; i < peakCount; ++i)
    {
        while (end < bins && region[end] <= peaks[i])
            ++end;
        double change = 0.0, energy = 0.0;
        for (int k = peaks[std::max (i - 1, 0)]; k < end; ++k)
        {
            const double difference = static_cast<double> (current[k]) - reference[k];
            if (std::fabs (difference) > changeFloor)
            {
                change += difference * difference;
                energy += static_cast<double> (reference[k]) * reference[k];
            }
        }
        flags[i] = change / (energy + energyFloor) > 1.0 ? 1.0f : -1.0f;
        if (flags[i] > 0.0f)
            for (int k = peaks[std::max (i - 1, 0)]; k < end; ++k)
                hitEnergy += static_cast<double> (current[k]) * current[k];
    }
    double frameEnergy = 0.0, referenceEnergy = 0.0;
    for (int k = 0; k < bins; ++k)
    {
        frameEnergy += static_cast<double> (current[k]) * current[k];
        referenceEnergy += static_cast<double> (reference[k]) * reference[k];
    }
    if (hitEnergy > hitFrameShare * frameEnergy && frameEnergy > hitFrameRise * referenceEnergy)
        hitFramesLeft = frameLength / analysisHop;
    else if (hitFramesLeft > 0)
        --hitFramesLeft;
    ratioInUse = pendingRatio;
}

void MCVocoderCore::synthesisePeakPhases()
{
    const int* peaks = peakBins[0];
    const float* flags = transientFlags[0];
    const float* ph = phase[0];
    const float* previous = previousPhase[0];
    const float* synthesis = synthesisPhase[0];
    float* newPhase = peakScratch[newPhaseRow];
    float* angle = peakScratch[peakAngleRow];
    // A bin's own advance k 2 pi Ha / F reaches thousands of radians, where a float keeps only
    // 1e-4 rad: it is reduced modulo 2 pi in double, so that phases propagate to float precision
    // of their deviation (identity stays above 80 dB over long runs).
    const double hopPhase = twoPi<double> * analysisHop / fftSize;
    // This frame lies the hop emitted by the frame before behind it: the phases advance by the
    // measured frequency times that hop.
    const double ratio = static_cast<double> (previousHop) / analysisHop;
    for (int i = 0; i < peakCount; ++i)
    {
        const int p = peaks[i];
        if ((flags[i] >= 0.0f && ! startAlignment.holdsLateCopy()) || startAlignment.placesStart())
        {
            // Phase reset: the synthesis phase lands on the analysis phase.
            newPhase[i] = ph[p];
        }
        else
        {
            const double own = std::fmod (p * hopPhase, twoPi<double>);
            const float deviation = wrap (static_cast<float> (ph[p] - previous[p] - own));
            const double carried = std::fmod (ratio * (p * hopPhase), twoPi<double>);
            newPhase[i] = wrap (static_cast<float> (ratio * deviation + carried + synthesis[p]));
        }
        angle[i] = newPhase[i] - ph[p];
    }
    vectorOps().sinCos (peakScratch[peakSineRow], peakScratch[peakCosineRow], angle, peakCount);
    for (int i = 0; i < peakCount; ++i)
    {
        const int p = peaks[i];
        rotation[angleRow][p] = angle[i];
        rotation[cosineRow][p] = peakScratch[peakCosineRow][i];
        rotation[sineRow][p] = peakScratch[peakSineRow][i];
    }
}

void MCVocoderCore::synthesiseBins (int channel)
{
    // Every channel takes channel 0's rotations: a channel locked to channel 0 has the synthesis
    // phase phase + (synthesis phase 0 - phase 0), which is its analysis phase rotated alike.
    const int* region = regionMap[0];
    const float* angle = rotation[angleRow];
    const float* spec = spectrum[channel];
    vectorOps().zeroFloats (outputSpectrum[0], fftSize);
    // DC and Nyquist are real: twice the halved magnitude times cos(0 or pi) is the analysed value.
    V3VocoderFrames::rotateRegions (outputSpectrum[0], spec, region, rotation[cosineRow], rotation[sineRow], binCount);
    if (channel != 0)
        return;
    const float* ph = phase[0];
    float* synthesis = synthesisPhase[0];
    for (int k = 1; k < binCount; ++k)
        synthesis[k] = ph[k] + angle[region[k]];
    startAlignment.delayPhases (synthesis, binCount, fftSize);
    copyFloats (previousPhase[0], ph, frameLength / 2 + 1);
}

void MCVocoderCore::overlapAdd (int channel, float* out)
{
    const auto& ops = vectorOps();
    float* frame = work[0];
    const float* w = window[0];
    float* sum = overlap[channel];
    fft.inverse (frame, outputSpectrum[0]);
    // The inverse transform gives F times the signal that the 2/F-scaled spectrum describes
    // twice over: 0.5 brings it back to the input's scale.
    ops.scale (frame, 0.5f, fftSize);
    startAlignment.placeFrame (frame, fftSize);
    if (offsetContinuation.isActive())
        offsetContinuation.cut (frame, sum, frameLength, fftSize);
    V3SilentLeadIn::quietenLead (frame, history[channel], window[0], frameLength, fftSize, meanSynthesisHop, analysisHop);
    V3VocoderFrames::overlapAddFrame (sum, frame, w, frameLength, fftSize);
    if (channel == 0)
    {
        incoherentLevel.startFrame (synthesisHop, frameCount <= 1 || ratioInUse == 1.0f, offsetContinuation.isActive() || hitFramesLeft > 0);
        startAlignment.addFrame (window[0], window[0], synthesisHop);
    }
    incoherentLevel.addFrame (channel, frame, fftSize);
    ops.multiply (sum, startAlignment.gains(), synthesisHop);
    incoherentLevel.addHop (channel, sum, synthesisHop);
    incoherentLevel.apply (channel, sum, synthesisHop);
    V3VocoderFrames::emitHop (sum, out, frameLength, synthesisHop);
}
