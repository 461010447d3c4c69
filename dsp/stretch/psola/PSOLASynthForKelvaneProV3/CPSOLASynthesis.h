#pragma once

#include "dsp/stretch/psola/PsolaGrainSynthesis.h"

namespace PSOLASynthForKelvaneProV3
{
/** The PSOLA synthesis of the Pro V3 core and the SOLO V3 engine, used for time scaling only:
    plain grains with a 16384-entry fade, 8192 samples of history kept before the earliest grain.
    It has no interpolator, so process refuses to run while grain resampling is on; its users switch
    it off right after creation. */
class CPSOLASynthesis final : public PsolaGrainSynthesis
{
public:
    /** Builds the fade table and buffers; throws DspBadAlloc when memory is short. */
    CPSOLASynthesis (CPitchMarksIf* marks, int outputLength, int channels, int capacity);

    /** DspStatus::badArgument while grain resampling is on; otherwise as the shared synthesis. */
    int process (float** in, int frames, float** out) override;
    /** The base last given to setReadPosition, advanced by the grains since. */
    double getReadPosition() const override;
    /** A read position that moves back restarts the mark search at the first mark. */
    float setReadPosition (double base) override;
};
} // namespace PSOLASynthForKelvaneProV3

/** Makes a V3 synthesis; arguments and results as createPsolaSynthesis. */
int createPsolaSynthesisV3 (PSOLASynthForKelvaneProV3::CPSOLASynthesisIf** out, CPitchMarksIf* marks,
                            int outputLength, int channels, int capacity);
