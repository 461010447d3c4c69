#include "dsp/vector/fft/ComplexFftRadix4.h"

#include "dsp/kernels/MathConstants.h"

#include <cmath>
#include <utility>

namespace
{
int countTrailingZeros (unsigned value) noexcept
{
    return __builtin_ctz (value);
}

bool hasOddOrder (int m) noexcept
{
    int order = 0;
    while ((1 << order) < m)
        ++order;
    return (order & 1) != 0;
}

/** The span of the first radix-4 stage: 2 after a radix-2 stage, else 1. */
int firstRadix4Span (int m) noexcept
{
    return hasOddOrder (m) ? 2 : 1;
}

void radix2Stage (float* a, int m) noexcept
{
    for (int i = 0; i < 2 * m; i += 4)
    {
        const float r0 = a[i], i0 = a[i + 1], r1 = a[i + 2], i1 = a[i + 3];
        a[i] = r0 + r1;
        a[i + 1] = i0 + i1;
        a[i + 2] = r0 - r1;
        a[i + 3] = i0 - i1;
    }
}

/** One radix-4 butterfly over the complex values p0[j], p1[j], p2[j], p3[j], where b, c and d
    (the values of p1, p2 and p3) are already multiplied by their twiddles:
    X[j] = t0 + t2, X[j + l] = t1 + i·t3, X[j + 2l] = t0 − t2, X[j + 3l] = t1 − i·t3, with
    t0,1 = a ± b and t2,3 = c ± d. */
inline void butterfly (float* p0, float* p1, float* p2, float* p3, float br, float bi, float cr, float ci,
                       float dr, float di) noexcept
{
    const float t0r = p0[0] + br, t0i = p0[1] + bi;
    const float t1r = p0[0] - br, t1i = p0[1] - bi;
    const float t2r = cr + dr, t2i = ci + di;
    const float t3r = cr - dr, t3i = ci - di;

    p0[0] = t0r + t2r;
    p0[1] = t0i + t2i;
    p2[0] = t0r - t2r;
    p2[1] = t0i - t2i;
    p1[0] = t1r - t3i;
    p1[1] = t1i + t3r;
    p3[0] = t1r + t3i;
    p3[1] = t1i - t3r;
}

/** Combines four bit-reversed sub-transforms of span l (blocks A, B, C, D holding the samples
    4q, 4q + 2, 4q + 1 and 4q + 3) into one transform of 4l. With W = e^(+2πi/4l), B[j] is
    multiplied by W^2j, C[j] by W^j and D[j] by W^3j before the butterfly. */
void radix4Stage (float* a, int m, int l, const float* twiddles) noexcept
{
    for (int base = 0; base < m; base += 4 * l)
    {
        float* p0 = a + 2 * base;
        float* p1 = p0 + 2 * l;
        float* p2 = p1 + 2 * l;
        float* p3 = p2 + 2 * l;

        butterfly (p0, p1, p2, p3, p1[0], p1[1], p2[0], p2[1], p3[0], p3[1]);

        const float* w = twiddles;
        for (int j = 1; j < l; ++j, w += 6)
        {
            float* q0 = p0 + 2 * j;
            float* q1 = p1 + 2 * j;
            float* q2 = p2 + 2 * j;
            float* q3 = p3 + 2 * j;
            const float br = w[2] * q1[0] - w[3] * q1[1], bi = w[2] * q1[1] + w[3] * q1[0];
            const float cr = w[0] * q2[0] - w[1] * q2[1], ci = w[0] * q2[1] + w[1] * q2[0];
            const float dr = w[4] * q3[0] - w[5] * q3[1], di = w[4] * q3[1] + w[5] * q3[0];
            butterfly (q0, q1, q2, q3, br, bi, cr, ci, dr, di);
        }
    }
}
} // namespace

int complexFftTwiddleFloats (int m) noexcept
{
    int floats = 0;
    for (int l = firstRadix4Span (m); l < m; l *= 4)
        floats += 6 * (l - 1);
    return floats;
}

void buildComplexFftTwiddles (int m, float* twiddles) noexcept
{
    for (int l = firstRadix4Span (m); l < m; l *= 4)
    {
        const double step = twoPi<double> / (4.0 * l);
        for (int j = 1; j < l; ++j)
            for (int power = 1; power <= 3; ++power)
            {
                *twiddles++ = static_cast<float> (std::cos (step * power * j));
                *twiddles++ = static_cast<float> (std::sin (step * power * j));
            }
    }
}

void bitReverseComplex (float* a, int m) noexcept
{
    // j runs as i with its bits reversed: incrementing i flips its trailing ones and the zero
    // above them, so j flips the same number of its leading bits.
    for (unsigned i = 0, j = 0; i + 1 < unsigned (m); ++i)
    {
        if (i < j)
        {
            std::swap (a[2 * i], a[2 * j]);
            std::swap (a[2 * i + 1], a[2 * j + 1]);
        }
        const int flipped = countTrailingZeros (i + 1) + 1;
        j ^= unsigned (m) - (unsigned (m) >> flipped);
    }
}

void complexFftPlus (float* a, int m, const float* twiddles) noexcept
{
    if (m < 2)
        return;
    if (hasOddOrder (m))
        radix2Stage (a, m);

    for (int l = firstRadix4Span (m); l < m; l *= 4)
    {
        radix4Stage (a, m, l, twiddles);
        twiddles += 6 * (l - 1);
    }
}
