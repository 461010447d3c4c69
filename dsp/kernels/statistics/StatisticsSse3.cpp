/*
 * Sums and standard deviations of float arrays on 128-bit vectors. One way of working adds in
 * single precision over bounded stretches and folds each partial result into double, which limits
 * how far float rounding error builds up; the other widens the elements to double before adding
 * them. The deviations gather a sum and a sum of squares in one pass and leave the final formula
 * to standardDeviationFromSums. Floating-point addition is not associative, so regrouping the
 * accumulators can change the last bits of a result.
 */
#include "dsp/kernels/statistics/StatisticsKernels.h"

#include "dsp/kernels/UnalignedFloat.h"
#include "dsp/kernels/statistics/StandardDeviation.h"

#include <emmintrin.h>

#include <cstdint>

// One code for the SSE sets: StatisticsSse4.cpp and StatisticsSse2.cpp include this file.
namespace VENDRIL_KERNEL_SET
{
namespace
{
// Must stay even: kernSumBlockedC32 steps by it and needs every run to start on the same
// component. Being a multiple of 4 also keeps an aligned start aligned from run to run.
constexpr int runLength = 32768;
// A multiple of 8, so a full block leaves nothing for the single-element loop and the next block
// starts 16-byte aligned again.
constexpr int squaresBlock = 1024;

std::uintptr_t address (const void* p)
{
    return reinterpret_cast<std::uintptr_t> (p);
}

template <bool aligned>
__m128 load (const float* p)
{
    return aligned ? _mm_load_ps (p) : _mm_loadu_ps (p);
}

// Leaves the sum of the even-indexed elements in partial[0] and of the odd-indexed ones in
// partial[1], so real and interleaved complex data share it. The tail starts at a multiple of 4
// and keeps that parity: with count 7, elements 4 and 5 go to lanes 0 and 1, element 6 to lane 0.
template <bool aligned>
void sumRun (const float* v, int count, float partial[2])
{
    __m128 acc[4] = { _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps() };
    int i = 0;
    for (; count - i >= 16; i += 16)
        for (int k = 0; k < 4; ++k)
            acc[k] = _mm_add_ps (acc[k], load<aligned> (v + i + 4 * k));
    __m128 sum = _mm_add_ps (_mm_add_ps (_mm_add_ps (acc[0], acc[1]), acc[2]), acc[3]);
    for (; count - i >= 4; i += 4)
        sum = _mm_add_ps (sum, load<aligned> (v + i));
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, sum);
    const UnalignedFloat* u = v;
    if (count - i >= 2)
        lanes[0] += u[i], lanes[1] += u[i + 1], i += 2;
    if (count - i >= 1)
        lanes[0] += u[i];
    partial[0] = lanes[0] + lanes[2];
    partial[1] = lanes[1] + lanes[3];
}

/** Elements while the address modulo 16 is 4 or more, into *sum (and their squares into *squares)
    in double: a float-aligned vector reaches a 16-byte boundary, any other stops within 4 bytes. */
int doubleHead (const float*& v, int n, double& sum, double* squares)
{
    const UnalignedFloat* u = v;
    int i = 0;
    // An address of 4 modulo 16 takes three elements (4, 8, 12) and ends at 0; one of 5 also takes
    // three (5, 9, 13) and ends at 1.
    for (; i < n && (address (v + i) & 15) >= 4; ++i)
    {
        // The square of a float is exact in double: 24-bit significands give at most 48 bits, and
        // 53 are available.
        const double x = u[i];
        sum += x;
        if (squares != nullptr)
            *squares += x * x;
    }
    v += i;
    return n - i;
}

/** The horizontal sum of a pair of 4-lane accumulators, in single precision. */
float horizontal (__m128 a, __m128 b)
{
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, _mm_add_ps (a, b));
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}
} // namespace

void kernSumRunF32 (const float* v, int count, float partial[2]) noexcept
{
    // Both variants add in the same order, so the alignment selects the load instruction and not
    // the result.
    if ((address (v) & 15) == 0)
        sumRun<true> (v, count, partial);
    else
        sumRun<false> (v, count, partial);
}

void kernSumBlockedF32 (const float* v, int n, double* out) noexcept
{
    double lanes[2] = { 0.0, 0.0 };
    n = doubleHead (v, n, lanes[0], nullptr);
    // 40000 elements run as 32768 and 7232; n then drops below zero, which ends the loop.
    for (; n > 0; v += runLength, n -= runLength)
    {
        float partial[2];
        kernSumRunF32 (v, n < runLength ? n : runLength, partial);
        lanes[0] += partial[0];
        lanes[1] += partial[1];
    }
    *out = lanes[0] + lanes[1];
}

void kernSumBlockedC32 (const float* v, int n, double out[2]) noexcept
{
    const UnalignedFloat* u = v;
    // Counted in floats, two per complex element; 2n may not fit an int.
    const long long count = 2LL * n;
    double lanes[2] = { 0.0, 0.0 };
    long long i = 0;
    // Swapping the lanes at each head element keeps lanes[0] for the component that comes next. A
    // head of re0, im0, re1 gives (0, re0), (re0, im0), (im0, re0 + re1); the runs then begin with
    // im1, which belongs in lanes[0].
    for (; i < count && (address (v + i) & 15) >= 4; ++i)
    {
        const double swapped = lanes[1];
        lanes[1] = lanes[0] + u[i];
        lanes[0] = swapped;
    }
    const bool oddHead = (i & 1) != 0;
    for (; i < count; i += runLength)
    {
        float partial[2];
        kernSumRunF32 (v + i, count - i < runLength ? int (count - i) : runLength, partial);
        lanes[0] += partial[0];
        lanes[1] += partial[1];
    }
    // After an odd head lanes[0] holds the imaginary sum, so the outputs cross over.
    out[0] = lanes[oddHead ? 1 : 0];
    out[1] = lanes[oddHead ? 0 : 1];
}

