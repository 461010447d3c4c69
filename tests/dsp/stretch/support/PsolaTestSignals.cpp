/*
 * Builds pulse and harmonic signals and measures pitch from zero crossings. The measured frequency
 * is in cycles per sample, so an expected value must be divided by the sample rate before the two
 * are compared in cents.
 */
#include "tests/dsp/stretch/support/PsolaTestSignals.h"

#include "dsp/kernels/MathConstants.h"

#include <cmath>

namespace psolatest
{
std::vector<float> pulseTrain (double period, int n, int first)
{
    std::vector<float> y (static_cast<size_t> (n), 0.0f);
    for (int k = 0;; ++k)
    {
        // Each position is rounded from the exact product, so rounding errors do not add up: a
        // period of 100.4 gives pulses at 0, 100, 201 and 301.
        const auto at = static_cast<long> (std::lround (first + k * period));
        if (at >= n)
            break;
        y[static_cast<size_t> (at)] = 1.0f;
    }
    return y;
}

std::vector<float> harmonicTone (int n)
{
    std::vector<float> x (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        for (int h = 1; h <= 8; ++h)
            x[static_cast<size_t> (i)] += static_cast<float> (0.05 / h * std::sin (twoPi<double> * 220.0 * h * i / 44100.0 + 0.7 * h));
    return x;
}

double risingCrossingFrequency (const std::vector<float>& y, std::size_t from, std::size_t to)
{
    double first = -1.0;
    double last = -1.0;
    int crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i)
    {
        if (y[i - 1] < 0.0f && y[i] >= 0.0f)
        {
            // Linear interpolation places the crossing between the two samples: -0.25 followed by
            // 0.75 crosses a quarter sample after i - 1.
            const double at = static_cast<double> (i - 1) + y[i - 1] / (static_cast<double> (y[i - 1]) - y[i]);
            if (first < 0.0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    // N crossings enclose N - 1 periods. With fewer than two there is no period to measure, and
    // the result is 0.
    return crossings < 2 ? 0.0 : (crossings - 1) / (last - first);
}

double centsBetween (double measured, double expected)
{
    return 1200.0 * std::log2 (measured / expected);
}
} // namespace psolatest
