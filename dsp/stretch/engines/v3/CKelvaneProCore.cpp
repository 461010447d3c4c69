#include "dsp/stretch/engines/v3/CKelvaneProCore.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/engines/v3/CKelvaneEffV3Core.h"
#include "dsp/stretch/engines/v3/CKelvaneV3Direct.h"
#include "dsp/stretch/engines/v3/V3EngineLimits.h"
#include "dsp/stretch/psola/CPSOLAAnalysis.h"
#include "dsp/stretch/psola/CPitchMarks.h"
#include "dsp/stretch/psola/PSOLASynthForKelvaneProV3/CPSOLASynthesis.h"
#include "dsp/stretch/splitter/CFFTSplitV3.h"
#include "dsp/vector/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
/** Outer stages of a frame: split, mark analysis, grain synthesis, resampling. */
constexpr int outerStages = 4;
/** The first sub-step that belongs to the inner frames. */
constexpr int firstInnerStep = 3;
constexpr int reservedMarks = 2048;
/** The mark list is trimmed to its newest marks once it holds more than twice this many and the
    synthesis has walked past this many. */
constexpr int markTrim = 128;
constexpr float strengthThreshold = 0.7f;
/** The crossover stays at the split frequency up to this stretch. */
constexpr float crossoverStretch = 2.0f;
constexpr int maxStepSimulation = 1 << 20;

bool positiveFinite (float x)
{
    return std::isfinite (x) && x > 0.0f;
}

/** The PSOLA and splitter interfaces take writable channel tables. */
float** channelTable (float* const* channels)
{
    return const_cast<float**> (channels);
}
} // namespace

CKelvaneProCore::CKelvaneProCore (int channelCount, float rate, float smallestFactor)
    : CKelvaneCoreBase (channelCount, rate, smallestFactor),
      resampler (channelCount, V3EngineLimits::initialResamplerCapacity, CFastResample::windowedSinc)
{
}

CKelvaneProCore::~CKelvaneProCore() = default;

bool CKelvaneProCore::acceptsMinFactor (float sampleRate, float minFactor) noexcept
{
    return CKelvaneEffV3Core::acceptsMinFactor (sampleRate, minFactor);
}

float CKelvaneProCore::crossoverFor (float stretch, float sampleRate) noexcept
{
    if (! (stretch > crossoverStretch))
        return splitFrequency;
    const float excess = stretch - 1.0f;
    return std::min (splitFrequency * excess * excess * excess, sampleRate / 2.0f);
}

void CKelvaneProCore::releaseResources()
{
    split.reset();
    synthesis.reset();
    analysis.reset();
    pitchMarks.reset();
    innerCore = nullptr;
    innerDirect.reset();
}

int CKelvaneProCore::init()
{
    if (CKelvaneCoreBase::init() != 0)
        return 1;
    initialAnalysisHop = frameSize / 8;
    try
    {
        auto inner = std::make_unique<CKelvaneEffV3Core> (channels, sampleRate, minFactor);
        innerCore = inner.get();
        innerDirect = std::make_unique<CKelvaneV3Direct> (std::move (inner), channels);
        if (innerDirect->init() != DspStatus::ok)
        {
            releaseResources();
            return DspStatus::outOfMemory;
        }

        splitSize = frameSize / 4;
        splitHop = splitSize / 2;
        refreshFromInner();
        psolaBand.resize (channels, frameSize);
        fullBand.resize (channels, frameSize);
        if (! vocoderSource.init (channels, frameSize / 2, 0, true))
        {
            releaseResources();
            return DspStatus::outOfMemory;
        }
        offsetPointers.assign (static_cast<size_t> (channels), nullptr);
        maxFramesNeeded = getMaxFramesNeeded();

        pitchMarks = std::make_unique<CPitchMarks>();
        if (pitchMarks->reserve (reservedMarks) != DspStatus::ok)
        {
            releaseResources();
            return DspStatus::outOfMemory;
        }
        if (resampler.setCapacity (frameSize) != DspStatus::ok)
        {
            releaseResources();
            return 1;
        }
        // Frame parameter -1: the rate's fixed analysis frame with the short minimum period.
        analysis = std::make_unique<CPSOLAAnalysis> (pitchMarks.get(), sampleRate, -1, channels, maxFramesNeeded);
        synthesis = std::make_unique<PSOLASynthForKelvaneProV3::CPSOLASynthesis> (pitchMarks.get(), synthesisHop, channels,
                                                                                  4 * maxFramesNeeded);
        split = std::make_unique<CFFTSplitV3> (static_cast<int> (sampleRate), channels, splitFrequency, splitSize,
                                               maxFramesNeeded);
    }
    catch (const std::bad_alloc&)
    {
        releaseResources();
        return DspStatus::outOfMemory;
    }
    reset();
    return 0;
}

