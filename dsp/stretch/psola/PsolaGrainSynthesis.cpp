#include "dsp/stretch/psola/PsolaGrainSynthesis.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/kernels/MathConstants.h"
#include "dsp/stretch/common/FiniteSamples.h"
#include "dsp/stretch/psola/PsolaLimits.h"
#include "dsp/stretch/vocoder/edges/V3SilentLeadIn.h"
#include "dsp/vector/VectorOps.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace
{
constexpr int headroom = PsolaLimits::historyHeadroom;
// How many times louder than the span of the mark before it a span must peak to hold a hit's start.
constexpr float hitStartRise = 4.0f;
// The farthest a grain's fades reach from its mark, in grain periods: two periods keep a grain's
// reads within the history's headroom and the input planned for it.
constexpr float maxFadeReach = 2.0f;
/** A cut fades the output out over this many samples from where it starts, so that a grain it
    cuts short leaves no step. */
constexpr int cutFadeLength = 64;
} // namespace

PsolaGrainSynthesis::PsolaGrainSynthesis (CPitchMarksIf* markList, Variant v)
    : strengthThreshold (PsolaLimits::defaultStrengthThreshold), marks (markList), variant (v)
{
}

void PsolaGrainSynthesis::allocate (int length, int channelCount, int bufferCapacity)
{
    channels = channelCount;
    capacity = bufferCapacity > 0 ? bufferCapacity : PsolaLimits::defaultSynthesisCapacity;
    outputLength = std::clamp (length, 0, capacity);
    fadeTable = std::make_unique<PsolaFadeTable> (variant.fadeTableLength);
    historyBuffers.resize (channels, capacity + headroom);
    accumulatorBuffers.resize (channels, capacity + headroom);
    reset();
}

float* PsolaGrainSynthesis::history (int channel) const
{
    return historyBuffers[channel] + headroom;
}

float* PsolaGrainSynthesis::accumulator (int channel) const
{
    return accumulatorBuffers[channel] + headroom;
}

void PsolaGrainSynthesis::clearBuffers()
{
    historyBuffers.clear();
    accumulatorBuffers.clear();
}

void PsolaGrainSynthesis::clearStream()
{
    clearBuffers();
    readPosition = 0.0;
    readBase = cutStart = cutEnd = 0.0;
    endingLength = 0;
    inputFill = 0;
    outputEnd = 0;
    outputWritten = 0;
    inputBase = 0;
}

int PsolaGrainSynthesis::startAt (int position)
{
    clearStream();

    const int nearest = marks->getCount() == 1 ? 0 : marks->findNearest (0, position);
    currentMarkIndex = std::max (nearest, 0);
    if (position >= 0 && nearest >= 0)
    {
        markPosition = marks->getPosition (nearest);
        readPosition = markPosition;
        inputBase = static_cast<long long> (markPosition) - synthesisPeriod;
    }
    return static_cast<int> (readPosition);
}

void PsolaGrainSynthesis::reset()
{
    clearStream();
    synthesisPeriod = 0;
    markPosition = 0;
    currentMarkIndex = 0;
    repeatCount = 1;
    setTimeFactor (1.0f);
    setPitchFactor (1.0f);
}

void PsolaGrainSynthesis::shiftMarkIndices (int delta)
{
    // A shifted index below 0 would point before the list; the search then starts at its front.
    currentMarkIndex = std::max (0, currentMarkIndex + delta);
}

void PsolaGrainSynthesis::setPitchFactor (float pitch)
{
    if (! (pitch > 0.0f) || ! std::isfinite (pitch))
        return;

    const int steps = PsolaLimits::sincStepsPerCrossing;
    pitchFactor = pitch;
    periodScale = 1.0f / pitch;
    interpolatorStep = std::max (1, static_cast<int> (std::min (steps * periodScale, static_cast<float> (steps))
                                                          * PsolaLimits::sincPhaseSubsteps
                                                      + 0.5f));
    if (periodScale > 1.0f)
    {
        grainStretchLimit = periodScale;
        interpolatorGain = PsolaLimits::resamplingGrainGain;
    }
    else
    {
        grainStretchLimit = 1.0f;
        interpolatorGain = PsolaLimits::resamplingGrainGain * periodScale;
    }
}

void PsolaGrainSynthesis::setTimeFactor (float factor)
{
    if (! (factor > 0.0f) || ! std::isfinite (factor))
        return;
    timeFactor = factor;
    reciprocalTimeFactor = 1.0f / factor;
    inverseTimeAtLeastOne = std::max (1.0f / factor, 1.0f);
}

