/*
 * Turns input hops into time-scaled, resampled output, one sub-step at a time. setFactors splits
 * stretch times pitch into a repeat count and whole-sample hops, and configures the vocoder with
 * them. processStep then drives the vocoder through a frame and returns output frames only on the
 * frame's last sub-step. repeatPhase, repeatSkip and frameSteps carry the repeat cycle from one
 * frame to the next, and the step counts and input queries read the same state. init has to
 * succeed before initEngine, and both before processing.
 */
#include "dsp/stretch/engines/v3/CKelvaneStagedV3Core.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/engines/v3/V3EngineLimits.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace
{
constexpr int stages = V3EngineLimits::stagesPerChannel;
// Bounds the simulation in getStepCount, so that it ends even if the simulated frames add too
// little output.
constexpr int maxStepSimulation = 1 << 20;

bool positiveFinite (float x)
{
    return std::isfinite (x) && x > 0.0f;
}
} // namespace

// The base is constructed before the derived core's members, so the vocoder reference may only be
// stored here, not used. init later sets the resampler capacity to the frame size.
CKelvaneStagedV3Core::CKelvaneStagedV3Core (int channelCount, float rate, float smallestFactor, V3StagedVocoder& vocoder)
    : CKelvaneCoreBase (channelCount, rate, smallestFactor),
      stagedVocoder (vocoder),
      resampler (channelCount, V3EngineLimits::initialResamplerCapacity, CFastResample::windowedSinc),
      repeatStages (V3EngineLimits::repeatSkippedStages)
{
}

int CKelvaneStagedV3Core::repeatCountFor (float product) noexcept
{
    // Written as a negated comparison so that NaN also gives 1 and never reaches the loop.
    if (! (product > V3EngineLimits::maxStageFactor))
        return 1;
    int count = std::max (2, static_cast<int> (std::ceil (product / V3EngineLimits::repeatStageFactor)));
    // Raises the count until the share is small enough and not whole. For 12 the search starts at
    // 3, rejects 12 / 3 = 4 and 12 / 4 = 3 as whole numbers, and settles on 5 with 2.4 per stage.
    for (;; ++count)
    {
        const float perStage = product / static_cast<float> (count);
        if (perStage <= V3EngineLimits::repeatStageFactor && perStage != std::floor (perStage))
            return count;
    }
}

CKelvaneStagedV3Core::Hops CKelvaneStagedV3Core::hopsFromAnalysis (int analysisHop, float factor) noexcept
{
    Hops hops;
    hops.analysis = analysisHop;
    // The nearest whole hop, not the one below: the player ignores the pitch written back, so a
    // truncated hop would leave the pitch up to 1 / Hs flat (almost 9 cents at a factor of 1/3).
    hops.synthesis = static_cast<int> (std::lround (static_cast<float> (analysisHop) * factor));
    hops.realisedFactor = static_cast<float> (hops.synthesis) / static_cast<float> (analysisHop);
    return hops;
}

bool CKelvaneStagedV3Core::hopsServeMinFactor (float sampleRate, float minFactor, HopTable table) noexcept
{
    if (! positiveFinite (minFactor) || minFactor > V3EngineLimits::maxStageFactor)
        return false;
    // The unrounded hop counts, so that rounding up never admits a smaller minimum factor.
    const int analysisHop = table (frameSizeForRate (sampleRate), minFactor, false).analysis;
    return static_cast<float> (analysisHop) * minFactor >= static_cast<float> (V3EngineLimits::minSynthesisHop);
}

int CKelvaneStagedV3Core::init()
{
    const int status = CKelvaneCoreBase::init();
    if (status != 0)
        return status;
    if (resampler.setCapacity (frameSize) != DspStatus::ok)
        return 1;
    resampler.reset();
    frameSteps = stages * channels;
    return 0;
}

int CKelvaneStagedV3Core::initEngine()
{
    if (stagedVocoder.init (frameSize, analysisHop, synthesisHop, 1.0f, channels) != 0)
        return 1;
    // The qualified call runs the base reset alone, not the override that also resets the
    // resampler.
    CKelvaneCoreBase::reset();
    return 0;
}

