/*
 * Stretches time and shifts pitch by pitch-synchronous overlap-add: the analysis takes the input
 * and the synthesis writes output blocks, both working with one shared list of pitch marks. init
 * must succeed before processing or setting factors, because it creates all three. A process call
 * analyses first, then synthesises, then trims the mark list. Frame needs computed here are raised
 * to bufferNeed and capped at inputCapacity, the size the analysis was created with.
 */
#include "dsp/stretch/engines/CkelvaneSOLO.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/common/StretchLimits.h"
#include "dsp/stretch/engines/ProEngineFactory.h"
#include "dsp/stretch/psola/CPSOLAAnalysis.h"
#include "dsp/stretch/psola/CPitchMarks.h"
#include "dsp/stretch/psola/PSOLASynthForKelvanePro/CPSOLASynthesis.h"
#include "dsp/stretch/psola/PsolaLimits.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int trackedFrameParameter = 1024;
constexpr int fixedFrameParameter = 0;
constexpr int trimAbove = 1024; // marks kept before the list is trimmed
constexpr int trimStep = 128;
// The analysis is sized for the frame need at these factors: 41 frame sizes.
constexpr float capacityStretch = 0.1f;
constexpr float capacityPitch = 4.0f;

// The frame doubles at 64000, 128000 and 256000 Hz, which limits how far its duration shrinks:
// 44100 gives 2048, 96000 gives 4096, 384000 gives 16384.
int frameSizeFor (float rate)
{
    int size = 2048;
    for (float limit = 64000.0f; size < 16384 && rate >= limit; limit *= 2.0f)
        size *= 2;
    return size;
}

bool isUsableFactor (float factor)
{
    return std::isfinite (factor) && factor > 0.0f;
}
} // namespace

CkelvaneSOLO::CkelvaneSOLO (int block, int channelCount, float rate, int engineMode)
    : blockSize (block),
      bufferNeed (0),
      frameSize (frameSizeFor (rate)),
      channels (channelCount),
      sampleRate (rate),
      mode (engineMode)
{
    // With a 2048 frame this is 5120, which outweighs two blocks of up to 1024 frames.
    bufferNeed = std::max (2 * blockSize, static_cast<int> (2.5 * frameSize));
}

CkelvaneSOLO::~CkelvaneSOLO() = default;

int CkelvaneSOLO::init()
{
    // The mark list comes first because synthesis and analysis are both created with a pointer to
    // it.
    CPitchMarksIf* list = nullptr;
    if (createPitchMarks (&list) != DspStatus::ok)
        return DspStatus::outOfMemory;
    marks.reset (list);
    if (marks->reserve (PsolaLimits::engineMarkReserve) != DspStatus::ok)
        return DspStatus::outOfMemory;

    PSOLASynthForKelvanePro::CPSOLASynthesisIf* made = nullptr;
    if (createPsolaSynthesis (&made, marks.get(), blockSize, channels, PsolaLimits::defaultSynthesisCapacity) != DspStatus::ok)
        return DspStatus::outOfMemory;
    synthesis.reset (made);

    // Unsaturated here: the capacity is what later needs saturate at.
    const double worst = frameSize / (std::min (1.0 / capacityPitch, 1.0) * capacityStretch) + frameSize;
    // At frame size 2048, worst is about 2048 / (0.25 x 0.1) + 2048 = 83968.
    inputCapacity = static_cast<int> (std::max (worst, static_cast<double> (bufferNeed)));

    const bool tracked = mode == proEngineSolo;
    CPSOLAAnalysisIf* madeAnalysis = nullptr;
    if (createPsolaAnalysis (&madeAnalysis, marks.get(), sampleRate, tracked ? trackedFrameParameter : fixedFrameParameter,
                             channels, tracked, 1, inputCapacity)
        != DspStatus::ok)
        return DspStatus::outOfMemory;
    analysis.reset (madeAnalysis);
    if (tracked)
        synthesis->setGrainResamplingOff (true);
    return DspStatus::ok;
}

int CkelvaneSOLO::needFor (double framesPerFrame) const
{
    const double need = std::max (framesPerFrame, static_cast<double> (bufferNeed));
    // Compared as double before the cast, so a huge need from a tiny stretch cannot overflow int.
    return need >= inputCapacity ? inputCapacity : static_cast<int> (need);
}

