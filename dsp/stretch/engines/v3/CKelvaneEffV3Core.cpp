#include "dsp/stretch/engines/v3/CKelvaneEffV3Core.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/engines/v3/V3EngineLimits.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace
{
constexpr int stages = V3EngineLimits::stagesPerChannel;
constexpr int maxStepSimulation = 1 << 20;

bool positiveFinite (float x)
{
    return std::isfinite (x) && x > 0.0f;
}
} // namespace

CKelvaneEffV3Core::CKelvaneEffV3Core (int channelCount, float rate, float smallestFactor)
    : CKelvaneCoreBase (channelCount, rate, smallestFactor),
      resampler (channelCount, V3EngineLimits::initialResamplerCapacity, CFastResample::catmullRom),
      repeatStages (V3EngineLimits::repeatSkippedStages)
{
    vocoder.setSideInputEnabled (0);
}

int CKelvaneEffV3Core::repeatCountFor (float product) noexcept
{
    if (! (product > V3EngineLimits::maxStageFactor))
        return 1;
    int count = std::max (2, static_cast<int> (std::ceil (product / V3EngineLimits::repeatStageFactor)));
    for (;; ++count)
    {
        const float perStage = product / static_cast<float> (count);
        if (perStage <= V3EngineLimits::repeatStageFactor && perStage != std::floor (perStage))
            return count;
    }
}

CKelvaneEffV3Core::Hops CKelvaneEffV3Core::hopsFor (int frameSize, float factor, bool repeating) noexcept
{
    const int q = frameSize / 4;
    int analysis = q;
    if (repeating)
        analysis = q >> 3;
    else if (factor <= 2.2f)
        analysis = q >> 1;
    else if (factor <= 3.2f)
        analysis = q >> 2;
    else if (factor <= 5.2f)
        analysis = q >> 3;
    else if (factor <= 10.0f)
        analysis = q >> 4;
    // Larger single-stage factors never occur: frames repeat above 6.
    assert (repeating || factor <= 10.0f);
    Hops hops;
    hops.analysis = analysis;
    // The nearest whole hop, not the one below: the player ignores the pitch written back, so a
    // truncated hop would leave the pitch up to 1 / Hs flat (almost 9 cents at a factor of 1/3).
    hops.synthesis = static_cast<int> (std::lround (static_cast<float> (analysis) * factor));
    hops.realisedFactor = static_cast<float> (hops.synthesis) / static_cast<float> (analysis);
    return hops;
}

bool CKelvaneEffV3Core::acceptsMinFactor (float sampleRate, float minFactor) noexcept
{
    if (! positiveFinite (minFactor) || minFactor > V3EngineLimits::maxStageFactor)
        return false;
    // The unrounded hop counts, so that rounding up never admits a smaller minimum factor.
    const Hops hops = hopsFor (frameSizeForRate (sampleRate), minFactor, false);
    return static_cast<float> (hops.analysis) * minFactor >= static_cast<float> (V3EngineLimits::minSynthesisHop);
}

int CKelvaneEffV3Core::init()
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

int CKelvaneEffV3Core::initEngine()
{
    if (vocoder.init (frameSize, analysisHop, synthesisHop, 1.0f, channels) != 0)
        return 1;
    CKelvaneCoreBase::reset();
    return 0;
}

void CKelvaneEffV3Core::resetEngine (int)
{
    vocoder.reset();
    vocoder.reconfigure (frameSize, analysisHop, synthesisHop, 1.0f);
}

void CKelvaneEffV3Core::reset()
{
    CKelvaneCoreBase::reset();
    resampler.reset();
    frameSteps = stages * channels;
}

int CKelvaneEffV3Core::processStep (float* const* in, float* const* sideIn, float* const* out, int s)
{
    stepIndex = s;
    if (s == 0)
    {
        inputPosition += inputHop;
        encodeChannels (in, analysisHop);
        if (sideIn != nullptr)
            encodeChannels (sideIn, synthesisHop);
    }
    if (analyseRepeats != 0 && repeatPhase != 0 && s == repeatSkip)
        analyseOnly (in);
    vocoder.step (in, sideIn, out, s);

    const int stepsPerFrame = stages * channels;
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
    stepIndex = (s + 1) % stepsPerFrame;
    if (stepIndex != repeatSkip)
        return 0;

    frameSteps = (stages - repeatSkip) * channels;
    advanceTimeAccounting();
    decodeChannels (out);
    if (resampleBypass != 0)
        return outputHop;
    return resampleOutput (out, outputHop, out, resampleFactor);
}

int CKelvaneEffV3Core::processStepSingle (float* const* in, float* const* out, int s)
{
    return processStep (in, nullptr, out, s);
}

int CKelvaneEffV3Core::resampleOutput (float* const* in, int frames, float* const* out, float factor)
{
    return resampler.process (in, frames, out, factor);
}

void CKelvaneEffV3Core::analyseOnly (float* const* in)
{
    encodeChannels (in, analysisHop);
    inputPosition += inputHop;
    for (int channel = 0; channel < channels; ++channel)
        vocoder.step (in, nullptr, nullptr, -1 - channel);
}

