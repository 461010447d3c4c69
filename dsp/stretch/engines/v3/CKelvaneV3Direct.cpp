/*
 * Drives a core frame by frame between ring-buffer input and one in-place step buffer. Input is
 * pushed into a source, one step is read into the step buffer, the core's sub-steps run over that
 * buffer, and the result is copied out from it. The calls must come in order: init, the first
 * frame, further steps, then any leftover input and flush steps until -1. A reset returns to the
 * start of that order.
 */
#include "dsp/stretch/engines/v3/CKelvaneV3Direct.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/vector/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

CKelvaneV3Direct::CKelvaneV3Direct (std::unique_ptr<CKelvaneCoreBase> ownedCore, int channelCount)
    : channels (channelCount), core (std::move (ownedCore))
{
}

int CKelvaneV3Direct::init()
{
    if (core->init() != 0)
        return DspStatus::outOfMemory;
    const int maxNeed = core->getMaxFramesNeeded();
    // The source must take the whole prime block at once as well as the largest single need, hence
    // the larger of the two.
    if (! inputSource.init (channels, std::max (maxNeed, core->getPrimeFrames()), 0, false))
        return DspStatus::outOfMemory;
    if (! sideInputSource.init (channels, std::max (maxNeed, core->getFrameOutputCapacity()), 0, false))
        return DspStatus::outOfMemory;
    stepBuffer.resize (channels, std::max (core->getFrameOutputCapacity(), core->getPrimeFrames()));
    sideStepBuffer.resize (channels, core->getFrameOutputCapacity());
    // Runs after the resizes because it clears the step buffer over its full length.
    resetState();
    return DspStatus::ok;
}

int CKelvaneV3Direct::inputNeededForStep (int stepsAhead) const
{
    return core->stepConsumesInput (stepsAhead) ? core->getFrameLength() : 0;
}

int CKelvaneV3Direct::processFirstFrame (float* const* in, int n, float* const* out)
{
    const int latency = getLatency();
    // A stream is primed once: after any pushed input this returns 0 and leaves `in` unread until
    // a reset.
    if (inputStarted)
        return 0;
    inputStarted = true;
    const int stepLength = core->getStepInputLength();
    // Asks the core directly, since this class's getPrimeFrames already returns 0 here. With 3072
    // prime frames and steps of 1024, two steps are only analysed and the third stays in the step
    // buffer for runFrame.
    const int primeSteps = core->getPrimeFrames() / stepLength;
    float* const* step = stepBuffer.data();
    inputSource.setInput (in, n);
    for (int i = 0; i < primeSteps - 1; ++i)
        if (inputSource.read (step, stepLength))
            core->analyseOnly (step);
    if (! inputSource.read (step, stepLength))
        for (int channel = 0; channel < channels; ++channel)
            vectorOps().zeroFloats (step[channel], stepLength);
    inputSource.absorbInput();
    runFrame();
    flushPending = true;
    const int produced = pullOutput (out);
    // Needs the frame to have run, as it uses both the produced count and the core's position.
    inputOffset = inputOffsetFor (latency - produced);
    return produced;
}

int CKelvaneV3Direct::processStep (float* const* in, int n, float* const* out)
{
    pushInput (in, n);
    runFrame();
    return out != nullptr ? pullOutput (out) : 0;
}

void CKelvaneV3Direct::pushInput (float* const* in, int n)
{
    inputStarted = true;
    sideInputPushed = false;
    inputSource.setInput (in, n);
    // A repeated frame takes no input: the step buffer then keeps what it holds.
    inputSource.read (stepBuffer.data(), core->getStepInputLength());
    inputSource.absorbInput();
}

void CKelvaneV3Direct::pushInputWithSide (float* const* in, int n, float* const* side)
{
    const int sideFrames = core->getFrameStep();
    sideInputSource.setInput (side, sideFrames);
    sideInputSource.read (sideStepBuffer.data(), sideFrames);
    sideInputSource.absorbInput();
    pushInput (in, n);
    // Set after pushInput, which clears the flag; the other order would hide the side input from
    // runStep.
    sideInputPushed = true;
}

