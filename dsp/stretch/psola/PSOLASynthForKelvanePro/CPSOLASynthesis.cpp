#include "dsp/stretch/psola/PSOLASynthForKelvanePro/CPSOLASynthesis.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/psola/PsolaLimits.h"
#include "dsp/stretch/psola/PsolaSynthesisFactory.h"

#include <cmath>

namespace PSOLASynthForKelvanePro
{
CPSOLASynthesis::CPSOLASynthesis (CPitchMarksIf* markList, int blockLength, int channelCount, int bufferCapacity)
    : PsolaGrainSynthesis (markList, { PsolaLimits::proFadeTableLength, PsolaLimits::proHistoryRetention })
{
    allocate (blockLength, channelCount, bufferCapacity);
}

int CPSOLASynthesis::overlapGrain (int h, int count, int grainPeriod)
{
    if (grainResampling && pitchFactor != 1.0f)
        return overlapResamplingGrain (h, count, grainPeriod);
    return overlapPlainGrain (h, count, grainPeriod);
}

int CPSOLASynthesis::overlapResamplingGrain (int h, int count, int grainPeriod)
{
    const int span = grainSpan (grainPeriod);
    const int sourceSpan = static_cast<int> (std::floor (static_cast<float> (count) * pitchFactor + 0.5f));
    const int start = outputEnd - count;
    const int reach = SincGrainInterpolator::reach (interpolatorStep);
    const long long rightEnd = static_cast<long long> (h) + static_cast<long long> (std::ceil (span * pitchFactor));

    // The crossfade reads the grain from count x pitch input samples before its mark on, so that
    // its last sample joins the tail read from the mark: that span is rarely whole, so the reads
    // start a whole sample before it, at a fraction into that sample.
    if (! bufferHolds (static_cast<long long> (h) - sourceSpan - 1 - reach, rightEnd + reach)
        || ! bufferHolds (start, static_cast<long long> (start) + count + span))
        return DspStatus::needsInput;

    constexpr double fractionOne = 1 << PsolaLimits::sincFractionBits;
    const PsolaFadeTable& fade = fades();
    const float inStep = fade.stepFor (count);
    // After a resampling grain the accumulator holds its tail unfaded, and this crossfade fades it
    // out by 1 - b as it fades the new grain in by b. Its power is then kept as a plain grain's
    // is, from the two grains' correlation weighted by (b (1 - b))^2 (see crossfadeCorrelation).
    const bool tailUnfaded = endingLength == 0;
    double both = 0.0, before = 0.0, after = 0.0;
    for (int c = 0; c < channels; ++c)
    {
        const float* source = history (c) + h;
        const float* fadeSource = source - sourceSpan - 1;
        const double fadeLead = 1.0 + sourceSpan - static_cast<double> (count) * pitchFactor;
        float* target = accumulator (c) + start;
        for (int j = 0; j < count; ++j)
        {
            const auto offset = static_cast<std::int64_t> ((fadeLead + j * static_cast<double> (pitchFactor)) * fractionOne + 0.5);
            const float weight = fade.at (j, inStep);
            const float starting = interpolatorGain * interpolator.interpolate (fadeSource, offset, interpolatorStep);
            const double dip = static_cast<double> (weight) * (1.0f - weight);
            const double ending = dip * target[j], begun = dip * starting;
            both += ending * begun;
            before += ending * ending;
            after += begun * begun;
            target[j] = target[j] * (1.0f - weight) + weight * starting;
        }

        target += count;
        for (int j = 0; j < span; ++j)
        {
            const auto offset = static_cast<std::int64_t> (j * static_cast<double> (pitchFactor) * fractionOne + 0.5);
            target[j] = interpolatorGain * interpolator.interpolate (source, offset, interpolatorStep);
        }
    }

    if (tailUnfaded && before > 0.0 && after > 0.0)
    {
        if (const float correlation = clampedCorrelation (both, before, after); correlation < inPhaseCorrelation)
        {
            // The ending grain's fade-out is this crossfade's own.
            endingLength = count;
            endingStep = inStep;
            keepCrossfadePower (start, count, inStep, 0, correlation);
        }
    }
    endingLength = 0; // this grain's tail is not faded: a plain grain after it keeps its crossfade
    outputWritten = start + count;
    outputEnd = outputWritten + span;
    return DspStatus::ok;
}
} // namespace PSOLASynthForKelvanePro

int createPsolaSynthesis (PSOLASynthForKelvanePro::CPSOLASynthesisIf** out, CPitchMarksIf* marks, int outputLength,
                          int channels, int capacity)
{
    return makePsolaSynthesis<PSOLASynthForKelvanePro::CPSOLASynthesis> (out, marks, outputLength, channels, capacity);
}
