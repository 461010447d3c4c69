#include "dsp/stretch/engines/pro/CkelvanePro.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/common/FiniteSamples.h"
#include "dsp/stretch/common/StretchLimits.h"
#include "dsp/stretch/engines/EngineArgumentChecks.h"
#include "dsp/stretch/psola/CPSOLAAnalysis.h"
#include "dsp/stretch/psola/PSOLASynthForKelvanePro/CPSOLASynthesis.h"
#include "dsp/stretch/psola/PsolaLimits.h"
#include "dsp/stretch/resample/CFastResample.h"
#include "dsp/stretch/resample/CResampleBase.h"
#include "dsp/stretch/resample/ResamplerFactory.h"
#include "dsp/stretch/splitter/CFFTSplit.h"
#include "dsp/stretch/vocoder/edges/V3OffsetContinuation.h"
#include "dsp/vector/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr float initialSplitHz = 2000.0f;
constexpr int defaultEnvelopeOrder = 128;
constexpr float envelopeReferenceRate = 44100.0f;
constexpr int minimumCapacity = 32768;
constexpr int reservedMarks = 2048;
constexpr int markTrim = 128; // marks dropped at once, once the list holds twice as many
constexpr float strengthThreshold = 0.7f;
constexpr int psolaFrameParameter = -1; // the rate's fixed frame, minimum period a quarter of it
// The extreme factors every buffer is sized for: the smallest product with a pitch of 4. Higher
// pitches at that product need more input for their first block than the buffers hold (pitch 10
// would double every buffer, for factors far outside the player's) and are refused.
constexpr float extremeStretch = 0.025f;
constexpr float extremePitch = 4.0f;
// The drift controller's window is at least this many times the drift, so the resampling factor
// stays within pitch x (1 -+ 1 / driftWindow): a third to five thirds of the pitch.
constexpr double driftWindow = 1.5;
// The frame need plans with a window of at least this many times the drift, so it assumes a
// resampling factor of at most pitch x (1 + 1 / needWindow).
constexpr double needWindow = 1.25;
// Input sample marks: 0 for one with sound, else silent, with bits for a silence that lasts over
// the splitter's reach and for the first silent sample after a sound that held on.
constexpr unsigned char quietMark = 1;
constexpr unsigned char gatedMark = 2;
constexpr unsigned char sustainedMark = 4;

void copyFrames (float* const* to, int toOffset, float* const* from, int fromOffset, int channels, int frames)
{
    for (int c = 0; c < channels; ++c)
        std::memmove (to[c] + toOffset, from[c] + fromOffset, sizeof (float) * static_cast<size_t> (frames));
}
} // namespace

CkelvaneProDirect::CkelvaneProDirect() = default;

CkelvaneProDirect::~CkelvaneProDirect()
{
    closeResampler (&resampler);
}

int CkelvaneProDirect::frameLengthForRate (float rate) noexcept
{
    if (rate < 32000.0f)
        return 1024;
    if (rate < 64000.0f)
        return 2048;
    if (rate < 128000.0f)
        return 4096;
    if (rate < 256000.0f)
        return 8192;
    return 16384;
}

