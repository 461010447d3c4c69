#pragma once

// The direct real transforms of orders 0 … 5 and the small complex transforms of 1 … 64 points,
// written once in scalar code and compiled by each kernel set's FFT source into its own anonymous
// namespace. Every sum and product is one single-precision operation in the grouping written here,
// so every set evaluates the same expressions and the sets agree bit for bit wherever their
// rules (scale point, products with the unit twiddle) agree. The loops run over compile-time
// bounds and constants and unroll into straight-line code.

#include "dsp/kernels/fft/RfftPasses.h"
#include "dsp/kernels/fft/RfftSmallOrders.h"

#include <cstring>

namespace
{
using ComplexF = Complex<float>;

/** cos and sin of the turn u/n as the nearest floats, exactly 0 and ±1 at whole quarter turns. */
constexpr float cosOfTurn (int u, int n) noexcept
{
    u = ((u % n) + n) % n;
    if (u % (n / 4) == 0)
        return u == 0 ? 1.0f : u == n / 2 ? -1.0f
                                          : 0.0f;
    return float (__builtin_cos (6.283185307179586476925 * double (u) / double (n)));
}

constexpr float sinOfTurn (int u, int n) noexcept
{
    u = ((u % n) + n) % n;
    if (u % (n / 4) == 0)
        return u == n / 4 ? 1.0f : u == 3 * n / 4 ? -1.0f
                                                  : 0.0f;
    return float (__builtin_sin (6.283185307179586476925 * double (u) / double (n)));
}

inline ComplexF timesReal (ComplexF z, float s) noexcept
{
    return { z.re * s, z.im * s };
}

/** A sum of products of values with constants: a zero constant adds nothing, and the sum of no
    terms is +0. */
struct ConstantWeightedSum
{
    float sum = 0.0f;
    bool started = false;

