#pragma once

#include "dsp/stretch/buffers/CTBuffer.h"

#include <cstdint>

/** Windowed-sinc interpolation of a signal at fractional positions, for the resampling grain of the
    PSOLA synthesis. The kernel is a Kaiser-windowed (beta 9) sinc with cutoff 0.90234375 of Nyquist,
    tabulated at 256 points per zero crossing over three zero crossings, with a difference table
    for linear interpolation between entries. */
class SincGrainInterpolator
{
public:
    /** Builds the tables (vector layer memory); throws DspBadAlloc when memory is short. */
    SincGrainInterpolator();

    /** The kernel value at table phase v (128 phases per table entry). */
    float weight (int phase) const noexcept;

    /** The signal around signal[0] read at the Q15 offset `position` (position >> 15 samples plus
        the fraction), with kernel step `step` per tap (128 x 256 per sample for a full-band
        kernel, less for a low-pass that stretches the kernel over more samples). */
    float interpolate (const float* signal, std::int64_t position, int step) const noexcept;

    /** How many samples the taps reach to either side of the read position at this step. */
    static int reach (int step) noexcept;

    const float* table() const noexcept { return tables[0]; }
    const float* differences() const noexcept { return tables[1]; }

private:
    CTBuffer<float> tables; // the kernel, then its differences
};
