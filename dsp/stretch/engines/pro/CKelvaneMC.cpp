#include "dsp/stretch/engines/pro/CKelvaneMC.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/common/FiniteSamples.h"
#include "dsp/stretch/common/WeightedStereoCoding.h"
#include "dsp/stretch/engines/EngineArgumentChecks.h"
#include "dsp/stretch/engines/v3/CKelvaneCoreBase.h"
#include "dsp/vector/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace
{
enum Mode
{
    efficientMode = 0, // 1 behaves alike
    directModeArgument = 2
};
constexpr int plainStereo = 1;

/** The resampler's output runs this many input samples behind. */
constexpr int resamplerDelay = CFastResample::delayFrames;
/** At most this many times the nominal output per frame: the drift correction keeps the
    resampling factor above (1 - 0.8) times the pitch, because M >= 1.25 |D|. */
constexpr int slowestCatchUp = 5;
/** The drift correction's span is at least this many times the distance, so the factor the
    frame need plans with is at most (1 + 1 / 1.25) times the pitch. */
constexpr float driftSpan = 1.25f;
/** The pitch whose first block at the smallest total ratio the input buffer is sized for; higher
    pitches there are refused (pitch 10 would make the buffer five times as large). */
constexpr float extremePitch = 1.0f;

// Analysis hop by total ratio R (the hop's divisor of N): longer stretches take shorter hops so
// that the synthesis hop stays well below the frame.
constexpr float longHopLimit = 1.5f; // up to here N/4 (N/8 in direct mode)
struct HopBand
{
    float upTo;
    int divisor;
};
constexpr HopBand hopBands[] = { { 2.2f, 8 }, { 3.2f, 16 }, { 4.2f, 32 } };
constexpr int shortestHopDivisor = 64;
constexpr int longHopDivisor = 4;
constexpr int directHopDivisor = 8;

void copyFloats (float* dst, const float* src, int n) noexcept
{
    std::memcpy (dst, src, sizeof (float) * static_cast<size_t> (n));
}
} // namespace

CKelvaneMC::CKelvaneMC (int size, int callerChannelCount, float rate, int mode)
    : resampler (internalChannelsFor (callerChannelCount), StretchLimits::fastResampleLargeCapacity), sampleRate (rate),
      callerChannels (callerChannelCount), channels (internalChannelsFor (callerChannelCount)), blockSize (size),
      frameLength (frameLengthForRate (rate)), bandLimit (frameLength / 2), directMode (mode == directModeArgument)
{
    mixWeight = channels > 1 ? 1.0f / static_cast<float> (channels - 1) : 1.0f;
}

int CKelvaneMC::frameLengthForRate (float rate) noexcept
{
    return CKelvaneCoreBase::frameSizeForRate (rate);
}

int CKelvaneMC::internalChannelsFor (int callerChannelCount) noexcept
{
    return callerChannelCount >= 3 ? callerChannelCount + 1 : callerChannelCount;
}

int CKelvaneMC::init()
{
    analysisHop = frameLength / (directMode ? directHopDivisor : longHopDivisor);
    if (core.init (frameLength, analysisHop, analysisHop, channels) != DspStatus::ok)
        return DspStatus::outOfMemory;
    headroom = outputCapacity = StretchLimits::mcBufferFrameLengths * frameLength;
    // The first block's need at the smallest ratio with the pitch the buffer is sized for.
    const int smallestRatioNeed = firstNeedFor (StretchLimits::minFactorProduct, extremePitch);
    inputCapacity = std::max (StretchLimits::mcBufferFrameLengths * frameLength, smallestRatioNeed);
    input.resize (channels, inputCapacity);
    output.resize (channels, headroom + outputCapacity);
    if (resampler.init() != DspStatus::ok)
        return DspStatus::outOfMemory;
    ratio = pitch = 1.0f;
    float stretch = 1.0f;
    setStretchPitchAdjustStretch (&stretch, 1.0f, false);
    reset();
    return DspStatus::ok;
}

int CKelvaneMC::analysisHopFor (float totalRatio) const noexcept
{
    if (totalRatio <= longHopLimit)
        return frameLength / (directMode ? directHopDivisor : longHopDivisor);
    for (const auto& band : hopBands)
        if (totalRatio <= band.upTo)
            return frameLength / band.divisor;
    return frameLength / shortestHopDivisor;
}

