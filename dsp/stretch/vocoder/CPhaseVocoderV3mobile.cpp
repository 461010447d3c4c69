/*
 * Changes the duration of multichannel audio with a phase vocoder run in stages, so that one frame
 * is spread over several step calls. A hop of input enters the channel's history, is windowed and
 * transformed, then turned in phase, transformed back and overlap-added. Phases, peaks and onsets
 * are found on channel 0 alone and its rotations turn the other channels too, so it has to go
 * first in each frame. All channels share one output spectrum row, so a channel's overlap-add has
 * to follow its own synthesis before another channel's synthesis starts. After reset, reconfigure
 * has to set the hops before stage 0, because the code divides by the analysis hop.
 */
#include "dsp/stretch/vocoder/CPhaseVocoderV3mobile.h"

#include "dsp/kernels/MathConstants.h"
#include "dsp/stretch/vocoder/V3VocoderFrames.h"
#include "dsp/stretch/vocoder/edges/V3SilentLeadIn.h"
#include "dsp/vector/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr int historyRows = 3; // the reference frame is at most two frames back
constexpr int primingStage = 512;
constexpr float onsetChange = 1.0f; // spectral change (relative to the reference energy) of an onset
// Squared magnitude differences up to this, about 1e-7 in magnitude, count as no change. Without
// it, rounding noise after silence would pass for an onset, because the reference energy there is
// almost zero.
constexpr float negligibleTerm = 1.0e-14f;
// Keeps the division defined over a silent reference: no change gives 0 / 1e-24 = 0, which is
// steady, while a single term above 1e-14 gives more than 1e10, an onset.
constexpr float tinyEnergy = 1.0e-24f;

// Rows that belong to channel 0. The analysis and synthesis rows carry over from frame to frame,
// so reset clears them; the bin advance depends only on the analysis hop and is refilled when that
// changes.
enum PhaseRows
{
    analysisRow,
    synthesisRow,
    phaseRow,
    advanceRow,
    binAdvanceRow,
    phaseRows
};
enum RotationRows
{
    angleRow,
    cosRow,
    sinRow,
    rotationRows
};
// Indexed by position in the peak list, unlike the rotation rows, which are read by the peak's bin
// number.
enum PerPeakRows
{
    newPhaseRow,
    peakSinRow,
    peakCosRow,
    changeRow,
    referenceRow,
    perPeakRows
};
enum IntRows
{
    peaksRow,
    regionMapRow,
    candidatesRow,
    intRows
};

// Gives 2048 for 1500 and for 2048; anything up to 1 gives 1.
int smallestPowerOfTwoAtLeast (int n)
{
    int size = 1;
    while (size < n)
        size *= 2;
    return size;
}

void copyFloats (float* to, const float* from, int count)
{
    std::memcpy (to, from, sizeof (float) * static_cast<size_t> (count));
}
} // namespace

int CPhaseVocoderV3mobile::init (int length, int ha, int hs, float ratio, int channelCount)
{
    frameLength = length;
    halfFrame = length / 2;
    analysisHop = ha;
    synthesisHop = hs;
    channels = channelCount;
    fftSize = smallestPowerOfTwoAtLeast (length);
    const int bins = fftSize / 2;
    upperBin = bins;
    frameCount = peakCount = emittedHop = 0;
    currentStage = previousStage = 0;

    history.resize (channels, length);
    spectrum.resize (channels, fftSize + 1);
    overlap.resize (channels, length);
    magnitude.resize (channels, bins + 1);
    magnitudeHistory.resize (historyRows, bins + 1);
    phases.resize (phaseRows, bins + 1);
    rotation.resize (rotationRows, bins + 1);
    perPeak.resize (perPeakRows, bins + 1);
    outputSpectrum.resize (1, fftSize);
    work.resize (1, fftSize);
    state.resize (1, bins);
    intBuffers.resize (intRows, bins);
    windows.init (length, true);
    offsetContinuation.init (channels, length);
    startAlignment.init (length);
    incoherentLevel.init (length, channels);

    auto* transform = new CFFT();
    // The pointer owns the transform before its init can fail, so the early return leaks nothing.
    // The ratios are not set in that case.
    fft.reset (transform);
    if (transform->init (fftSize) != 0)
        return 1;
    pendingRatio = ratioInUse = ratio;
    return 0;
}

