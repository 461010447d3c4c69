#include "dsp/stretch/engines/v3/CKelvaneV3.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/engines/v3/V3EngineLimits.h"
#include "dsp/vector/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
/** Once the latency is skipped every produced frame passes; the surplus count stops growing here. */
constexpr int passEverything = 1 << 30;
} // namespace

CKelvaneV3::CKelvaneV3 (std::unique_ptr<CKelvaneCoreBase> core, int maxBlockSize, int channelCount)
    : direct (std::move (core), channelCount), outputBlockSize (maxBlockSize), maxOutputBlockSize (maxBlockSize),
      channels (channelCount)
{
}

int CKelvaneV3::init()
{
    if (direct.init() != DspStatus::ok)
        return DspStatus::outOfMemory;
    const CKelvaneCoreBase& core = direct.getCore();
    maxFramesNeeded = computeMaxFramesNeeded();
    if (maxFramesNeeded < 0)
        return DspStatus::outOfMemory;
    // Room for a caller's surplus beyond the need, and for the need estimate's own excess.
    const int surplusReserve = core.getFrameSize() / 2;
    if (! inputSource.init (channels, maxFramesNeeded + surplusReserve, 0, true)
        || ! outputSource.init (channels, maxOutputBlockSize + core.getFrameOutputCapacity(), 0, true))
        return DspStatus::outOfMemory;
    workBuffer.resize (channels, std::max (core.getFrameOutputCapacity(), core.getPrimeFrames()));
    reset();
    return DspStatus::ok;
}

int CKelvaneV3::computeMaxFramesNeeded()
{
    CKelvaneCoreBase& core = direct.getCore();
    float saved = core.getTimeFactor();
    float smallest = core.getMinFactor();
    core.chooseHops (&smallest);
    const int perFrame = direct.getNextInputFrames();
    const int outputPerFrame = static_cast<int> (core.getFrameStep() - 1.0);
    const int latency = direct.getLatency();
    const int prime = direct.getPrimeFrames();
    core.chooseHops (&saved);
    if (outputPerFrame < 1)
        return -1;
    const long long frames = (static_cast<long long> (maxOutputBlockSize) + latency + outputPerFrame - 1) / outputPerFrame;
    const long long total = prime + frames * perFrame;
    return total > (1 << 30) ? -1 : static_cast<int> (total);
}

int CKelvaneV3::process (float* const* in, int inFrames, float* const* out)
{
    const int need = getFramesNeeded();
    if (inFrames < need || (in == nullptr && inFrames > 0))
        return DspStatus::badArgument;
    // What the block does not consume is kept: refuse input that the input buffer could not hold
    // together with what it holds already, so that nothing is ever dropped.
    if (static_cast<long long> (inputSource.getHeldFrames()) + inFrames > inputSource.getCapacity())
        return DspStatus::badArgument;

    float* const* work = workBuffer.data();
    if (in != nullptr)
        inputSource.setInput (in, inFrames);
    if (firstCall)
    {
        const int prime = direct.getPrimeFrames();
        readInput (prime);
        appendProduced (direct.processFirstFrame (work, prime, work));
        firstCall = false;
    }
    while (outputSource.getHeldFrames() < outputBlockSize)
    {
        const int n = direct.getNextInputFrames();
        readInput (n);
        const int produced = direct.processStep (work, n, work);
        if (produced < 1)
            break;
        appendProduced (produced);
    }
    inputSource.absorbInput();

    outputOwed += static_cast<double> (inFrames) * stretch;
    outputDelivered += outputBlockSize;
    const int available = std::min (outputSource.getHeldFrames(), outputBlockSize);
    outputSource.read (out, available);
    for (int channel = 0; channel < channels; ++channel)
        vectorOps().zeroFloats (out[channel] + available, outputBlockSize - available);
    return DspStatus::ok;
}

bool CKelvaneV3::readInput (int frames)
{
    float* const* work = workBuffer.data();
    if (inputSource.read (work, frames))
        return true;
    // The need estimate fell short: analyse silence rather than stale samples.
    for (int channel = 0; channel < channels; ++channel)
        vectorOps().zeroFloats (work[channel], frames);
    return false;
}

void CKelvaneV3::appendProduced (int frames)
{
    skipCount += frames;
    if (skipCount <= 0)
        return;
    const int passing = std::min (skipCount, frames);
    float* const* work = workBuffer.data();
    if (passing < frames)
        for (int channel = 0; channel < channels; ++channel)
            std::memmove (work[channel], work[channel] + frames - passing, sizeof (float) * static_cast<size_t> (passing));
    outputSource.setInput (work, passing);
    outputSource.absorbInput();
    skipCount = std::min (skipCount, passEverything);
}