int CKelvaneMC::synthesisHopFor (int ha, float totalRatio) noexcept
{
    return static_cast<int> (std::floor (static_cast<double> (ha) * totalRatio));
}

bool CKelvaneMC::outputFits (double meanHop, float newPitch) const noexcept
{
    // One frame's output at the slowest catch-up must fit beside the largest block, and the
    // lead-in, written in front of the buffer, must stay inside the headroom.
    const double slowestFrame = slowestCatchUp * std::ceil (meanHop) / newPitch + 2.0;
    const double leadInFrames = (frameLength / 2 + resamplerDelay) / static_cast<double> (newPitch);
    return slowestFrame <= outputCapacity / 2 && leadInFrames <= headroom;
}

long long CKelvaneMC::inputNeedFor (int ha, float total, float resampling, int missing, int held, bool fromStart) const noexcept
{
    // At least one frame counts, or a pitch above Hs would make the count never advance. The
    // shorter of the frames' hops keeps the count on the safe side.
    const int framesPerHopOut = std::max (1, static_cast<int> (std::floor (synthesisHopFor (ha, total) / resampling)));
    const long long frames = missing > 0 ? (missing + framesPerHopOut - 1) / framesPerHopOut : 0;
    const long long need = frames * ha - held + (fromStart ? frameLength / 2 : 0);
    return need <= 0 ? 0 : (need + ha - 1) / ha * ha;
}

int CKelvaneMC::firstNeedFor (float total, float newPitch) const noexcept
{
    // The first block also carries the start latency out: the output fill starts at -latency or,
    // without keepPosition, at -latency / pitch.
    const int latency = frameLength / 2 + resamplerDelay;
    const int startLatency = std::max (latency, static_cast<int> (latency / static_cast<double> (newPitch)));
    const long long need = inputNeedFor (analysisHopFor (total), total, newPitch, StretchLimits::maxBlockSize + startLatency, 0, true);
    return static_cast<int> (std::min<long long> (need, std::numeric_limits<int>::max()));
}

bool CKelvaneMC::takesFactors (float stretch, float newPitch) const noexcept
{
    if (EngineArgumentChecks::checkFactors (stretch, newPitch, StretchLimits::minFactorProduct, StretchLimits::maxFactorProduct) != DspStatus::ok)
        return false;
    // The first block's input must fit the input buffer, or its need could never be given.
    const float total = stretch * newPitch;
    return outputFits (static_cast<double> (analysisHopFor (total)) * total, newPitch) && firstNeedFor (total, newPitch) <= inputCapacity;
}

int CKelvaneMC::setFactors (float stretch, float newPitch, bool keepStretch, bool keepPosition, float* written)
{
    if (! takesFactors (stretch, newPitch))
        return DspStatus::badArgument;
    const float total = stretch * newPitch;
    const int ha = analysisHopFor (total);
    // The core's hops vary by a sample so that their mean is Ha R exactly: the ratio is realised
    // as asked, and the factors written back are the ones given (the player ignores them, so a
    // ratio rounded to a whole hop would detune what the user hears).
    const double meanHop = static_cast<double> (ha) * total;

    ratio = total;
    inverseRatio = 1.0 / static_cast<double> (total);
    analysisHop = ha;
    pitch = newPitch;
    inversePitch = 1.0f / pitch;
    *written = keepStretch ? pitch : stretch;

    // The vocoder's output runs N/2 behind its input and the resampler resamplerDelay samples more.
    const int latency = frameLength / 2 + resamplerDelay;
    if (notStarted)
    {
        outputFill = keepPosition ? -latency : static_cast<int> (-latency / static_cast<double> (pitch));
        leadIn = -frameLength / 2;
        inputPosition = -frameLength / 2;
        positionOffset = 0;
    }
    core.reconfigure (frameLength, ha, meanHop);
    targetOutput = keepPosition ? idealOutput - (static_cast<double> (inversePitch) * latency - latency) : idealOutput;
    factorsSet = true;
    return DspStatus::ok;
}

int CKelvaneMC::setStretchPitch (float stretch, float* pitchInOut, bool keepPosition)
{
    if (pitchInOut == nullptr)
        return DspStatus::badArgument;
    return setFactors (stretch, *pitchInOut, true, keepPosition, pitchInOut);
}

int CKelvaneMC::setStretchPitchAdjustStretch (float* stretchInOut, float pitchFactor, bool keepPosition)
{
    if (stretchInOut == nullptr)
        return DspStatus::badArgument;
    return setFactors (*stretchInOut, pitchFactor, false, keepPosition, stretchInOut);
}

