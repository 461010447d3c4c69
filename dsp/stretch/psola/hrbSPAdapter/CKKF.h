#pragma once

#include "dsp/stretch/buffers/CTBuffer.h"

class ChrbfCcf_If;

namespace hrbSPAdapter
{
/** Cross-correlation of two signal segments of at most N/2 samples each, laid out with lag 0 at
    index N/2, and a peak search in a window of lags. Used by the PSOLA analysis to find the lag
    between two halves of its analysis window. */
class CKKF
{
public:
    CKKF() = default;
    virtual ~CKKF();

    CKKF (const CKKF&) = delete;
    CKKF& operator= (const CKKF&) = delete;

    /** Creates the cross-correlator (maximum length N/2) and the result array of N floats:
        DspStatus::ok, the correlator's refusal, or DspStatus::outOfMemory. */
    virtual int init (int n);

    /** Correlates x (lenX samples) with y (lenY samples): result[N/2 + k] = N sum x[i + k] y[i],
        zero outside the lags that exist. Lengths outside 1 .. N/2 leave an all-zero result.
        Allocates nothing. */
    void correlate (const float* x, const float* y, int lenX, int lenY);

    /** The lag within lag - radius .. lag + radius (and within -maxLag + 1 .. maxLag - 1) where
        the last correlation of x and y, divided by the root of the energies of the two parts
        that overlap at that lag, is largest (the first such lag); `lag` when none of them has
        energy in both parts. A periodic signal's two segments match exactly one period apart,
        however short the overlap, whereas the plain sum weighs each lag by its overlap: that
        pulls a smooth tone's peak towards lag 0 by up to a few percent of its period. */
    int refinePeak (const float* x, const float* y, int lag, int radius, int maxLag);

    /** The lag of the first largest value of floor(10000 x result) above 0 in the window
        centre - radius .. centre + radius, moved (keeping its width) to lie within
        -maxLag - 1 .. maxLag - 1 and cut to the result; `centre` when the window holds no value
        above 0 or lies outside the result. */
    int findPeak (int maxLag, int centre, int radius) const;

    int size() const noexcept { return n; }
    /** Lag k at index N/2 + k. */
    const float* result() const noexcept { return values; }

private:
    int n = 0;
    ChrbfCcf_If* correlator = nullptr;
    CTBuffer<float> resultBuffer;
    float* values = nullptr;
    // Running sums of x^2 and y^2 of the last correlation (N/2 + 1 each).
    CTBuffer<double> energyBuffer;
    int lengthX = 0;
    int lengthY = 0;
};
} // namespace hrbSPAdapter

/** Makes and initialises a correlator of size n: the status of init; *out null on failure. */
int createKkf (hrbSPAdapter::CKKF** out, int n);
