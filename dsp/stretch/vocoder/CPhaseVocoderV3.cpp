#include "dsp/stretch/vocoder/CPhaseVocoderV3.h"

#include "dsp/kernels/MathConstants.h"
#include "dsp/stretch/vocoder/SpectralPeakPicker.h"
#include "dsp/stretch/vocoder/V3VocoderFrames.h"
#include "dsp/stretch/vocoder/edges/V3SilentLeadIn.h"
#include "dsp/stretch/vocoder/transients/V3TransientModel.h"
#include "dsp/vector/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr float lateEnergyCentroid = 0.3f; // regions whose energy sits later are kept from the side input
constexpr double releaseOnsetShare = 0.4; // share of a frame's energy in onset regions that starts a release
constexpr int releaseLead = 256; // samples of a released transient before its loudest one (a kick's attack leads its peak)
constexpr int releaseLength = 96; // samples of a released transient from its loudest one on
constexpr int releaseFade = 32; // fade at the released transient's end
constexpr float hitStartShare = 0.1f; // of the loudest sample: where a released transient begins
constexpr float maxPlacedWeight = 8.0f; // a transient taken from near the frame's edge is not raised further
// Below this time factor the stream's opening onset takes over the output as later ones do, at
// gain 1 over its own window weight, in place of the start gain over the weight of assumed earlier
// frames. At x0.25 the start gain left the opening kick 1.7 dB under the input's peak and its
// body, averaged by the frames that follow into the next 5-10 ms, 1.2 dB over the input's level;
// at x0.33 and above the start gain comes nearer the input's level (x0.33: 1.0 against 1.15 dB).
constexpr float startTakeOverRatio = 0.3f;
// Below this time factor the stream's opening onset frame lowers what follows its hit by
// (factor / openingBodyRatio) ^ openingBodyPower; see lowerOpeningBody.
constexpr float openingBodyRatio = 0.5f;
constexpr float openingBodyPower = 0.25f;

enum PerBin
{
    phaseRow,
    advanceRow,
    binAdvanceRow,
    rotationRow,
    rotationCosRow,
    rotationSinRow,
    peakPhaseRow,
    heldAdvanceRow,
    perBinRows
};
enum PerPeak
{
    newPhaseRow,
    peakRotationRow,
    peakSinRow,
    peakCosRow,
    perPeakRows
};
enum IntRows
{
    peaksRow,
    regionMapRow,
    candidatesRow,
    releaseRow,
    intRows
};

int smallestPowerOfTwoAtLeast (int n)
{
    int size = 1;
    while (size < n)
        size *= 2;
    return size;
}

int floorMod (int a, int b)
{
    const int m = a % b;
    return m < 0 ? m + b : m;
}
} // namespace

int CPhaseVocoderV3::init (int length, int ha, int hs, float ratio, int channelCount)
{
    frameLength = length;
    halfFrame = length / 2;
    analysisHop = ha;
    synthesisHop = outputHop = hs;
    channels = channelCount;
    fftSize = smallestPowerOfTwoAtLeast (length);
    const int bins = fftSize / 2;
    upperBin = crossoverBin = bins;
    frameCount = peakCount = 0;
    lastHitFrame = noHitFrame;
    currentStage = previousStage = 0;

    history.resize (channels, 2 * length);
    spectrum.resize (channels, fftSize + 1);
    overlap.resize (channels, 2 * length);
    analysisPhase.resize (channels, bins + 1);
    synthesisPhase.resize (channels, bins + 1);
    heldMagnitude.resize (channels, bins + 1);
    magnitude.resize (channels, bins + 1);
    magnitudeHistory.resize (magnitudeHistoryLength, bins + 1);
    outputSpectrum.resize (1, fftSize);
    state.resize (1, bins);
    previousState.resize (1, bins);
    perBin.resize (perBinRows, bins + 1);
    perPeak.resize (perPeakRows, bins + 1);
    timeProduct.resize (1, fftSize);
    transientSpectrum.resize (1, fftSize);
    work.resize (2, fftSize);
    timeRamp.resize (1, fftSize);
    intBuffers.resize (intRows, bins);
    const int taperBins = fftSize / upperTaperShare;
    upperTaper.resize (1, taperBins + 1);
    for (int d = 0; d <= taperBins; ++d)
        upperTaper[0][d] = static_cast<float> (0.5 - 0.5 * std::cos (pi<double> * d / (taperBins + 1)));
    windows.init (length);
    normaliser.init (length);
    incoherentLevel.init (length, channels);
    classifier.init (fftSize);
    heldRegions.init (fftSize);
    startLevel.init (length);
    offsetContinuation.init (channels, length);
    sidePath.init (channels, length, fftSize, hs);

    auto* transform = new CFFT();
    fft.reset (transform);
    if (transform->init (fftSize) != 0)
        return 1;

    fillBinPhaseAdvance();
    for (int i = 0; i < fftSize; ++i)
        timeRamp[0][i] = static_cast<float> (i) * 2.0f / static_cast<float> (fftSize) - 1.0f;
    pendingRatio = ratioInUse = ratio;
    return 0;
}

