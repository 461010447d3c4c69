/*
 * Carries out the plain level's allocation, elementwise and summing operations as scalar code.
 * In-place operations overwrite their first array, while the searches and sums gather into locals
 * and write their result pointers only after the loop. Nothing is kept between calls. The returned
 * status is a constant 0, so it tells nothing about the input; only allocation reports failure, by
 * throwing.
 */
#include "dsp/vector/ops/PortableVectorOps.h"

#include "dsp/vector/DspMemory.h"
#include "dsp/vector/VectorLevel.h"
#include "dsp/vector/ops/ElementwiseLoops.h"

#include <cmath>
#include <cstring>

namespace
{
/** The start of the plain maximum and minimum searches: the floats nearest ∓1e37. */
constexpr float maxSearchStart = -1e37f;
constexpr float minSearchStart = 1e37f;
} // namespace

float* allocFloats_gen (int n)
{
    // Tested before the cast, since −1 turned into std::size_t would become an enormous count.
    if (n < 0)
        throw DspBadAlloc();
    return static_cast<float*> (dspAlloc (static_cast<std::size_t> (n) * sizeof (float),
                                          floatBlockAlignment (VectorLevel::plain)));
}

int zeroFloats_gen (float* v, int n)
{
    // The guard keeps a negative count from becoming a huge unsigned size in memset.
    if (n > 0)
        std::memset (v, 0, static_cast<std::size_t> (n) * sizeof (float));
    return 0;
}

int maxWithIndex_gen (const float* v, float* maxOut, int* indexOut, int n)
{
    float best = maxSearchStart;
    int index = 0;
    for (int i = 0; i < n; ++i)
    {
        // With >= a later equal value takes over: {3, 5, 5} gives 5 at index 2. A NaN fails the
        // comparison and is passed over. If no element reaches the start value, the result is that
        // start value with index 0.
        if (v[i] >= best)
        {
            best = v[i];
            index = i;
        }
    }
    *maxOut = best;
    *indexOut = index;
    return 0;
}

int minWithIndex_gen (const float* v, float* minOut, int* indexOut, int n)
{
    float best = minSearchStart;
    int index = 0;
    for (int i = 0; i < n; ++i)
    {
        // The strict < keeps the earlier of equal values: {2, 1, 1} gives 1 at index 1.
        if (v[i] < best)
        {
            best = v[i];
            index = i;
        }
    }
    *minOut = best;
    *indexOut = index;
    return 0;
}

int mean_gen (const float* v, float* out, int n)
{
    // For n = 0 the sum stays 0 and the division 0/0 yields NaN.
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
        sum += v[i];
    *out = sum / static_cast<float> (n);
    return 0;
}

int stdDev_gen (const float* v, float* out, int n)
{
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
        sum += v[i];
    // The mean must be complete before the second pass can take deviations from it. For {1, 2, 3}
    // it is 2, the squares add up to 2, and √(2 / 2) = 1. A single finite value leads to 0/0, so
    // NaN.
    const float mean = sum / static_cast<float> (n);

    float squares = 0.0f;
    for (int i = 0; i < n; ++i)
        squares += (v[i] - mean) * (v[i] - mean);
    *out = std::sqrt (squares / static_cast<float> (n - 1));
    return 0;
}

int maxElementwise_gen (float* dst, const float* src, int n)
{
    elementwise::apply (dst, src, n, [] (float d, float s) { return d > s ? d : s; });
    return 0;
}

int add_gen (float* dst, const float* src, int n)
{
    elementwise::apply (dst, src, n, [] (float d, float s) { return s + d; });
    return 0;
}

int addScalar_gen (float* v, float c, int n)
{
    elementwise::apply (v, n, [c] (float x) { return c + x; });
    return 0;
}

int subtract_gen (float* dst, const float* src, int n)
{
    elementwise::apply (dst, src, n, [] (float d, float s) { return d - s; });
    return 0;
}

int multiply_gen (float* dst, const float* src, int n)
{
    elementwise::apply (dst, src, n, [] (float d, float s) { return s * d; });
    return 0;
}

int scale_gen (float* v, float c, int n)
{
    elementwise::apply (v, n, [c] (float x) { return c * x; });
    return 0;
}

int divide_gen (float* dst, const float* src, int n)
{
    elementwise::apply (dst, src, n, [] (float d, float s) { return d / s; });
    return 0;
}

int multiplyAdd_gen (float* dst, const float* a, const float* b, int n)
{
    elementwise::apply (dst, a, b, n, [] (float d, float x, float y) { return x * y + d; });
    return 0;
}

int absolute_gen (float* v, int n)
{
    elementwise::apply (v, n, [] (float x) { return std::fabs (x); });
    return 0;
}

int exponential_gen (float* v, int n)
{
    for (int i = 0; i < n; ++i)
        v[i] = std::exp (v[i]);
    return 0;
}

int squareRoot_gen (float* v, int n)
{
    elementwise::apply (v, n, [] (float x) { return std::sqrt (x); });
    return 0;
}

int logClamped_gen (float* v, float level, float floorValue, int n)
{
    // The replacement is floorValue, not level, and its logarithm is what gets stored: with level
    // 0.001 and floorValue 1, an element of 0 ends as ln 1 = 0. NaN fails the comparison and stays
    // NaN.
    for (int i = 0; i < n; ++i)
        v[i] = std::log (v[i] < level ? floorValue : v[i]);
    return 0;
}

int dotProduct_gen (const float* a, const float* b, float* out, int n)
{
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
        sum += a[i] * b[i];
    *out = sum;
    return 0;
}

int thresholdBelow_gen (float* v, float level, float value, int n)
{
    // The comparison is strict, so an element equal to level stays, as does NaN.
    elementwise::apply (v, n, [level, value] (float x) { return level > x ? value : x; });
    return 0;
}

int thresholdAbove_gen (float* v, float level, float value, int n)
{
    elementwise::apply (v, n, [level, value] (float x) { return level < x ? value : x; });
    return 0;
}
