#pragma once

#include "dsp/stretch/buffers/CTBuffer.h"
#include "dsp/stretch/vocoder/RunningOlaNormaliser.h"

/** The level of what the vocoder's frames sum to where they do not add up in phase.

    The overlap-add normalisation divides the sum of the frames by the sum of their window
    products, which is right for frames that add up in phase: a steady tone whose phases the
    vocoder carries on, or a pass-through frame. Stretched noise does not: each frame's phases
    follow its own input, so successive frames add in power, and what a frame's new phases move
    away from the window's centre the synthesis window then cuts. Normalised for a sum in phase,
    noise (a hi-hat's ring, a snare's tail, breath, a bowed string's hiss) comes out soft, the
    more so the more the frames overlap, so its level moved with the time factor.

    The model measures how far the frames fall short. Each frame's energy is laid out where its
    windowed input held it, weighted by the squared synthesis window (so a hit late in a frame, or
    a decay early in it, owes its power where the frame puts it out, not spread under the whole
    window), and the sum of those layouts, normalised by the sum of squared window products, is
    the power the output owes; the power of the normalised sum is what it has. Over an
    exponential average of about a frame length of both, the square root of their ratio is the
    hop's gain, from 1 (frames in phase owe what they have) up to the shortfall of frames that add
    in power. A frame that stands alone rather than carrying the sound on (a new hit, a transient
    put back at its stretched place, a take-over at a hit, the start of a stream, a pass-through)
    already carries its own level, and a sum over it would read as frames that do not add up:
    while it is in the sum the measure stops, and the hop's gain is the power the hop owes over
    the power it has with the frames from the lone one on at their level and those before it short
    by the gain their sound had (so the sound before a hit keeps its level ahead of it, and the
    gain is 1 once those frames have left the sum). The measure starts anew once the lone frame's
    last sample has left the sum, a frame length later, reaching full weight over the frame length
    after that. Frames whose sum says nothing of how the sound adds up hold the gain the sound had,
    and their hops are left out of the measure: frames that cut a sound at its end, and frames that
    carry a hit on rather than put it back (their sum reads the hit's smeared copies as a shortfall
    that the decay after it does not have).

    init allocates; nothing else does. */
class IncoherentSumLevel
{
public:
    /** Allocates for frames of frameLength samples. */
    void init (int frameLength);

    /** Nothing measured, gain 1; the window sums start anew for the hop in use. */
    void reset();

    /** Follows new windows (frameLength samples each) and a new synthesis hop. */
    void restart (const float* analysisWindow, const float* synthesisWindow, int synthesisHop);

    /** The windowed input of the next frame (channel 0, in zero-phase order, fftSize samples):
        where in the frame its energy lies. */
    void addInput (const float* frame, int fftSize);

    /** Lays out the energy of one frame (channel 0 after its inverse transform, in zero-phase
        order) in the sum, which moves on by the frame's synthesis hop; `alone` for a frame that
        stands alone, `holds` for one that holds the gain (see above). After addInput of its
        input, before addHop of the same frame. */
    void addFrame (const float* frame, int fftSize, int synthesisHop, bool alone, bool holds);

    /** Measures the next `hop` samples of channel 0's normalised sum and chooses the hop's gain.
        Moves the sums on by the hop. */
    void addHop (const float* normalisedSum, int hop);

    /** Applies the hop's gain to `hop` samples of a channel's normalised sum: a straight ramp from
        the last hop's gain. */
    void apply (float* normalisedSum, int hop) const;

    float gain() const noexcept { return currentGain; }

private:
    int frameLength = 0;
    int hopLength = 0;
    int aloneCountdown = 0;
    double inputEnergy = 0.0;
    double sumEnergy = 0.0;
    double powerEnergy = 0.0;
    double measured = 0.0; // samples in the average since the last frame that stood alone
    float maxGain = 1.0f;
    bool frozen = false;
    float previousGain = 1.0f;
    float currentGain = 1.0f;
    float soundGain = 1.0f; // the gain before the last frame that stood alone
    RunningOlaNormaliser squaredWeights;
    // 0: the frames' power sum, 1: the squared window product, 2: the input's squared content,
    // 3: the squared synthesis window, 4: the power owed by the frames before the last lone one
    CTBuffer<float> buffers;
};