void CPhaseVocoderV3::reset()
{
    const auto& ops = vectorOps();
    const int bins = fftSize / 2;
    passThrough = true;
    analysisHop = synthesisHop = outputHop = 0;
    halfFrame = frameLength / 2;
    frameCount = peakCount = hopsSinceInput = repeatIndex = 0;
    repeatCount = 1;
    lastHitFrame = noHitFrame;
    currentStage = previousStage = 0;
    streamStart = true;
    ratioInUse = 0.0f;
    finePitch = 1.0f;
    transientPosition = reducedTransientPosition = shiftPosition = 0;
    releaseOffset = releaseTarget = -halfFrame;
    releaseMove = 0;
    releasing = releasePlaced = splicing = hitSpliced = onsetFrame = false;
    transientMode = false;
    upperBin = crossoverBin = bins;
    historyHead = 0;
    for (int channel = 0; channel < channels; ++channel)
    {
        ops.zeroFloats (history[channel], 2 * frameLength);
        ops.zeroFloats (overlap[channel], 2 * frameLength);
        ops.zeroFloats (analysisPhase[channel], bins + 1);
        ops.zeroFloats (synthesisPhase[channel], bins + 1);
        ops.zeroFloats (heldMagnitude[channel], bins + 1);
    }
    sidePath.reset();
    heldRegions.reset();
    startLevel.reset();
    offsetContinuation.reset();
    normaliser.reset();
    incoherentLevel.reset();
    classifier.reset();
    for (int row = 0; row < magnitudeHistoryLength; ++row)
        ops.zeroFloats (magnitudeHistory[row], bins + 1);
    std::fill_n (state[0], bins, HrbTransientState_t::steady);
    std::fill_n (previousState[0], bins, HrbTransientState_t::steady);
    for (int row = 0; row < intRows; ++row)
        std::fill_n (intBuffers[row], bins, 0);
}

void CPhaseVocoderV3::reconfigure (int length, int ha, int hs, float ratio)
{
    if (hs == synthesisHop && ha == analysisHop)
        return;
    const bool newAnalysisHop = ha != analysisHop;
    analysisHop = ha;
    if (newAnalysisHop)
        fillBinPhaseAdvance();
    windows.update (ratio, ratioInUse);
    normaliser.restart (hs);
    incoherentLevel.restart (windows.analysis(), windows.synthesis(), hs);
    if (sideInputEnabled)
        sidePath.buildFallingHalf (hs);
    pendingRatio = ratio;
    synthesisHop = outputHop = hs;
    frameLength = length;
    if (ratio != 1.0f)
        passThrough = false;
    onsetGain = windows.onsetGain (hs);
    startOnsetGain = windows.startOnsetGain (hs);
    updateReducedTransientPosition();
    if (frameCount == 0)
        ratioInUse = ratio;
}

void CPhaseVocoderV3::setTransientMode (int enabled) noexcept
{
    transientMode = enabled != 0;
    if (transientMode)
        passThrough = false;
}

void CPhaseVocoderV3::setTransientPosition (int position) noexcept
{
    transientPosition = position;
    updateReducedTransientPosition();
}

void CPhaseVocoderV3::updateReducedTransientPosition() noexcept
{
    if (analysisHop < 1)
        return;
    const int half = analysisHop / 2;
    reducedTransientPosition = std::max (0, floorMod (transientPosition + half, analysisHop) - half);
}

int CPhaseVocoderV3::step (float* const* in, float* const* sideIn, float* const* out, int subStep)
{
    if (subStep < lowestPrimingStep)
        return outputHop;
    if (subStep < 0)
    {
        const int channel = -1 - subStep;
        if (channel < channels)
            pushInput (channel, in[channel]);
        if (channel == 0 && compressedStart())
            recordPrimingMagnitudes();
        previousStage = primingStage;
        return outputHop;
    }
    const int channel = subStep / stagesPerChannel;
    if (channel >= channels)
        return outputHop;
    currentStage = subStep;
    const bool sideActive = sideIn != nullptr && sideInputEnabled;
    switch (subStep % stagesPerChannel)
    {
        case 0:
            pushInput (channel, in[channel]);
            if (channel == 0)
                offsetContinuation.track (history[0], frameLength, analysisHop, synthesisHop,
                                          static_cast<double> (synthesisHop) / analysisHop, ! passThrough && ! transientMode);
            analyse (channel);
            break;
        case 1:
            measurePhases (channel);
            if (sideActive)
            {
                if (channel == 0)
                    sidePath.clearMasks();
                sidePath.analyse (channel, sideIn[channel], synthesisHop, work[0], *fft.get());
            }
            break;
        case 2:
            if (channel == 0)
                findPeaks();
            break;
        case 3:
            synthesisePhases (channel);
            if (sideActive)
                sidePath.applyMasks (work[0], outputSpectrum[0]);
            break;
        default:
            overlapAdd (channel);
            if (sideActive)
                sidePath.synthesiseAndMix (channel, work[0], *fft.get(), overlap[channel], synthesisHop, passThrough);
            if (offsetContinuation.isActive())
                offsetContinuation.silenceSum (overlap[channel], frameLength, false);
            emitOutput (channel, out[channel]);
            if (channel == channels - 1 && sideInputEnabled && normaliser.countdown() == halfFrame)
                sidePath.mirrorRisingHalf();
            break;
    }
    previousStage = currentStage;
    return outputHop;
}