int CkelvaneProDirect::init (int channelCount, float rate)
{
    channels = channelCount;
    sampleRate = rate;
    halfFrame = frameLengthForRate (rate) / 2;

    CKelvaneMC* createdVocoder = nullptr;
    if (createKelvaneMC (&createdVocoder, 2 * halfFrame / 32, channels, rate, 2) != DspStatus::ok)
        return DspStatus::outOfMemory;
    vocoder.reset (createdVocoder);
    if (marks.reserve (reservedMarks) != DspStatus::ok)
        return DspStatus::outOfMemory;

    // Every buffer holds one frame's work at the extreme factors; the need is computed from the
    // vocoder's hop rule alone, before the components it would touch exist.
    const float extremeTotal = extremeStretch * extremePitch;
    capacity = std::max (minimumCapacity, firstNeedFor (extremeTotal, extremePitch) + preRollFor (extremeTotal) + 4 * halfFrame);

    CPSOLAAnalysisIf* createdAnalysis = nullptr;
    if (createPsolaAnalysis (&createdAnalysis, &marks, rate, psolaFrameParameter, channels, false, 1, capacity) != DspStatus::ok)
        return DspStatus::outOfMemory;
    analysis.reset (createdAnalysis);
    PSOLASynthForKelvanePro::CPSOLASynthesisIf* createdSynthesis = nullptr;
    if (createPsolaSynthesis (&createdSynthesis, &marks, 2 * halfFrame / 32, channels, capacity) != DspStatus::ok)
        return DspStatus::outOfMemory;
    synthesis.reset (createdSynthesis);

    if (openResampler (&resampler, StretchLimits::resampleQuality, capacity, channels, resampleFloatType) != DspStatus::ok)
        return DspStatus::outOfMemory;
    CFFTSplit* createdSplitter = nullptr;
    if (createBandSplitter (&createdSplitter, static_cast<int> (rate), channels, initialSplitHz, halfFrame, capacity) != DspStatus::ok)
        return DspStatus::outOfMemory;
    splitter.reset (createdSplitter);

    if (! lowBand.resize (channels, capacity) || ! highBand.resize (channels, capacity) || ! mix.resize (1, 2 * capacity * channels)
        || ! silence.resize (1, capacity) || ! quietInput.resize (1, capacity + halfFrame)
        || ! recentEnergy.resize (1, halfFrame / 4))
        return DspStatus::outOfMemory;
    for (int c = 0; c < channels; ++c)
    {
        lowPointers[c] = lowBand[c];
        highPointers[c] = highBand[c];
        silentPointers[c] = silence[0];
    }

    if (applyFactors (1.0f, 1.0f, false) != DspStatus::ok)
        return DspStatus::outOfMemory;
    CkelvaneProDirect::reset();
    return DspStatus::ok;
}

int CkelvaneProDirect::inputFrameFor (int analysisHop) const noexcept
{
    const int quantum = halfFrame / 2;
    return std::max (quantum, (analysisHop + quantum - 1) / quantum * quantum);
}

int CkelvaneProDirect::vocoderFramesFor (int analysisHop) const noexcept
{
    return std::max (1, inputFrameFor (analysisHop) / analysisHop);
}

int CkelvaneProDirect::startUpInput (float total) const noexcept
{
    // The splitter's delay, the vocoder's priming half frame, and the input that carries the
    // vocoder's own lead-in out (its half frame and its resampler's delay).
    const int vocoderHalf = vocoder->getFrameLength() / 2;
    // Input moves in whole splitter hops.
    const int frames = halfFrame / 2 + vocoderHalf + static_cast<int> (std::ceil ((vocoderHalf + CFastResample::delayFrames) / static_cast<double> (total)));
    return (frames + halfFrame / 2 - 1) / (halfFrame / 2) * (halfFrame / 2);
}

int CkelvaneProDirect::silentAllowance() const noexcept
{
    // The vocoder keeps the input that carried its lead-in out; silence carries that input out
    // again, besides the stream's start-up need and the start latency.
    const int carried = startUpInput (totalFactor);
    return static_cast<int> ((2 * carried + 2 * halfFrame) * std::max (1.0f / pitch, 1.0f));
}

int CkelvaneProDirect::estimateInitialInput()
{
    const int estimate = startUpInput (totalFactor);
    expectedInput = estimate;
    return estimate;
}

int CkelvaneProDirect::frameNeedFor (float total, float resampling, int outputFrames, bool fromStart) const
{
    const int ha = vocoder->analysisHopFor (total);
    const int hs = CKelvaneMC::synthesisHopFor (ha, total);
    // A frame yields at least one output frame, or the count would never end.
    const int perFrameOutput = std::max (1, static_cast<int> (hs * vocoderFramesFor (ha) / resampling - 1.0f));
    const int frames = (std::max (0, outputFrames) + perFrameOutput - 1) / perFrameOutput;
    long long need = static_cast<long long> (frames) * inputFrameFor (ha);
    if (fromStart)
        need += startUpInput (total) + inputFrameFor (ha);
    return static_cast<int> (std::min<long long> (need, StretchLimits::maxFifoCapacity));
}

int CkelvaneProDirect::firstNeedFor (float total, float pitchFactor) const
{
    // The first block also carries the start latency out: the output fill starts below zero.
    return frameNeedFor (total, pitchFactor, StretchLimits::maxBlockSize + latencyFor (pitchFactor), true);
}

