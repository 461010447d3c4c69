/*
 * Turns running sums into a sample deviation.
 */
#include "dsp/kernels/statistics/StandardDeviation.h"

#include <cmath>

float standardDeviationFromSums (int n, double s, double q) noexcept
{
    const double count = n;
    const double v = count * q - s * s;
    // Rounding can leave v negative, whose root is NaN.
    return v > 0.0 ? static_cast<float> (std::sqrt (v / ((count - 1.0) * count))) : 0.0f;
}