void CPhaseVocoderV3mobile::reset()
{
    const auto& ops = vectorOps();
    const int bins = fftSize / 2;
    // Zero hops make the next reconfigure with real hops differ from the stored ones, so it cannot
    // return early and leave old windows or bin advances in place.
    analysisHop = synthesisHop = 0;
    frameCount = peakCount = emittedHop = 0;
    currentStage = previousStage = 0;
    historyHead = 0;
    ratioInUse = pendingRatio = 0.0f;
    finePitch = 1.0f;
    transientMode = false;
    upperBin = bins;
    offsetContinuation.reset();
    startAlignment.reset();
    incoherentLevel.reset();
    for (int channel = 0; channel < channels; ++channel)
    {
        ops.zeroFloats (history[channel], frameLength);
        ops.zeroFloats (overlap[channel], frameLength);
    }
    // With an empty history the first frame is compared with silence, so each peak whose region
    // holds audible energy starts as an onset.
    for (int row = 0; row < historyRows; ++row)
        ops.zeroFloats (magnitudeHistory[row], bins + 1);
    ops.zeroFloats (phases[analysisRow], bins + 1);
    ops.zeroFloats (phases[synthesisRow], bins + 1);
    std::fill_n (state[0], bins, HrbTransientState_t::steady);
    for (int row = 0; row < intRows; ++row)
        std::fill_n (intBuffers[row], bins, 0);
}

void CPhaseVocoderV3mobile::reconfigure (int length, int ha, int hs, float ratio)
{
    // A new ratio that comes with unchanged hops is ignored.
    if (hs == synthesisHop && ha == analysisHop)
        return;
    if (ha != analysisHop)
        SpectralPeakPicker::fillBinPhaseAdvance (phases[binAdvanceRow], fftSize, ha);
    analysisHop = ha;
    frameLength = length;
    // Needs the ratio still in use as well as the new one, so it runs before ratioInUse can
    // change; the restarts below read the windows it leaves.
    windows.update (ratio, ratioInUse);

    synthesisHop = hs;
    startAlignment.restart (windows.analysis(), windows.synthesis(), hs);
    incoherentLevel.restart (windows.analysis(), windows.synthesis(), hs);

    pendingRatio = ratio;
    // Before the first frame the ratio applies at once. Later it waits in pendingRatio until
    // channel 0 has propagated the phases of one more frame with the old one.
    if (frameCount == 0)
        ratioInUse = ratio;
}

int CPhaseVocoderV3mobile::step (float* const* in, float* const*, float* const* out, int subStep)
{
    if (subStep < lowestPrimingStep)
        return synthesisHop;
    if (subStep < 0)
    {
        // -1 primes channel 0 and -2 channel 1; only the history moves on, with no analysis and no
        // output.
        const int channel = -1 - subStep;
        if (channel < channels)
            pushInput (channel, in[channel]);
        previousStage = primingStage;
        return synthesisHop;
    }
    const int channel = subStep / stagesPerChannel;
    if (channel >= channels)
        return synthesisHop;
    currentStage = subStep;
    switch (subStep % stagesPerChannel)
    {
        case 0:
            pushInput (channel, in[channel]);
            // Runs once per frame, after channel 0's new hop is in and before any channel is
            // analysed, since analyse takes its input through offsetContinuation.
            if (channel == 0)
                offsetContinuation.track (history[0], frameLength, analysisHop, synthesisHop,
                                          static_cast<double> (synthesisHop) / analysisHop, ! isPassThrough() && ! transientMode);
            analyse (channel);
            break;
        case 1:
            measurePhases (channel);
            break;
        case 2:
            if (channel == 0)
                findPeaks();
            break;
        case 3:
            synthesise (channel);
            break;
        default:
            overlapAdd (channel, out[channel]);
            break;
    }
    // Set only after the stage has run, so that a stage can still tell which call came before it.
    previousStage = currentStage;
    return synthesisHop;
}

void CPhaseVocoderV3mobile::pushInput (int channel, const float* in)
{
    V3VocoderFrames::pushHop (history[channel], frameLength, in, analysisHop);
}

void CPhaseVocoderV3mobile::analyse (int channel)
{
    const float* input = offsetContinuation.frameInput (channel, history[channel], frameLength);
    V3VocoderFrames::analyseZeroPhase (input, windows.analysis(), frameLength, *fft.get(), fftSize, work[0], spectrum[channel]);
    // The work row is shared by the channels, so it has to be read before the next analysis
    // overwrites it.
    incoherentLevel.addInput (channel, work[0], fftSize);
}

