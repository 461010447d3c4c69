/*
 * Chooses the quotient from the dividend's sign alone; the divisor's sign plays no part.
 */
#include "dsp/kernels/division/ZeroDivisor.h"

#include <cstring>
#include <limits>

float zeroDivisorQuotient (float dividend, std::uint32_t nanBits) noexcept
{
    if (dividend > 0.0f)
        return std::numeric_limits<float>::infinity();
    if (dividend < 0.0f)
        return -std::numeric_limits<float>::infinity();
    // ±0 and NaN fail both comparisons above, so they end here.
    float nan;
    std::memcpy (&nan, &nanBits, sizeof nan);
    return nan;
}