void CKelvaneStagedV3Core::resetEngine (int)
{
    stagedVocoder.reset();
    stagedVocoder.reconfigure (frameSize, analysisHop, synthesisHop, 1.0f);
}

void CKelvaneStagedV3Core::reset()
{
    CKelvaneCoreBase::reset();
    resampler.reset();
    frameSteps = stages * channels;
}

// A full frame runs s from 0 to 5 x channels - 1. A repeated one starts at stage 3 and visits only
// stages 3 and 4 of each channel: with two channels, steps 3, 4, 8 and 9. Sub-steps before the
// last return 0.
int CKelvaneStagedV3Core::processStep (float* const* in, float* const* sideIn, float* const* out, int s)
{
    stepIndex = s;
    if (s == 0)
    {
        // Repeated frames start at repeatSkip and never reach step 0, so they neither take input
        // nor move the position here. The side input is encoded with the synthesis hop because it
        // is already time-scaled.
        inputPosition += inputHop;
        encodeChannels (in, analysisHop);
        if (sideIn != nullptr)
            encodeChannels (sideIn, synthesisHop);
    }
    if (analyseRepeats != 0 && repeatPhase != 0 && s == repeatSkip)
        analyseOnly (in);
    stagedVocoder.step (in, sideIn, out, s);

    const int stepsPerFrame = stages * channels;
    // The phase moves on before the skip is chosen, so the code below already prepares the next
    // frame. In repeat mode it stays at 1, which holds the same input for frame after frame.
    if (s == stepsPerFrame - 1)
        repeatPhase = repeatMode != 0 ? 1 : (repeatPhase + 1) % repeatCount;
    if (repeatPhase != 0)
    {
        // A repeated frame runs only the synthesis stages: from stage 4 go on at the next
        // channel's stage 3.
        if (s % stages == stages - 1)
            s += repeatStages;
        repeatSkip = repeatStages;
    }
    else
    {
        repeatSkip = 0;
    }
    // The frame is over when the index wraps to the next frame's first step. With two channels, a
    // last step of 9 becomes 12 when a repeat follows, and 13 % 10 = 3 equals repeatSkip.
    stepIndex = (s + 1) % stepsPerFrame;
    if (stepIndex != repeatSkip)
        return 0;

    // From here on frameSteps is the cost of the coming frame, no longer of the one just finished.
    frameSteps = (stages - repeatSkip) * channels;
    advanceTimeAccounting();
    decodeChannels (out);
    if (resampleBypass != 0)
        return outputHop;
    return resampleOutput (out, outputHop, out, resampleFactor);
}

int CKelvaneStagedV3Core::processStepSingle (float* const* in, float* const* out, int s)
{
    return processStep (in, nullptr, out, s);
}

int CKelvaneStagedV3Core::resampleOutput (float* const* in, int frames, float* const* out, float factor)
{
    return resampler.process (in, frames, out, factor);
}

void CKelvaneStagedV3Core::analyseOnly (float* const* in)
{
    encodeChannels (in, analysisHop);
    inputPosition += inputHop;
    // Negative step numbers ask for analysis alone: -1 for channel 0, -2 for channel 1. No output
    // pointers are needed.
    for (int channel = 0; channel < channels; ++channel)
        stagedVocoder.step (in, nullptr, nullptr, -1 - channel);
}

int CKelvaneStagedV3Core::getStepCount (int outputFrames)
{
    if (outputFrames == 0)
        return frameSteps;
    // Works on local copies, so the simulation leaves the real time accounting alone. With a
    // repeat count of 3, phase 1 and two channels, the next frames cost 4, 4 and 10 sub-steps.
    double target = targetPosition, actual = actualPosition, produced = 0.0;
    int steps = 0;
    for (int frame = 0; frame < maxStepSimulation; ++frame)
    {
        produced += simulateFrame (target, actual);
        steps += (frame + repeatPhase) % repeatCount == 0 ? getFullStepCount() : getRepeatStepCount();
        if (produced - outputFrames >= 1.0)
            break;
    }
    return steps;
}

