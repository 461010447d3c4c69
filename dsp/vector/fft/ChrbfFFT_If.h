#pragma once

#include "dsp/vector/DspMemory.h"

#include <cstddef>

/** A real FFT object of one processor level, made by the vector table's createFft and destroyed
    by its destroyFft.

    forward: blockLength samples (windowed when the window type is not rectangular, zero-padded
    to fftSize) into a packed spectrum of fftSize floats, X[k] = Σ x[n] · e^(−2πi·kn/N), unscaled.
    inverse: a packed spectrum of fftSize floats into the block, unscaled, so forward then inverse
    multiplies by N. Both accept out == in and leave a distinct input unchanged. They allocate
    nothing and return 0, or the failing kernel's status.

    Objects live in DSP memory (dspAlloc); allocation failure throws DspBadAlloc. */
class ChrbfFFT_If
{
public:
    virtual ~ChrbfFFT_If() = default;

    virtual int forward (float* out, const float* in) = 0;
    virtual int inverse (float* out, const float* in) = 0;

    /** Sizes, allocates and initialises the kernel buffers; returns 0 or a failure status. */
    virtual int initKernel() = 0;
    /** Frees the kernel buffers. */
    virtual void releaseKernel() = 0;
    /** Allocates the window and work buffers, builds the window and calls initKernel; returns
        0 or the failure status of initKernel. */
    virtual int init() = 0;

    static void* operator new (std::size_t bytes) { return dspAlloc (bytes, alignof (std::max_align_t)); }
    static void operator delete (void* object) noexcept { dspFree (object); }
};
