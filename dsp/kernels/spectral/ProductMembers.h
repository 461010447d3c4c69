#pragma once

// The out-of-place complex product and the dot products of other element types; compiled by each
// kernel set through OtherTypesCommon.h.

#include "dsp/kernels/othertypes/OtherTypesBasics.h"

#include <cstdint>

namespace
{
/** dst[k] = a[k]·b[k] as complex numbers, each product rounded before its sum; dst may be a or b. */
void mulC32OutOfPlace (const float* a, const float* b, float* dst, int m) noexcept
{
    for (int k = 0; k < m; ++k)
    {
        const float ar = a[2 * k], ai = a[2 * k + 1], br = b[2 * k], bi = b[2 * k + 1];
        dst[2 * k] = ar * br - ai * bi;
        dst[2 * k + 1] = ai * br + ar * bi;
    }
}

/** Σ a[i]·b[i] with every element widened to Sum first. */
template <typename Sum, typename A, typename B>
Sum dotSum (const A* a, const B* b, int n) noexcept
{
    Sum sum = 0;
    for (int i = 0; i < n; ++i)
        sum += Sum (a[i]) * Sum (b[i]);
    return sum;
}

template <typename Sum, typename A, typename B>
void dotInto (const A* a, const B* b, int n, Sum* out) noexcept
{
    *out = dotSum<Sum> (a, b, n);
}

/** A real vector times a complex one: out = (Σ a[i]·re b[i], Σ a[i]·im b[i]). */
template <typename Sum, typename A, typename B>
void dotRealComplex (const A* a, const B* b, int n, Sum* out) noexcept
{
    Sum re = 0, im = 0;
    for (int i = 0; i < n; ++i)
    {
        re += Sum (a[i]) * Sum (b[2 * i]);
        im += Sum (a[i]) * Sum (b[2 * i + 1]);
    }
    out[0] = re;
    out[1] = im;
}

/** Two complex vectors, without conjugation: out = Σ a[i]·b[i]. */
template <typename Sum, typename A, typename B>
void dotComplex (const A* a, const B* b, int n, Sum* out) noexcept
{
    Sum re = 0, im = 0;
    for (int i = 0; i < n; ++i)
    {
        const Sum ar = Sum (a[2 * i]), ai = Sum (a[2 * i + 1]), br = Sum (b[2 * i]), bi = Sum (b[2 * i + 1]);
        re += ar * br - ai * bi;
        im += ar * bi + ai * br;
    }
    out[0] = re;
    out[1] = im;
}

/** The double sums times *factor, limited to 32-bit integers and rounded to nearest (a NaN gives
    the lower limit). */
template <typename A, typename B>
void dotFactor (const A* a, const B* b, int n, std::int32_t* out, const double* factor) noexcept
{
    *out = clampedRoundedI32 (dotSum<double> (a, b, n) * *factor);
}

template <void (*sums) (const std::int32_t*, const std::int32_t*, int, double*) noexcept>
void dotPairFactor (const std::int32_t* a, const std::int32_t* b, int n, std::int32_t* out, const double* factor) noexcept
{
    double pair[2];
    sums (a, b, n, pair);
    out[0] = clampedRoundedI32 (pair[0] * *factor);
    out[1] = clampedRoundedI32 (pair[1] * *factor);
}
} // namespace