void PsolaGrainSynthesis::freeze (bool frozen)
{
    reciprocalTimeFactor = frozen ? 0.0f : 1.0f / timeFactor;
}

float PsolaGrainSynthesis::setReadPosition (double base)
{
    const float ahead = static_cast<float> (outputEnd) * reciprocalTimeFactor;
    readBase = base;
    readPosition = ahead + base;
    followsOwner = true;
    return ahead;
}

void PsolaGrainSynthesis::setOutputLengthOnly (int n)
{
    outputLength = std::clamp (n, 0, capacity);
}

int PsolaGrainSynthesis::setOutputLength (int n)
{
    setOutputLengthOnly (n);
    return planInputNeed();
}

int PsolaGrainSynthesis::readPositionAsSample (double position) const
{
    return static_cast<int> (std::clamp (std::floor (position + 0.5), static_cast<double> (INT_MIN),
                                         static_cast<double> (INT_MAX)));
}

int PsolaGrainSynthesis::nextMark (int currentIndex, double position, int repeats) const
{
    const int next = marks->findNearest (currentIndex, readPositionAsSample (position));
    if (next >= 0)
        return next;
    // No later mark: the current one may serve once more.
    if (repeats == 1 && currentIndex >= 0 && currentIndex < marks->getCount())
        return currentIndex;
    return -1;
}

bool PsolaGrainSynthesis::repeatsBeforeOnset (int currentIndex, int next, double position) const
{
    if (next != currentIndex + 1 || currentIndex < 0 || next + 1 >= marks->getCount()
        || marks->getStrength (next + 1) <= strengthThreshold || marks->getStrength (currentIndex) > strengthThreshold)
        return false;
    // The mark the grain after this one takes when this one is over the given mark's period.
    const auto takenAfter = [this, next, position] (int index) {
        const int period = marks->getPeriod (index);
        if (period <= 0)
            return -1;
        const double after = position + static_cast<double> (static_cast<float> (period) * periodScale * reciprocalTimeFactor);
        return marks->findNearest (next, readPositionAsSample (after));
    };
    // Repeated after itself, and still next after the current mark once more (not skipped).
    return takenAfter (next) == next && takenAfter (currentIndex) == next;
}

float PsolaGrainSynthesis::spanPeak (int index, float stopAbove) const
{
    const long long first = marks->getPosition (index) - inputBase + inputFill;
    const long long end = first + std::max (marks->getPeriod (index), 0);
    if (first < 0 || end > inputFill)
        return -1.0f;
    float peak = 0.0f;
    for (int c = 0; c < channels; ++c)
        for (long long n = first; n < end; ++n)
        {
            peak = std::max (peak, std::abs (history (c)[n]));
            if (peak > stopAbove)
                return peak;
        }
    return peak;
}

int PsolaGrainSynthesis::periodBeforeSound (int index, int grainPeriod) const
{
    if (followsOwner || index + 1 >= marks->getCount() || reciprocalTimeFactor <= 0.0f)
        return grainPeriod;
    // Within a sound the grain's own span passes the quiet level in its first samples.
    const float sound = spanPeak (index + 1);
    const float quiet = V3SilentLeadIn::quietShare * sound;
    if (sound <= 0.0f)
        return grainPeriod;
    if (const float silent = spanPeak (index, quiet); silent < 0.0f || silent > quiet)
        return grainPeriod;
    // The sound starts at the first sample of the next mark's span above the silence.
    const int mark = marks->getPosition (index + 1);
    const long long first = mark - inputBase + inputFill;
    const long long end = first + marks->getPeriod (index + 1);
    long long start = end;
    for (int c = 0; c < channels; ++c)
        for (long long n = first; n < start; ++n)
            if (std::abs (history (c)[n]) > quiet)
            {
                start = n;
                break;
            }
    // The next grain lands its mark where the read position then stands and plays on from it at
    // the input's pace, so the start lands `offset` after that; the stretch puts it offset / time
    // factor after the mark's place. The read position must reach the mark offset (1 / time factor
    // - 1) early, and the silent grain's period takes it there.
    const double offset = static_cast<double> (start - first);
    const double landing = (mark - offset * (reciprocalTimeFactor - 1.0) - readPosition) / static_cast<double> (periodScale * reciprocalTimeFactor);
    return landing < grainPeriod ? std::max (2, static_cast<int> (std::lround (landing))) : grainPeriod;
}