int CKelvaneV3Direct::runStep()
{
    float* const* step = stepBuffer.data();
    float* const* side = sideInputPushed ? sideStepBuffer.data() : nullptr;
    // Input and output share the buffer, so each sub-step may overwrite what it read, and the
    // count kept is that of the latest sub-step.
    lastOutputFrames = core->processStep (step, side, step, core->getStepIndex());
    return lastOutputFrames;
}

void CKelvaneV3Direct::runFrame()
{
    const int steps = getStepsPerFrame();
    for (int i = 0; i < steps; ++i)
        runStep();
}

int CKelvaneV3Direct::pullOutput (float* const* out)
{
    if (out == nullptr)
        return 0;
    for (int channel = 0; channel < channels; ++channel)
        std::memcpy (out[channel], stepBuffer[channel], sizeof (float) * static_cast<size_t> (lastOutputFrames));
    return lastOutputFrames;
}

void CKelvaneV3Direct::appendFlushInput (float* const* in, int n)
{
    // Absorbed without a read, so the frames stay held for flushStep. This must precede the first
    // flushStep, which counts held frames into its budget.
    inputSource.setInput (in, n);
    inputSource.absorbInput();
}

int CKelvaneV3Direct::flushStep (float* const* out)
{
    const int halfFrame = core->getFrameSize() / 2;
    if (flushPending)
    {
        // The stream's tail: half a frame of output, in analysis hops, plus the input the core
        // holds back (its prime frames) and what input is left.
        flushBudget = (halfFrame / core->getFrameStep() + 1) * core->getAnalysisHop() + core->getPrimeFrames()
                      + inputSource.getHeldFrames();
        flushPending = false;
    }
    // Tested before the hop is subtracted: a budget of 600 with hops of 256 falls to 344, 88 and
    // -168, so three frames run and the fourth call returns -1.
    if (flushBudget < 0)
        return -1;
    float* const* step = stepBuffer.data();
    const int n = getNextInputFrames();
    for (int channel = 0; channel < channels; ++channel)
        vectorOps().zeroFloats (step[channel], core->getStepInputLength());
    flushBudget -= n;
    // The last real frames, the rest of the hop silent.
    const int real = std::min (n, inputSource.getHeldFrames());
    inputSource.read (step, real);
    runFrame();
    return pullOutput (out);
}

int CKelvaneV3Direct::setStretchPitch (float stretch, float* pitch, bool keepPosition)
{
    // The core gets the caller's pitch pointer but only the address of a local copy of stretch, so
    // just a pitch change can reach the caller.
    return core->setFactors (&stretch, pitch, true, keepPosition);
}

int CKelvaneV3Direct::setStretchPitchAdjustStretch (float* stretch, float pitch, bool keepPosition)
{
    return core->setFactors (stretch, &pitch, false, keepPosition);
}

void CKelvaneV3Direct::reset()
{
    core->reset();
    resetState();
}

int CKelvaneV3Direct::setCoreOption (int option)
{
    core->setCoreOption (option);
    return DspStatus::ok;
}

int CKelvaneV3Direct::setUpperFrequency (float hertz)
{
    core->setUpperFrequency (hertz);
    return DspStatus::ok;
}

void CKelvaneV3Direct::resetState()
{
    inputSource.reset (false);
    sideInputSource.reset (false);
    for (int channel = 0; channel < channels; ++channel)
        vectorOps().zeroFloats (stepBuffer[channel], stepBuffer.getLength());
    sideInputPushed = false;
    // Stands only until the first flushStep, which replaces it while flushPending is set.
    flushBudget = -1;
    lastOutputFrames = 0;
    inputStarted = false;
    flushPending = true;
    inputOffset = 0;
}

int CKelvaneV3Direct::inputOffsetFor (int outputFrames) const
{
    // The input distance that outputFrames output frames stand for, from the core's analysis
    // position. In double: positions grow beyond float's exact range on long streams.
    const double framesPerAnalysis = static_cast<double> (core->getInversePitch()) * core->getFrameStep();
    const double inputPerFrame = static_cast<double> (core->getAnalysisHop()) / core->getRepeatCount();
    // For 1024 output frames, inverse pitch 1, frame step 512, analysis hop 512 and repeat count
    // 2: two frames of 256 input each, so -512, less the raw position.
    return static_cast<int> (-(outputFrames / framesPerAnalysis) * inputPerFrame - static_cast<double> (core->getRawInputPosition()));
}