int CKelvaneMC::getMaxFramesNeeded (float stretch, float pitchFactor)
{
    if (! takesFactors (stretch, pitchFactor))
        return -1;
    // The first block's need, or a later one's at the fastest factor the drift correction plans
    // with; no need is ever above the input buffer.
    const float total = stretch * pitchFactor;
    const float fastest = (1.0f + 1.0f / driftSpan) * pitchFactor;
    const long long later = inputNeedFor (analysisHopFor (total), total, fastest, StretchLimits::maxBlockSize, 0, false);
    const long long bound = std::min<long long> (std::max<long long> (firstNeedFor (total, pitchFactor), later), inputCapacity);
    const float oldRatio = ratio, oldPitch = pitch;
    reset();
    float restoredPitch = oldPitch;
    setStretchPitch (oldRatio / oldPitch, &restoredPitch, false);
    return static_cast<int> (bound);
}

float CKelvaneMC::driftCorrectedFactor() const noexcept
{
    if (std::trunc (actualOutput - targetOutput) == 0.0)
        return pitch;
    // The factor departs from the pitch in proportion to the distance D, over a span M of at
    // least half a frame and at least 1.25 |D|, so by at most 80 %.
    const auto d = static_cast<float> (actualOutput + resamplerError - targetOutput);
    const float m = std::max (static_cast<float> (frameLength / 2), driftSpan * std::fabs (d));
    return (m + d) / m * pitch;
}

int CKelvaneMC::getFramesNeeded()
{
    const float estimate = std::max (pitch, driftCorrectedFactor());
    resamplingFactor = estimate;
    const long long need = inputNeedFor (analysisHop, ratio, estimate, blockSize - outputFill, inputFill, notStarted);
    return static_cast<int> (std::min<long long> (need, inputCapacity - inputFill));
}

int CKelvaneMC::setOutputBlockSize (int frames)
{
    if (frames < 0 || frames > outputCapacity / 2)
        return -1;
    blockSize = frames;
    return getFramesNeeded();
}

int CKelvaneMC::reset()
{
    notStarted = true;
    factorsSet = false;
    inputStart = inputFill = outputFill = flushedFrames = 0;
    leadIn = positionOffset = 0;
    inputPosition = 0.0;
    idealOutput = actualOutput = targetOutput = resamplerError = outputOwed = 0.0;
    outputDelivered = 0;
    pitch = inversePitch = resamplingFactor = 1.0f;
    inverseRatio = appliedInverseRatio = 1.0;
    resampler.reset();
    core.reset();
    return DspStatus::ok;
}

int CKelvaneMC::setCoreOption (int mode)
{
    if (channels != 2)
        return DspStatus::optionRefused;
    stereoMode = mode;
    return DspStatus::ok;
}

int CKelvaneMC::setBandwidth (float hertz)
{
    const double bins = std::ceil (static_cast<double> (hertz) / sampleRate * frameLength);
    bandLimit = static_cast<int> (std::clamp (bins, 0.0, static_cast<double> (frameLength / 2)));
    core.setBinCount (bandLimit);
    return DspStatus::ok;
}

std::int64_t CKelvaneMC::getInputPosition()
{
    // Output not yet delivered: the held frames, and the resampler's delay.
    const double pending = outputFill * resamplingFactor + (factorsSet ? resamplerDelay : 0);
    const double position = positionOffset + inputPosition - pending * appliedInverseRatio;
    return static_cast<std::int64_t> (position);
}

int CKelvaneMC::flushCap() const noexcept
{
    // The frames held in the analysis (the lead-in) come out of the vocoder ratio times longer and
    // out of the resampler 1 / pitch times longer again: below pitch 1 the tail grows with it.
    const double tail = -leadIn * static_cast<double> (ratio) - leadIn;
    return static_cast<int> (tail * std::max (1.0, static_cast<double> (inversePitch)));
}

void CKelvaneMC::makeRoom (int frames) noexcept
{
    if (inputStart + inputFill + frames <= inputCapacity)
        return;
    for (int channel = 0; channel < channels; ++channel)
        std::memmove (input[channel], input[channel] + inputStart, sizeof (float) * static_cast<size_t> (inputFill));
    inputStart = 0;
}