bool PsolaGrainSynthesis::isOnset (int index) const
{
    return marks->getStrength (index) > strengthThreshold;
}

bool PsolaGrainSynthesis::risesAfter (int index) const
{
    const float before = spanPeak (index);
    const float after = spanPeak (index + 1);
    return before >= 0.0f && after > hitStartRise * before;
}

void PsolaGrainSynthesis::cutAfter (double soundEnd, double resume)
{
    cutStart = soundEnd;
    cutEnd = resume;
}

void PsolaGrainSynthesis::cutDelivery()
{
    if (cutEnd <= cutStart)
        return;
    if (reciprocalTimeFactor <= 0.0f)
    {
        // Frozen: the whole block stands for the read position.
        if (readBase >= cutStart && readBase < cutEnd)
            for (int c = 0; c < channels; ++c)
                std::fill (accumulator (c), accumulator (c) + outputLength, 0.0f);
        return;
    }
    // Output index o stands for input position readBase + o / time factor, as setReadPosition set
    // the read position for this block; the cut starts at output index `start`, fractional.
    const double start = (cutStart - readBase) / reciprocalTimeFactor;
    const auto index = [this] (double at) { return static_cast<int> (std::clamp (std::ceil (at), 0.0, static_cast<double> (outputLength))); };
    const int from = index (start);
    const int to = std::max (from, index ((cutEnd - readBase) / reciprocalTimeFactor));
    const int faded = std::min (to, index (start + cutFadeLength));
    for (int o = from; o < faded; ++o)
    {
        const auto gain = static_cast<float> (0.5 + 0.5 * std::cos (pi<double> * (o - start) / cutFadeLength));
        for (int c = 0; c < channels; ++c)
            accumulator (c)[o] *= gain;
    }
    for (int c = 0; c < channels; ++c)
        std::fill (accumulator (c) + faded, accumulator (c) + to, 0.0f);
}

int PsolaGrainSynthesis::grainSpan (int grainPeriod) const
{
    return std::max (1, static_cast<int> (std::floor (static_cast<float> (grainPeriod) * periodScale + 0.5f)));
}

bool PsolaGrainSynthesis::bufferHolds (long long first, long long end) const
{
    return first >= -headroom && end <= capacity;
}

int PsolaGrainSynthesis::process (float** in, int frames, float** out)
{
    if (frames < 0 || (in != nullptr && frames > capacity - inputFill))
        return DspStatus::badArgument;
    if (in != nullptr)
        appendInput (in, frames);

    if (inputFill == 0)
    {
        deliver (out);
        return DspStatus::ok;
    }

    while (outputWritten < outputLength)
    {
        int next = nextMark (currentMarkIndex, readPosition, repeatCount);
        if (next < 0)
            return DspStatus::needsInput;
        // An onset mark plays once: the mark after it takes the extra turn.
        if (next == currentMarkIndex && isOnset (next) && next + 1 < marks->getCount())
            ++next;
        if (repeatsBeforeOnset (currentMarkIndex, next, readPosition) && risesAfter (currentMarkIndex))
            next = currentMarkIndex;

        int grainPeriod = marks->getPeriod (next);
        if (grainPeriod < 0)
            grainPeriod = static_cast<int> (static_cast<float> (synthesisPeriod) * pitchFactor + 0.5f);
        grainPeriod = periodBeforeSound (next, grainPeriod);
        const int position = marks->getPosition (next);
        const long long h = position - inputBase + inputFill;
        if (h < INT_MIN / 2 || h > INT_MAX / 2)
            return DspStatus::needsInput;
        if (const int status = overlapGrain (static_cast<int> (h), synthesisPeriod, grainPeriod); status != DspStatus::ok)
            return status;

        markPosition = position;
        repeatCount = next == currentMarkIndex ? repeatCount + 1 : 1;
        currentMarkIndex = next;
        synthesisPeriod = grainSpan (grainPeriod);
        readPosition += static_cast<double> (static_cast<float> (grainPeriod) * periodScale * reciprocalTimeFactor);
    }

    trimHistory();
    cutDelivery();
    deliver (out);
    return DspStatus::ok;
}

int PsolaGrainSynthesis::overlapGrain (int h, int count, int grainPeriod)
{
    return overlapPlainGrain (h, count, grainPeriod);
}

