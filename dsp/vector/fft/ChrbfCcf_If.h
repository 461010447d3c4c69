#pragma once

#include "dsp/vector/DspMemory.h"

#include <cstddef>

class ChrbfFFT_If;
struct VectorOpTable;

/** Linear cross-correlation of two real signals through one FFT object, with a search for the
    largest value among the non-negative lags. One implementation serves every level: it works
    through the vector table and FFT object of the level selected when it is made.

    With Lx, Ly the lengths and w = min(Lx, Ly), process writes Lx + Ly − 1 values:
    out[j] = r(j − (w − 1)), r(k) = Σ x[m + k] · y[m] — first the lags −(w − 1) to −1, then the
    lags 0 to Lx + Ly − 1 − w. (For Lx < Ly the lags below −(w − 1) are not part of it.) */
class ChrbfCcf_If
{
public:
    /** Use createCrossCorrelation_all. fftSize is the smallest power of two not below
        2 · maxLength. */
    ChrbfCcf_If (int maxLength, int normalise) noexcept;
    virtual ~ChrbfCcf_If();

    /** Makes the FFT object and the buffers; returns DspStatus::ok, or the FFT object's refusal.
        Throws DspBadAlloc. */
    int init();

    /** Correlates x (lengths[0] samples) with y (lengths[1] samples), each length between 1 and
        maxLength. When normalising, the values are divided by w · σx · σy (standard deviations
        with divisor n − 1); when that is not possible (a length below 2, or a constant signal)
        every value is 0. Writes the lags to out unless out is null, records the largest value of
        lags 0 to fftSize/2 − 1 and its position, and returns 1 when that peak lies at a lag of at
        least w − 1, else 0. Allocates nothing. */
    int process (float* out, const float* x, const float* y, const int lengths[2]);

    int getFftSize() const noexcept { return fftSize; }
    /** The position of the last peak: its lag plus w − 1, modulo fftSize. */
    int getPeakIndex() const noexcept { return peakIndex; }
    float getPeakValue() const noexcept { return peakValue; }

    static void* operator new (std::size_t bytes) { return dspAlloc (bytes, alignof (std::max_align_t)); }
    static void operator delete (void* object) noexcept { dspFree (object); }

private:
    float normalisationFactor (int lengthX, int lengthY) const;

    int fftSize;
    float* buffers[2] { nullptr, nullptr };
    ChrbfFFT_If* fft = nullptr;
    int normalise;
    int peakIndex = 0;
    float peakValue = 0.0f;
    const VectorOpTable* ops;
};

/** Operation 36 (every level): *out = a new cross-correlator for lengths up to maxLength and
    DspStatus::ok. Refused (with *out null) for a null out, maxLength < 1, a maxLength whose FFT
    would be too large, and maxLength 1, whose 2-point FFT no level provides. Throws DspBadAlloc. */
int createCrossCorrelation_all (ChrbfCcf_If** out, int maxLength, int normalise);

/** Operation 37 (every level): deletes *p and nulls it; refused when there is nothing to delete. */
int destroyCrossCorrelation_all (ChrbfCcf_If** p);
