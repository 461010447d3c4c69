#include "dsp/stretch/engines/pro/CkelvaneSOLO.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/common/StretchLimits.h"
#include "dsp/stretch/engines/ProEngineFactory.h"
#include "dsp/stretch/psola/PsolaLimits.h"

#include <algorithm>

namespace
{
constexpr int trackedFrameParameter = 1024;
constexpr int fixedFrameParameter = 0;
// The analysis is sized for the frame need at these factors: 41 frame sizes.
constexpr float capacityStretch = 0.1f;
constexpr float capacityPitch = 4.0f;
} // namespace

CkelvaneSOLO::CkelvaneSOLO (int block, int channelCount, float rate, int engineMode)
    : blockSize (block),
      bufferNeed (0),
      frameSize (SoloPsolaChain::frameSizeFor (rate)),
      channels (channelCount),
      sampleRate (rate),
      mode (engineMode)
{
    bufferNeed = std::max (2 * blockSize, static_cast<int> (2.5 * frameSize));
}

CkelvaneSOLO::~CkelvaneSOLO() = default;

int CkelvaneSOLO::init()
{
    if (const int status = chain.create (false, blockSize, channels, PsolaLimits::defaultSynthesisCapacity); status != DspStatus::ok)
        return status;
    // Unsaturated here: the capacity is what later needs saturate at.
    const double worst = frameSize / (std::min (1.0 / capacityPitch, 1.0) * capacityStretch) + frameSize;
    inputCapacity = static_cast<int> (std::max (worst, static_cast<double> (bufferNeed)));
    const bool tracked = mode == proEngineSolo;
    return chain.createAnalysis (sampleRate, tracked ? trackedFrameParameter : fixedFrameParameter, channels, tracked, inputCapacity);
}

int CkelvaneSOLO::needFor (double framesPerFrame) const
{
    const double need = std::max (framesPerFrame, static_cast<double> (bufferNeed));
    return need >= inputCapacity ? inputCapacity : static_cast<int> (need);
}

int CkelvaneSOLO::process (float** in, int inFrames, float** out)
{
    // A null input is the flush; a block may also need no new input at all.
    if (in != nullptr && (inFrames < 0 || inFrames > chain.getFreeCapacity()))
        return DspStatus::badArgument;
    return chain.run (in, inFrames, out);
}

double CkelvaneSOLO::fallbackNeed (double stretchFactor, double pitchFactor) const
{
    // No marks yet: a frame, a block and the input a frame of output reads at these factors.
    return frameSize + blockSize + frameSize * std::max (pitchFactor, 1.0) / std::min (stretchFactor, 1.0);
}

double CkelvaneSOLO::plannedNeedBound (double stretchFactor, double pitchFactor) const
{
    // A planned need is the reach of the grains that make two blocks, measured from the end of
    // the input held, plus the plan lead. A mark lies at most one spacing P from the one before
    // (P < 2 analysis frames, at most 2 frame sizes); a grain of period P writes P / pitch frames
    // and moves the read position P / (pitch x stretch). The read position starts at most one
    // such move past the last mark used (itself within the input held) and the walk writes at
    // most one grain past two blocks, so it ends within (2 blocks + 2 P / pitch) / stretch of the
    // input's end; the mark nearest it lies within P, and a grain there reads up to
    // P x max(1 / pitch, 1) x max(1 / stretch, 1) past its mark.
    const double spacing = 2.0 * frameSize;
    const double periodScale = 1.0 / pitchFactor;
    return (2.0 * blockSize + 2.0 * spacing * periodScale) / stretchFactor
           + spacing * (1.0 + std::max (periodScale, 1.0) * std::max (1.0 / stretchFactor, 1.0)) + chain.getPlanLead();
}

int CkelvaneSOLO::getFramesNeeded()
{
    int need = chain.plannedNeed (2 * blockSize, blockSize);
    if (need < 0)
        need = needFor (fallbackNeed (chain.getStretch(), chain.getPitch()));
    // Never more than process takes: the block then waits for the input held to be used.
    return std::min (need, chain.getFreeCapacity());
}

int CkelvaneSOLO::setOutputBlockSize (int frames)
{
    // Nothing changes for a size the synthesis cannot deliver (below 1, above the limit).
    if (frames < 1 || frames > StretchLimits::maxBlockSize)
        return -1;
    blockSize = frames;
    bufferNeed = std::max (2 * frames, static_cast<int> (2.5 * frameSize));
    return getFramesNeeded();
}

int CkelvaneSOLO::getMaxFramesNeeded (float stretchFactor, float pitchFactor)
{
    if (! SoloPsolaChain::takesFactor (stretchFactor) || ! SoloPsolaChain::takesFactor (pitchFactor))
        return -1;
    // Every need getFramesNeeded reports at these factors: before the first marks, the fallback;
    // then the synthesis's plan; each saturated at the input capacity.
    return needFor (std::max (fallbackNeed (stretchFactor, pitchFactor), plannedNeedBound (stretchFactor, pitchFactor)));
}

int CkelvaneSOLO::setStretchPitchAdjustStretch (float* stretchFactor, float pitchFactor, bool)
{
    return stretchFactor != nullptr ? chain.setFactors (*stretchFactor, pitchFactor) : DspStatus::badArgument;
}

int CkelvaneSOLO::setStretchPitch (float stretchFactor, float* pitchFactor, bool)
{
    return pitchFactor != nullptr ? chain.setFactors (stretchFactor, *pitchFactor) : DspStatus::badArgument;
}

int CkelvaneSOLO::reset()
{
    chain.reset();
    return DspStatus::ok;
}

int CkelvaneSOLO::flush (float** out)
{
    return chain.flush (out);
}

int CkelvaneSOLO::getBufferedOutputFrames()
{
    return chain.getOutputWritten();
}