int CKelvaneV3::getFramesNeeded()
{
    const CKelvaneCoreBase& core = direct.getCore();
    // One frame is counted to deliver one frame less than its nominal hop, so the estimate never
    // runs short.
    const int perStep = std::max (1, static_cast<int> (core.getOutputHop() / core.getResampleFactor() - 1.0));
    long long have = outputSource.getHeldFrames();
    long long need = -static_cast<long long> (inputSource.getHeldFrames());
    if (firstCall)
    {
        need += direct.getPrimeFrames();
        have += perStep - direct.getLatency();
    }
    for (int step = 0; have < outputBlockSize; ++step)
    {
        need += direct.inputNeededForStep (step);
        have += perStep;
    }
    framesNeeded = static_cast<int> (std::clamp (need, 0LL, static_cast<long long> (1 << 30)));
    return framesNeeded;
}

int CKelvaneV3::setOutputBlockSize (int frames)
{
    if (frames > maxOutputBlockSize || frames < 0)
        return -1;
    outputBlockSize = frames;
    return getFramesNeeded();
}

bool CKelvaneV3::servesFactors (float newStretch, float newPitch) const
{
    // The input buffer holds the need of the largest block at the minimum factor and pitch 1. A
    // block needs about its length / stretch input frames whatever the pitch, so a stretch below
    // the minimum factor (say 0.0125 with pitch 8, a product the core takes) would need more.
    // Products are bounded too, so that the frame repeat counts stay small integers.
    const double product = static_cast<double> (newStretch) * static_cast<double> (newPitch);
    return newStretch >= direct.getCore().getMinFactor() && product <= V3EngineLimits::maxFactorProduct;
}

int CKelvaneV3::setStretchPitch (float newStretch, float* newPitch, bool keepPosition)
{
    if (newPitch == nullptr || ! servesFactors (newStretch, *newPitch))
        return DspStatus::badArgument;
    const int status = direct.setStretchPitch (newStretch, newPitch, keepPosition);
    if (status == DspStatus::ok)
        storeFactors (newStretch, *newPitch);
    return status;
}

int CKelvaneV3::setStretchPitchAdjustStretch (float* newStretch, float newPitch, bool keepPosition)
{
    if (newStretch == nullptr || ! servesFactors (*newStretch, newPitch))
        return DspStatus::badArgument;
    const int status = direct.setStretchPitchAdjustStretch (newStretch, newPitch, keepPosition);
    if (status == DspStatus::ok)
        storeFactors (*newStretch, newPitch);
    return status;
}

void CKelvaneV3::storeFactors (float newStretch, float newPitch)
{
    stretch = newStretch;
    pitch = newPitch;
    // The latency is skipped once per stream; once processing runs it is not recomputed.
    if (firstCall)
        skipCount = -direct.getLatency();
}

int CKelvaneV3::reset()
{
    inputSource.reset (false);
    outputSource.reset (false);
    for (int channel = 0; channel < channels; ++channel)
        vectorOps().zeroFloats (workBuffer[channel], workBuffer.getLength());
    skipCount = framesNeeded = 0;
    outputOwed = 0.0;
    outputDelivered = 0;
    firstCall = true;
    inputDrained = false;
    direct.reset();
    return DspStatus::ok;
}

int CKelvaneV3::flush (float* const* out)
{
    if (firstCall)
        return -1;
    drainInputForFlush();
    const long long owed = std::llround (outputOwed) - outputDelivered;
    if (owed < 1)
        return -1;
    const int wanted = static_cast<int> (std::min<long long> (outputBlockSize > 0 ? outputBlockSize : maxOutputBlockSize, owed));
    float* const* work = workBuffer.data();
    while (outputSource.getHeldFrames() < wanted)
    {
        const int produced = direct.flushStep (work);
        if (produced < 1)
            break;
        appendProduced (produced);
    }
    const int frames = std::min (outputSource.getHeldFrames(), wanted);
    if (frames < 1)
        return -1;
    outputSource.read (out, frames);
    outputDelivered += frames;
    return frames;
}

void CKelvaneV3::drainInputForFlush()
{
    // Input the caller handed over beyond the last block's need still belongs to the stream.
    float* const* work = workBuffer.data();
    while (! inputDrained && outputSource.getHeldFrames() < outputBlockSize)
    {
        const int held = inputSource.getHeldFrames();
        const int n = direct.getNextInputFrames();
        if (held == 0)
        {
            inputDrained = true;
        }
        else if (held >= n)
        {
            inputSource.read (work, n);
            const int produced = direct.processStep (work, n, work);
            if (produced < 1)
                inputDrained = true;
            else
                appendProduced (produced);
        }
        else
        {
            inputSource.read (work, held);
            direct.appendFlushInput (work, held);
            inputDrained = true;
        }
    }
}

std::int64_t CKelvaneV3::getInputPosition() const
{
    // In double: positions grow beyond float's exact range on long streams.
    const double position = static_cast<double> (direct.getInputPosition())
                            - static_cast<double> (getBufferedOutputFrames()) / static_cast<double> (stretch);
    return static_cast<std::int64_t> (position);
}