void CKelvaneMC::appendInput (float* const* in, int frames)
{
    makeRoom (frames);
    const int at = inputStart + inputFill;
    if (callerChannels >= 3)
    {
        // Channel 0 carries the mix, the analysis channel; the caller's channels follow it.
        float* mix = input[0] + at;
        vectorOps().zeroFloats (mix, frames);
        for (int channel = 0; channel < callerChannels; ++channel)
        {
            FiniteSamples::copy (input[channel + 1] + at, in[channel], frames);
            vectorOps().add (mix, input[channel + 1] + at, frames);
        }
        vectorOps().scale (mix, mixWeight, frames);
    }
    else
    {
        for (int channel = 0; channel < channels; ++channel)
            FiniteSamples::copy (input[channel] + at, in[channel], frames);
        if (channels == 2 && stereoMode != plainStereo)
            WeightedStereoCoding::encode (input[0] + at, input[1] + at, frames);
    }
    inputFill += frames;
}

void CKelvaneMC::dropInput (int frames) noexcept
{
    inputStart += frames;
    inputFill -= frames;
    if (inputFill == 0)
        inputStart = 0;
}

int CKelvaneMC::process (float** in, int inFrames, float** out)
{
    if (inFrames < 0 || inFrames > inputCapacity - inputFill || (in == nullptr && inFrames > 0))
        return DspStatus::badArgument;
    if (inFrames > 0)
    {
        appendInput (in, inFrames);
        outputOwed += inFrames * static_cast<double> (ratio) / pitch;
    }
    produce (blockSize, in == nullptr);
    if (outputFill < blockSize)
        return DspStatus::needsInput;
    deliverOutput (out, blockSize);
    return DspStatus::ok;
}

void CKelvaneMC::produce (int frames, bool flushing)
{
    if (flushing && notStarted && factorsSet && inputFill < frameLength / 2)
    {
        // A stream shorter than the priming: complete it with silence so that it is analysed.
        const int pad = frameLength / 2 - inputFill;
        makeRoom (pad);
        for (int channel = 0; channel < channels; ++channel)
            vectorOps().zeroFloats (input[channel] + inputStart + inputFill, pad);
        inputFill += pad;
    }
    while (outputFill < frames)
    {
        const int required = notStarted ? frameLength / 2 : analysisHop;
        if (inputFill >= required)
            runFrame();
        else if (flushing && ! notStarted && flushedFrames < flushCap())
            runFlushFrame();
        else
            break;
    }
}

int CKelvaneMC::flush (float** out)
{
    // The stream ends at the duration law: stretch times the input handed over (each frame at
    // the stretch in force when it came), within the flush cap.
    const long long owed = std::llround (outputOwed) - outputDelivered;
    if (owed < 1)
        return DspStatus::needsInput;
    // With block size 0 a flush gives the largest block a caller's buffers hold.
    const int largest = std::min (outputCapacity / 2, StretchLimits::maxBlockSize);
    const int wanted = static_cast<int> (std::min<long long> (blockSize > 0 ? blockSize : largest, owed));
    getFramesNeeded();
    produce (wanted, true);
    const int frames = std::min (outputFill, wanted);
    if (frames <= 0)
        return DspStatus::needsInput;
    deliverOutput (out, frames);
    return frames;
}

void CKelvaneMC::takeOverRatio() noexcept
{
    if (inverseRatio == appliedInverseRatio)
        return;
    appliedInverseRatio = inverseRatio;
    positionOffset = static_cast<int> (frameLength / 2 - (frameLength / 2) * inverseRatio);
}

void CKelvaneMC::pointAtFrame() noexcept
{
    for (int channel = 0; channel < channels; ++channel)
    {
        inputPointers[channel] = input[channel] + inputStart;
        outputPointers[channel] = output[channel] + headroom + outputFill;
    }
}

void CKelvaneMC::runFrame()
{
    takeOverRatio();
    pointAtFrame();
    if (notStarted)
    {
        // Prime the history so that the first analysed frame is centred on the first input frame.
        for (int hop = 0; hop < frameLength / analysisHop / 2 - 1; ++hop)
        {
            for (int channel = 0; channel < channels; ++channel)
                core.step (inputPointers, outputPointers, -1 - channel);
            dropInput (analysisHop);
            pointAtFrame();
        }
        notStarted = false;
    }
    const int hs = core.nextSynthesisHop();
    resamplingFactor = driftCorrectedFactor();
    advanceOutputClocks (hs);
    if (! directMode)
    {
        // Bins that resampling up would move above Nyquist are left out (no aliasing).
        const auto aliasFree = static_cast<int> (std::ceil (frameLength * 0.5 / resamplingFactor));
        core.setBinCount (std::min (bandLimit, aliasFree));
    }
    runCoreSteps();
    resampleFrame (hs);
    dropInput (analysisHop);
    inputPosition += analysisHop;
}