void CPhaseVocoderV3::pushInput (int channel, const float* in)
{
    V3VocoderFrames::pushHop (history[channel], frameLength, in, analysisHop);
    if (channel == 0)
    {
        startLevel.pushInput (in, analysisHop);
        hopsSinceInput = 0;
    }
    if (channel == 0 && transientPosition > -halfFrame)
        transientPosition -= analysisHop;
}

void CPhaseVocoderV3::analyse (int channel)
{
    const auto& ops = vectorOps();
    const float scale = 1.0f / static_cast<float> (fftSize);
    float* frame = work[0];
    ops.zeroFloats (work[1], fftSize);
    const float* input = offsetContinuation.frameInput (channel, history[channel], frameLength);
    V3VocoderFrames::analyseZeroPhase (input, windows.analysis(), frameLength, *fft.get(), fftSize, frame, spectrum[channel]);
    incoherentLevel.addInput (channel, frame, fftSize);
    if (channel != 0)
        return;

    // The spectrum of the time-weighted frame gives each bin's energy time centroid.
    std::memcpy (work[1], frame, sizeof (float) * static_cast<size_t> (fftSize));
    ops.multiply (frame, timeRamp[0] + halfFrame, halfFrame);
    ops.multiply (frame + halfFrame, timeRamp[0], halfFrame);
    float* product = timeProduct[0];
    fft->forward (product, frame);
    ops.scale (product, scale, fftSize);
    ops.multiply (product, spectrum[0], fftSize);
    for (int k = 1; k < fftSize / 2; ++k)
        product[k] = product[2 * k] + product[2 * k + 1];
}

void CPhaseVocoderV3::measurePhases (int channel)
{
    const auto& ops = vectorOps();
    const int bins = fftSize / 2;
    const float* spec = spectrum[channel];
    float* phase = perBin[phaseRow];
    float* mag = magnitude[channel];
    ops.phase (phase, spec, bins);
    V3VocoderFrames::measureMagnitudes (mag, spec, fftSize);
    if (channel == 0)
    {
        SpectralPeakPicker::measurePhaseAdvance (perBin[advanceRow], phase, analysisPhase[0], perBin[binAdvanceRow], bins);
        historyHead = (historyHead + magnitudeHistoryLength - 1) % magnitudeHistoryLength;
        std::memcpy (magnitudeHistoryRow (0), mag, sizeof (float) * static_cast<size_t> (bins + 1));
    }
    V3VocoderFrames::setEdgePhases (phase, spec, fftSize);
    std::memcpy (analysisPhase[channel], phase, sizeof (float) * static_cast<size_t> (bins + 1));
}

void CPhaseVocoderV3::recordPrimingMagnitudes()
{
    // The first frames compare their magnitudes with these; with zeros in their place any sound
    // in the low block two frames in would read as a second onset of the opening hit.
    analyse (0);
    V3VocoderFrames::measureMagnitudes (magnitude[0], spectrum[0], fftSize);
    historyHead = (historyHead + magnitudeHistoryLength - 1) % magnitudeHistoryLength;
    std::memcpy (magnitudeHistoryRow (0), magnitude[0], sizeof (float) * static_cast<size_t> (fftSize / 2 + 1));
}

void CPhaseVocoderV3::findPeaks()
{
    SpectralPeakPicker::Frame frame;
    frame.phaseAdvance = perBin[advanceRow];
    frame.magnitude = magnitude[0];
    frame.fftSize = fftSize;
    frame.binCount = upperBin;
    frame.analysisHop = analysisHop;
    frame.previousState = previousState[0];
    peakCount = V3VocoderFrames::pickPeaks (transientMode, frame, intBuffers[regionMapRow], intBuffers[candidatesRow], intBuffers[peaksRow]);
    ++frameCount;
}

void CPhaseVocoderV3::synthesisePhases (int channel)
{
    if (channel == 0 && peakCount > 0 && previousCallWasEarlierInFrame())
    {
        V3TransientClassifier::Frame frame;
        frame.magnitude = magnitude[0];
        // A region's change is measured against the frame a few hops back, but at the long hops
        // never against one before the last hit: the frames just after a kick still found its
        // body new in the lowest bins and took it for a second onset there. Compressed, that
        // onset's low band alone took over the output and rang up to 30 dB under the kick in the
        // 4 ms before it; stretched by 1.25, it rose 13 dB some 20 ms after the kick. (With the
        // short hops the same rule cost the round trip through a factor of 3 some 0.2 dB.)
        int age = std::min ((frameLength / analysisHop) / 4 + 1, magnitudeHistoryLength - 1);
        if (longHops())
            age = std::min (age, frameCount - lastHitFrame);
        frame.reference = magnitudeHistoryRow (age);
        frame.timeProduct = timeProduct[0];
        frame.peaks = intBuffers[peaksRow];
        frame.peakCount = peakCount;
        frame.regionMap = intBuffers[regionMapRow];
        frame.binCount = upperBin;
        frame.frameLength = frameLength;
        frame.fftSize = fftSize;
        frame.analysisHop = analysisHop;
        frame.transientMode = transientMode;
        // The ratio the hops realise: a repeated frame's hops stretch repeatCount times as far.
        frame.ratioInUse = ratioInUse * static_cast<float> (repeatCount);
        frame.pendingRatio = pendingRatio * static_cast<float> (repeatCount);
        frame.previousState = previousState[0];
        frame.state = state[0];
        frame.windowedFrame = work[1];
        frame.input = offsetContinuation.isActive() ? offsetContinuation.continuedInput (0) : history[0];
        frame.transientPosition = transientPosition;
        frame.reducedTransientPosition = reducedTransientPosition;
        frame.frameIndex = frameCount;
        shiftPosition = classifier.classify (frame);
        chooseHeldContent (frame.input);
    }
    if (channel == 0)
    {
        repeatIndex = std::min (hopsSinceInput, repeatCount - 1);
        if (transientRelease && previousCallWasEarlierInFrame())
            updateRelease();
        else if (transientRelease && repeatIndex > 0)
            followRepeat();
        else
            releasing = splicing = openingHit = false;
    }
    if (releasing)
        isolateTransient (channel);
    if (heldRegions.playsInput())
        heldRegions.analyse (history[channel], windows.analysis(), frameLength, *fft.get());
    const int shift = onsetMove();

    if (peakCount == 0)
        vectorOps().zeroFloats (outputSpectrum[0], fftSize);
    else
    {
        if (channel == 0)
            propagatePeakPhases();
        synthesiseBins (channel, shift);
    }

    if (channel == channels - 1)
    {
        const int* regionMap = intBuffers[regionMapRow];
        for (int i = 1; i < upperBin; ++i)
            previousState[0][i] = state[0][regionMap[i]];
    }
    ratioInUse = pendingRatio;
}