int CkelvaneProDirect::latencyFor (float pitchFactor) const noexcept
{
    return static_cast<int> (2.0f * static_cast<float> (halfFrame) / pitchFactor);
}

int CkelvaneProDirect::preRollFor (float total) const noexcept
{
    return static_cast<int> (std::lround (2.0 * halfFrame / total));
}

bool CkelvaneProDirect::acceptsFactors (float newStretch, float newPitch) const noexcept
{
    if (EngineArgumentChecks::checkFactors (newStretch, newPitch, StretchLimits::minFactorProduct, StretchLimits::maxFactorProduct)
        != DspStatus::ok)
        return false;
    // The product alone leaves the pitch free (1e-30 with a stretch of 1e30 passes it). One frame's
    // output at the slowest resampling factor must fit the mix buffer of 2K frames, and the
    // fastest must leave the resampler a ratio it takes; beyond either the frame need and the
    // latency overflow and the resampler would be asked for billions of frames.
    const float total = newStretch * newPitch;
    const int ha = vocoder->analysisHopFor (total);
    const double largestStep = vocoderFramesFor (ha) * (CKelvaneMC::synthesisHopFor (ha, total) + 1.0);
    const double slowest = newPitch * (1.0 - 1.0 / driftWindow);
    const double fastest = newPitch * (1.0 + 1.0 / driftWindow);
    if (! (largestStep / slowest + 2.0 <= 2.0 * capacity && 1.0 / fastest >= resampler->getMinRatio()))
        return false;
    // The first block's input must fit the input FIFO of K frames, or its need could never be given.
    return firstNeedFor (total, newPitch) <= capacity;
}

int CkelvaneProDirect::getMaxFramesNeeded (float stretchFactor, float pitchFactor)
{
    if (! acceptsFactors (stretchFactor, pitchFactor))
        return -1;
    // The first block's need, or a later one's at the fastest resampling factor the need plans
    // with (the drift controller's window is at least needWindow times the drift); no need is
    // ever above the input FIFO's room.
    const float total = stretchFactor * pitchFactor;
    const auto fastestPlanned = static_cast<float> (pitchFactor * (1.0 + 1.0 / needWindow));
    const int later = frameNeedFor (total, fastestPlanned, StretchLimits::maxBlockSize, false);
    reset();
    return std::min (capacity, std::max (firstNeedFor (total, pitchFactor), later));
}

int CkelvaneProDirect::applyFactors (float newStretch, float newPitch, bool keepPosition)
{
    // The vocoder realises the total factor as given (its hops vary around the mean), so both
    // factors stand as asked and are written back unchanged.
    float total = newStretch * newPitch;
    if (! acceptsFactors (newStretch, newPitch) || vocoder->setStretchPitchAdjustStretch (&total, 1.0f, keepPosition) != DspStatus::ok)
        return DspStatus::badArgument;

    totalFactor = total;
    pitch = newPitch;
    stretch = newStretch;
    synthesis->setTimeFactor (totalFactor);
    expectedOutput = keepPosition && ! fresh ? analysedOutput - (2.0 * halfFrame / pitch - 2.0 * halfFrame) : analysedOutput;
    applySplitFrequency (stretch);
    if (fresh)
        silentInputLeft = silentAllowance();
    return DspStatus::ok;
}

void CkelvaneProDirect::applySplitFrequency (float stretchForSplit)
{
    float hz = initialSplitHz;
    if (stretchForSplit > 2.5f)
    {
        const float over = stretchForSplit - 2.5f + 1.0f;
        hz = std::min (over * over * over * initialSplitHz, sampleRate / 2.0f);
    }
    splitFrequency = hz;
    splitter->setCutoff (hz);
    vocoder->setBandwidth (hz);
}

int CkelvaneProDirect::setStretchPitch (float stretchFactor, float* pitchFactor, bool keepPosition)
{
    if (pitchFactor == nullptr)
        return DspStatus::badArgument;
    return applyFactors (stretchFactor, *pitchFactor, keepPosition);
}

int CkelvaneProDirect::setStretchPitchAdjustStretch (float* stretchFactor, float pitchFactor, bool keepPosition)
{
    if (stretchFactor == nullptr)
        return DspStatus::badArgument;
    return applyFactors (*stretchFactor, pitchFactor, keepPosition);
}

