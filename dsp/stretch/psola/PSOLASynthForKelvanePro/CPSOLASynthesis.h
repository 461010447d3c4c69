#pragma once

#include "dsp/stretch/psola/PsolaGrainSynthesis.h"
#include "dsp/stretch/psola/SincGrainInterpolator.h"

#include <memory>

namespace PSOLASynthForKelvanePro
{
/** The PSOLA synthesis of the Pro and SOLO engines: plain grains, or with grain resampling on and
    a pitch factor other than 1, grains resampled by the windowed-sinc interpolator so that their
    spacing and their content both follow the pitch. A resampled grain plays its tail unfaded, and
    the next grain crossfades over all of it; like the plain grain's, that crossfade keeps the power
    the two grains would have in phase (see PsolaGrainSynthesis). */
class CPSOLASynthesis final : public PsolaGrainSynthesis
{
public:
    /** Builds the tables and buffers; throws DspBadAlloc when memory is short. */
    CPSOLASynthesis (CPitchMarksIf* marks, int outputLength, int channels, int capacity);

private:
    int overlapGrain (int h, int count, int grainPeriod) override;
    int overlapResamplingGrain (int h, int count, int grainPeriod);

    SincGrainInterpolator interpolator;
};
} // namespace PSOLASynthForKelvanePro

/** Makes a Pro synthesis over `marks` (not owned) for `channels` channels, delivering outputLength
    frames per process call; capacity 0 gives the default. DspStatus::ok, DspStatus::badArgument for a null
    list or a channel count outside 1 .. 48, or DspStatus::outOfMemory with *out null. */
int createPsolaSynthesis (PSOLASynthForKelvanePro::CPSOLASynthesisIf** out, CPitchMarksIf* marks, int outputLength,
                          int channels, int capacity);