int PsolaGrainSynthesis::overlapPlainGrain (int h, int count, int grainPeriod)
{
    // A grain fades out over the output period after its mark, reading the input that far on, and
    // the next grain fades in over the same span: the fades sum to one. A shift down spaces the
    // grains more than a period apart, so the fades reach past the neighbouring marks; at most
    // maxFadeReach periods. Beyond an octave down the output period is longer than that, and the
    // grain fades in over the end of the last one's fade-out only: the crossfade begins `lead`
    // samples into it, and the fades dip between the grains.
    const int unscaledCount = count;
    const float reach = std::min (periodScale, maxFadeReach);
    if (reach < periodScale)
        count = static_cast<int> (static_cast<float> (count) * pitchFactor * reach);
    const int lead = unscaledCount - count;
    const float scaledPeriod = static_cast<float> (grainPeriod) * periodScale;
    const int rightLength = static_cast<int> (static_cast<float> (grainPeriod) * reach);
    const int span = grainSpan (grainPeriod);
    const int zeroEnd = std::max (span + 1, static_cast<int> (std::floor (scaledPeriod + 1.5f)));
    const int start = outputEnd - count;

    if (! bufferHolds (static_cast<long long> (h) - count, static_cast<long long> (h) + rightLength)
        || ! bufferHolds (start, static_cast<long long> (start) + count + zeroEnd))
        return DspStatus::needsInput;

    const PsolaFadeTable& fade = fades();
    const float inStep = fade.stepFor (count);
    const float outStep = fade.stepFor (rightLength);
    float correlation = crossfadeCorrelation (h, start, count, inStep, lead);
    if (correlation < inPhaseCorrelation && pitchFactor != 1.0f)
        correlation = std::max (correlation, periodicity (h, count, grainPeriod));
    for (int c = 0; c < channels; ++c)
    {
        const float* source = history (c) + h;
        float* target = accumulator (c) + start;
        for (int j = 0; j < count; ++j)
            target[j] += fade.at (j, inStep) * source[j - count];

        target += count;
        for (int j = 0; j < rightLength; ++j)
            target[j] = (1.0f - fade.at (j, outStep)) * source[j];
        std::fill (target + rightLength, target + zeroEnd, 0.0f);
    }

    if (correlation < inPhaseCorrelation)
        keepCrossfadePower (start, count, inStep, lead, correlation);

    endingLength = rightLength;
    endingStep = outStep;
    outputWritten = start + count;
    outputEnd = outputWritten + span;
    return DspStatus::ok;
}

float PsolaGrainSynthesis::endingWeight (int j, int lead) const
{
    const int at = lead + j;
    return at < endingLength ? 1.0f - fades().at (at, endingStep) : 0.0f;
}

void PsolaGrainSynthesis::keepCrossfadePower (int start, int count, float inStep, int lead, float correlation)
{
    const PsolaFadeTable& fade = fades();
    for (int j = 0; j < count; ++j)
    {
        const float b = fade.at (j, inStep), a = endingWeight (j, lead);
        const float power = a * a + b * b + 2.0f * a * b * correlation;
        if (power <= 0.0f)
            continue;
        const float gain = (a + b) / std::sqrt (power);
        for (int c = 0; c < channels; ++c)
            accumulator (c)[start + j] *= gain;
    }
}

float PsolaGrainSynthesis::crossfadeCorrelation (int h, int start, int count, float inStep, int lead) const
{
    const PsolaFadeTable& fade = fades();
    double both = 0.0, before = 0.0, after = 0.0;
    for (int c = 0; c < channels; ++c)
    {
        const float* source = history (c) + h - count;
        const float* target = accumulator (c) + start;
        for (int j = 0; j < count; ++j)
        {
            // The ending grain's samples are in the accumulator already, faded by a: both weighted
            // by (a b)^2, where the crossfade dips the most.
            const float b = fade.at (j, inStep), a = endingWeight (j, lead);
            const double ending = static_cast<double> (target[j]) * b, starting = static_cast<double> (source[j]) * b * a;
            both += ending * starting;
            before += ending * ending;
            after += starting * starting;
        }
    }
    if (before <= 0.0 || after <= 0.0)
        return 1.0f;
    return clampedCorrelation (both, before, after);
}