void CPhaseVocoderV3::chooseHeldContent (const float* classifiedInput)
{
    bool anyHeld = false, anyOnset = false;
    for (int k = 0; k < peakCount; ++k)
    {
        const auto regionState = state[0][intBuffers[peaksRow][k]];
        anyHeld = anyHeld || regionState == HrbTransientState_t::hold;
        anyOnset = anyOnset || regionState == HrbTransientState_t::onset;
    }
    onsetFrame = anyOnset;
    const auto& hit = classifier.lastHit();
    const int hitStart = anyHeld ? hit.start : 0;
    // Only a frame that holds asks whether its hit is a note swelling out of what came before.
    const bool swelling = anyHeld && hit.rises && ! V3TransientClassifier::startsHit (classifiedInput, frameLength, hit.start);
    heldRegions.choose (anyHeld, anyOnset, history[0], windows.analysis(), frameLength, fftSize, analysisHop, ratioInUse > 1.0f, hitStart,
                        heldMagnitude[0], swelling);
}

void CPhaseVocoderV3::updateRelease()
{
    int* release = intBuffers[releaseRow];
    const int* regionMap = intBuffers[regionMapRow];
    const float* mag = magnitude[0];
    double onsetEnergy = 0.0, energy = 0.0;
    for (int i = 1; i < upperBin && peakCount > 0; ++i)
    {
        const double binEnergy = static_cast<double> (mag[i]) * mag[i];
        energy += binEnergy;
        if (state[0][regionMap[i]] == HrbTransientState_t::onset)
            onsetEnergy += binEnergy;
    }
    releasing = splicing = openingHit = false;
    if (onsetEnergy > releaseOnsetShare * energy)
    {
        // The frames after it compare with it, after the stream's first frame too: compared with
        // the silence before the stream, they found a hit at the stream's start new again two
        // frames on and took the output over from there (a kick's attack was lost, or its body
        // jumped where the take-over began).
        lastHitFrame = frameCount;
        // A new transient, as the transient model finds it in channel 0's frame.
        const auto hit = V3TransientModel::findHit (work[1], history[0], frameLength, fftSize);
        releaseOffset = hit.loudest;
        // Where this frame puts it: moved to its stretched position only when it was located.
        releaseTarget = releaseOffset - onsetMove();
        // Where the hit begins: at the model's start, or earlier at the first sample of the lead
        // before its loudest one that reaches a tenth of it (a kick's click and first cycle lead
        // its loudest sample by up to 250 samples where the model sees no rise).
        hitLead = releaseOffset - hit.start;
        startLevel.markHit (hit.start - halfFrame);
        const float* frame = work[1]; // absolute values now
        const float loudest = frame[releaseOffset >= 0 ? releaseOffset : fftSize + releaseOffset];
        for (int offset = std::max (releaseOffset - releaseLead, -halfFrame); offset < hit.start; ++offset)
            if (frame[offset >= 0 ? offset : fftSize + offset] >= hitStartShare * loudest)
            {
                hitLead = releaseOffset - offset;
                break;
            }
        // Stretched, the lowest bins (the classifier's low block, below about 170 Hz) keep the
        // transient: there it is the pitched body of a kick, which the following frames stretch
        // on. Compressed, the following frames would put that body before the hit.
        splicing = hitSpliced = ratioInUse < 1.0f && (frameCount > 1 || ratioInUse < startTakeOverRatio);
        openingHit = frameCount == 1;
        const int lowest = ratioInUse > 1.0f ? lowBlock() : 1;
        for (int i = 1; i < upperBin; ++i)
            release[i] = i >= lowest && state[0][regionMap[i]] == HrbTransientState_t::onset ? 1 : 0;
        // Stretched, the frames play the hit from its start on at the input's pace: this frame
        // moves it where the stretch puts its loudest sample, and the ones after it put back what
        // they release there. A hit peaks within a hold of its start (a kick's body within half
        // its lowest cycle); what peaks later is a sound that swells, whose opening a start's
        // level holds to the stretch. This frame's first hop is the next the output gets, and
        // its first sample lies half a frame before the frame's centre.
        if (ratioInUse > 1.0f && hitLead <= V3TransientModel::table.holdLength)
            startLevel.keepAtPace (releaseOffset - halfFrame, halfFrame + releaseTarget, hitLead, releaseLength);
        return;
    }

    moveRelease (analysisHop);
    const bool inFrame = ratioInUse != 1.0f && releaseOffset - releaseLead > -halfFrame;
    for (int i = 1; i < upperBin; ++i)
    {
        if (! inFrame || state[0][regionMap[i]] == HrbTransientState_t::hold)
            release[i] = 0;
        releasing = releasing || release[i] != 0;
    }
}