    void add (float v, float w) noexcept
    {
        if (w == 0.0f)
            return;
        const float term = v * w;
        sum = started ? sum + term : term;
        started = true;
    }
};

//==============================================================================
// The direct real transforms: N = 2^k real values to the packed spectrum and back, without tables.
// A scaled transform multiplies the results of its first stage by the scale, nothing else.

template <bool scaled>
inline float scaledBy (float v, float s) noexcept
{
    return scaled ? v * s : v;
}

template <int k, bool inverse, bool scaled>
void directTransform (const float* src, float* dst, float s) noexcept;

/** Orders 4 and 5 forward: the even bins are the transform of order k − 1 of the sums a, the odd
    bins j and N/2 − j the sum and the difference of the even-indexed and odd-indexed terms of the
    differences b. */
template <int k, bool scaled>
void directForwardBySplitting (const float* src, float* dst, float s) noexcept
{
    constexpr int n = 1 << k, half = n / 2;
    float a[half], b[half], even[half], p[n];
#pragma GCC unroll 32
    for (int i = 0; i < half; ++i)
    {
        a[i] = scaledBy<scaled> (src[i] + src[i + half], s);
        b[i] = scaledBy<scaled> (src[i] - src[i + half], s);
    }
    directTransform<k - 1, false, false> (a, even, 0.0f);
    p[0] = even[0];
    p[1] = even[1];
#pragma GCC unroll 32
    for (int q = 1; q < n / 4; ++q)
    {
        p[4 * q] = even[2 * q];
        p[4 * q + 1] = even[2 * q + 1];
    }
#pragma GCC unroll 32
    for (int j = 1; j < n / 4; j += 2)
    {
        ConstantWeightedSum evenCos, oddCos, evenSin, oddMinusSin;
#pragma GCC unroll 32
        for (int i = 0; i < half; ++i)
        {
            if (i % 2 == 0)
            {
                evenCos.add (b[i], cosOfTurn (i * j, n));
                evenSin.add (b[i], sinOfTurn (i * j, n));
            }
            else
            {
                oddCos.add (b[i], cosOfTurn (i * j, n));
                oddMinusSin.add (b[i], -sinOfTurn (i * j, n));
            }
        }
        p[2 * j] = evenCos.sum + oddCos.sum;
        p[2 * (half - j)] = evenCos.sum - oddCos.sum;
        p[2 * j + 1] = oddMinusSin.sum - evenSin.sum;
        p[2 * (half - j) + 1] = oddMinusSin.sum + evenSin.sum;
    }
    std::memcpy (dst, p, sizeof p);
}

/** Orders 4 and 5 inverse: y_n and y_(n+N/2) are the sum and the difference of the even-bin part
    (the inverse of order k − 1 of the even bins) and the odd-bin part, formed from the pair sums and
    differences of the odd bins j and N/2 − j. */
template <int k, bool scaled>
void directInverseBySplitting (const float* src, float* dst, float s) noexcept
{
    constexpr int n = 1 << k, half = n / 2;
    float evenBins[half], evenPart[half], y[n];
    evenBins[0] = src[0];
    evenBins[1] = src[1];
#pragma GCC unroll 32
    for (int q = 1; q < n / 4; ++q)
    {
        evenBins[2 * q] = src[4 * q];
        evenBins[2 * q + 1] = src[4 * q + 1];
    }
    // Doubled pair values of odd bin j: (P, Q) for even n, then for odd n.
    constexpr int pairs = n / 8;
    float pEven[pairs], qEven[pairs], pOdd[pairs], qOdd[pairs];
#pragma GCC unroll 32
    for (int i = 0; i < pairs; ++i)
    {
        const int j = 2 * i + 1;
        const float re = src[2 * j], im = src[2 * j + 1], mirrorRe = src[2 * (half - j)], mirrorIm = src[2 * (half - j) + 1];
        const float reSum = scaledBy<scaled> (re + mirrorRe, s), reDifference = scaledBy<scaled> (re - mirrorRe, s);
        const float imSum = scaledBy<scaled> (im + mirrorIm, s), imDifference = scaledBy<scaled> (im - mirrorIm, s);
        pEven[i] = reSum + reSum;
        qEven[i] = imDifference + imDifference;
        pOdd[i] = reDifference + reDifference;
        qOdd[i] = imSum + imSum;
    }
    directTransform<k - 1, true, scaled> (evenBins, evenPart, s);
#pragma GCC unroll 32
    for (int i = 0; i < half; ++i)
    {
        ConstantWeightedSum odd;
#pragma GCC unroll 32
        for (int pair = 0; pair < pairs; ++pair)
        {
            const int j = 2 * pair + 1;
            odd.add (i % 2 == 0 ? pEven[pair] : pOdd[pair], cosOfTurn (i * j, n));
            odd.add (i % 2 == 0 ? qEven[pair] : qOdd[pair], -sinOfTurn (i * j, n));
        }
        y[i] = evenPart[i] + odd.sum;
        y[i + half] = evenPart[i] - odd.sum;
    }
    std::memcpy (dst, y, sizeof y);
}

template <int k, bool inverse, bool scaled>
void directTransform (const float* src, float* dst, float s) noexcept
{
    if constexpr (k == 0)
    {
        if constexpr (scaled)
            dst[0] = s * src[0];
        else
            std::memmove (dst, src, sizeof (float));
    }
    else if constexpr (k == 1)
    {
        const float x0 = src[0], x1 = src[1];
        dst[0] = scaledBy<scaled> (x0 + x1, s);
        dst[1] = scaledBy<scaled> (x0 - x1, s);
    }
    else if constexpr (k == 2 && ! inverse)
    {
        const float x0 = src[0], x1 = src[1], x2 = src[2], x3 = src[3];
        const float a0 = scaledBy<scaled> (x0 + x2, s), a1 = scaledBy<scaled> (x1 + x3, s);
        dst[0] = a0 + a1;
        dst[1] = a0 - a1;
        dst[2] = scaledBy<scaled> (x0 - x2, s);
        dst[3] = scaledBy<scaled> (x3 - x1, s);
    }
    else if constexpr (k == 2)
    {
        const float p0 = src[0], p1 = src[1], p2 = src[2], p3 = src[3];
        const float e = scaledBy<scaled> (p0 + p1, s), f = scaledBy<scaled> (p0 - p1, s);
        const float re = scaledBy<scaled> (p2 + p2, s), im = scaledBy<scaled> (p3 + p3, s);
        dst[0] = e + re;
        dst[1] = f - im;
        dst[2] = e - re;
        dst[3] = f + im;
    }
    else if constexpr (k == 3 && ! inverse)
    {
        constexpr float c = smallRoot;
        float a[4], b[4];
        for (int i = 0; i < 4; ++i)
        {
            a[i] = scaledBy<scaled> (src[i] + src[i + 4], s);
            b[i] = scaledBy<scaled> (src[i] - src[i + 4], s);
        }
        const float u = (b[1] + b[3]) * -c, sum02 = a[0] + a[2], sum13 = a[1] + a[3], rotated = (b[1] - b[3]) * c;
        dst[0] = sum02 + sum13;
        dst[1] = sum02 - sum13;
        dst[2] = b[0] + rotated;
        dst[3] = u - b[2];
        dst[4] = a[0] - a[2];
        dst[5] = 0.0f - (a[1] - a[3]);
        dst[6] = b[0] - rotated;
        dst[7] = b[2] + u;
    }
    else if constexpr (k == 3)
    {
        constexpr float root2 = 1.4142135f;
        float p[8];
        std::memcpy (p, src, sizeof p);
        const float e = scaledBy<scaled> (p[0] + p[1], s), f = scaledBy<scaled> (p[0] - p[1], s);
        const float re = scaledBy<scaled> (p[4] + p[4], s), im = scaledBy<scaled> (p[5] + p[5], s);
        const float g = scaledBy<scaled> (p[2] + p[6], s), h = scaledBy<scaled> (p[3] - p[7], s);
        const float u = scaledBy<scaled> (p[2] - p[6], s), v = scaledBy<scaled> (p[3] + p[7], s);
        const float eR = e + re, fI = f - im, eMinusR = e - re, fPlusI = f + im;
        const float g2 = g + g, h2 = h + h, uv = (u - v) * root2, uPlusV = (u + v) * -root2;
        dst[0] = eR + g2;
        dst[1] = fI + uv;
        dst[2] = eMinusR - h2;
        dst[3] = fPlusI + uPlusV;
        dst[4] = eR - g2;
        dst[5] = fI - uv;
        dst[6] = eMinusR + h2;
        dst[7] = fPlusI - uPlusV;
    }
    else if constexpr (inverse)
    {
        directInverseBySplitting<k, scaled> (src, dst, s);
    }
    else
    {
        directForwardBySplitting<k, scaled> (src, dst, s);
    }
}

//==============================================================================
// The small complex transforms of n = 2^m points, forward e^(−2πi·jk/n) or inverse e^(+2πi·jk/n).

/** The radix-4 butterfly; with scaleSums its four sums and differences t are scaled first. */
template <bool inverse, bool scaleSums = false>
inline void smallRadix4 (const ComplexF* a, ComplexF* y, float s = 1.0f) noexcept
{
    ComplexF t0 = a[0] + a[2], t1 = a[0] - a[2], t2 = a[1] + a[3], t3 = a[1] - a[3];
    if constexpr (scaleSums)
    {
        t0 = timesReal (t0, s);
        t1 = timesReal (t1, s);
        t2 = timesReal (t2, s);
        t3 = timesReal (t3, s);
    }
    y[0] = t0 + t2;
    y[2] = t0 - t2;
    y[1] = minusITimes<inverse> (t1, t3);
    y[3] = plusITimes<inverse> (t1, t3);
}

template <bool inverse>
inline void smallRadix8 (const ComplexF* b, ComplexF* y) noexcept
{
    const ComplexF s04 = b[0] + b[4], d04 = b[0] - b[4], s15 = b[1] + b[5], d15 = b[1] - b[5];
    const ComplexF s26 = b[2] + b[6], d62 = b[6] - b[2], s37 = b[3] + b[7], d73 = b[7] - b[3];
    const ComplexF f15 = timesReal (d15, smallRoot), f73 = timesReal (d73, smallRoot);
    const ComplexF e0 = s04 + s26, e2 = s04 - s26, o0 = s37 + s15, o2 = s37 - s15;
    const ComplexF u = f73 + f15, v = f73 - f15, r = d62 + v, r2 = v - d62, a = d04 + u, c = d04 - u;
    y[0] = e0 + o0;
    y[4] = e0 - o0;
    y[2] = plusITimes<inverse> (e2, o2);
    y[6] = minusITimes<inverse> (e2, o2);
    y[1] = plusITimes<inverse> (a, r);
    y[7] = minusITimes<inverse> (a, r);
    y[3] = plusITimes<inverse> (c, r2);
    y[5] = minusITimes<inverse> (c, r2);
}

/** z times W = c − i·s forward, c + i·s inverse, as vector lanes form it: z·(c, c) plus (forward) or
    minus (inverse) swap(z)·(s, 0 − s), so the unit twiddle (1, 0) has the sine row (+0, +0). */
template <bool inverse>
inline ComplexF smallTwiddled (ComplexF z, float c, float s) noexcept
{
    const float sineIm = 0.0f - s;
    if (inverse)
        return { z.re * c - z.im * s, z.im * c - z.re * sineIm };
    return { z.re * c + z.im * s, z.im * c + z.re * sineIm };
}

/** Which products with the unit twiddle a level forms: eight lanes take column 0 of rows 1 … 3
    through it at 16 and 32 points and row 0 of columns 1 … 3 at 64; four lanes only row 0 of
    column 1. Elsewhere the unit entries are taken unchanged. */
constexpr bool formsUnitProduct (int m, bool eightLanes, int q, int j) noexcept
{
    if (! eightLanes)
        return q == 0 && j == 1;
    return m == 6 ? q == 0 && j >= 1 && j <= 3 : j == 0 && q >= 1;
}

/** Where a scaled member applies its scale. */
enum class SmallScalePoint
{
    results,
    sumsOfTheLastRadix4,
    inputs
};

constexpr SmallScalePoint smallScalePoint (int m, bool eightLanes) noexcept
{
    if (eightLanes)
        return m >= 5 ? SmallScalePoint::inputs : SmallScalePoint::results;
    return m == 4 ? SmallScalePoint::sumsOfTheLastRadix4 : SmallScalePoint::results;
}

template <int m, bool inverse, bool eightLanes, bool scaled>
void smallComplexTransform (const float* src, float* dst, float s) noexcept
{
    constexpr int n = 1 << m;
    constexpr SmallScalePoint point = smallScalePoint (m, eightLanes);
    if constexpr (m == 0 && ! scaled)
    {
        std::memmove (dst, src, 2 * sizeof (float));
        return;
    }
    ComplexF x[n], out[n];
#pragma GCC unroll 64
    for (int j = 0; j < n; ++j)
    {
        x[j] = { src[2 * j], src[2 * j + 1] };
        if (scaled && point == SmallScalePoint::inputs)
            x[j] = timesReal (x[j], s);
    }
    if constexpr (m == 0)
    {
        out[0] = x[0];
    }
    else if constexpr (m == 1)
    {
        out[0] = x[0] + x[1];
        out[1] = x[0] - x[1];
    }
    else if constexpr (m == 2)
    {
        smallRadix4<inverse> (x, out);
    }
    else if constexpr (m == 3)
    {
        ComplexF a0[4], a1[4];
        const ComplexF column0[4] = { x[0], x[2], x[4], x[6] }, column1[4] = { x[1], x[3], x[5], x[7] };
        smallRadix4<inverse> (column0, a0);
        smallRadix4<inverse> (column1, a1);
        const float h = smallRoot;
        const ComplexF a11 = a1[1], a31 = a1[3];
        const ComplexF w[4] = {
            a1[0],
            inverse ? ComplexF { (a11.re - a11.im) * h, (a11.im + a11.re) * h } : ComplexF { (a11.re + a11.im) * h, (a11.im - a11.re) * h },
            inverse ? ComplexF { -a1[2].im, a1[2].re } : ComplexF { a1[2].im, -a1[2].re },
            inverse ? ComplexF { (a31.re + a31.im) * -h, (a31.im - a31.re) * -h } : ComplexF { (a31.re - a31.im) * -h, (a31.im + a31.re) * -h },
        };
        for (int q = 0; q < 4; ++q)
        {
            out[q] = a0[q] + w[q];
            out[q + 4] = a0[q] - w[q];
        }
    }
    else
    {
        // Decimation in frequency: rows q of the first butterflies over inputs n/R apart, the
        // twiddle step, then the last butterflies of each row into their natural places q + R·p.
        constexpr int rows = m == 6 ? 8 : 4, columns = n / rows;
        ComplexF b[rows][columns];
#pragma GCC unroll 8
        for (int j = 0; j < columns; ++j)
        {
            ComplexF in[rows], a[rows];
#pragma GCC unroll 8
            for (int r = 0; r < rows; ++r)
                in[r] = x[j + r * columns];
            if constexpr (rows == 8)
                smallRadix8<inverse> (in, a);
            else
                smallRadix4<inverse> (in, a);
#pragma GCC unroll 8
            for (int q = 0; q < rows; ++q)
            {
                if (q * j != 0 || formsUnitProduct (m, eightLanes, q, j))
                    b[q][j] = smallTwiddled<inverse> (a[q], cosOfTurn (q * j, n), sinOfTurn (q * j, n));
                else
                    b[q][j] = a[q];
            }
        }
#pragma GCC unroll 8
        for (int q = 0; q < rows; ++q)
        {
            ComplexF y[columns];
            if constexpr (columns == 8)
                smallRadix8<inverse> (b[q], y);
            else if constexpr (scaled && point == SmallScalePoint::sumsOfTheLastRadix4)
                smallRadix4<inverse, true> (b[q], y, s);
            else
                smallRadix4<inverse> (b[q], y);
#pragma GCC unroll 8
            for (int p = 0; p < columns; ++p)
                out[q + rows * p] = y[p];
        }
    }
#pragma GCC unroll 64
    for (int j = 0; j < n; ++j)
    {
        const ComplexF v = scaled && point == SmallScalePoint::results ? timesReal (out[j], s) : out[j];
        dst[2 * j] = v.re;
        dst[2 * j + 1] = v.im;
    }
}

//==============================================================================
template <int k, bool inverse>
void directMember (const float* src, float* dst) noexcept
{
    directTransform<k, inverse, false> (src, dst, 1.0f);
}

template <int k, bool inverse>
void directScaledMember (const float* src, float* dst, float s) noexcept
{
    directTransform<k, inverse, true> (src, dst, s);
}

template <int m, bool inverse, bool eightLanes>
void complexMember (const float* src, float* dst) noexcept
{
    smallComplexTransform<m, inverse, eightLanes, false> (src, dst, 1.0f);
}

template <int m, bool inverse, bool eightLanes>
void complexScaledMember (const float* src, float* dst, float s) noexcept
{
    smallComplexTransform<m, inverse, eightLanes, true> (src, dst, s);
}

template <bool eightLanes>
constexpr RfftSmallKernel order6Complex (bool inverse) noexcept
{
    if constexpr (eightLanes)
        return inverse ? complexMember<6, true, true> : complexMember<6, false, true>;
    return nullptr;
}

template <bool eightLanes>
constexpr RfftSmallScaledKernel order6ComplexScaled (bool inverse) noexcept
{
    if constexpr (eightLanes)
        return inverse ? complexScaledMember<6, true, true> : complexScaledMember<6, false, true>;
    return nullptr;
}

/** Orders 0 and 1 are the same map in both directions: both halves hold the forward members. */
template <bool inverse, bool eightLanes>
constexpr RfftSmallOrderHalf smallOrderHalf() noexcept
{
    return {
        { directMember<0, false>, directMember<1, false>, directMember<2, inverse>, directMember<3, inverse>, directMember<4, inverse>,
          directMember<5, inverse> },
        { directScaledMember<0, false>, directScaledMember<1, false>, directScaledMember<2, inverse>, directScaledMember<3, inverse>,
          directScaledMember<4, inverse>, directScaledMember<5, inverse> },
        { complexMember<0, false, eightLanes>, complexMember<1, false, eightLanes>, complexMember<2, inverse, eightLanes>,
          complexMember<3, inverse, eightLanes>, complexMember<4, inverse, eightLanes>, complexMember<5, inverse, eightLanes>,
          order6Complex<eightLanes> (inverse) },
        { complexScaledMember<0, false, eightLanes>, complexScaledMember<1, false, eightLanes>, complexScaledMember<2, inverse, eightLanes>,
          complexScaledMember<3, inverse, eightLanes>, complexScaledMember<4, inverse, eightLanes>, complexScaledMember<5, inverse, eightLanes>,
          order6ComplexScaled<eightLanes> (inverse) },
    };
}

template <bool eightLanes>
constexpr RfftSmallOrderTable smallOrderTable() noexcept
{
    return { eightLanes ? 7 : 6, smallOrderHalf<false, eightLanes>(), smallOrderHalf<true, eightLanes>() };
}
} // namespace