void CKelvaneProCore::reset()
{
    CKelvaneCoreBase::reset();
    resampler.reset();
    innerDirect->reset();
    pitchMarks->clear();
    analysis->reset();
    split->reset();
    synthesis->reset();
    synthesis->setGrainResamplingOff (true);
    synthesis->setStrengthThreshold (strengthThreshold);
    vocoderSource.reset (false);
    for (int channel = 0; channel < channels; ++channel)
    {
        vectorOps().zeroFloats (psolaBand[channel], psolaBand.getLength());
        vectorOps().zeroFloats (fullBand[channel], fullBand.getLength());
    }
    innerCore->setResampleBypass (1);
    innerCore->setSideInputEnabled (false);
    crossoverFrequency = splitFrequency;
    innerCore->setCrossoverFrequency (crossoverFrequency);
    frameSteps = outerStages;
    stretchFactor = 1.0f;
    bandFrames = bandOffset = primedFrames = 0;
    innerFrameStart = firstInnerStep;
    vocoderInputExhausted = false;
    refreshFromInner();
}

void CKelvaneProCore::refreshFromInner()
{
    analysisHop = innerCore->getAnalysisHop();
    synthesisHop = innerCore->getFrameStep();
    inputHop = std::max (analysisHop, splitHop);
    outputHop = synthesisHop * innerFramesPerOuter();
    innerStepsPerFrame = innerDirect->getStepsPerFrame();
    innerStepCount = innerStepsFor (innerCore->getRepeatPhase());
}

int CKelvaneProCore::innerFramesPerOuter() const
{
    return std::max (1, inputHop / analysisHop);
}

bool CKelvaneProCore::innerFrameRepeats (int index, int phase) const
{
    if (innerCore->getRepeatMode() != 0)
        return phase + index != 0;
    return (index + phase) % innerCore->getRepeatCount() != 0;
}

int CKelvaneProCore::innerStepsFor (int phase) const
{
    int steps = 0;
    for (int i = 0; i < innerFramesPerOuter(); ++i)
        steps += (innerFrameRepeats (i, phase) ? innerCore->getRepeatStepCount() : innerCore->getFullStepCount()) + 1;
    return steps;
}