int CKelvaneEffV3Core::getStepCount (int outputFrames)
{
    if (outputFrames == 0)
        return frameSteps;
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

int CKelvaneEffV3Core::setFactors (float* stretch, float* pitch, bool adjustPitch, bool keepPosition)
{
    const float s = *stretch, p = *pitch;
    if (! positiveFinite (s) || ! positiveFinite (p))
        return DspStatus::badArgument;
    const float product = s * p;
    if (! (product >= minFactor) || product > V3EngineLimits::maxFactorProduct)
        return DspStatus::badArgument;

    const int count = product > maxStageFactor ? repeatCountFor (product) : 1;
    const Hops hops = hopsFor (frameSize, product / static_cast<float> (count), count > 1);
    const float realisedPitch = adjustPitch ? static_cast<float> (count) * hops.realisedFactor / s : p;
    if (! outputFitsBuffers (hops.synthesis, realisedPitch))
        return DspStatus::badArgument;

    if (count > 1 ? count != repeatCount : (repeatMode == 0 && repeatCount != 1))
        restartFrames();
    repeatCount = count;

    pitchFactor = p;
    inversePitch = 1.0f / p;
    timeFactor = product / static_cast<float> (count);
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
    {
        inputPosition = -(frameSize / 2);
        initialAnalysisHop = analysisHop;
    }
    vocoder.reconfigure (frameSize, analysisHop, synthesisHop, timeFactor);
    setUpperFrequency (sampleRate / 2.0f * inversePitch);
    vocoder.setTransientMode (repeatCount > V3EngineLimits::transientRepeatCount || repeatMode != 0 ? 1 : 0);
    inputHop = analysisHop;
    outputHop = synthesisHop;

    // Time accounting: D is the analysis delay, P the input position it implies.
    const double delay = frameSize / 2 + analysisHop - initialAnalysisHop;
    const double position = (delay * timeFactor - frameSize / 2) * inverseTimeFactor;
    if (! keepPosition || first)
    {
        jumpToTarget (delay);
        if (first)
        {
            inputPositionOffset = 0;
            inputPositionBase = static_cast<int> (position);
        }
        else
        {
            inputPositionOffset = static_cast<int> (position - inputPositionBase);
        }
    }
    else
    {
        moveTarget (delay);
        inputPositionOffset = static_cast<int> (position - inputPositionBase);
    }
    firstFactors = 0;
    if (repeatMode != 0)
        repeatCount = 2;
    return DspStatus::ok;
}

void CKelvaneEffV3Core::setUpperFrequency (float hertz)
{
    vocoder.setUpperBin (std::min (vocoder.getFftSize() / 2, binForFrequency (hertz)));
}

void CKelvaneEffV3Core::setCrossoverFrequency (float hertz) noexcept
{
    vocoder.setCrossoverBin (binForFrequency (hertz));
}

int CKelvaneEffV3Core::binForFrequency (float hertz) const noexcept
{
    const float share = std::clamp (hertz / sampleRate, 0.0f, 1.0f);
    return static_cast<int> (static_cast<float> (frameSize) * share);
}

int CKelvaneEffV3Core::setCoreFlags (bool newRepeatMode, bool newAnalyseRepeats)
{
    if ((newRepeatMode ? 1 : 0) != repeatMode)
    {
        repeatMode = newRepeatMode ? 1 : 0;
        if (newRepeatMode && repeatCount > 1)
        {
            repeatMode = analyseRepeats = 0;
            return DspStatus::badArgument;
        }
        if (newRepeatMode)
        {
            vocoder.setTransientMode (1);
            repeatCount = 2;
        }
        else
        {
            vocoder.setTransientMode (0);
            repeatCount = 1;
            repeatPhase = repeatSkip = stepIndex = 0;
        }
        frameSteps = (stages - repeatSkip) * channels;
    }
    analyseRepeats = repeatMode != 0 && newAnalyseRepeats ? 1 : 0;
    return DspStatus::ok;
}

void CKelvaneEffV3Core::scaleHops (float scale)
{
    synthesisHop = outputHop = static_cast<int> (static_cast<float> (synthesisHop) * scale);
    analysisHop = inputHop = static_cast<int> (static_cast<float> (analysisHop) * scale);
    vocoder.reconfigure (frameSize, analysisHop, synthesisHop, timeFactor);
}

int CKelvaneEffV3Core::getLatency() const
{
    const int resamplerDelay = resampleBypass != 0 ? 0 : 2;
    if (targetPosition == actualPosition)
        return static_cast<int> (static_cast<float> (frameSize / 2) * inversePitch) + resamplerDelay;
    return frameSize / 2 + resamplerDelay;
}

int CKelvaneEffV3Core::getMaxFramesNeeded()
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

void CKelvaneEffV3Core::chooseHops (float* factor)
{
    const Hops hops = hopsFor (frameSize, *factor, repeatCount > 1);
    analysisHop = hops.analysis;
    synthesisHop = hops.synthesis;
    *factor = hops.realisedFactor;
}

int CKelvaneEffV3Core::getRepeatStepCount() const
{
    return (stages - repeatStages) * channels;
}

int CKelvaneEffV3Core::getFullStepCount() const
{
    return stages * channels;
}

bool CKelvaneEffV3Core::stepConsumesInput (int stepsAhead) const
{
    return (stepsAhead + repeatPhase) % repeatCount == 0 || analyseRepeats != 0;
}

void CKelvaneEffV3Core::setTransientPosition (int position)
{
    vocoder.setTransientPosition (position);
}

bool CKelvaneEffV3Core::isTransientPassed() const
{
    return vocoder.getTransientPosition() <= vocoder.getReducedTransientPosition();
}

void CKelvaneEffV3Core::restartFrames() noexcept
{
    repeatPhase = stepIndex = 0;
    frameSteps = stages * channels;
}

bool CKelvaneEffV3Core::outputFitsBuffers (int hop, float pitch) const noexcept
{
    const double nominal = hop / static_cast<double> (pitch);
    const double fastest = nominal / (1.0 + V3EngineLimits::catchUpLimit);
    const double slowest = nominal / (1.0 - V3EngineLimits::catchUpLimit) + 3.0;
    return fastest >= V3EngineLimits::minOutputPerFrame && slowest <= getFrameOutputCapacity();
}