void CkelvaneProDirect::restartVocoder()
{
    // The vocoder takes its lead-in from the first factors after its reset.
    vocoder->reset();
    float total = totalFactor;
    vocoder->setStretchPitchAdjustStretch (&total, 1.0f, false);
    vocoder->setBandwidth (splitFrequency);
}

int CkelvaneProDirect::reset()
{
    splitter->reset();
    splitter->setCutoff (splitFrequency);
    restartVocoder();
    marks.clear();
    analysis->reset();
    synthesis->reset();
    synthesis->setGrainResamplingOff (true);
    synthesis->setStrengthThreshold (strengthThreshold);
    synthesis->setTimeFactor (totalFactor);
    resampler->reset();
    analysisFlushed = false;
    preRoll = 0;
    fresh = true;
    vocoderRan = false;
    silentInputLeft = 4 * halfFrame;
    frameCounter = 0;
    // The splitter's first L / 2 samples precede the input: they stand for no input sample.
    quietPending = splitter->getFftLength() / 2;
    std::memset (quietInput[0], 0, static_cast<size_t> (quietPending));
    quietBase = -quietPending;
    lastGated = soundEndSustained = false;
    previousQuiet = true;
    quietRun = 0;
    recentAt = 0;
    vectorOps().zeroFloats (recentEnergy[0], recentEnergy.getLength());
    soundEnd = soundResumes = 0.0;
    frameOutput = lowWaiting = highWaiting = stepIndex = 0;
    analysedOutput = expectedOutput = resampledOutput = outputDrift = vocoderInputPosition = 0.0;
    resamplingFactor = pitch;
    formantFactor = 1.0f;
    envelopeOrder = defaultEnvelopeOrder;
    return DspStatus::ok;
}

int CkelvaneProDirect::setFormantFactor (float factor)
{
    if (! std::isfinite (factor) || factor <= 0.0f)
        return DspStatus::badArgument;
    formantFactor = factor;
    splitter->setFormantFactor (factor);
    updateSplitterEnvelopeOrder();
    return DspStatus::ok;
}

int CkelvaneProDirect::setEnvelopeOrder (int order)
{
    // Any int is taken: at 96 kHz the order scales by 2.18, past the int range, so it is kept as a
    // double (exact: an int times the rate ratio needs far fewer than 53 bits).
    envelopeOrder = std::floor (static_cast<double> (sampleRate) / envelopeReferenceRate * order);
    updateSplitterEnvelopeOrder();
    return DspStatus::ok;
}

void CkelvaneProDirect::updateSplitterEnvelopeOrder()
{
    const double order = formantFactor > 1.0f ? envelopeOrder / formantFactor : envelopeOrder;
    // The splitter holds its order within [16, L/4] (L/4 winning when smaller); holding it there
    // before the conversion gives the same order and keeps the value inside the int range.
    const double usable = std::min (std::max (order, static_cast<double> (PsolaLimits::minEnvelopeOrder)), splitter->getFftLength() / 4.0);
    splitter->setEnvelopeOrder (static_cast<int> (usable));
}

double CkelvaneProDirect::getRawInputPosition()
{
    return static_cast<double> (vocoder->getInputPosition() - preRoll);
}

int CkelvaneProDirect::getStartLatency()
{
    return latencyFor (pitch);
}

int CkelvaneProDirect::getFrameInputCount()
{
    expectedInput = inputFrameFor (vocoder->getAnalysisHop());
    return expectedInput;
}

int CkelvaneProDirect::pushInput (float** in, int frames)
{
    if (frames != expectedInput)
        return DspStatus::badArgument;
    frameOutput = 0;
    stepIndex = 0;
    const int room = capacity - std::max (lowWaiting, highWaiting);
    if (frames + splitter->getHop() > room)
        return DspStatus::badArgument;
    float* lowEnd[StretchLimits::maxChannels];
    float* highEnd[StretchLimits::maxChannels];
    for (int c = 0; c < channels; ++c)
    {
        lowEnd[c] = lowPointers[c] + lowWaiting;
        highEnd[c] = highPointers[c] + highWaiting;
    }
    markQuietInput (in, frames);
    const int produced = splitter->process (in != nullptr ? in : silentPointers, lowEnd, highEnd, frames, 0.0f);
    if (produced < 0)
        return produced;
    silenceLowBandInGaps (lowEnd, produced);
    lowWaiting += produced;
    highWaiting += produced;
    return DspStatus::ok;
}

