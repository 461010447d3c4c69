#pragma once

#include "dsp/stretch/psola/CPSOLAAnalysisIf.h"
#include "dsp/stretch/psola/CPitchMarksIf.h"
#include "dsp/stretch/psola/PSOLASynthForKelvanePro/CPSOLASynthesisIf.h"

#include <algorithm>
#include <memory>
#include <vector>

/** What the two SOLO engines share: the mark list (2048 marks reserved), the PSOLA analysis and
    synthesis, the factors and the end-of-input flag.

    Every factor within PsolaLimits::minSoloFactor .. maxSoloFactor is taken as it is (no product
    limit); NaN, infinite, non-positive and more extreme ones are refused. Above 1024 marks the oldest 128 go, as often as
    needed, but never the mark the synthesis reads or one after it. The list never grows: while it
    is full the analysis keeps its input (a huge first call) and places the marks once trimming
    has made room. create allocates; nothing else does. */
class SoloPsolaChain
{
public:
    /** The SOLO engines' frame (analysis) length: 2048 below 64 kHz, doubling per octave of rate
        up to 16384. */
    static int frameSizeFor (float rate);
    /** Whether a stretch or pitch factor lies within PsolaLimits::minSoloFactor .. maxSoloFactor. */
    static bool takesFactor (float factor) noexcept;

    /** Makes the mark list and the synthesis (the V3 one when v3Synthesis): DspStatus::ok or
        DspStatus::outOfMemory. */
    int create (bool v3Synthesis, int outputLength, int channels, int synthesisCapacity);
    /** Makes the analysis; with the tracker, grain resampling is switched off. */
    int createAnalysis (float rate, int frameParameter, int channels, bool tracked, int capacity);
    void release();

    /** DspStatus::badArgument (the factors in force kept) for an unusable factor. */
    int setFactors (float stretch, float pitch);
    /** Input frames the synthesis plans for `planLength` output frames (-1 before it can plan); the
        synthesis then delivers `length` frames per call. */
    int plannedNeed (int planLength, int length);
    /** Analyses the input (in null: flushes the analysis once), then synthesises one output
        length: DspStatus::ok, or -1 when the synthesis found no mark. */
    int run (float** in, int frames, float** out);
    /** run with input for an engine that delivers a block on every call: where the synthesis has
        no grain to place yet (the input held does not reach a mark), the block is silence. */
    void runBlock (float** in, int frames, float** out);
    /** Without new input, one output length of the stream's end, which keeps the duration law:
        the stream's whole output is stretch x the input taken (each frame at the stretch in force
        when it came). Silence fed after the input carries its last grains out. Writes a whole
        output length and returns how much of it belongs to the stream (the last one is partial),
        or -1 once the stream is complete; where the synthesis still finds no grain, the block is
        silence. */
    int flush (float** out);
    void reset();

    float getStretch() const noexcept { return stretch; }
    float getPitch() const noexcept { return pitch; }
    /** Input frames run can take now: what both the analysis and the synthesis have room for. */
    int getFreeCapacity() const { return std::min (analysis->getFreeCapacity(), synthesis->getFreeCapacity()); }
    int getMarkCount() const { return marks->getCount(); }
    /** Input frames a planned need reaches beyond the last sample a planned grain reads (the
        analysis's mark lead); 0 before createAnalysis. */
    int getPlanLead() const noexcept { return planLead; }
    int getOutputWritten() const { return synthesis->getOutputWritten(); }
    double getReadPosition() const { return synthesis ? synthesis->getReadPosition() : 0.0; }

private:
    void silence (float** out) const;
    /** Analyses and synthesises input (null: none), trimming the mark list while the input lasts. */
    int synthesise (float** in, int frames, float** out);

    std::unique_ptr<CPitchMarksIf> marks;
    std::unique_ptr<CPSOLAAnalysisIf> analysis;
    std::unique_ptr<PSOLASynthForKelvanePro::CPSOLASynthesisIf> synthesis;
    float stretch = 1.0f;
    float pitch = 1.0f;
    int outputLength = 0;
    int channels = 0;
    int planLead = 0;
    double outputOwed = 0.0;
    long long outputDelivered = 0;
    bool endOfInput = false;
    std::vector<float> zeros; // the silence flush feeds after the input
    std::vector<float*> silentInput;
};