void CKelvaneMC::runFlushFrame()
{
    takeOverRatio();
    makeRoom (analysisHop);
    pointAtFrame();
    // The last partial hop of the stream, completed with silence, and then hops of silence carry
    // the frames out: the input's final frames are analysed like every other.
    const int held = inputFill;
    for (int channel = 0; channel < channels; ++channel)
        vectorOps().zeroFloats (inputPointers[channel] + held, analysisHop - held);
    // The band limit of the frame before, in both modes; the stored band limit stays as set.
    const auto aliasFree = static_cast<int> (std::ceil (frameLength * 0.5 / std::max (resamplingFactor, 1.0f)));
    core.setBinCount (std::min (bandLimit, aliasFree));
    runCoreSteps();
    resamplingFactor = driftCorrectedFactor();
    advanceOutputClocks (core.getSynthesisHop());
    const int before = outputFill;
    resampleFrame (core.getSynthesisHop());
    dropInput (held);
    inputPosition += analysisHop;
    flushedFrames += outputFill - before;
    const int cap = flushCap();
    if (flushedFrames > cap)
    {
        outputFill -= flushedFrames - cap;
        flushedFrames = cap;
    }
}

void CKelvaneMC::advanceOutputClocks (int synthesisHop) noexcept
{
    idealOutput += synthesisHop / static_cast<double> (pitch);
    targetOutput += synthesisHop / static_cast<double> (pitch);
    actualOutput += synthesisHop / static_cast<double> (resamplingFactor);
}

void CKelvaneMC::runCoreSteps()
{
    for (int index = 0; index < MCVocoderCore::stepsPerChannel * channels; ++index)
        core.step (inputPointers, outputPointers, index);
}

void CKelvaneMC::resampleFrame (int synthesisHop)
{
    int frames = synthesisHop;
    if (resamplingFactor != 1.0f || factorsSet)
        frames = std::max (0, resampler.process (outputPointers, synthesisHop, outputPointers, resamplingFactor));
    resamplerError += frames - synthesisHop / static_cast<double> (resamplingFactor);
    outputFill += frames;
}

void CKelvaneMC::deliverOutput (float** out, int frames)
{
    if (callerChannels >= 3)
    {
        // The mix channel is only the analysis channel: never output.
        for (int channel = 0; channel < callerChannels; ++channel)
            copyFloats (out[channel], output[channel + 1] + headroom, frames);
    }
    else
    {
        for (int channel = 0; channel < channels; ++channel)
            copyFloats (out[channel], output[channel] + headroom, frames);
        if (channels == 2 && stereoMode != plainStereo)
            WeightedStereoCoding::decode (out[0], out[1], frames);
    }
    outputFill -= frames;
    outputDelivered += frames;
    for (int channel = 0; channel < channels; ++channel)
        std::memmove (output[channel] + headroom, output[channel] + headroom + frames, sizeof (float) * static_cast<size_t> (outputFill));
}

int createKelvaneMC (CKelvaneMC** out, int blockSize, int channels, float sampleRate, int mode)
{
    if (out == nullptr)
        return DspStatus::badArgument;
    *out = nullptr;
    if (blockSize < 0 || channels < StretchLimits::minChannels || channels > StretchLimits::mcMaxChannels)
        return DspStatus::badArgument;
    if (mode < efficientMode || mode > directModeArgument)
        return DspStatus::badArgument;
    if (! (sampleRate >= StretchLimits::minSampleRate && sampleRate <= StretchLimits::maxSampleRate))
        return DspStatus::badSampleRate;
    // Half the output buffer holds a block, the other half one frame's output.
    if (blockSize > StretchLimits::mcBufferFrameLengths * CKelvaneMC::frameLengthForRate (sampleRate) / 2)
        return DspStatus::badArgument;
    try
    {
        auto engine = std::make_unique<CKelvaneMC> (blockSize, channels, sampleRate, mode);
        if (engine->init() != DspStatus::ok)
            return DspStatus::outOfMemory;
        *out = engine.release();
        return DspStatus::ok;
    }
    catch (const std::bad_alloc&)
    {
        return DspStatus::outOfMemory;
    }
}
