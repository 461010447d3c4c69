#include "dsp/stretch/engines/pro/SoloPsolaChain.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/psola/CPSOLAAnalysis.h"
#include "dsp/stretch/psola/CPitchMarks.h"
#include "dsp/stretch/psola/PSOLASynthForKelvanePro/CPSOLASynthesis.h"
#include "dsp/stretch/psola/PSOLASynthForKelvaneProV3/CPSOLASynthesis.h"
#include "dsp/stretch/psola/PsolaLimits.h"
#include "dsp/vector/VectorOps.h"

#include <algorithm>

namespace
{
constexpr int trimAbove = 1024;
constexpr int trimStep = 128;
} // namespace

bool SoloPsolaChain::takesFactor (float factor) noexcept
{
    return factor >= PsolaLimits::minSoloFactor && factor <= PsolaLimits::maxSoloFactor;
}

int SoloPsolaChain::frameSizeFor (float rate)
{
    int size = 2048;
    for (float limit = 64000.0f; size < 16384 && rate >= limit; limit *= 2.0f)
        size *= 2;
    return size;
}

int SoloPsolaChain::create (bool v3Synthesis, int length, int channelCount, int synthesisCapacity)
{
    outputLength = length;
    channels = channelCount;
    CPitchMarksIf* list = nullptr;
    if (createPitchMarks (&list) != DspStatus::ok)
        return DspStatus::outOfMemory;
    marks.reset (list);
    if (marks->reserve (PsolaLimits::engineMarkReserve) != DspStatus::ok)
        return DspStatus::outOfMemory;
    PSOLASynthForKelvanePro::CPSOLASynthesisIf* made = nullptr;
    const int status = v3Synthesis ? createPsolaSynthesisV3 (&made, marks.get(), length, channelCount, synthesisCapacity)
                                   : createPsolaSynthesis (&made, marks.get(), length, channelCount, synthesisCapacity);
    if (status != DspStatus::ok)
        return DspStatus::outOfMemory;
    synthesis.reset (made);
    return DspStatus::ok;
}

int SoloPsolaChain::createAnalysis (float rate, int frameParameter, int channelCount, bool tracked, int capacity)
{
    CPSOLAAnalysisIf* made = nullptr;
    if (createPsolaAnalysis (&made, marks.get(), rate, frameParameter, channelCount, tracked, 1, capacity) != DspStatus::ok)
        return DspStatus::outOfMemory;
    analysis.reset (made);
    zeros.assign (static_cast<size_t> (std::max (capacity, analysis->getMarkLead())), 0.0f);
    silentInput.assign (static_cast<size_t> (channelCount), zeros.data());
    // The frame need asks for input this far beyond the last sample a planned grain reads: a grain
    // whose following mark is not placed yet would take a guessed period (and the nearest mark
    // among those placed so far), which made the output follow the block size.
    planLead = analysis->getMarkLead();
    synthesis->setPlanLead (planLead);
    if (tracked)
        synthesis->setGrainResamplingOff (true);
    return DspStatus::ok;
}

void SoloPsolaChain::release()
{
    analysis.reset();
    synthesis.reset();
    marks.reset();
}

int SoloPsolaChain::setFactors (float stretchFactor, float pitchFactor)
{
    if (! takesFactor (stretchFactor) || ! takesFactor (pitchFactor))
        return DspStatus::badArgument;
    stretch = stretchFactor;
    pitch = pitchFactor;
    synthesis->setTimeFactor (stretch);
    synthesis->setPitchFactor (pitch);
    return DspStatus::ok;
}

int SoloPsolaChain::plannedNeed (int planLength, int length)
{
    const int need = synthesis->setOutputLength (planLength);
    synthesis->setOutputLengthOnly (length);
    outputLength = length;
    return need < 0 ? -1 : need;
}

int SoloPsolaChain::run (float** in, int frames, float** out)
{
    if (in != nullptr)
        outputOwed += frames * static_cast<double> (stretch);
    else if (! endOfInput)
    {
        analysis->flush();
        endOfInput = true;
    }
    return synthesise (in, in != nullptr ? frames : 0, out);
}

int SoloPsolaChain::synthesise (float** in, int frames, float** out)
{
    if (in != nullptr)
        analysis->analyse (in, frames);
    if (synthesis->process (in, frames, out) != DspStatus::ok)
        return -1;
    outputDelivered += outputLength;
    while (! endOfInput && marks->getCount() > trimAbove && synthesis->getCurrentMarkIndex() - trimStep >= 0)
    {
        marks->keepLast (marks->getCount() - trimStep);
        synthesis->shiftMarkIndices (-trimStep);
    }
    return DspStatus::ok;
}

void SoloPsolaChain::runBlock (float** in, int frames, float** out)
{
    if (run (in, frames, out) == DspStatus::ok)
        return;
    silence (out);
    outputDelivered += outputLength;
}

void SoloPsolaChain::silence (float** out) const
{
    for (int c = 0; c < channels; ++c)
        vectorOps().zeroFloats (out[c], outputLength);
}

int SoloPsolaChain::flush (float** out)
{
    // In double: a huge stretch must not overflow the count.
    const double owed = outputOwed - static_cast<double> (outputDelivered);
    if (owed < 1.0 || outputLength < 1)
        return -1;
    const long long before = outputDelivered;
    // Silence after the input carries the stream's last grains out: analysed and read like input,
    // it gives the synthesis marks and samples beyond the input's end for the grains that complete
    // the last output length. The planned need includes the analysis's lead; before any mark
    // (a stream shorter than that lead) the lead itself is given.
    int need = plannedNeed (2 * outputLength, outputLength);
    if (need < 0)
        need = analysis->getMarkLead();
    const int silent = std::min ({ need, getFreeCapacity(), static_cast<int> (zeros.size()) });
    if (synthesise (silentInput.data(), silent, out) != DspStatus::ok)
        silence (out);
    outputDelivered = before;
    const int frames = static_cast<int> (std::min (owed, static_cast<double> (outputLength)));
    outputDelivered += frames;
    return frames;
}

void SoloPsolaChain::reset()
{
    outputOwed = 0.0;
    outputDelivered = 0;
    endOfInput = false;
    analysis->reset();
    synthesis->reset();
    synthesis->setTimeFactor (stretch);
    synthesis->setPitchFactor (pitch);
}