void CPhaseVocoderV3mobile::measurePhases (int channel)
{
    const int bins = fftSize / 2;
    const float* spec = spectrum[channel];
    float* mag = magnitude[channel];
    V3VocoderFrames::measureMagnitudes (mag, spec, fftSize);
    if (channel != 0)
        return;
    // Only channel 0's phases are kept: the other channels take its rotations.
    float* phase = phases[phaseRow];
    vectorOps().phase (phase, spec, bins);
    // Reads the previous frame's analysis phases, which the copy at the end of this method
    // replaces; the order must stay.
    SpectralPeakPicker::measurePhaseAdvance (phases[advanceRow], phase, phases[analysisRow], phases[binAdvanceRow], bins);
    // Steps backwards through the three rows, so the newest frame is at historyHead and the one
    // `age` frames older at (historyHead + age) % 3.
    historyHead = (historyHead + historyRows - 1) % historyRows;
    copyFloats (magnitudeHistory[historyHead], mag, bins + 1);
    V3VocoderFrames::setEdgePhases (phase, spec, fftSize);
    copyFloats (phases[analysisRow], phase, bins + 1);
}

void CPhaseVocoderV3mobile::findPeaks()
{
    SpectralPeakPicker::Frame frame;
    frame.phaseAdvance = phases[advanceRow];
    frame.magnitude = magnitude[0];
    frame.fftSize = fftSize;
    frame.binCount = upperBin;
    frame.analysisHop = analysisHop;
    peakCount = V3VocoderFrames::pickPeaks (transientMode, frame, intBuffers[regionMapRow], intBuffers[candidatesRow], intBuffers[peaksRow]);
    ++frameCount;
}

// Marks a peak as an onset when the squared magnitude change summed over its region exceeds the
// region's reference energy. Bin 0 is left out, and the last peak takes all remaining bins below
// upperBin.
void CPhaseVocoderV3mobile::detectTransients()
{
    // Long overlaps compare with two frames back, short ones with up to two frames back.
    const int framesPerHop = frameLength / analysisHop;
    // framesPerHop counts the analysis hops in a frame. A frame of 4096 with a hop of 512 gives 8
    // and age 2; a hop of 1024 gives 4 and age 1. Below 4 the age is 0: the frame is compared with
    // itself and no onset is found.
    const int age = framesPerHop > 11 ? 2 : std::min (framesPerHop / 4, historyRows - 1);
    const float* reference = magnitudeHistory[(historyHead + age) % historyRows];
    const float* mag = magnitude[0];
    const int* peaks = intBuffers[peaksRow];
    const int* regionMap = intBuffers[regionMapRow];
    float* change = perPeak[changeRow];
    float* referenceEnergy = perPeak[referenceRow];
    std::fill_n (change, peakCount, 0.0f);
    std::fill_n (referenceEnergy, peakCount, 0.0f);
    // Peaks are ascending and their regions contiguous, so one pass walks both.
    int k = 0;
    for (int i = 1; i < upperBin && peakCount > 0; ++i)
    {
        while (k < peakCount - 1 && regionMap[i] > peaks[k])
            ++k;
        const float difference = mag[i] - reference[i];
        const float term = difference * difference;
        if (term > negligibleTerm)
            change[k] += term;
        referenceEnergy[k] += reference[i] * reference[i];
    }
    // Holds back onsets just after the first frame, while the history is still short. With a frame
    // of 4096 and a hop of 128 the limit is 4: frame 1 may start one, frames 2 to 4 may not, frame
    // 5 may again.
    const bool mayStart = frameCount < 2 || frameCount > (frameLength / 8) / analysisHop;
    for (k = 0; k < peakCount; ++k)
    {
        const bool onset = mayStart && change[k] / (referenceEnergy[k] + tinyEnergy) > onsetChange;
        state[0][peaks[k]] = onset ? HrbTransientState_t::onset : HrbTransientState_t::steady;
    }
}