void CPhaseVocoderV3::followRepeat() noexcept
{
    // A repeat plays its frame's analysis a synthesis hop further on: what the frame releases and
    // puts back stays where the stretch puts it, a hop earlier in this frame.
    openingHit = false;
    moveRelease (0);
}

void CPhaseVocoderV3::moveRelease (int analysisStep) noexcept
{
    // Where the transient now lies in the frame, and how far its stretched position is from there.
    releaseOffset -= analysisStep;
    releaseTarget -= synthesisHop;
    releaseMove = releaseTarget - releaseOffset;
    releasePlaced = releaseTarget - releaseLead > -halfFrame && releaseTarget + releaseLength < halfFrame;
}

void CPhaseVocoderV3::isolateTransient (int channel)
{
    const auto& ops = vectorOps();
    const float* h = history[channel];
    const float* window = windows.analysis();
    float* frame = work[1];
    ops.zeroFloats (frame, fftSize);
    const int rise = releaseOffset - std::max (releaseLead, hitLead) - releaseFade;
    const int end = std::min (releaseOffset + releaseLength, halfFrame);
    for (int offset = std::max (rise, -halfFrame); offset < end; ++offset)
    {
        const int left = releaseOffset + releaseLength - offset;
        const float fade = V3VocoderFrames::fadeBefore (offset - rise, releaseFade) * V3VocoderFrames::fadeBefore (left, releaseFade);
        frame[offset >= 0 ? offset : fftSize + offset] = h[halfFrame + offset] * window[halfFrame + offset] * fade;
    }
    fft->forward (transientSpectrum[0], frame);
    ops.scale (transientSpectrum[0], 1.0f / static_cast<float> (fftSize), fftSize);
}

void CPhaseVocoderV3::propagatePeakPhases()
{
    const auto& ops = vectorOps();
    const int* peaks = intBuffers[peaksRow];
    float* advance = perBin[advanceRow];
    const float* binAdvance = perBin[binAdvanceRow];
    const float* analysis = analysisPhase[0];
    const float* synthesis = synthesisPhase[0];
    float* newPhase = perPeak[newPhaseRow];
    const bool freshFrame = previousCallWasEarlierInFrame();
    const float r = ratioInUse * finePitch;
    for (int k = 0; k < peakCount; ++k)
    {
        const int b = peaks[k];
        if (state[0][b] != HrbTransientState_t::onset || ! freshFrame)
        {
            newPhase[k] = advance[b] * r + synthesis[b];
            if (state[0][b] == HrbTransientState_t::onset)
                state[0][b] = HrbTransientState_t::steady;
        }
        else
        {
            // A phase reset: the new phase is the analysis phase, reached through the advance.
            newPhase[k] = analysis[b] - synthesis[b] - binAdvance[b];
        }
    }
    if (freshFrame)
    {
        // Wrap the reset advances, then complete them.
        float* scratch = perPeak[peakRotationRow];
        int resets = 0;
        for (int k = 0; k < peakCount; ++k)
            if (state[0][peaks[k]] == HrbTransientState_t::onset)
                scratch[resets++] = newPhase[k];
        ops.wrapPhase (scratch, scratch, resets);
        resets = 0;
        for (int k = 0; k < peakCount; ++k)
        {
            const int b = peaks[k];
            if (state[0][b] == HrbTransientState_t::onset)
            {
                advance[b] = scratch[resets++] + binAdvance[b];
                newPhase[k] = advance[b] + synthesis[b];
            }
        }
    }
    ops.wrapPhase (newPhase, newPhase, peakCount);
    for (int k = 0; k < peakCount; ++k)
        perBin[peakPhaseRow][peaks[k]] = newPhase[k];
    V3VocoderFrames::storePeakRotations (newPhase, analysis, peaks, peakCount, perPeak[peakSinRow], perPeak[peakCosRow],
                                         perBin[rotationRow], perBin[rotationCosRow], perBin[rotationSinRow]);
}

