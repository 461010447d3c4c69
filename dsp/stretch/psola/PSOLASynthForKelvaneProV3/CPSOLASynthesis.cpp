/*
 * Runs the shared grain synthesis with plain grains only, and reports the read position as the
 * base its owner set rather than the point the grains have reached.
 */
#include "dsp/stretch/psola/PSOLASynthForKelvaneProV3/CPSOLASynthesis.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/psola/PsolaLimits.h"
#include "dsp/stretch/psola/PsolaSynthesisFactory.h"

namespace PSOLASynthForKelvaneProV3
{
CPSOLASynthesis::CPSOLASynthesis (CPitchMarksIf* markList, int blockLength, int channelCount, int bufferCapacity)
    : PsolaGrainSynthesis (markList, { PsolaLimits::v3FadeTableLength, PsolaLimits::v3HistoryRetention })
{
    // Ends in reset(), so a new object starts with both factors at 1.
    allocate (blockLength, channelCount, bufferCapacity);
}

int CPSOLASynthesis::process (float** in, int frames, float** out)
{
    // Refused before any input is appended, so history and positions stay unchanged.
    if (grainResampling)
        return DspStatus::badArgument;
    return PsolaGrainSynthesis::process (in, frames, out);
}

double CPSOLASynthesis::getReadPosition() const
{
    // Takes off the term setReadPosition adds: with output end 300 and time factor 2, base 1000 is
    // stored as 1150 and read back as 1000.
    return readPosition - static_cast<double> (static_cast<float> (outputEnd) * reciprocalTimeFactor);
}

float CPSOLASynthesis::setReadPosition (double base)
{
    // The mark search only walks forward: a read position that moves back starts it again at the
    // first mark.
    const double previous = readPosition;
    const float ahead = PsolaGrainSynthesis::setReadPosition (base);
    // An unchanged position keeps the index.
    if (readPosition < previous)
        currentMarkIndex = 0;
    return ahead;
}
} // namespace PSOLASynthForKelvaneProV3

int createPsolaSynthesisV3 (PSOLASynthForKelvaneProV3::CPSOLASynthesisIf** out, CPitchMarksIf* marks,
                            int outputLength, int channels, int capacity)
{
    return makePsolaSynthesis<PSOLASynthForKelvaneProV3::CPSOLASynthesis> (out, marks, outputLength, channels,
                                                                           capacity);
}