void CkelvaneProDirect::markQuietInput (float** in, int frames)
{
    unsigned char* quiet = quietInput[0] + quietPending;
    float* energy = recentEnergy[0];
    const int span = recentEnergy.getLength();
    for (int i = 0; i < frames; ++i)
    {
        float power = 0.0f;
        for (int c = 0; c < channels && in != nullptr; ++c)
            power += in[c][i] * in[c][i];
        const bool silent = in == nullptr || std::all_of (in, in + channels, [i] (const float* x) { return x[i] == 0.0f; });
        quiet[i] = silent ? quietMark : 0;
        if (silent && ! previousQuiet && sustainedBefore())
            quiet[i] |= sustainedMark;
        previousQuiet = silent;
        energy[recentAt] = power;
        recentAt = (recentAt + 1) % span;
    }
    quietPending += frames;
}

bool CkelvaneProDirect::sustainedBefore() const
{
    // The sound holds on by the rule the vocoder continues a sound by, over the last samples'
    // power summed across channels.
    const float* energy = recentEnergy[0];
    const int span = recentEnergy.getLength();
    constexpr int blocks = V3OffsetContinuation::sustainBlocks;
    const int block = span / blocks;
    float blockEnergy[blocks] {};
    for (int b = 0; b < blocks; ++b)
        for (int i = 0; i < block; ++i)
            blockEnergy[b] += energy[(recentAt + b * block + i) % span];
    return *std::max_element (blockEnergy, blockEnergy + blocks) > 0.0f && V3OffsetContinuation::holdsOn (blockEnergy);
}

void CkelvaneProDirect::silenceLowBandInGaps (float** low, int produced)
{
    // The band samples just produced stand for the oldest `produced` pending input samples, and
    // the input runs the splitter's delay ahead of them. The low band is zeroed wherever its input
    // sample lies in a digital silence the vocoder takes for one, the splitter's lead-in to the
    // next sound included, so that the vocoder finds starts and offsets where the input has them.
    // A gated run is the part of a silence that stays silent over that delay: the splitter's frames
    // do not reach back further. After a sound that held on up to it the high band's output is cut
    // over it (in lowBandStep); the high band's input is left alone: its marks step half a window
    // at a time through digital silence, and a grain from there reaches into the hit after the gap.
    unsigned char* quiet = quietInput[0];
    const int count = std::min (produced, quietPending);
    const int reach = splitter->getFftLength() / 2;
    int nextSound = quietPending;
    for (int i = quietPending - 1; i >= 0; --i)
    {
        if (quiet[i] == 0)
            nextSound = i;
        else if (i < count && nextSound - i > reach)
            quiet[i] |= gatedMark;
    }
    // Where the gated runs start, and where the sound after them resumes once the input shows it.
    const auto resumesFrom = [&] (int i) {
        while (i < quietPending && quiet[i] != 0)
            ++i;
        return i < quietPending ? static_cast<double> (quietBase + i) : std::numeric_limits<double>::max();
    };
    if (lastGated && count > 0)
        soundResumes = resumesFrom (0);
    const auto gated = [&] (int i) { return (quiet[i] & gatedMark) != 0; };
    int soundAt = 0; // the first sound at or after i, or quietPending while none is known
    for (int i = 0; i < count; ++i)
    {
        if (gated (i) && (i > 0 ? ! gated (i - 1) : ! lastGated))
        {
            soundEnd = static_cast<double> (quietBase + i);
            soundResumes = resumesFrom (i);
            soundEndSustained = (quiet[i] & sustainedMark) != 0;
        }
        if (quiet[i] == 0)
        {
            quietRun = 0;
            continue;
        }
        if (soundAt <= i)
        {
            soundAt = i;
            while (soundAt < quietPending && quiet[soundAt] != 0)
                ++soundAt;
        }
        if (quietRun++ + soundAt - i >= V3OffsetContinuation::minimumSilence)
            for (int c = 0; c < channels; ++c)
                low[c][i] = 0.0f;
    }
    lastGated = count > 0 ? gated (count - 1) : lastGated;
    quietBase += count;
    quietPending -= count;
    std::memmove (quietInput[0], quietInput[0] + count, static_cast<size_t> (quietPending));
}

