#pragma once

#include <algorithm>

#include "dsp/stretch/buffers/CTBuffer.h"
#include "dsp/stretch/psola/CPSOLAAnalysisIf.h"
#include "dsp/stretch/psola/CPitchMarksIf.h"
#include "dsp/stretch/psola/CPitchTrack.h"
#include "dsp/stretch/psola/CSimpleFIRFilter.h"
#include "dsp/stretch/psola/CSimpleIIRFilter.h"
#include "dsp/stretch/psola/hrbSPAdapter/CKKF.h"

#include <memory>

/** The sizes of an analysis for one sample rate and frame parameter. */
struct PsolaAnalysisSizes
{
    int frameSize; // F: marks are produced while 2F samples are buffered
    int window; // W: the correlation compares the first W samples with those at W/2
    int searchRadius; // R: lags searched around the previous lag
    int minimumPeriod; // Pmin: marks closer than Pmin/4 are replaced
    int advanceHop; // the buffer start moves this far on skipHop
    int flushBlock; // silence added per step of flush
    int defaultCapacity;

    /** The sizes for a rate and frame parameter n: n > 0 gives F = n (scaled up above 64 kHz);
        n = 0 and n = -1 give a fixed frame per rate with Pmin = F and F/4. For every n the window
        is W = F. With the pitch tracker (n > 0 only) Pmin is a quarter of its value without.
        Rates must be positive and n at least -1. */
    static PsolaAnalysisSizes forRate (float rate, int frameParameter, bool trackerOn = false);
};

/** The PSOLA analysis without pitch tracker: it sums the channels into a mono buffer and, for each
    mark, cross-correlates the first W buffered samples with the W samples from W/2 on. The lag of the
    correlation peak nearest the previous lag places the next mark one whole number of periods after
    the previous one (W/2 after it in silence). For a frame parameter of 0 and above (the analyses
    that follow a voice's pitch) the mark then moves, within an eighth of its distance, to where
    the two overlapping parts match best. Each mark carries the mean square of the interval it
    ends, a voicing (12, or 0 when quiet) and an onset strength from the peaks of a first difference
    and a one-pole low-pass of the interval.

    With the pitch tracker on, the tracker runs a little ahead of the marks over its own copy of
    the mono signal; its period sets the window (two periods), the search radius and the lag the
    search starts from, a correlator sized for that window is used, and on voiced input the mark
    moves towards the largest sample near it. Unvoiced input falls back to W = F/4. */
class CPSOLAAnalysis final : public CPSOLAAnalysisIf
{
public:
    /** Allocates the buffers and the correlator (throws std::bad_alloc); adds a mark at 0 to an
        empty list. */
    CPSOLAAnalysis (CPitchMarksIf* marks, float rate, int frameParameter, int channels, int capacity, bool trackerOn = false);

    void reset() override;
    int analyse (float** in, int frames) override;
    void skipHop() override;
    void flush() override;
    /** Room in the fullest buffer: the tracker's may hold more than the mono buffer. */
    int getFreeCapacity() const override { return capacity - std::max (fill, trackerFill); }
    int getMarkLead() const override;

    const PsolaAnalysisSizes& sizes() const noexcept { return initial; }
    int getWindow() const noexcept { return window; }
    int getSearchRadius() const noexcept { return searchRadius; }
    /** The size of the correlator the last mark used. */
    int getCorrelatorSize() const noexcept { return correlator->size(); }

private:
    /** Appends the next mark when the buffer allows; false when it does not. */
    bool placeNextMark (bool newInput);
    /** Runs the tracker up to the window's end; false when its input runs short during input. */
    bool followTracker (bool newInput);
    void takeTrackerPeriod();
    void chooseCorrelator();
    int snapToPeak (int lag) const;
    int findLag();
    float onsetStrength (int distance, float& lowPassPeak);
    void dropFront (int samples);

    CPitchMarksIf* marks;
    static constexpr int correlatorCount = 5; // sizes F/4, F/2, F, 2F, 4F with the tracker
    hrbSPAdapter::CKKF correlators[correlatorCount];
    hrbSPAdapter::CKKF* correlator = correlators;
    CSimpleIIRFilter lowPass;
    CSimpleFIRFilter difference;
    PsolaAnalysisSizes initial;
    int capacity;
    int channels;
    int window = 0;
    int searchRadius = 0;
    int bufferStart = 0;
    int fill = 0;
    int previousLag = 0;
    int lastDistance = 0;
    CTBuffer<float> monoBuffer; // the channels' sum, `capacity` samples
    CTBuffer<float> filteredBuffer; // one mark interval through a filter, 4F samples
    float* mono = nullptr;
    float* filtered = nullptr;
    float previousDifferencePeak = 0.0f;
    float previousLowPassPeak = 0.0f;
    bool transient = false;
    bool previousTransient = false;

    const float sampleRate;
    // Marks placed where the overlapping parts match best, not at the plain correlation peak.
    const bool matchPeriods;
    std::unique_ptr<CPitchTrack> tracker; // null when the tracker is off
    CTBuffer<float> trackerBuffer; // the mono signal from trackerPosition on, `capacity` samples
    int trackerFill = 0;
    int trackerPosition = 0;
    int trackerHop = 0;
    float period = -1.0f; // the tracker's last period in samples, -1 when unvoiced
    PitchTrackResult trackResult;
};

/** Makes an analysis writing to `marks` (not owned). rate must lie in 0 .. 512000 (exclusive),
    frameParameter at least -1, channels 1 .. 48, capacity 0 (the rate's default) or at least 2F.
    Variant 1 is the only one built: other variants give DspStatus::badArgument. With trackerOn the
    frame parameter must be positive (DspStatus::badArgument) and the rate at least 8000
    (DspStatus::badSampleRate). DspStatus::outOfMemory with *out null when allocation fails. */
int createPsolaAnalysis (CPSOLAAnalysisIf** out, CPitchMarksIf* marks, float rate, int frameParameter, int channels,
                         bool trackerOn, int variant, int capacity);