void CPhaseVocoderV3::synthesiseBins (int channel, int shift)
{
    using State = HrbTransientState_t;
    const int bins = fftSize / 2;
    const int* regionMap = intBuffers[regionMapRow];
    const float* rotation = perBin[rotationRow];
    const float* rotationCos = perBin[rotationCosRow];
    const float* rotationSin = perBin[rotationSinRow];
    const float* centroid = classifier.centroids();
    const float* spec = spectrum[channel];
    const float* mag = magnitude[channel];
    float* held = heldMagnitude[channel];
    float* synthesis = synthesisPhase[channel];
    float* outSpec = outputSpectrum[0];
    const State* states = state[0];
    const State* previous = previousState[0];
    const float rampStep = static_cast<float> (shift * twoPi<double> / frameLength); // the onset moves by `shift` samples
    const float releaseStep = static_cast<float> (-releaseMove * twoPi<double> / fftSize); // moves by releaseMove samples
    const int* release = intBuffers[releaseRow];
    const float placedWeight = releasing && releasePlaced && hitSpliced ? placedTransientWeight() : 1.0f;
    const float* transient = transientSpectrum[0];
    // The side input stands in for steady bins above the crossover over the hops around the
    // frame's centre only (its window reaches one synthesis hop either side). A frame that takes
    // over the output from a hit start further ahead has faded out there what the frames before it
    // left, and keeps its own bins.
    const bool sideCoversFrame = ! splicing || releaseTarget - hitLead - releaseFade >= -synthesisHop;
    const bool marking = channel == 0 && sideInputEnabled && sideCoversFrame;
    const float gain = splicing ? 1.0f : compressedStart() ? startOnsetGain
                                                           : onsetGain;
    int taken = 0;

    const float* analysed = analysisPhase[channel];
    const float* advance = perBin[advanceRow];
    float* heldAdvance = perBin[heldAdvanceRow];
    // A held region carries on the sound before the approaching hit. With the current phases its
    // held magnitudes took on the hit's time structure and came out as a bump 20-25 dB under the
    // hit, a few milliseconds before where the stretch puts it (an onset detector found hats 5-7 ms
    // early at a stretch of 2). Its phases carry on from this bin's last output instead. With the
    // short hops of time factors above 2.2 a hold lasts eight frames or more, and carrying on that
    // long smeared the round trip through a factor of 4 (0.6 dB of spectral distance). A region
    // that plays the frame's input before the hit has that input's own time structure, and turns
    // like a steady region. Below the low block's edge the bins carry on at the frequency of
    // their region's peak in the last steady frame (carriedPhase).
    const bool playsInput = heldRegions.playsInput();
    const float* beforeHit = heldRegions.spectrum();
    const float heldGain = heldRegions.heldGain();
    const bool carryHeld = ratioInUse > 1.0f && longHops() && ! playsInput;
    vectorOps().zeroFloats (outSpec, fftSize);
    for (int i = 1; i < upperBin; ++i)
    {
        const int g = regionMap[i];
        const float t = carryHeld && states[g] == State::hold ? carriedPhase (i, synthesis[i]) : analysed[i] + rotation[g];
        synthesis[i] = t;
        const float re = spec[2 * i], im = spec[2 * i + 1];
        switch (states[g])
        {
            case State::hold:
                if (playsInput)
                {
                    const float bre = beforeHit[2 * i], bim = beforeHit[2 * i + 1];
                    outSpec[2 * i] = bre * rotationCos[g] - bim * rotationSin[g];
                    outSpec[2 * i + 1] = bre * rotationSin[g] + bim * rotationCos[g];
                    break;
                }
                outSpec[2 * i] = held[i] * heldGain * std::cos (t);
                outSpec[2 * i + 1] = held[i] * heldGain * std::sin (t);
                break;
            case State::onset:
                if (shift != 0)
                {
                    const float moved = static_cast<float> (i) * rampStep + t;
                    synthesis[i] = moved;
                    outSpec[2 * i] = mag[i] * std::cos (moved) * gain;
                    outSpec[2 * i + 1] = mag[i] * std::sin (moved) * gain;
                }
                else
                {
                    outSpec[2 * i] = (re * rotationCos[g] - im * rotationSin[g]) * gain;
                    outSpec[2 * i + 1] = (re * rotationSin[g] + im * rotationCos[g]) * gain;
                }
                break;
            default: // steady, protect
                // Refreshed in the frame after an onset too: a region held later must hold the
                // level of the hit, not the silence before it (that left a hole in a stretched
                // kick's body two frames after its onset, and then a second onset).
                held[i] = mag[i];
                heldAdvance[i] = advance[g];
                if (releasing && release[i] != 0)
                {
                    // A transient that its onset frame has already emitted: propagating it would
                    // emit it again one hop difference later in every frame that still holds it.
                    // It is taken out of the bin and, where this frame can hold its stretched
                    // position, put back there.
                    const float tre = transient[2 * i], tim = transient[2 * i + 1];
                    const float restRe = re - tre, restIm = im - tim;
                    outSpec[2 * i] = restRe * rotationCos[g] - restIm * rotationSin[g];
                    outSpec[2 * i + 1] = restRe * rotationSin[g] + restIm * rotationCos[g];
                    if (releasePlaced)
                    {
                        const float c = std::cos (static_cast<float> (i) * releaseStep), sn = std::sin (static_cast<float> (i) * releaseStep);
                        outSpec[2 * i] += (tre * c - tim * sn) * placedWeight;
                        outSpec[2 * i + 1] += (tre * sn + tim * c) * placedWeight;
                    }
                    break;
                }
                outSpec[2 * i] = re * rotationCos[g] - im * rotationSin[g];
                outSpec[2 * i + 1] = re * rotationSin[g] + im * rotationCos[g];
                if (marking && i >= crossoverBin && previous[i] != State::onset && centroid[g] < lateEnergyCentroid
                    && states[g] != State::protect)
                {
                    sidePath.take (i);
                    ++taken;
                }
                break;
        }
    }
    synthesis[0] = analysed[0];
    std::copy (analysed + upperBin, analysed + bins + 1, synthesis + upperBin);
    // DC and Nyquist go with the regions beside them: at an onset they take its gain and its move
    // (a whole number of samples, which turns the Nyquist bin by pi per sample). Left out, the
    // onset frame's unscaled DC spread a floor some 35 dB under the hit over the whole frame,
    // before the hit as well. Held, they play what the held regions play: the frame's own carried
    // an approaching hit's share over the whole frame, a floor over what the held regions played
    // before it.
    const auto edge = [&] (int bin, int value, State beside) {
        if (beside == State::hold)
            return playsInput ? beforeHit[value] : 2.0f * held[bin] * heldGain * std::cos (synthesis[bin]);
        if (beside != State::onset)
            held[bin] = mag[bin];
        return 2.0f * mag[bin] * std::cos (synthesis[bin]);
    };
    const State besideDc = states[regionMap[1]];
    const State besideNyquist = upperBin == bins ? states[regionMap[bins - 1]] : State::steady;
    outSpec[0] = edge (0, 0, besideDc);
    outSpec[1] = edge (bins, 1, besideNyquist);
    if (besideDc == State::onset)
        outSpec[0] *= gain;
    if (besideNyquist == State::onset)
        outSpec[1] *= shift % 2 == 0 ? gain : -gain;
    if (marking)
        sidePath.completeRange (crossoverBin, upperBin, taken);
    if (upperBin < bins)
    {
        outSpec[1] = 0.0f;
        taperBelowUpperBin (marking);
    }
}