int CkelvaneProDirect::runFrameStep()
{
    const int step = stepIndex++;
    if (step == 0)
    {
        analyseStep();
        return 0;
    }
    if (step == 1)
        return lowBandStep();
    return highBandStep();
}

void CkelvaneProDirect::analyseStep()
{
    if (! analysisFlushed && highWaiting > 0)
        analysis->analyse (highPointers, highWaiting);
    trimMarks();
}

void CkelvaneProDirect::trimMarks()
{
    if (marks.getCount() > 2 * markTrim && synthesis->getCurrentMarkIndex() > markTrim)
    {
        marks.keepLast (marks.getCount() - markTrim);
        synthesis->shiftMarkIndices (-markTrim);
    }
}

float CkelvaneProDirect::plannedResamplingFactor() noexcept
{
    if (static_cast<int> (resampledOutput - expectedOutput) == 0)
        return pitch;
    const double d = resampledOutput + outputDrift - expectedOutput;
    const double w = std::max (static_cast<double> (halfFrame), needWindow * std::abs (d));
    return std::max (pitch, static_cast<float> (pitch * (w + d) / w));
}

void CkelvaneProDirect::updateDrift (int step)
{
    const double ideal = step / static_cast<double> (pitch);
    if (static_cast<int> (resampledOutput - expectedOutput) != 0)
    {
        const double d = resampledOutput + outputDrift - expectedOutput;
        const double w = std::max (2.0 * halfFrame, driftWindow * std::abs (d));
        resamplingFactor = static_cast<float> ((w + d) / w) * pitch;
    }
    else
    {
        resamplingFactor = pitch;
    }
    analysedOutput += ideal;
    expectedOutput += ideal;
    resampledOutput += step / static_cast<double> (resamplingFactor);
}

int CkelvaneProDirect::lowBandStep()
{
    // The output of the vocoder frames this frame's input runs: their hops vary by a sample
    // around the mean, so the step follows them rather than a fixed multiple of one hop.
    const int ha = vocoder->getAnalysisHop();
    outputStep = vocoder->getUpcomingSynthesisHops (vocoderRan ? vocoderFramesFor (ha) : 1);
    vocoder->setOutputBlockSize (outputStep);
    vocoderInputPosition = static_cast<double> (vocoder->getInputPosition());
    // The high band reads in step with the low band: both put the input they read at the same
    // output position. After a sound that held on up to a silence its grains are cut over the
    // silence up to the splitter's reach before the next sound, so the high band's lead-in to that
    // sound is kept.
    synthesis->setReadPosition (vocoderInputPosition);
    const double leadIn = splitter->getFftLength() / 2;
    synthesis->cutAfter (soundEnd, soundEndSustained ? soundResumes - leadIn : std::numeric_limits<double>::lowest());
    const int status = vocoder->process (lowPointers, lowWaiting, lowPointers);
    lowWaiting = 0;
    if (status != DspStatus::ok)
        return DspStatus::needsInput;
    vocoderRan = true;
    updateDrift (outputStep);
    return DspStatus::ok;
}

int CkelvaneProDirect::highBandStep()
{
    synthesis->setOutputLength (outputStep);
    int status = synthesis->process (highPointers, highWaiting, highPointers);
    if (status != DspStatus::ok && ! analysisFlushed && frameCounter > 0 && silentInputLeft <= 0)
    {
        analysis->flush();
        analysisFlushed = true;
        status = synthesis->process (nullptr, 0, highPointers);
    }
    highWaiting = 0;
    if (status != DspStatus::ok)
        for (int c = 0; c < channels; ++c)
            vectorOps().zeroFloats (highPointers[c], outputStep);

    float* interleaved = mix[0];
    for (int i = 0; i < outputStep; ++i)
        for (int c = 0; c < channels; ++c)
            interleaved[i * channels + c] = lowPointers[c][i] + highPointers[c][i];
    const int produced = resampler->process (interleaved, interleaved, resamplingFactor, 1.0f, channels, outputStep);
    if (produced < 0)
        return DspStatus::needsInput;
    frameOutput += produced;
    outputDrift += produced - outputStep / static_cast<double> (resamplingFactor);
    return DspStatus::ok;
}

