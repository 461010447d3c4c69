#pragma once

#include "dsp/stretch/buffers/CTBuffer.h"
#include "dsp/stretch/vocoder/transients/HrbTransientState.h"
#include "dsp/stretch/vocoder/transients/V3TransientModel.h"

/** Decides, once per analysed frame, what the V3 phase vocoder does with every region of
    influence: propagate it (steady), keep its magnitude from before an approaching transient
    (hold), reset its phase at a transient (onset) or keep it out of the side input (protect).

    Per region it measures the spectral change against a reference frame some hops back and the
    energy's time centroid within the frame (from the spectrum of the time-weighted frame): energy
    late in the frame means a transient is still coming, energy around the centre means it is
    here. Global rules then make the decision coherent across regions, and a transient position
    given by the owner overrides the detection.

    A hit is also judged in time, as V3TransientModel finds it: a rise of the input's envelope over
    what the hold before it saw. In a roll the frame holds the hit before as well as the one
    coming, and the frames a few hops back hold much the same: the spectrum hardly changes and the
    centroid stays near the centre, so the measures above keep every region steady and the
    propagated phases spread the hit over the frames it passes through. So where the model finds
    a rise, or a hit that builds (a roll's stroke rising over a few bounces: its start is where
    its build begins), the frame whose centre lies within `hitOnsetReach` hops of its start makes
    every region an onset (but those that were one in the previous frame), and a frame that finds
    it ahead of the centre by more than that and up to `hitHoldReach` hops holds its steady
    regions for it, and those the previous frame made an onset unless it followed a hit: the
    spectral measures may make an onset of a hit that lies in the far end of a frame, where the
    frame cannot move it, and the next frame, playing those regions as steady, put the hit where
    its input holds it, ahead of where the stretch puts it. A hit is one that reaches half its
    level within `attackSpan` samples (of the loudest within `hitSpan`), not a note swelling out
    of silence. A low note cannot do that at once: its first crest comes up to half a period
    after its start, some 8 ms for a bass note at 65 Hz, however sharp its attack. So a low note
    (its first `periodWindow` samples correlate by `periodLikeness` with those a period of
    `shortestPeriod` to `longestPeriod` samples later, 40-172 Hz) is also a hit when it reaches
    within its first period `periodShare` of the loudest of its first two periods, or of
    `hitSpan` where that is longer: a note that swells still rises through its second period
    (along a straight line its first reaches half of it). Left to the measures above, a bass note
    with a 5-9 ms attack became an onset a frame late, beyond its reach, and was placed late.
    A hit may also come in several strokes, a soft one first and a louder one a few milliseconds
    later (a hi-hat's two contacts, a ghost note's rebound): its first stroke reaches its own level
    within `strokeStep` samples, where a swelling note is still rising, and goes on sounding over
    what came before it until a stroke twice as loud rises within `attackSpan`, where a swelling
    note takes longer to double, or until its loudest when no stroke doubles the level (strokes a
    few dB apart, a hat rising on over its contacts) but it made most of its rise in dB within
    `attackSpan`: a swelling note spreads its rise over its span (out of silence the rise has no
    measure, and only the doubling counts). The hit starts at its first stroke: left to the measures
    above in a later frame, it was placed from beyond that frame's reach or by its louder stroke, up
    to (r - 1) times that stroke's lead late. A click that dies away before a louder hit within
    `hitSpan` is not followed: that hit is. Each hit is thus one onset frame, with the frame before
    it waiting; the frames within `hitSpan` after it take no onset of their own from the measures
    above (the later bursts of a clap would move it again). */
class V3TransientClassifier
{
public:
    struct Frame
    {
        const float* magnitude = nullptr; // channel 0, bins 0 .. F/2
        const float* reference = nullptr; // channel 0 magnitudes a few frames back
        const float* timeProduct = nullptr; // per bin: Re(Xt conj X)
        const int* peaks = nullptr;
        int peakCount = 0;
        const int* regionMap = nullptr;
        int binCount = 0; // bins processed (upper bin)
        int frameLength = 0; // N
        int fftSize = 0; // F
        int analysisHop = 0;
        bool transientMode = false;
        float ratioInUse = 1.0f;
        float pendingRatio = 1.0f;
        const HrbTransientState_t* previousState = nullptr; // per bin
        HrbTransientState_t* state = nullptr; // per peak bin, written
        float* windowedFrame = nullptr; // channel 0's windowed frame, zero-phase order; overwritten
        const float* input = nullptr; // channel 0's frameLength input samples, the centre at frameLength / 2
        int transientPosition = 0; // owner-set, samples ahead; very negative when none
        int reducedTransientPosition = 0;
        int frameIndex = 0; // frames analysed since the stream's start
    };

    /** Whether the sound starting `start` samples from the centre of a frame's `input`
        (frameLength samples, the centre at frameLength / 2) is a hit by the measure above: it
        reaches its level at once, where a note swelling on goes on rising. */
    static bool startsHit (const float* input, int frameLength, int start) noexcept;

    /** Allocates the per-peak measures for frames of fftSize. */
    void init (int fftSize);

    /** Forgets the hits placed so far (a new stream). */
    void reset() noexcept;

    /** Classifies every peak of the frame and returns the shift position: where within the frame
        (samples from its centre) the frame takes the onset to start, 0 without one or where the
        frame does not place it (V3TransientModel, which also says why a hit is moved only once). */
    int classify (const Frame& frame);

    /** Per peak bin (written at the peaks of the last classified frame): the energy time centroid
        of its region, negative for energy late in the frame. */
    const float* centroids() const noexcept { return measures[1]; }

    /** The hit V3TransientModel found in the last classified frame. */
    const V3TransientModel::Hit& lastHit() const noexcept { return hit; }

private:
    struct Sums
    {
        double total = 0.0;
        double globalCentre = 0.0;
    };
    struct Weights
    {
        double hold = 0.0;
        double onset = 0.0;
        double protect = 0.0;
        bool anyOnset = false;
    };

    Sums measureRegions (const Frame& frame);
    Weights decide (const Frame& frame, double globalCentroid);
    bool followHit (const Frame& frame, Weights& weights);
    int findShift (const Frame& frame);
    static void replaceStates (const Frame& frame, HrbTransientState_t from, HrbTransientState_t to);

    CTBuffer<float> measures; // 0: change per peak, 1: centroid per bin, 2: region energy per peak
    int placedFrame = -1; // frame index of the last hit placed by its start, -1 when none
    int placedStart = 0; // where that frame found the hit's start
    int followedFrame = -1; // frame index of the last onset frame of a hit followed in time, -1 when none
    V3TransientModel::Hit hit; // found in the last classified frame
};