float CPhaseVocoderV3::carriedPhase (int bin, float previous) const noexcept
{
    if (bin < lowBlock())
        return std::remainder (previous + perBin[heldAdvanceRow][bin] * ratioInUse * finePitch, twoPi<float>);
    // The bin's own advance over one synthesis hop, reduced exactly before it turns into a float.
    const auto turns = static_cast<double> ((static_cast<long> (bin) * synthesisHop) % fftSize) / fftSize;
    return std::remainder (previous + static_cast<float> (twoPi<double> * turns), twoPi<float>);
}

void CPhaseVocoderV3::setUpperBin (int bin) noexcept
{
    upperBin = bin;
    // The start's level is read up to the middle of the fade below the cut.
    const int width = std::min (upperTaper.getLength() - 1, fftSize / 2 - bin);
    startLevel.setUpperShare (fftSize > 0 ? (static_cast<float> (bin) - 0.5f * static_cast<float> (width)) / static_cast<float> (fftSize) : 0.5f);
}

void CPhaseVocoderV3::taperBelowUpperBin (bool marking)
{
    float* outSpec = outputSpectrum[0];
    const float* gain = upperTaper[0];
    // No wider than the cut itself: a pitch just above 1 removes a few bins next to Nyquist and
    // must not fade the band under them.
    const int span = upperTaper.getLength();
    const int width = std::min (span - 1, fftSize / 2 - upperBin);
    const int first = std::max (1, upperBin - width);
    for (int i = first; i < upperBin; ++i)
    {
        const float g = gain[(upperBin - i) * span / (width + 1)];
        outSpec[2 * i] *= g;
        outSpec[2 * i + 1] *= g;
        if (marking)
            sidePath.scaleSide (i, g);
    }
}

void CPhaseVocoderV3::overlapAdd (int channel)
{
    const auto& ops = vectorOps();
    float* buffer = outputSpectrum[0];
    const float* source = passThrough ? spectrum[channel] : buffer;
    if (passThrough && upperBin < fftSize / 2)
    {
        // A time factor of 1 with a rising pitch: the frame passes unchanged but for the band cut.
        std::memcpy (buffer, spectrum[channel], sizeof (float) * static_cast<size_t> (fftSize));
        ops.zeroFloats (buffer + 2 * upperBin, fftSize - 2 * upperBin);
        buffer[1] = 0.0f;
        taperBelowUpperBin (false);
        source = buffer;
    }
    fft->inverse (buffer, source);
    if (releasing)
        silenceAheadOfHit (buffer);
    if (! passThrough)
        silenceLeadIn (channel, buffer);
    if (! passThrough && ! onsetFrame && ! splicing && repeatCount == 1 && ratioInUse > 1.0f)
        silenceLaterHit (channel, buffer);
    float* sum = overlap[channel];
    if (openingHit && compressedStart() && ! splicing)
        lowerOpeningBody (buffer);
    if (splicing)
        spliceAtHit (channel);
    if (offsetContinuation.isActive())
        offsetContinuation.cut (buffer, sum, frameLength, fftSize);
    V3VocoderFrames::overlapAddFrame (sum, buffer, windows.synthesis(), frameLength, fftSize);
    if (channel == 0)
    {
        const bool alone = streamStart || passThrough || lastHitFrame == frameCount || splicing || openingHit || (releasing && releasePlaced);
        incoherentLevel.startFrame (synthesisHop, alone, offsetContinuation.isActive());
        if (streamStart && compressedStart() && ! splicing) // a taken-over start stands alone
            normaliser.addEarlierFrames (windows.product(), synthesisHop);
        streamStart = false;
        normaliser.advance (windows.product(), synthesisHop);
    }
    incoherentLevel.addFrame (channel, buffer, fftSize);
    ops.multiply (sum, normaliser.gains(), synthesisHop);
    incoherentLevel.addHop (channel, sum, synthesisHop);
    incoherentLevel.apply (channel, sum, synthesisHop);
}

