#pragma once

#include "dsp/stretch/buffers/CTBuffer.h"

/** Overlap-add normalisation of the V3 phase vocoder that follows hop changes.

    Each synthesised frame adds the product of the analysis and synthesis windows to a running sum
    that moves with the output, so the gains for the next hop are exactly the reciprocal of the
    window weight that the overlap-add buffer holds there, through any change of hop or window.
    Once a whole frame length has passed since the last change the sum is periodic and the gains
    stay as they are, until restart. */
class RunningOlaNormaliser
{
public:
    /** Allocates for frames of frameLength samples. */
    void init (int frameLength);

    /** Gains zero; the running sum holds the smallest normal float everywhere, so that the first
        gains stay finite; the countdown stops. */
    void reset();

    /** Starts following a new hop: the sums are updated for the next hop + frameLength / 2
        samples and one more frame length of decay. */
    void restart (int synthesisHop);

    /** Adds the window weight that frames synthesised every hop before the current one would have
        left in the sum, as if the stream had been preceded by synthesised silence: the first frames
        are then scaled like every later one. Called before the first frame's advance. */
    void addEarlierFrames (const float* windowProduct, int synthesisHop);

    /** Removes the weight of the frames so far from `index` on, fading it out over the fadeLength
        samples before along a raised cosine (V3VocoderFrames::fadeBefore), as the sum they left is
        faded, and follows the sum for another frame length. Called before the frame that
        takes over from there advances. */
    void fadeOutFrom (int index, int fadeLength);

    /** Called once per synthesised frame before its output is scaled by gains(). */
    void advance (const float* windowProduct, int synthesisHop);

    const float* gains() const noexcept { return buffers[0]; }
    int countdown() const noexcept { return remaining; }

private:
    int frameLength = 0;
    int remaining = 0;
    CTBuffer<float> buffers; // 0: gains of the next hop, 1: running window-product sum
};