void CkelvaneSOLO::trimMarks()
{
    // Whole steps of 128, as often as needed, but never past the mark the synthesis reads.
    while (marks->getCount() > trimAbove && synthesis->getCurrentMarkIndex() - trimStep >= 0)
    {
        // Dropping the oldest marks moves the rest down, so the synthesis indices must shift
        // equally: 1100 marks with index 300 become 972 with index 172.
        marks->keepLast (marks->getCount() - trimStep);
        synthesis->shiftMarkIndices (-trimStep);
    }
}

int CkelvaneSOLO::process (float** in, int inFrames, float** out)
{
    // A null input is the flush; a block may also need no new input at all.
    if (in != nullptr)
    {
        if (inFrames < 0 || inFrames > analysis->getFreeCapacity())
            return DspStatus::badArgument;
        analysis->analyse (in, inFrames);
    }
    else if (! flushed)
    {
        // Repeated flush calls keep draining the synthesis, but the analysis is flushed once until
        // reset clears the flag.
        analysis->flush();
        flushed = true;
    }
    const int status = synthesis->process (in, in != nullptr ? inFrames : 0, out);
    if (! flushed)
        trimMarks();
    // Any synthesis failure becomes -1, the interface's code for not enough input yet.
    return status == DspStatus::ok ? DspStatus::ok : -1;
}

int CkelvaneSOLO::getFramesNeeded()
{
    // The need is asked for two blocks; the length goes back to one block before returning.
    int need = std::max (synthesis->setOutputLength (2 * blockSize), -1);
    if (need < 0)
    {
        // No marks yet: a frame, a block and the input a frame of output reads at these factors.
        need = needFor (frameSize + blockSize + frameSize * std::max (static_cast<double> (pitch), 1.0) / std::min (static_cast<double> (stretch), 1.0));
    }
    synthesis->setOutputLengthOnly (blockSize);
    return need;
}

int CkelvaneSOLO::setOutputBlockSize (int frames)
{
    if (frames < 1 || frames > StretchLimits::maxBlockSize)
        return DspStatus::badArgument;
    blockSize = frames;
    bufferNeed = std::max (2 * frames, static_cast<int> (2.5 * frameSize));
    return getFramesNeeded();
}

int CkelvaneSOLO::getMaxFramesNeeded (float stretchFactor, float pitchFactor)
{
    if (! isUsableFactor (stretchFactor) || ! isUsableFactor (pitchFactor))
        return -1;
    // Only calculates, leaving the engine's state alone: pitch 2 at stretch 1 with frame 2048
    // needs 2048 / 0.5 + 2048 = 6144.
    return needFor (frameSize / (std::min (1.0 / pitchFactor, 1.0) * stretchFactor) + frameSize);
}

int CkelvaneSOLO::setFactors (float stretchFactor, float pitchFactor)
{
    // NaN, infinite and non-positive factors would reach the synthesis's reciprocal.
    if (! isUsableFactor (stretchFactor) || ! isUsableFactor (pitchFactor))
        return DspStatus::badArgument;
    // Reached only when both factors passed, so a refused pair leaves the earlier ones in force.
    stretch = stretchFactor;
    pitch = pitchFactor;
    synthesis->setTimeFactor (stretch);
    synthesis->setPitchFactor (pitch);
    return DspStatus::ok;
}

// Both factors are used as given, so *stretchFactor is not rewritten; the position flag is
// ignored.
int CkelvaneSOLO::setStretchPitchAdjustStretch (float* stretchFactor, float pitchFactor, bool)
{
    return stretchFactor != nullptr ? setFactors (*stretchFactor, pitchFactor) : DspStatus::badArgument;
}

int CkelvaneSOLO::setStretchPitch (float stretchFactor, float* pitchFactor, bool)
{
    return pitchFactor != nullptr ? setFactors (stretchFactor, *pitchFactor) : DspStatus::badArgument;
}

int CkelvaneSOLO::reset()
{
    flushed = false;
    analysis->reset();
    synthesis->reset();
    // The factors outlive a reset, so the synthesis is given them again.
    synthesis->setTimeFactor (stretch);
    synthesis->setPitchFactor (pitch);
    return DspStatus::ok;
}

int CkelvaneSOLO::flush (float** out)
{
    return process (nullptr, 0, out) < 0 ? -1 : blockSize;
}

int CkelvaneSOLO::getBufferedOutputFrames()
{
    return synthesis->getOutputWritten();
}