void CPhaseVocoderV3mobile::propagatePeakPhases()
{
    const auto& ops = vectorOps();
    const int* peaks = intBuffers[peaksRow];
    float* advance = phases[advanceRow];
    const float* binAdvance = phases[binAdvanceRow];
    const float* analysis = phases[analysisRow];
    const float* synthesis = phases[synthesisRow];
    float* newPhase = perPeak[newPhaseRow];
    const bool freshFrame = previousCallWasEarlierInFrame();
    for (int k = 0; k < peakCount; ++k)
    {
        const int b = peaks[k];
        // A repeated synthesis of the same frame is not fresh: its peaks move on as steady ones
        // instead of being reset again.
        if (((state[0][b] == HrbTransientState_t::onset && ! startAlignment.holdsLateCopy()) || startAlignment.placesStart()) && freshFrame)
        {
            // A phase reset: the advance that reaches the analysis phase.
            float reset = analysis[b] - synthesis[b] - binAdvance[b];
            ops.wrapPhase (&reset, &reset, 1);
            advance[b] = reset + binAdvance[b];
            newPhase[k] = advance[b] + synthesis[b];
        }
        else
        {
            // Advance 2 at ratio 1.5 and fine pitch 1 moves a synthesis phase of 1 to 4.
            newPhase[k] = advance[b] * ratioInUse * finePitch + synthesis[b];
            state[0][b] = HrbTransientState_t::steady;
        }
    }
    V3VocoderFrames::storePeakRotations (newPhase, analysis, peaks, peakCount, perPeak[peakSinRow], perPeak[peakCosRow], rotation[angleRow],
                                         rotation[cosRow], rotation[sinRow]);
}

void CPhaseVocoderV3mobile::synthesise (int channel)
{
    const int bins = fftSize / 2;
    float* outSpec = outputSpectrum[0];
    // A frame without peaks stays silent unless pass-through takes the analysed spectrum instead.
    vectorOps().zeroFloats (outSpec, fftSize);
    if (peakCount > 0)
    {
        if (channel == 0)
        {
            if (previousCallWasEarlierInFrame())
            {
                startAlignment.findStart (history[0], isPassThrough() ? 1.0 : static_cast<double> (synthesisHop) / analysisHop, emittedHop, analysisHop);
                detectTransients();
            }
            // Reads the last frame's synthesis phases, so it has to come before they are
            // overwritten below.
            propagatePeakPhases();
            // Channel 0's synthesis phases: every bin turned by its peak's rotation.
            const int* regionMap = intBuffers[regionMapRow];
            float* synthesis = phases[synthesisRow];
            copyFloats (synthesis, phases[analysisRow], bins + 1);
            for (int i = 1; i < upperBin; ++i)
                synthesis[i] += rotation[angleRow][regionMap[i]];
            startAlignment.delayPhases (synthesis, upperBin, fftSize);
        }
        V3VocoderFrames::rotateRegions (outSpec, spectrum[channel], intBuffers[regionMapRow], rotation[cosRow], rotation[sinRow], upperBin);
    }
    // Takes effect from the next propagation on, as channel 0 has already used the old ratio for
    // this frame.
    ratioInUse = pendingRatio;
}

void CPhaseVocoderV3mobile::overlapAdd (int channel, float* out)
{
    float* buffer = outputSpectrum[0];
    fft->inverse (buffer, isPassThrough() ? spectrum[channel] : buffer);
    float* sum = overlap[channel];
    startAlignment.placeFrame (buffer, fftSize);
    if (offsetContinuation.isActive())
        offsetContinuation.cut (buffer, sum, frameLength, fftSize);
    if (! isPassThrough())
        V3SilentLeadIn::quietenLead (buffer, history[channel], windows.analysis(), frameLength, fftSize, synthesisHop, analysisHop);
    V3VocoderFrames::overlapAddFrame (sum, buffer, windows.synthesis(), frameLength, fftSize);
    // The normalisation is shared: channel 0 updates it once per frame and the other channels
    // reuse its gains.
    if (channel == 0)
    {
        incoherentLevel.startFrame (synthesisHop, frameCount <= 1 || isPassThrough(), offsetContinuation.isActive());
        startAlignment.addFrame (windows.analysis(), windows.synthesis(), synthesisHop);
    }
    incoherentLevel.addFrame (channel, buffer, fftSize);
    // Only the hop about to leave is scaled; later frames still add to the rest of the sum.
    vectorOps().multiply (sum, startAlignment.gains(), synthesisHop);
    incoherentLevel.addHop (channel, sum, synthesisHop);
    incoherentLevel.apply (channel, sum, synthesisHop);
    V3VocoderFrames::emitHop (sum, out, frameLength, synthesisHop);
    // Read by findStart in the next frame, as the hop that was emitted before it.
    if (channel == 0)
        emittedHop = synthesisHop;
}
