#pragma once

#include <cstddef>

namespace vendril::test
{
/** The frequency of a sine in samples [from, to) from its rising zero crossings, each placed by
    linear interpolation between the two samples around it: the whole periods between the first
    and the last crossing over the time they span. Over a few hundred periods the error is far
    below a cent. 0 crossings give NaN. */
inline double zeroCrossingFrequency (const float* x, std::size_t from, std::size_t to, double sampleRate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = static_cast<double> (i - 1) + x[i - 1] / static_cast<double> (x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            else
                ++crossings;
            last = t;
        }
    return crossings / (last - first) * sampleRate;
}
} // namespace vendril::test
