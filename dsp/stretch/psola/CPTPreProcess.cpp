/*
 * Turns a block of input samples into band-limited samples at the analysis rate and appends them
 * to a ring that the caller passes in. A block runs through group averaging, resampling, the
 * low-pass and then the high-pass, all in the one buffer work. The resampler and both filters are
 * reset together, so that a new signal starts without remains of the old one. init must have
 * succeeded before any block is processed.
 */
#include "dsp/stretch/psola/CPTPreProcess.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/buffers/PowerOfTwoFifo.h"
#include "dsp/stretch/common/StretchObjectFactory.h"
#include "dsp/stretch/resample/CResampleBase.h"
#include "dsp/stretch/resample/ResamplerFactory.h"

#include <algorithm>

namespace
{
constexpr int resamplerQuality = 3;
constexpr float lowPassHz = 4000.0f;
constexpr float highPassHz = 30.0f;
constexpr float butterworthQ = 0.70710678f;
constexpr float groupOffset = 1e-15f; // added per averaged sample, against denormals
} // namespace

CPTPreProcess::CPTPreProcess (int rate, int group) : inputRate (rate), groupSize (group)
{
}

CPTPreProcess::~CPTPreProcess()
{
    closeResampler (&resampler);
}

int CPTPreProcess::init()
{
    if (openResampler (&resampler, resamplerQuality, maxInputFrames, 1, resampleFloatType) != DspStatus::ok)
        return DspStatus::outOfMemory;
    hSOLOIST::CEqIf* filter = nullptr;
    if (createCeq (&filter, static_cast<float> (targetRate), 1, hSOLOIST::butterworthLowPass) != DspStatus::ok)
        return DspStatus::outOfMemory;
    // The unique_ptr takes the filter before the same pointer is reused for the high-pass, so a
    // failure further on still frees it.
    lowPass.reset (filter);
    if (createCeq (&filter, static_cast<float> (targetRate), 1, hSOLOIST::butterworthHighPass) != DspStatus::ok)
        return DspStatus::outOfMemory;
    highPass.reset (filter);
    lowPass->setParameters (lowPassHz, 0.0f, butterworthQ);
    highPass->setParameters (highPassHz, 0.0f, butterworthQ);
    const float groupRate = static_cast<float> (inputRate) / static_cast<float> (groupSize);
    // The averaged samples and the resampled ones share the buffer.
    const int madeFrames = resampler->getMaxOutputFrames (maxInputFrames / groupSize, groupRate, static_cast<float> (targetRate));
    // Either stage can be the longer one: at 44100 Hz in groups of 2, 8192 averages shrink to
    // about 4096 samples, while at 8000 Hz ungrouped 16384 samples grow to about 22580.
    work.resize (static_cast<size_t> (std::max (madeFrames, maxInputFrames / groupSize)));
    return DspStatus::ok;
}

void CPTPreProcess::process (const float* src, PowerOfTwoFifo* ring, int* n)
{
    int frames = *n;
    const float* in = src;
    if (groupSize > 1)
    {
        // Whole groups alone count: 10 samples in groups of 4 make 2 averages, and the last 2
        // samples are left out.
        frames /= groupSize;
        for (int i = 0; i < frames; ++i)
        {
            float sum = 0.0f;
            for (int j = 0; j < groupSize; ++j)
                sum += src[i * groupSize + j] + groupOffset;
            work[static_cast<size_t> (i)] = sum / static_cast<float> (groupSize);
        }
        in = work.data();
    }
    const float groupRate = static_cast<float> (inputRate) / static_cast<float> (groupSize);
    // After averaging, input and output are the same buffer, so the resampler has to work in
    // place; ungrouped input is read straight from src.
    const int made = resampler->process (in, work.data(), groupRate, static_cast<float> (targetRate), 1, frames);
    float* samples = work.data();
    lowPass->process (&samples, &samples, made);
    highPass->process (&samples, &samples, made);
    for (int i = 0; i < made; ++i)
    {
        // Room is not checked here: the ring needs space for all made samples, or unread ones are
        // overwritten.
        ring->samples[ring->writeIndex] = samples[i];
        ring->writeIndex = (ring->writeIndex + 1) & ring->mask;
    }
    *n = made;
}

void CPTPreProcess::reset()
{
    resampler->reset();
    lowPass->reset();
    highPass->reset();
}

int CPTPreProcess::getInputFramesNeeded (int outFrames) const
{
    const float groupRate = static_cast<float> (inputRate) / static_cast<float> (groupSize);
    // The resampler counts averaged samples, so its answer is scaled back to input samples: at
    // 44100 Hz in groups of 4 the ratio is 1 and each averaged sample costs 4 inputs.
    return resampler->getInputFramesNeeded (outFrames, groupRate / static_cast<float> (targetRate), 1.0f) * groupSize;
}

int createPtPreProcess (CPTPreProcess** out, int rate, int groupSize)
{
    if (out == nullptr)
        return DspStatus::badArgument;
    *out = nullptr;
    if (rate < 1 || groupSize < 1)
        return DspStatus::badArgument;
    return constructInitialisedStretchObject (out, rate, groupSize);
}

int destroyPtPreProcess (CPTPreProcess** p)
{
    if (p == nullptr || *p == nullptr)
        return DspStatus::badArgument;
    delete *p;
    *p = nullptr;
    return DspStatus::ok;
}
