#pragma once

#include "dsp/stretch/buffers/CTBuffer.h"

class CFFT;

/** The side input of the V3 phase vocoder: a second signal, supplied by the owner one synthesis
    hop per frame and already aligned with the output, that replaces the vocoder's own bins above
    a crossover wherever the regions there are steady and their energy is not late in the frame.

    The side signal is windowed with a short crossfade window of two hops centred in the frame,
    transformed, masked bin by bin against the vocoder's own spectrum and overlap-added into the
    output. init allocates; everything else works in place. */
class V3SideInputPath
{
public:
    void init (int channels, int frameLength, int fftSize, int synthesisHop);

    /** Clears the side signal and its accumulator. */
    void reset();

    /** The crossfade window for hop Hs: the falling half at once, the rising half only when
        mirrorRisingHalf is called (one frame later, so that the hop still fading in keeps the
        window it started with). Does nothing when the FFT frame is too short for the hop. */
    void buildFallingHalf (int synthesisHop);
    void mirrorRisingHalf();

    /** Masks: every bin from the vocoder, DC and Nyquist included. */
    void clearMasks();
    /** Bin `bin` from the side input only. */
    void take (int bin);
    /** Scales what bin `bin` takes from the side input. */
    void scaleSide (int bin, float gain);
    /** Takes every bin of [first, end) when no more than a quarter of them were left to the
        vocoder, so that a nearly complete substitution does not leave isolated holes. */
    void completeRange (int first, int end, int taken);

    /** Stage 1: appends one hop of side input to channel `channel` and transforms the last two
        hops into work (fftSize floats). */
    void analyse (int channel, const float* side, int hop, float* work, CFFT& fft);
    /** Stage 3: masks the side spectrum in work and the vocoder's output spectrum. */
    void applyMasks (float* work, float* outputSpectrum) const;
    /** Stage 4: synthesises the side spectrum in work and, unless passThrough, adds the next hop
        of the side signal to overlap (already normalised). */
    void synthesiseAndMix (int channel, float* work, CFFT& fft, float* overlap, int hop, bool passThrough);

    const float* window() const noexcept { return sideWindow[0]; }
    const float* sideMask() const noexcept { return masks[0]; }
    const float* ownMask() const noexcept { return masks[1]; }

private:
    int frameLength = 0;
    int fftSize = 0;
    CTBuffer<float> sideTime; // per channel: the last two hops of side input from N/2 - Hs
    CTBuffer<float> accumulator; // per channel: 2N, overlap-add of the side signal
    CTBuffer<float> sideWindow; // fftSize
    CTBuffer<float> masks; // 0: side mask, 1: own mask, per packed value
};
