#pragma once

#include "dsp/stretch/psola/CPitchMarksIf.h"
#include "dsp/stretch/psola/PSOLASynthForKelvanePro/CPSOLASynthesisIf.h"
#include "dsp/stretch/psola/PsolaLimits.h"
#include "dsp/stretch/common/StretchLimits.h"
#include "dsp/stretch/common/StretchObjectFactory.h"
#include "dsp/stretch/common/StretchStatus.h"

// The checks and the construction shared by the factories of the Pro and V3 synthesis: a null list
// is kStretchBadArgument, a channel count outside 1 .. 48 kStretchBadChannelCount, a negative
// or too large capacity kStretchBadArgument, a failed allocation kStretchOutOfMemory; *out is null on failure.
template <typename Synthesis>
int makePsolaSynthesis (PSOLASynthForKelvanePro::CPSOLASynthesisIf** out, CPitchMarksIf* marks, int outputLength,
                        int channels, int capacity)
{
    if (out == nullptr)
        return kStretchBadArgument;
    *out = nullptr;
    if (marks == nullptr || capacity < 0 || capacity > PsolaLimits::kMaxSynthesisCapacity)
        return kStretchBadArgument;
    if (channels < StretchLimits::kMinChannels || channels > StretchLimits::kMaxChannels)
        return kStretchBadChannelCount;

    return constructStretchObject<Synthesis> (out, marks, outputLength, channels, capacity);
}
