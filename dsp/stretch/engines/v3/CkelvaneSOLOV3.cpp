#include "dsp/stretch/engines/v3/CkelvaneSOLOV3.h"

#include "dsp/kernels/DspStatus.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int trackedFrameParameter = 2048;
} // namespace

CkelvaneSOLOV3::CkelvaneSOLOV3 (int blockSize, int channelCount, float rate, float minimumFactor)
    : outputBlockSize (blockSize),
      analysisLength (SoloPsolaChain::frameSizeFor (rate)),
      channels (channelCount),
      sampleRate (rate),
      minFactor (minimumFactor)
{
    bufferBound = std::max (2 * outputBlockSize, static_cast<int> (2.5 * analysisLength));
}

CkelvaneSOLOV3::~CkelvaneSOLOV3() = default;

int CkelvaneSOLOV3::init()
{
    if (const int status = chain.create (true, outputBlockSize, channels, 0); status != DspStatus::ok)
        return status;
    // The largest need at the minimum factor (the factory keeps it within the V3 cores' rule).
    const double largest = std::max (analysisLength / static_cast<double> (minFactor) + 2.0 * (outputBlockSize + analysisLength),
                                     static_cast<double> (bufferBound));
    inputCapacity = static_cast<int> (largest) + 2 * analysisLength;
    return chain.createAnalysis (sampleRate, trackedFrameParameter, channels, true, inputCapacity);
}

int CkelvaneSOLOV3::saturate (double frames) const
{
    return frames >= inputCapacity ? inputCapacity : static_cast<int> (frames);
}

int CkelvaneSOLOV3::process (float** in, int inFrames, float** out)
{
    if (in == nullptr || inFrames < framesNeeded || inFrames > chain.getFreeCapacity())
        return DspStatus::badArgument;
    chain.runBlock (in, inFrames, out);
    return DspStatus::ok;
}

int CkelvaneSOLOV3::getFramesNeeded()
{
    framesNeeded = chain.plannedNeed (2 * outputBlockSize, outputBlockSize);
    if (framesNeeded < 0)
    {
        // No marks yet. The analysis places marks only while it holds two frames (2L), so the
        // first block also needs those on top of the two blocks the synthesis plans for.
        const double need = analysisLength / std::min (static_cast<double> (chain.getStretch()), 1.0) + analysisLength + outputBlockSize;
        const double analysisLookAhead = 2.0 * analysisLength + 2.0 * outputBlockSize;
        framesNeeded = saturate (std::max ({ need, analysisLookAhead, static_cast<double> (bufferBound) }));
    }
    // Never more than process takes.
    framesNeeded = std::min (framesNeeded, chain.getFreeCapacity());
    return framesNeeded;
}

int CkelvaneSOLOV3::setOutputBlockSize (int frames)
{
    if (frames < 0)
        return -1;
    outputBlockSize = frames;
    bufferBound = std::max (2 * frames, static_cast<int> (2.5 * analysisLength));
    return getFramesNeeded();
}

int CkelvaneSOLOV3::getMaxFramesNeeded (float, float)
{
    // Every need is capped at what process takes, and that is at most the input capacity.
    return inputCapacity;
}

int CkelvaneSOLOV3::setStretchPitchAdjustStretch (float* stretchFactor, float pitchFactor, bool)
{
    return stretchFactor != nullptr ? chain.setFactors (*stretchFactor, pitchFactor) : DspStatus::badArgument;
}

int CkelvaneSOLOV3::setStretchPitch (float stretchFactor, float* pitchFactor, bool)
{
    return pitchFactor != nullptr ? chain.setFactors (stretchFactor, *pitchFactor) : DspStatus::badArgument;
}

int CkelvaneSOLOV3::reset()
{
    framesNeeded = 0;
    chain.reset();
    return DspStatus::ok;
}

int CkelvaneSOLOV3::flush (float** out)
{
    return chain.flush (out);
}

int CkelvaneSOLOV3::getBufferedOutputFrames()
{
    return chain.getOutputWritten();
}

std::int64_t CkelvaneSOLOV3::getInputPosition()
{
    return static_cast<std::int64_t> (chain.getReadPosition());
}