int CKelvaneProCore::setFactors (float* stretch, float* pitch, bool adjustPitch, bool keepPosition)
{
    const float s = *stretch, p = *pitch;
    if (! positiveFinite (s) || ! positiveFinite (p))
        return DspStatus::badArgument;
    const float product = s * p;
    if (! (product >= minFactor))
        return DspStatus::badArgument;

    // The pitch the frames would realise must keep one frame's resampled output within the
    // buffers (the inner vocoder checks its own hops at pitch 1).
    const int count = CKelvaneEffV3Core::repeatCountFor (product);
    const auto hops = CKelvaneEffV3Core::hopsFor (frameSize, product / static_cast<float> (count), count > 1);
    const int frameOutput = hops.synthesis * std::max (1, std::max (hops.analysis, splitHop) / hops.analysis);
    const float realisedPitch = adjustPitch ? static_cast<float> (count) * hops.realisedFactor / s : p;
    const double nominal = frameOutput / static_cast<double> (realisedPitch);
    if (nominal / (1.0 + V3EngineLimits::catchUpLimit) < V3EngineLimits::minOutputPerFrame
        || nominal / (1.0 - V3EngineLimits::catchUpLimit) + 3.0 > getFrameOutputCapacity())
        return DspStatus::badArgument;

    // The inner vocoder realises the whole time factor at pitch 1; its side path needs its
    // windows for the new hops, so the switch is on while it takes them.
    float realised = product;
    const bool side = innerCore->getSideInputEnabled();
    innerCore->setSideInputEnabled (true);
    const int status = innerDirect->setStretchPitchAdjustStretch (&realised, 1.0f, false);
    innerCore->setSideInputEnabled (side);
    if (status != DspStatus::ok)
        return DspStatus::badArgument;

    timeFactor = realised;
    inverseTimeFactor = 1.0f / timeFactor;
    pitchFactor = p;
    inversePitch = 1.0f / p;
    if (adjustPitch)
    {
        pitchFactor = timeFactor / s;
        inversePitch = 1.0f / pitchFactor;
        *pitch = pitchFactor;
        stretchFactor = s;
        // The resampling follows the factor the hops realise; the inner vocoder's phases move
        // the pitch back to the one asked for.
        innerCore->setFinePitch (product / timeFactor);
    }
    else
    {
        *stretch = stretchFactor = timeFactor * inversePitch;
    }
    synthesis->setTimeFactor (timeFactor);
    refreshFromInner();
    crossoverFrequency = crossoverFor (stretchFactor, sampleRate);
    innerCore->setCrossoverFrequency (crossoverFrequency);
    // The vocoder runs at pitch 1, the pitch comes from resampling its output: above the rate's
    // half divided by the pitch its bins would fold back into the band when the pitch rises.
    innerCore->setUpperFrequency (sampleRate / 2.0f * inversePitch);
    updateTimeAccounting (keepPosition, firstFactors != 0);
    return DspStatus::ok;
}

void CKelvaneProCore::updateTimeAccounting (bool keepPosition, bool first)
{
    const double delay = frameSize / 2 + analysisHop - initialAnalysisHop;
    if (! keepPosition || first)
        jumpToTarget (delay);
    else
        moveTarget (delay);
}

int CKelvaneProCore::splitInput (float* const* in, int frames)
{
    const int produced = split->process (channelTable (in), channelTable (fullBand.data()), channelTable (psolaBand.data()), frames, 0.0f);
    return std::max (0, produced);
}

float* const* CKelvaneProCore::bandAt (CTBuffer<float>& band, int offset)
{
    for (int channel = 0; channel < channels; ++channel)
        offsetPointers[static_cast<size_t> (channel)] = band[channel] + offset;
    return offsetPointers.data();
}

void CKelvaneProCore::trimMarks()
{
    const int count = pitchMarks->getCount();
    if (count > 2 * markTrim && synthesis->getCurrentMarkIndex() > markTrim)
    {
        pitchMarks->keepLast (count - markTrim);
        synthesis->shiftMarkIndices (-markTrim);
    }
}

int CKelvaneProCore::processStep (float* const* in, float* const*, float* const* out, int step)
{
    return processStepSingle (in, out, step);
}

