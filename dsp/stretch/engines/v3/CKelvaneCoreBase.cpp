/*
 * Couples and decouples the channels, and keeps the positions that decide how strongly each output
 * frame is resampled. init comes first, since reset and the accounting build on the frameSize and
 * hops it derives. A factor change then places the target through jumpToTarget or moveTarget, and
 * advanceTimeAccounting steers the actual position towards it frame by frame. simulateFrame
 * repeats that arithmetic on copies, so the two must change together.
 */
#include "dsp/stretch/engines/v3/CKelvaneCoreBase.h"

#include "dsp/stretch/common/WeightedStereoCoding.h"
#include "dsp/stretch/engines/v3/V3EngineLimits.h"
#include "dsp/vector/VectorOps.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double catchUpMargin = 1.0 / V3EngineLimits::catchUpLimit; // m >= 1.25 |d|
} // namespace

CKelvaneCoreBase::CKelvaneCoreBase (int channelCount, float rate, float smallestFactor)
    : minFactor (smallestFactor), sampleRate (rate), maxStageFactor (V3EngineLimits::maxStageFactor),
      channels (channelCount)
{
}

int CKelvaneCoreBase::frameSizeForRate (float rate) noexcept
{
    int size = V3EngineLimits::smallestFrameSize;
    // Each limit reached doubles the size once: 48000 Hz passes only the 32000 limit, so 2048
    // becomes 4096.
    for (const float limit : V3EngineLimits::frameSizeRates)
        if (rate >= limit)
            size *= 2;
    return size;
}

int CKelvaneCoreBase::init()
{
    frameSize = frameSizeForRate (sampleRate);
    analysisHop = synthesisHop = inputHop = outputHop = frameSize / 8;
    // Runs last so that the derived core finds frameSize and the hops already set.
    return initEngine();
}

void CKelvaneCoreBase::reset()
{
    timeFactor = pitchFactor = resampleFactor = inversePitch = inverseTimeFactor = 1.0f;
    analysisHop = synthesisHop = inputHop = outputHop = frameSize / 8;
    // Half a frame before zero, which centres the first frame on the stream's first sample.
    inputPosition = -(frameSize / 2);
    stepIndex = frameSteps = repeatSkip = 0;
    inputPositionOffset = inputPositionBase = 0;
    repeatMode = analyseRepeats = resampleBypass = 0;
    outputTime = actualPosition = targetPosition = 0.0;
    // Must stay at least 1, because getRawInputPosition divides by it.
    repeatCount = 1;
    repeatPhase = 0;
    // CKelvaneProCore hands this on as `first`, which places the positions afresh even when
    // keepPosition is set.
    firstFactors = 1;
    resetEngine (-(frameSize / 2));
}

std::int64_t CKelvaneCoreBase::getRawInputPosition() const
{
    // While one analysis frame is repeated, the position advances through it in equal parts.
    const float fraction = static_cast<float> ((repeatPhase + repeatCount - 1) % repeatCount) / static_cast<float> (repeatCount);
    // With repeatCount 4 and inputHop 512, phase 1 adds nothing and phase 0, the last of the
    // cycle, adds 384.
    return static_cast<std::int64_t> (inputPosition + static_cast<double> (fraction * static_cast<float> (inputHop)));
}

void CKelvaneCoreBase::encodeChannels (float* const* buffers, int frames)
{
    const auto& ops = vectorOps();
    if (channels == 2 && coreOption == 0)
    {
        WeightedStereoCoding::encode (buffers[0], buffers[1], frames);
    }
    else if (channels >= 3)
    {
        // Channel 0 becomes the sum, every other channel its difference from channel 0.
        for (int channel = 1; channel < channels; ++channel)
            ops.subtract (buffers[channel], buffers[0], frames);
        // N times channel 0 plus the N - 1 differences gives the sum: channels 1, 2, 4 have
        // differences 1 and 3, and 3 + 1 + 3 = 7.
        ops.scale (buffers[0], static_cast<float> (channels), frames);
        for (int channel = 1; channel < channels; ++channel)
            ops.add (buffers[0], buffers[channel], frames);
    }
}

void CKelvaneCoreBase::decodeChannels (float* const* buffers)
{
    const auto& ops = vectorOps();
    const int frames = synthesisHop;
    // Same test as in encodeChannels, so coreOption must not change between coupling a signal and
    // decoupling it.
    if (channels == 2 && coreOption == 0)
    {
        WeightedStereoCoding::decode (buffers[0], buffers[1], frames);
    }
    else if (channels >= 3)
    {
        // Reverses the encoding: 7 - 1 - 3 = 3, a third of that restores channel 0 as 1, and
        // adding it to the differences restores 2 and 4. Channel 0 has to be recovered before the
        // others.
        for (int channel = 1; channel < channels; ++channel)
            ops.subtract (buffers[0], buffers[channel], frames);
        ops.scale (buffers[0], 1.0f / static_cast<float> (channels), frames);
        for (int channel = 1; channel < channels; ++channel)
            ops.add (buffers[channel], buffers[0], frames);
    }
}

int CKelvaneCoreBase::getFrameOutputCapacity() const noexcept
{
    return V3EngineLimits::frameOutputInFrameSizes * frameSize;
}

float CKelvaneCoreBase::catchUpFactor() const noexcept
{
    const double distance = actualPosition - targetPosition;
    // A span of at least 1.25 times the distance keeps the result between 0.2 and 1.8 times the
    // pitch, so it never reaches zero. With frameSize 4096, a distance of -4096 gives span 5120
    // and a ratio of 1024 / 5120 = 0.2.
    const double span = std::max (frameSize / 2.0, catchUpMargin * std::fabs (distance));
    return static_cast<float> (pitchFactor * (span + distance) / span);
}

void CKelvaneCoreBase::jumpToTarget (double delay) noexcept
{
    targetPosition = actualPosition = outputTime - (delay * inversePitch - delay);
    resampleFactor = pitchFactor;
}

void CKelvaneCoreBase::moveTarget (double delay) noexcept
{
    // actualPosition stays put, and the gap is worked off over the next frames. With frameSize
    // 4096, delay 2048, pitch 2 and both old positions at outputTime, the target lands 1024 ahead
    // and the factor drops from 2 to 1. pitchFactor and inversePitch must already hold the new
    // pitch.
    targetPosition = outputTime - (delay * inversePitch - delay);
    resampleFactor = catchUpFactor();
}

void CKelvaneCoreBase::advanceTimeAccounting() noexcept
{
    const double distance = actualPosition - targetPosition;
    // A gap below one whole frame counts as closed, so the ratio settles on the plain pitch
    // instead of chasing fractions.
    resampleFactor = std::trunc (distance) != 0.0 ? catchUpFactor() : pitchFactor;
    outputTime += outputHop / static_cast<double> (pitchFactor);
    targetPosition += outputHop / static_cast<double> (pitchFactor);
    actualPosition += outputHop / static_cast<double> (resampleFactor);
}

double CKelvaneCoreBase::simulateFrame (double& target, double& actual) const noexcept
{
    const double distance = actual - target;
    double factor = pitchFactor;
    if (std::trunc (distance) != 0.0)
    {
        const double span = std::max (frameSize / 2.0, std::fabs (distance) / V3EngineLimits::catchUpLimit);
        factor = pitchFactor * (span + distance) / span;
    }
    target += outputHop / static_cast<double> (pitchFactor);
    actual += outputHop / factor;
    return outputHop / factor;
}