int CPhaseVocoderV3::onsetMove() const noexcept
{
    return static_cast<int> (std::lround (static_cast<float> (shiftPosition) - stretchedOffset (static_cast<float> (shiftPosition), ratioInUse)));
}

float CPhaseVocoderV3::stretchedOffset (float offset, float ratio) const noexcept
{
    return offset * ratio * static_cast<float> (repeatCount) - static_cast<float> (repeatIndex * synthesisHop);
}

void CPhaseVocoderV3::silenceAheadOfHit (float* frame) const
{
    V3SilentLeadIn::silenceUpTo (frame, frameLength, fftSize, std::min (releaseTarget - hitLead, halfFrame));
}

void CPhaseVocoderV3::silenceLaterHit (int channel, float* frame) const
{
    const int step = V3SilentLeadIn::stepAfter (history[channel], frameLength, releasing ? std::max (0, releaseOffset + releaseLength) : 0);
    if (step >= halfFrame || ! V3TransientClassifier::startsHit (history[channel], frameLength, step))
        return;
    // The transient this frame puts back stays whole, wherever the stretch put it.
    const int from = std::max (step - V3SilentLeadIn::fade, releasing ? releaseTarget + releaseLength + V3SilentLeadIn::fade : -halfFrame);
    const int end = static_cast<int> (std::lround (stretchedOffset (static_cast<float> (step), ratioInUse)));
    if (end > from)
        V3SilentLeadIn::silenceBetween (frame, frameLength, fftSize, from, end);
}

void CPhaseVocoderV3::silenceLeadIn (int channel, float* frame) const
{
    const int start = V3SilentLeadIn::soundStart (history[channel], frameLength);
    if (start <= -halfFrame)
        return;
    int end = static_cast<int> (std::lround (stretchedOffset (static_cast<float> (start), static_cast<float> (synthesisHop) / static_cast<float> (analysisHop))));
    if (onsetFrame)
        end = std::min (end, start - onsetMove());
    if (releasing && releasePlaced)
        end = std::min (end, releaseTarget - hitLead);
    V3SilentLeadIn::silenceUpTo (frame, frameLength, fftSize, end);
}

void CPhaseVocoderV3::lowerOpeningBody (float* frame) const
{
    const float gain = std::pow (ratioInUse / openingBodyRatio, openingBodyPower);
    if (gain >= 1.0f)
        return;
    const int bodyStart = releaseTarget + releaseLength;
    for (int offset = std::max (bodyStart, -halfFrame); offset < halfFrame; ++offset)
    {
        const int into = offset - bodyStart;
        const float fade = into >= releaseFade ? gain : 1.0f + (gain - 1.0f) * static_cast<float> (into) / releaseFade;
        frame[offset >= 0 ? offset : fftSize + offset] *= fade;
    }
}

float CPhaseVocoderV3::placedTransientWeight() const noexcept
{
    const float* window = windows.analysis();
    return std::min (window[halfFrame + releaseTarget] / window[halfFrame + releaseOffset], maxPlacedWeight);
}

void CPhaseVocoderV3::spliceAtHit (int channel)
{
    const int hitStart = halfFrame + releaseTarget - hitLead;
    float* sum = overlap[channel];
    for (int i = std::max (hitStart - releaseFade, 0); i < frameLength; ++i)
        sum[i] *= i >= hitStart ? 0.0f : V3VocoderFrames::fadeBefore (hitStart - i, releaseFade);
    if (channel == 0)
        normaliser.fadeOutFrom (hitStart, releaseFade);
}

void CPhaseVocoderV3::emitOutput (int channel, float* out)
{
    V3VocoderFrames::emitHop (overlap[channel], out, frameLength, synthesisHop);
    if (channel != 0)
    {
        startLevel.apply (out, synthesisHop);
        return;
    }
    // The hop's first sample lies half a frame before the frame's centre in the output: it stands
    // for the input sample half a frame / r before the centre, which lies half a frame before the
    // newest input sample. A frame repeated to c hops realises c times the hops' factor, and its
    // input advances through them in equal parts, as the owner counts its position: the frame's
    // k-th repeat stands an analysis hop k / c after its first hop.
    ++hopsSinceInput;
    const double step = static_cast<double> (analysisHop) / (static_cast<double> (synthesisHop) * repeatCount);
    const double firstInput = -halfFrame - halfFrame * step + static_cast<double> (repeatIndex * analysisHop) / repeatCount;
    startLevel.follow (out, synthesisHop, firstInput, step, ! passThrough);
}

void CPhaseVocoderV3::fillBinPhaseAdvance()
{
    SpectralPeakPicker::fillBinPhaseAdvance (perBin[binAdvanceRow], fftSize, analysisHop);
}

float* CPhaseVocoderV3::magnitudeHistoryRow (int age) noexcept
{
    return magnitudeHistory[(historyHead + age) % magnitudeHistoryLength];
}