void kernSumDoubleF32 (const float* v, int n, double* out) noexcept
{
    const UnalignedFloat* u = v;
    double first = 0.0;
    int i = 0;
    // Reads u[0] without looking at n, so n must be at least 1.
    if ((address (v) & 7) != 0)
        first = u[0], i = 1;
    __m128d acc[4] = { _mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd() };
    for (; n - i >= 8; i += 8)
    {
        const __m128 lo = _mm_loadu_ps (v + i), hi = _mm_loadu_ps (v + i + 4);
        acc[0] = _mm_add_pd (acc[0], _mm_cvtps_pd (lo));
        // _mm_cvtps_pd converts only the two low lanes, so the high pair is moved down first.
        acc[1] = _mm_add_pd (acc[1], _mm_cvtps_pd (_mm_movehl_ps (lo, lo)));
        acc[2] = _mm_add_pd (acc[2], _mm_cvtps_pd (hi));
        acc[3] = _mm_add_pd (acc[3], _mm_cvtps_pd (_mm_movehl_ps (hi, hi)));
    }
    alignas (16) double lanes[2];
    _mm_store_pd (lanes, _mm_add_pd (_mm_add_pd (acc[0], acc[1]), _mm_add_pd (acc[2], acc[3])));
    for (; i < n; ++i)
        lanes[i & 1] += u[i];
    *out = first + (lanes[0] + lanes[1]);
}

void kernStdDevBlockedF32 (const float* v, int n, float* out) noexcept
{
    // doubleHead lowers n, while the deviation needs the count of all elements.
    const int count = n;
    double sum = 0.0, squares = 0.0;
    n = doubleHead (v, n, sum, &squares);
    const UnalignedFloat* u = v;
    // Whole floats never lead from such an address to a 16-byte boundary, which the aligned loads
    // below require, so the rest is added one by one in double.
    if ((address (v) & 3) != 0)
    {
        for (int i = 0; i < n; ++i)
        {
            const double x = u[i];
            sum += x, squares += x * x;
        }
        *out = standardDeviationFromSums (count, sum, squares);
        return;
    }
    // Blocks of 1024 in single precision, each folded into double; the remainder folded at the end.
    int i = 0;
    while (i < n)
    {
        // With 2500 elements left the blocks hold 1024, 1024 and 452; the last makes 56 rounds of
        // eight and adds 4 elements singly.
        const int end = n - i >= squaresBlock ? i + squaresBlock : n;
        __m128 s0 = _mm_setzero_ps(), s1 = _mm_setzero_ps(), q0 = _mm_setzero_ps(), q1 = _mm_setzero_ps();
        for (; end - i >= 8; i += 8)
        {
            const __m128 a = _mm_load_ps (v + i), b = _mm_load_ps (v + i + 4);
            s0 = _mm_add_ps (s0, a), s1 = _mm_add_ps (s1, b);
            q0 = _mm_add_ps (q0, _mm_mul_ps (a, a)), q1 = _mm_add_ps (q1, _mm_mul_ps (b, b));
        }
        float blockSum = horizontal (s0, s1), blockSquares = horizontal (q0, q1);
        for (; i < end; ++i)
            blockSum += u[i], blockSquares += u[i] * u[i];
        sum += blockSum;
        squares += blockSquares;
    }
    *out = standardDeviationFromSums (count, sum, squares);
}

void kernStdDevDoubleF32 (const float* v, int n, float* out) noexcept
{
    const UnalignedFloat* u = v;
    double sum = 0.0, squares = 0.0;
    int i = 0;
    if ((address (v) & 7) != 0)
    {
        const double x = u[0];
        sum = x, squares = x * x, i = 1;
    }
    __m128d s0 = _mm_setzero_pd(), s1 = _mm_setzero_pd(), q0 = _mm_setzero_pd(), q1 = _mm_setzero_pd();
    for (; n - i >= 4; i += 4)
    {
        const __m128 x = _mm_loadu_ps (v + i);
        const __m128d lo = _mm_cvtps_pd (x), hi = _mm_cvtps_pd (_mm_movehl_ps (x, x));
        s0 = _mm_add_pd (s0, lo), s1 = _mm_add_pd (s1, hi);
        q0 = _mm_add_pd (q0, _mm_mul_pd (lo, lo)), q1 = _mm_add_pd (q1, _mm_mul_pd (hi, hi));
    }
    alignas (16) double sums[2], squareSums[2];
    _mm_store_pd (sums, _mm_add_pd (s0, s1));
    _mm_store_pd (squareSums, _mm_add_pd (q0, q1));
    sum += sums[0] + sums[1];
    squares += squareSums[0] + squareSums[1];
    for (; i < n; ++i)
    {
        const double x = u[i];
        sum += x, squares += x * x;
    }
    *out = standardDeviationFromSums (n, sum, squares);
}

float kernStdDevF32 (const float* v, int n, float* out, int hint) noexcept
{
    // Every other hint takes the double path.
    if (hint == blockedSumHint)
        kernStdDevBlockedF32 (v, n, out);
    else
        kernStdDevDoubleF32 (v, n, out);
    return *out;
}
} // namespace VENDRIL_KERNEL_SET
