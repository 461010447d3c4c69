#pragma once

class ChrbfFFT_If;

/** Owns one real FFT object of the vector table (made at the selected processor level,
    rectangular window, no zero padding) and destroys it through the table. */
class CFFT
{
public:
    CFFT() = default;
    virtual ~CFFT();

    CFFT (const CFFT&) = delete;
    CFFT& operator= (const CFFT&) = delete;

    /** Makes the FFT object for `fftSize` points, replacing any earlier one: DspStatus::ok;
        DspStatus::badArgument when the table refuses the size; DspStatus::outOfMemory when the object
        fails to initialise. Throws DspBadAlloc when memory is exhausted (nothing is then owned). */
    int init (int fftSize);

    /** Unscaled forward transform of getSize() samples into a packed spectrum (spectrum may be
        time); DspStatus::badArgument before a successful init. Never allocates. */
    int forward (float* spectrum, const float* time);

    /** Unscaled inverse transform (forward then inverse multiplies by getSize()); may run in place. */
    int inverse (float* time, const float* spectrum);

    int getSize() const noexcept { return size; }
    ChrbfFFT_If* get() const noexcept { return fft; }

private:
    void destroy() noexcept;

    ChrbfFFT_If* fft = nullptr;
    int size = 0;
};