int CkelvaneProDirect::processFrame (float** in, int frames, float** out)
{
    if (const int status = pushInput (in, frames); status != DspStatus::ok)
        return status;
    if (stepIndex == 0 && lowWaiting > 0 && fresh && frameCounter == 0)
    {
        // The splitter's half-FFT delay: the first frames of both bands precede the input.
        const int delay = std::min (halfFrame / 2, lowWaiting);
        copyFrames (lowPointers, 0, lowPointers, delay, channels, lowWaiting - delay);
        copyFrames (highPointers, 0, highPointers, delay, channels, highWaiting - delay);
        lowWaiting -= delay;
        highWaiting -= delay;
    }
    // Step 0 always runs: the marks follow every frame of input, also during the vocoder's start-up.
    runFrameStep();
    if (runFrameStep() != DspStatus::ok)
    {
        // Start-up: the vocoder holds the low band; the synthesis still takes the high band in.
        synthesis->setOutputLength (0);
        synthesis->process (highPointers, highWaiting, highPointers);
        highWaiting = 0;
        ++frameCounter;
        return 0;
    }
    runFrameStep();
    return pullOutput (out);
}

int CkelvaneProDirect::processFirstFrame (float** in, int frames, float** out)
{
    // Silence in front of the input: 2H / total input frames, which the resampler turns into the
    // start latency 2H / pitch; the block layer discards it, so the first delivered frame is aligned.
    preRoll = preRollFor (totalFactor);
    expectedInput = preRoll;
    pushInput (silentPointers, expectedInput);
    expectedInput = frames;
    const int produced = processFrame (in, frames, out);
    silentInputLeft = silentAllowance();
    return produced;
}

int CkelvaneProDirect::pullOutput (float** out)
{
    const float* interleaved = mix[0];
    for (int i = 0; i < frameOutput; ++i)
        for (int c = 0; c < channels; ++c)
            out[c][i] = interleaved[i * channels + c];
    ++frameCounter;
    fresh = false;
    return frameOutput;
}

int CkelvaneProDirect::flushFrame (float** out)
{
    if (silentInputLeft <= 0)
        return DspStatus::needsInput;
    const int frames = getFrameInputCount();
    silentInputLeft -= frames;
    return processFrame (silentPointers, frames, out);
}

// ---------------------------------------------------------------------------------------------

CkelvanePro::CkelvanePro() = default;

CkelvanePro::~CkelvanePro() = default;

int CkelvanePro::init (int initialBlockSize, int channelCount, float rate)
{
    if (const int status = CkelvaneProDirect::init (channelCount, rate); status != DspStatus::ok)
        return status;
    if (! inputFifo.resize (channels, capacity) || ! outputFifo.resize (channels, capacity))
        return DspStatus::outOfMemory;
    for (int c = 0; c < channels; ++c)
    {
        inputPointers[c] = inputFifo[c];
        outputPointers[c] = outputFifo[c];
    }
    blockSize = initialBlockSize;
    reset();
    return DspStatus::ok;
}

void CkelvanePro::takeLatency()
{
    latency = getStartLatency();
    outputFill = -latency;
}

int CkelvanePro::reset()
{
    CkelvaneProDirect::reset();
    inputFill = 0;
    inputTotal = delivered = 0;
    firstCall = true;
    takeLatency();
    return DspStatus::ok;
}

int CkelvanePro::setStretchPitch (float stretchFactor, float* pitchFactor, bool keepPosition)
{
    const int status = CkelvaneProDirect::setStretchPitch (stretchFactor, pitchFactor, keepPosition);
    if (status == DspStatus::ok && firstCall)
        takeLatency();
    return status;
}

int CkelvanePro::setStretchPitchAdjustStretch (float* stretchFactor, float pitchFactor, bool keepPosition)
{
    const int status = CkelvaneProDirect::setStretchPitchAdjustStretch (stretchFactor, pitchFactor, keepPosition);
    if (status == DspStatus::ok && firstCall)
        takeLatency();
    return status;
}

int CkelvanePro::setOutputBlockSize (int frames)
{
    if (frames < 0 || frames > StretchLimits::maxBlockSize)
        return -1;
    blockSize = frames;
    return getFramesNeeded();
}