int CKelvaneProCore::processStepSingle (float* const* in, float* const* out, int step)
{
    const int steps = innerStepCount + frameSteps;
    stepIndex = (step + 1) % steps;

    if (step == 0)
    {
        const int frames = getStepInputLength();
        bandFrames = frames > 0 ? splitInput (in, frames) : 0;
        if (bandFrames > 0)
            vocoderSource.setInput (fullBand.data(), bandFrames);
        if (innerCore->getRepeatCount() > 1 || innerCore->getRepeatMode() != 0 || innerCore->getAnalyseRepeats() != 0)
            innerCore->setSideInputEnabled (false);
        else if (innerCore->getRepeatPhase() == 0)
            innerCore->setSideInputEnabled (true);
        bandOffset = 0;
        return 0;
    }
    if (step == 1)
    {
        if (bandFrames > 0)
            analysis->analyse (channelTable (psolaBand.data()), bandFrames);
        trimMarks();
        return 0;
    }
    if (step == 2)
    {
        synthesis->setReadPosition (static_cast<double> (innerCore->getRawInputPosition() + analysisHop));
        synthesis->setOutputLength (outputHop);
        float** band = channelTable (psolaBand.data());
        if (synthesis->process (bandFrames > 0 ? band : nullptr, bandFrames, band) != DspStatus::ok)
            innerCore->setSideInputEnabled (false); // no grains this frame: the vocoder alone
        innerFrameStart = firstInnerStep;
        vocoderInputExhausted = false;
        bandFrames = 0;
        return 0;
    }
    if (step == steps - 1)
        return finishFrame (out);
    if (vocoderInputExhausted)
        return 0;

    const int phase = (step - innerFrameStart) % (innerStepsPerFrame + 1);
    if (phase == 0)
    {
        // One inner frame: its input from the full band, the grains at the same place as side input.
        const int frames = innerDirect->getNextInputFrames();
        if (frames > 0 && ! vocoderSource.read (in, frames))
        {
            vocoderInputExhausted = true;
            ++exhaustedFrames;
            return 0;
        }
        innerDirect->pushInputWithSide (in, frames, bandAt (psolaBand, bandOffset));
        innerDirect->runStep();
    }
    else if (phase == innerStepsPerFrame)
    {
        innerDirect->pullOutput (bandAt (psolaBand, bandOffset));
        innerFrameStart += innerStepsPerFrame + 1;
        innerStepsPerFrame = innerDirect->getStepsPerFrame();
        bandOffset += synthesisHop;
    }
    else
    {
        innerDirect->runStep();
    }
    return 0;
}

int CKelvaneProCore::finishFrame (float* const* out)
{
    vocoderSource.absorbInput();
    innerStepsPerFrame = innerDirect->getStepsPerFrame();
    innerStepCount = innerStepsFor (innerCore->getRepeatPhase());
    firstFactors = 0;
    if (vocoderInputExhausted)
        return 0;
    advanceTimeAccounting();
    return resampleOutput (psolaBand.data(), outputHop, out, resampleFactor);
}

int CKelvaneProCore::resampleOutput (float* const* in, int frames, float* const* out, float factor)
{
    return resampler.process (in, frames, out, factor);
}

void CKelvaneProCore::analyseOnly (float* const* in)
{
    const int frames = splitInput (in, inputHop);
    float** band = channelTable (psolaBand.data());
    if (frames > 0)
        analysis->analyse (band, frames);
    synthesis->setOutputLength (0);
    synthesis->process (frames > 0 ? band : nullptr, frames, band);
    if (frames > 0)
        vocoderSource.setInput (fullBand.data(), frames);
    // `in` was split already: it serves as scratch for the inner analysis hops. The inner
    // vocoder's frames start half a frame before the band, which runs a split hop behind the
    // input: priming stops one hop before the frame centred on the stream's first sample, so the
    // first synthesised frame is that one and a hit there keeps its place and level.
    while (vocoderSource.getHeldFrames() + vocoderSource.getPendingFrames() >= analysisHop
           && primedFrames + 2 * analysisHop <= frameSize / 2 + splitHop)
    {
        vocoderSource.read (in, analysisHop);
        innerCore->analyseOnly (in);
        primedFrames += analysisHop;
    }
    vocoderSource.absorbInput();
}

int CKelvaneProCore::getStepCount (int outputFrames)
{
    if (outputFrames == 0)
        return innerStepCount + frameSteps;
    const int framesPerOuter = innerFramesPerOuter();
    int phase = innerCore->getRepeatPhase();
    double target = targetPosition, actual = actualPosition, produced = 0.0;
    int steps = 0;
    for (int frame = 0; frame < maxStepSimulation && produced < outputFrames; ++frame)
    {
        produced += simulateFrame (target, actual);
        steps += innerStepsFor (phase) + frameSteps;
        phase = innerCore->getRepeatMode() != 0 ? 1 : (phase + framesPerOuter) % innerCore->getRepeatCount();
    }
    return steps;
}

void CKelvaneProCore::setCoreOption (int option)
{
    CKelvaneCoreBase::setCoreOption (option);
    innerCore->setCoreOption (option);
}