float PsolaGrainSynthesis::periodicity (int h, int count, int period) const
{
    if (period <= 0 || ! bufferHolds (static_cast<long long> (h) - count - period, h))
        return 0.0f;
    // Summed sample by sample: the vector layer's dot product rounds by where the span lies in
    // memory, which would make the output depend on the block size.
    double both = 0.0, first = 0.0, second = 0.0;
    for (int c = 0; c < channels; ++c)
    {
        const float* now = history (c) + h - count;
        const float* before = now - period;
        for (int j = 0; j < count; ++j)
        {
            both += static_cast<double> (now[j]) * before[j];
            first += static_cast<double> (now[j]) * now[j];
            second += static_cast<double> (before[j]) * before[j];
        }
    }
    if (first <= 0.0 || second <= 0.0)
        return 0.0f;
    return clampedCorrelation (both, first, second);
}

float PsolaGrainSynthesis::clampedCorrelation (double product, double firstPower, double secondPower)
{
    return static_cast<float> (std::clamp (product / std::sqrt (firstPower * secondPower), 0.0, 1.0));
}

int PsolaGrainSynthesis::planInputNeed() const
{
    const int markCount = marks->getCount();
    if (markCount == 0)
        return -1;

    double position = readPosition;
    int current = currentMarkIndex;
    int repeats = repeatCount;
    int period = synthesisPeriod;
    long long written = outputWritten;
    long long advance = outputEnd - outputWritten;
    long long largest = -static_cast<long long> (planLead);

    while (written < outputLength)
    {
        int next = nextMark (current, position, repeats);
        if (next < 0)
            return -1;
        // A mark at an onset is never repeated: the walk takes the next one instead.
        if (next == current && isOnset (next) && next + 1 < markCount)
            ++next;

        int grainPeriod = marks->getPeriod (next);
        if (grainPeriod < 0)
            grainPeriod = static_cast<int> (static_cast<float> (period) * pitchFactor + 0.5f);
        const long long reach = static_cast<long long> (marks->getPosition (next))
                                + static_cast<int> (static_cast<float> (grainPeriod) * grainStretchLimit
                                                    * inverseTimeAtLeastOne)
                                - inputBase;
        largest = std::max (largest, reach);
        // A silent grain reads the span of the mark after it for the start of a sound.
        if (! followsOwner && next + 1 < markCount && marks->getPeriod (next + 1) > 0)
            largest = std::max (largest, static_cast<long long> (marks->getPosition (next + 1)) + marks->getPeriod (next + 1) - inputBase);

        repeats = next == current ? repeats + 1 : 1;
        current = next;
        written += advance;
        period = std::max (2, static_cast<int> (std::floor (static_cast<float> (grainPeriod) * periodScale + 0.5f)));
        advance = period;
        position += static_cast<double> (static_cast<float> (grainPeriod) * periodScale * reciprocalTimeFactor);
    }
    return static_cast<int> (std::clamp<long long> (largest + planLead, 0, INT_MAX));
}

void PsolaGrainSynthesis::appendInput (float** in, int frames)
{
    for (int c = 0; c < channels; ++c)
        FiniteSamples::copy (history (c) + inputFill, in[c], frames);
    inputFill += frames;
    inputBase += frames;
}

void PsolaGrainSynthesis::trimHistory()
{
    const long long markIndex = markPosition - inputBase + inputFill;
    const long long excess = markIndex - static_cast<long long> (synthesisPeriod) * repeatCount - variant.historyRetention;
    if (excess <= 0)
        return;

    const int dropped = static_cast<int> (std::min<long long> (excess, inputFill));
    const int kept = inputFill - dropped;
    for (int c = 0; c < channels; ++c)
    {
        float* samples = history (c);
        std::memmove (samples, samples + dropped, sizeof (float) * static_cast<size_t> (kept));
        std::fill (samples + kept, samples + inputFill, 0.0f);
    }
    inputFill = kept;
}

void PsolaGrainSynthesis::deliver (float** out)
{
    if (outputWritten < outputLength)
    {
        // Nothing final to give (no input yet): the block is silent.
        if (out != nullptr)
            for (int c = 0; c < channels; ++c)
                std::fill (out[c], out[c] + outputLength, 0.0f);
        return;
    }

    const int moved = std::clamp (outputEnd + 2 - outputLength, 0, capacity - outputLength);
    for (int c = 0; c < channels; ++c)
    {
        float* samples = accumulator (c);
        if (out != nullptr)
            std::memcpy (out[c], samples, sizeof (float) * static_cast<size_t> (outputLength));
        std::memmove (samples, samples + outputLength, sizeof (float) * static_cast<size_t> (moved));
    }
    outputEnd -= outputLength;
    outputWritten -= outputLength;
}