int CkelvanePro::getFramesNeeded()
{
    const int missing = blockSize - outputFill;
    if (missing <= 0)
        return 0;
    const float r = plannedResamplingFactor();
    const long long need = static_cast<long long> (frameNeedFor (totalFactor, r, missing, firstCall)) - inputFill;
    return static_cast<int> (std::clamp<long long> (need, 0, capacity - inputFill));
}

double CkelvanePro::getInputPosition()
{
    return getRawInputPosition() - outputFill * static_cast<double> (pitch) / totalFactor;
}

int CkelvanePro::frameIntoOutput (float** in, int frames)
{
    float* target[StretchLimits::maxChannels];
    const int at = std::max (0, outputFill);
    for (int c = 0; c < channels; ++c)
        target[c] = outputPointers[c] + at;
    const int produced = in != nullptr ? (firstCall ? processFirstFrame (in, frames, target) : processFrame (in, frames, target))
                                       : flushFrame (target);
    if (produced <= 0)
        return produced;
    if (outputFill < 0)
    {
        const int dropped = std::min (produced, -outputFill);
        copyFrames (outputPointers, 0, outputPointers, dropped, channels, produced - dropped);
    }
    outputFill += produced;
    return produced;
}

void CkelvanePro::deliver (float** out, int frames)
{
    copyFrames (out, 0, outputPointers, 0, channels, frames);
    outputFill -= frames;
    delivered += frames;
    copyFrames (outputPointers, 0, outputPointers, frames, channels, outputFill);
}

int CkelvanePro::process (float** in, int inFrames, float** out)
{
    if (inFrames < 0 || inFrames > capacity - inputFill || (in == nullptr && inFrames > 0))
        return DspStatus::badArgument;
    for (int c = 0; c < channels && inFrames > 0; ++c)
        FiniteSamples::copy (inputPointers[c] + inputFill, in[c], inFrames);
    inputFill += inFrames;
    inputTotal += inFrames;

    int consumed = 0;
    while (outputFill < blockSize)
    {
        const int frames = firstCall ? estimateInitialInput() : getFrameInputCount();
        // Never beyond the input held: the frame waits for the rest.
        if (inputFill - consumed < frames)
            break;
        float* from[StretchLimits::maxChannels];
        for (int c = 0; c < channels; ++c)
            from[c] = inputPointers[c] + consumed;
        const int produced = frameIntoOutput (from, frames);
        firstCall = false;
        consumed += frames;
        if (produced < 0)
            break;
    }
    inputFill -= consumed;
    copyFrames (inputPointers, 0, inputPointers, consumed, channels, inputFill);
    if (outputFill < blockSize)
        return DspStatus::needsInput;
    deliver (out, blockSize);
    return DspStatus::ok;
}

int CkelvanePro::flushHeldInput()
{
    // Input held short of a whole frame goes first, completed with silence.
    const int frames = firstCall ? estimateInitialInput() : getFrameInputCount();
    if (inputFill < frames)
        for (int c = 0; c < channels; ++c)
            vectorOps().zeroFloats (inputPointers[c] + inputFill, frames - inputFill);
    const int produced = frameIntoOutput (inputPointers, frames);
    firstCall = false;
    const int consumed = std::min (inputFill, frames);
    inputFill -= consumed;
    copyFrames (inputPointers, 0, inputPointers, consumed, channels, inputFill);
    return produced;
}

int CkelvanePro::flush (float** out)
{
    // With block size 0 a flush gives the largest block a caller's buffers hold.
    const int block = blockSize > 0 ? blockSize : StretchLimits::maxBlockSize;
    while (outputFill < block)
        if ((inputFill > 0 ? flushHeldInput() : frameIntoOutput (nullptr, 0)) < 0)
            break;
    // The stream ends where the duration law puts it: stretch x the input handed over.
    const long long owed = std::llround (static_cast<double> (totalFactor) / pitch * static_cast<double> (inputTotal)) - delivered;
    outputFill = static_cast<int> (std::min<long long> (outputFill, std::max<long long> (owed, 0)));
    if (outputFill >= block)
    {
        deliver (out, block);
        return block;
    }
    if (outputFill <= 0)
        return DspStatus::needsInput;
    const int frames = outputFill;
    deliver (out, frames);
    return frames;
}