int CKelvaneProCore::setCoreFlags (bool newRepeatMode, bool newAnalyseRepeats)
{
    if (innerDirect->setCoreFlags (newRepeatMode, newAnalyseRepeats) != DspStatus::ok)
        return DspStatus::badArgument;
    refreshFromInner();
    return DspStatus::ok;
}

std::int64_t CKelvaneProCore::getRawInputPosition() const
{
    return innerCore->getRawInputPosition() - splitHop;
}

std::int64_t CKelvaneProCore::getInputPosition() const
{
    return innerDirect->getInputPosition() - splitHop;
}

int CKelvaneProCore::setFormantFactor (float factor)
{
    return split->setFormantFactor (factor);
}

float CKelvaneProCore::getFormantFactor() const
{
    return split->getFormantFactor();
}

int CKelvaneProCore::setEnvelopeOrder (int order)
{
    split->setEnvelopeOrder (order);
    return DspStatus::ok;
}

int CKelvaneProCore::getEnvelopeOrder() const
{
    return split->getEnvelopeOrder();
}

void CKelvaneProCore::scaleHops (float scale)
{
    const bool side = innerCore->getSideInputEnabled();
    innerCore->setSideInputEnabled (true);
    innerCore->scaleHops (scale);
    innerCore->setSideInputEnabled (side);
    refreshFromInner();
}

void CKelvaneProCore::chooseHops (float* factor)
{
    innerCore->chooseHops (factor);
    refreshFromInner();
}

int CKelvaneProCore::getRepeatPhase() const
{
    return innerCore->getRepeatPhase();
}

int CKelvaneProCore::getRepeatCount() const
{
    return innerCore->getRepeatCount();
}

int CKelvaneProCore::getAnalyseRepeats() const
{
    return innerCore->getAnalyseRepeats();
}

int CKelvaneProCore::getPrimeFrames() const
{
    // Priming takes the inner vocoder up to one inner hop before its frame centred on the first
    // sample: half a frame plus a split hop of band (the split delays by one), less that hop.
    // Whole outer steps of half a split frame plus half a frame reach it when the inner hop is
    // the split hop; a shorter inner hop needs one step more.
    const int prime = splitSize / 2 + frameSize / 2;
    return analysisHop < splitHop ? prime + splitHop : prime;
}

int CKelvaneProCore::getLatency() const
{
    // The vocoder's half frame: its first frame is centred on the stream's first sample.
    const double halfFrame = frameSize / 2;
    if (targetPosition == actualPosition)
        return static_cast<int> (halfFrame * inversePitch) + CFastResample::delayFrames;
    return static_cast<int> (halfFrame) + CFastResample::delayFrames;
}

int CKelvaneProCore::getMaxFramesNeeded()
{
    const float length = static_cast<float> (inputHop);
    const float frames = static_cast<float> (getPrimeFrames() + outputHop) / (length * minFactor) + 1.0f;
    return static_cast<int> (length * frames);
}

int CKelvaneProCore::getRepeatStepCount() const
{
    return innerCore->getRepeatStepCount() + frameSteps + 1;
}

int CKelvaneProCore::getFullStepCount() const
{
    return (splitHop / innerCore->getFineHop()) * (innerCore->getFullStepCount() + 1) + frameSteps;
}

bool CKelvaneProCore::stepConsumesInput (int stepsAhead) const
{
    if (innerCore->getAnalyseRepeats() != 0)
        return true;
    const int framesPerOuter = innerFramesPerOuter();
    const int phase = innerCore->getRepeatPhase();
    const int held = vocoderSource.getHeldFrames() + vocoderSource.getPendingFrames();
    for (int i = stepsAhead * framesPerOuter; i < (stepsAhead + 1) * framesPerOuter; ++i)
        if (! innerFrameRepeats (i, phase))
            return held < (stepsAhead + 1) * inputHop;
    return false;
}

void CKelvaneProCore::setTransientPosition (int position)
{
    innerCore->setTransientPosition (position);
}

bool CKelvaneProCore::isTransientPassed() const
{
    return innerCore->isTransientPassed();
}