int CKelvaneStagedV3Core::setFactors (float* stretch, float* pitch, bool adjustPitch, bool keepPosition)
{
    const float s = *stretch, p = *pitch;
    if (! positiveFinite (s) || ! positiveFinite (p))
        return DspStatus::badArgument;
    // Two finite factors can still overflow to infinity or underflow to zero when multiplied; the
    // range check refuses both.
    const float product = s * p;
    if (! (product >= minFactor) || product > V3EngineLimits::maxFactorProduct)
        return DspStatus::badArgument;

    // Everything up to the buffer check uses locals, so a refusal leaves the engine as it was.
    const int count = product > maxStageFactor ? repeatCountFor (product) : 1;
    const Hops hops = hopsForFactor (product / static_cast<float> (count), count > 1);
    // For stretch 8 and pitch 1 the count is 3 and the stage factor 2.667. An analysis hop of 100
    // gives a synthesis hop of 267, so the realised pitch is 3 x 2.67 / 8 = 1.00125.
    const float realisedPitch = adjustPitch ? static_cast<float> (count) * hops.realisedFactor / s : p;
    if (! outputFitsBuffers (hops.synthesis, realisedPitch))
        return DspStatus::badArgument;

    // A phase counted against the old repeat count means nothing under a new one, so the cycle
    // restarts. In repeat mode with a count of 1 the held frame carries on.
    if (count > 1 ? count != repeatCount : (repeatMode == 0 && repeatCount != 1))
        restartFrames();
    repeatCount = count;
    // In repeat mode a frame's repeats hold on to its input rather than stretch it.
    stagedVocoder.setRepeatCount (repeatMode != 0 ? 1 : count);

    pitchFactor = p;
    inversePitch = 1.0f / p;
    timeFactor = product / static_cast<float> (count);
    // Needs repeatCount already set, since it selects the repeating hops. It overwrites timeFactor
    // with the realised factor, on which the lines below rely.
    chooseHops (&timeFactor);
    inverseTimeFactor = 1.0f / timeFactor;
    if (adjustPitch)
    {
        pitchFactor = static_cast<float> (count) * timeFactor / s;
        inversePitch = 1.0f / pitchFactor;
        *pitch = pitchFactor;
    }
    else
    {
        *stretch = timeFactor * inversePitch * static_cast<float> (count);
    }

    const bool first = firstFactors != 0;
    if (first)
        inputPosition = -(frameSize / 2);
    stagedVocoder.reconfigure (frameSize, analysisHop, synthesisHop, timeFactor);
    // Bins above this would pass half the sample rate once resampled: at 48000 Hz and pitch 2 the
    // limit is 12000 Hz.
    setUpperFrequency (sampleRate / 2.0f * inversePitch);
    stagedVocoder.setTransientMode (wantsTransientMode() ? 1 : 0);
    // The hops realise the stage factor only to the nearest whole synthesis hop. With the stretch
    // kept exact the resampling runs at the pitch they realise, and the vocoder's phases make up
    // the difference to the pitch asked for.
    setFinePitch (adjustPitch ? product / static_cast<float> (count) / timeFactor : 1.0f);
    inputHop = analysisHop;
    outputHop = synthesisHop;
    placeAfterFactors (first, keepPosition);
    firstFactors = 0;
    // Restores the count that repeat mode uses, after the hops were chosen with the real one.
    if (repeatMode != 0)
        repeatCount = 2;
    return DspStatus::ok;
}

void CKelvaneStagedV3Core::setFinePitch (float factor) noexcept
{
    // In transient mode every bin keeps its own advance, and the level of a steady tone already
    // swings with the exact advance there (between -12 and -4 dB at a factor of 32 as it moves by a
    // few hundredths of a percent): the hops' own pitch is kept rather than move that level.
    stagedVocoder.setFinePitch (wantsTransientMode() ? 1.0f : factor);
}

void CKelvaneStagedV3Core::setUpperFrequency (float hertz)
{
    stagedVocoder.setUpperBin (std::min (stagedVocoder.getFftSize() / 2, binForFrequency (hertz)));
}

int CKelvaneStagedV3Core::binForFrequency (float hertz) const noexcept
{
    const float share = std::clamp (hertz / sampleRate, 0.0f, 1.0f);
    return static_cast<int> (static_cast<float> (frameSize) * share);
}

