#pragma once

#include <fftw3.h>

#include <vector>

namespace vendril::quality
{
/** Hann-windowed power spectra of real segments, through FFTW (the bench's analysis never uses
    the product's own FFT, which it is there to judge). */
class PowerSpectrum
{
public:
    explicit PowerSpectrum (int fftSize);
    ~PowerSpectrum();

    PowerSpectrum (const PowerSpectrum&) = delete;
    PowerSpectrum& operator= (const PowerSpectrum&) = delete;

    int getSize() const noexcept { return size; }

    /** |X[k]|^2 for k = 0 ... size / 2 of `count` samples (count <= size) under a Hann window of
        that length, zero-padded to the FFT size. */
    const std::vector<double>& compute (const double* samples, int count);

private:
    int size;
    double* timeDomain;
    fftw_complex* frequencyDomain;
    fftw_plan plan;
    std::vector<double> window;
    std::vector<double> power;
};
} // namespace vendril::quality
