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

    if (! bufferHolds (static_cast<long long> (h) - sourceSpan - reach, rightEnd + reach)
        || ! bufferHolds (start, static_cast<long long> (start) + count + span))
        return DspStatus::needsInput;

    constexpr double fractionOne = 1 << PsolaLimits::sincFractionBits;
    const PsolaFadeTable& fade = fades();
    const float inStep = fade.stepFor (count);
    for (int c = 0; c < channels; ++c)
    {
        const float* source = history (c) + h;
        float* target = accumulator (c) + start;
        for (int j = 0; j < count; ++j)
        {
            const auto offset = static_cast<std::int64_t> (j * static_cast<double> (pitchFactor) * fractionOne + 0.5);
            const float weight = fade.at (j, inStep);
            target[j] = target[j] * (1.0f - weight)
                        + weight * interpolatorGain * interpolator.interpolate (source - sourceSpan, offset, interpolatorStep);
        }

        target += count;
        for (int j = 0; j < span; ++j)
        {
            const auto offset = static_cast<std::int64_t> (j * static_cast<double> (pitchFactor) * fractionOne + 0.5);
            target[j] = interpolatorGain * interpolator.interpolate (source, offset, interpolatorStep);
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