int CKelvaneStagedV3Core::setCoreFlags (bool newRepeatMode, bool newAnalyseRepeats)
{
    if ((newRepeatMode ? 1 : 0) != repeatMode)
    {
        repeatMode = newRepeatMode ? 1 : 0;
        // Repeat mode cannot start while a large factor already repeats frames; the refusal leaves
        // both flags off.
        if (newRepeatMode && repeatCount > 1)
        {
            repeatMode = analyseRepeats = 0;
            return DspStatus::badArgument;
        }
        if (newRepeatMode)
        {
            stagedVocoder.setTransientMode (1);
            stagedVocoder.setFinePitch (1.0f);
            repeatCount = 2;
        }
        else
        {
            stagedVocoder.setTransientMode (0);
            repeatCount = 1;
            // Clearing phase and skip makes the next frame a full one that reads new input.
            repeatPhase = repeatSkip = stepIndex = 0;
        }
        frameSteps = (stages - repeatSkip) * channels;
    }
    analyseRepeats = repeatMode != 0 && newAnalyseRepeats ? 1 : 0;
    return DspStatus::ok;
}

void CKelvaneStagedV3Core::scaleHops (float scale)
{
    synthesisHop = outputHop = static_cast<int> (static_cast<float> (synthesisHop) * scale);
    analysisHop = inputHop = static_cast<int> (static_cast<float> (analysisHop) * scale);
    stagedVocoder.reconfigure (frameSize, analysisHop, synthesisHop, timeFactor);
}

int CKelvaneStagedV3Core::getLatency() const
{
    const int resamplerDelay = resampleBypass != 0 ? 0 : CFastResample::delayFrames;
    if (targetPosition == actualPosition)
        return static_cast<int> (static_cast<float> (frameSize / 2) * inversePitch) + resamplerDelay;
    return frameSize / 2 + resamplerDelay;
}

// Borrows the hops of the minimum factor, then chooses those of the current factor again; the
// local copy keeps timeFactor from being overwritten. With 2048 priming frames, an output hop of
// 256, a step length of 512 and a minimum factor of 0.5, the result is 512 x (2304 / 256 + 1) =
// 5120.
int CKelvaneStagedV3Core::getMaxFramesNeeded()
{
    float factor = minFactor;
    chooseHops (&factor);
    const float length = static_cast<float> (getStepInputLength());
    const float frames = static_cast<float> (getPrimeFrames() + outputHop) / (length * minFactor) + 1.0f;
    const int result = static_cast<int> (length * frames);
    float current = timeFactor;
    chooseHops (&current);
    return result;
}

void CKelvaneStagedV3Core::chooseHops (float* factor)
{
    const Hops hops = hopsForFactor (*factor, repeatCount > 1);
    analysisHop = hops.analysis;
    synthesisHop = hops.synthesis;
    *factor = hops.realisedFactor;
}

int CKelvaneStagedV3Core::getRepeatStepCount() const
{
    return (stages - repeatStages) * channels;
}

int CKelvaneStagedV3Core::getFullStepCount() const
{
    return stages * channels;
}

bool CKelvaneStagedV3Core::stepConsumesInput (int stepsAhead) const
{
    // Here stepsAhead counts whole frames. With a repeat count of 3 and phase 1, only the frame
    // two ahead reads input, unless repeats are analysed too.
    return (stepsAhead + repeatPhase) % repeatCount == 0 || analyseRepeats != 0;
}

void CKelvaneStagedV3Core::restartFrames() noexcept
{
    repeatPhase = stepIndex = 0;
    frameSteps = stages * channels;
}

bool CKelvaneStagedV3Core::outputFitsBuffers (int hop, float pitch) const noexcept
{
    // The time accounting may speed up or slow down a frame by the catch-up limit, so both
    // extremes must fit; the slow one gets 3 frames of headroom.
    const double nominal = hop / static_cast<double> (pitch);
    const double fastest = nominal / (1.0 + V3EngineLimits::catchUpLimit);
    const double slowest = nominal / (1.0 - V3EngineLimits::catchUpLimit) + 3.0;
    return fastest >= V3EngineLimits::minOutputPerFrame && slowest <= getFrameOutputCapacity();
}
