#pragma once

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/common/StretchLimits.h"
#include "dsp/stretch/common/StretchObjectFactory.h"
#include "dsp/stretch/psola/CPitchMarksIf.h"
#include "dsp/stretch/psola/PSOLASynthForKelvanePro/CPSOLASynthesisIf.h"
#include "dsp/stretch/psola/PsolaLimits.h"

/** The checks and the construction shared by the factories of the Pro and V3 synthesis: a null list
    is DspStatus::badArgument, a channel count outside 1 .. 48 DspStatus::badChannelCount, a negative
    or too large capacity DspStatus::badArgument, a failed allocation DspStatus::outOfMemory; *out is null on failure. */
template <typename Synthesis>
int makePsolaSynthesis (PSOLASynthForKelvanePro::CPSOLASynthesisIf** out, CPitchMarksIf* marks, int outputLength,
                        int channels, int capacity)
{
    if (out == nullptr)
        return DspStatus::badArgument;
    *out = nullptr;
    if (marks == nullptr || capacity < 0 || capacity > PsolaLimits::maxSynthesisCapacity)
        return DspStatus::badArgument;
    if (channels < StretchLimits::minChannels || channels > StretchLimits::maxChannels)
        return DspStatus::badChannelCount;

    return constructStretchObject<Synthesis> (out, marks, outputLength, channels, capacity);
}
