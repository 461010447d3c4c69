/*
 * Computes power spectra with an FFTW plan tied to two buffers that the object owns for its
 * lifetime. compute() windows the samples into the first buffer, runs the plan and returns a
 * reference to its own result vector, which the next call overwrites.
 */
#include "bench/quality/metrics/PowerSpectrum.h"

#include "dsp/kernels/MathConstants.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vendril::quality
{
PowerSpectrum::PowerSpectrum (int fftSize)
    : size (fftSize),
      timeDomain (fftw_alloc_real (static_cast<size_t> (fftSize))),
      frequencyDomain (fftw_alloc_complex (static_cast<size_t> (fftSize / 2 + 1))),
      plan (fftw_plan_dft_r2c_1d (fftSize, timeDomain, frequencyDomain, FFTW_ESTIMATE)),
      power (static_cast<size_t> (fftSize / 2 + 1))
{
    if (timeDomain == nullptr || frequencyDomain == nullptr || plan == nullptr)
        throw std::runtime_error ("FFTW could not plan a transform");
}

PowerSpectrum::~PowerSpectrum()
{
    // The plan refers to both buffers, so it goes first.
    fftw_destroy_plan (plan);
    fftw_free (frequencyDomain);
    fftw_free (timeDomain);
}

const std::vector<double>& PowerSpectrum::compute (const double* samples, int count)
{
    count = std::min (count, size);
    // The window is rebuilt just when the segment length changes, so equal frames reuse it.
    if (static_cast<int> (window.size()) != count)
    {
        window.resize (static_cast<size_t> (count));
        for (int i = 0; i < count; ++i)
            window[static_cast<size_t> (i)] = 0.5 - 0.5 * std::cos (twoPi<double> * (i + 0.5) / count);
    }

    for (int i = 0; i < count; ++i)
        timeDomain[i] = samples[i] * window[static_cast<size_t> (i)];
    // Clears what a longer earlier segment may have left behind the new one.
    std::fill (timeDomain + count, timeDomain + size, 0.0);

    fftw_execute (plan);

    // FFTW does not normalise, so the powers grow with segment length; compare spectra of equal
    // length.
    for (size_t k = 0; k < power.size(); ++k)
        power[k] = frequencyDomain[k][0] * frequencyDomain[k][0] + frequencyDomain[k][1] * frequencyDomain[k][1];
    return power;
}
} // namespace vendril::quality
