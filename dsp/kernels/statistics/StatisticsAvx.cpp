#include "dsp/kernels/statistics/StatisticsKernels.h"

#include "dsp/kernels/AvxLaneMasks.h"
#include "dsp/kernels/UnalignedFloat.h"
#include "dsp/kernels/statistics/StandardDeviation.h"

#include <immintrin.h>

#include <cstdint>

// The AVX set's own sums: 8-lane single-precision blocks of 8192 folded into 4-lane doubles.
namespace kernAvx
{
namespace
{
constexpr int block = 8192;

std::uintptr_t address (const void* p)
{
    return reinterpret_cast<std::uintptr_t> (p);
}

/** The first `count` (0 to 7) elements, the other lanes 0. */
__m256 loadFirst (const float* v, int count)
{
    return _mm256_maskload_ps (v, firstLanes (count));
}

/** Both 4-lane halves of an 8-lane float vector, widened and added to a 4-lane double. */
__m256d fold (__m256d acc, __m256 x)
{
    return _mm256_add_pd (_mm256_add_pd (acc, _mm256_cvtps_pd (_mm256_castps256_ps128 (x))), _mm256_cvtps_pd (_mm256_extractf128_ps (x, 1)));
}

double lanesOf (__m256d acc)
{
    alignas (32) double lanes[4];
    _mm256_store_pd (lanes, acc);
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

/** Elements (and squares) of v[i..end) in single precision: four 8-lane accumulators, 32 per step,
    then 16, 8 and a masked rest, added into one. The sums come back through a reference, not as the
    result: a compiler that keeps this function apart (clang under the sanitizers) could not clear
    the upper register halves before a vector result returns. */
void partialSums (const float* v, int count, __m256& sums, __m256* squares)
{
    __m256 s[4] = { _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps() };
    __m256 q[4] = { _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps() };
    const auto add = [&] (int k, __m256 x) {
        s[k] = _mm256_add_ps (s[k], x);
        if (squares != nullptr)
            q[k] = _mm256_add_ps (q[k], _mm256_mul_ps (x, x));
    };
    int i = 0;
    for (; count - i >= 32; i += 32)
        for (int k = 0; k < 4; ++k)
            add (k, _mm256_loadu_ps (v + i + 8 * k));
    for (int k = 0; count - i >= 8; i += 8, ++k)
        add (k, _mm256_loadu_ps (v + i));
    if (count > i)
        add (3, loadFirst (v + i, count - i));
    if (squares != nullptr)
        *squares = _mm256_add_ps (_mm256_add_ps (q[0], q[1]), _mm256_add_ps (q[2], q[3]));
    sums = _mm256_add_ps (_mm256_add_ps (s[0], s[1]), _mm256_add_ps (s[2], s[3]));
}

/** Sum and sum of squares element by element in double. */
void doubleSums (const float* v, int n, double& sum, double& squares)
{
    const UnalignedFloat* u = v;
    for (int i = 0; i < n; ++i)
    {
        const double x = u[i];
        sum += x, squares += x * x;
    }
}

/** Blocked sums over a float-aligned vector: a head to 32-byte alignment in single precision,
    blocks of 8192, each folded into double, and the remainder folded at the end. */
void blockedSums (const float* v, int n, double& sum, double* squares)
{
    const UnalignedFloat* u = v;
    float headSum = 0.0f, headSquares = 0.0f;
    int i = 0;
    if ((address (v) & 31) != 0)
    {
        const int head = 8 - static_cast<int> ((address (v) / 4) % 8);
        for (; i < head && i < n; ++i)
            headSum += u[i], headSquares += u[i] * u[i];
    }
    __m256d s = _mm256_setzero_pd(), q = _mm256_setzero_pd();
    while (i < n)
    {
        const int count = n - i > block ? block : n - i;
        __m256 blockSums, blockSquares;
        partialSums (v + i, count, blockSums, squares != nullptr ? &blockSquares : nullptr);
        s = fold (s, blockSums);
        if (squares != nullptr)
            q = fold (q, blockSquares);
        i += count;
    }
    sum = headSum + lanesOf (s);
    if (squares != nullptr)
        *squares = headSquares + lanesOf (q);
}
} // namespace

void kernSumBlockedF32 (const float* v, int n, double* out) noexcept
{
    double sum = 0.0, squares = 0.0;
    if ((address (v) & 3) != 0)
        doubleSums (v, n, sum, squares);
    else
        blockedSums (v, n, sum, nullptr);
    *out = sum;
}

void kernSumDoubleF32 (const float* v, int n, double* out) noexcept
{
    const UnalignedFloat* u = v;
    double sum = 0.0;
    int i = 0;
    __m256d acc0 = _mm256_setzero_pd(), acc1 = _mm256_setzero_pd();
    if ((address (v) & 3) == 0)
    {
        for (; i < n && (address (v + i) & 31) != 0; ++i)
            sum += u[i];
        for (; n - i >= 8; i += 8)
        {
            acc0 = _mm256_add_pd (acc0, _mm256_cvtps_pd (_mm_load_ps (v + i)));
            acc1 = _mm256_add_pd (acc1, _mm256_cvtps_pd (_mm_load_ps (v + i + 4)));
        }
    }
    double rest = 0.0;
    for (; i < n; ++i)
        rest += u[i];
    *out = (sum + lanesOf (_mm256_add_pd (acc0, acc1))) + rest;
}

float kernStdDevF32 (const float* v, int n, float* out, int hint) noexcept
{
    double sum = 0.0, squares = 0.0;
    if ((address (v) & 3) != 0)
        doubleSums (v, n, sum, squares);
    else if (hint == blockedSumHint)
        blockedSums (v, n, sum, &squares);
    else
    {
        // Every element widened: a head to 16-byte alignment, then 16 per step into four 4-lane
        // double accumulators for the elements and four for the squares.
        const UnalignedFloat* u = v;
        int i = 0;
        for (; i < n && (address (v + i) & 15) != 0; ++i)
            sum += u[i], squares += double (u[i]) * u[i];
        __m256d s[4] = { _mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_setzero_pd() };
        __m256d q[4] = { _mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_setzero_pd() };
        for (; n - i >= 16; i += 16)
            for (int k = 0; k < 4; ++k)
            {
                const __m256d x = _mm256_cvtps_pd (_mm_load_ps (v + i + 4 * k));
                s[k] = _mm256_add_pd (s[k], x);
                q[k] = _mm256_add_pd (q[k], _mm256_mul_pd (x, x));
            }
        sum += lanesOf (_mm256_add_pd (_mm256_add_pd (s[0], s[1]), _mm256_add_pd (s[2], s[3])));
        squares += lanesOf (_mm256_add_pd (_mm256_add_pd (q[0], q[1]), _mm256_add_pd (q[2], q[3])));
        doubleSums (v + i, n - i, sum, squares);
    }
    *out = standardDeviationFromSums (n, sum, squares);
    return *out;
}
} // namespace kernAvx
