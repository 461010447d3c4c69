/*
 * Computes a real FFT in place by treating n floats as n/2 complex values. Forward runs the
 * complex transform and then separates the spectrum in a split step; inverse undoes the split
 * first. Both directions share the tables in the caller's buffers, checked on entry.
 */
#include "dsp/vector/fft/PortableRealFft.h"

#include "dsp/vector/fft/ComplexFftRadix4.h"

#include <cmath>

namespace
{
/** The split table c of nc = n/4 floats: c[0] = cos(π/4), c[h] = c[0]/2 and, for j = 1 to
    h − 1, c[j] = cos(δj)/2 and c[nc − j] = sin(δj)/2, with h = nc/2 and δ = (π/4)/h. */
void buildSplitTable (int nc, float* c) noexcept
{
    if (nc <= 1)
        return;
    const int h = nc / 2;
    const double delta = std::atan (1.0) / h;
    c[0] = static_cast<float> (std::cos (delta * h));
    c[h] = 0.5f * c[0];
    for (int j = 1; j < h; ++j)
    {
        c[j] = static_cast<float> (0.5 * std::cos (delta * j));
        c[nc - j] = static_cast<float> (0.5 * std::sin (delta * j));
    }
}

void ensureTables (int n, int* area, float* table) noexcept
{
    if (area[0] == n / 4)
        return;
    const int m = n / 2;
    buildComplexFftTwiddles (m, table);
    // The split table starts right after the stage twiddles; realFft derives the same offset, so
    // both must change together.
    buildSplitTable (n / 4, table + complexFftTwiddleFloats (m));
    area[0] = n / 4;
    area[1] = n / 4;
}

/** Pairs bin j with bin n/2 − j of the half-size complex result. */
template <bool forward>
void splitStep (int n, float* a, const float* c) noexcept
{
    const int m = n / 2;
    const int nc = n / 4;
    for (int j = 2, kk = 1; j < m; j += 2, ++kk)
    {
        const int k = n - j;
        // Halved sines are read from the table's far end, halved cosines from its start: n = 8
        // gives wkr = 0.5 − 0.354 = 0.146 and wki = 0.354.
        const float wkr = 0.5f - c[nc - kk];
        const float wki = c[kk];
        const float xr = a[j] - a[k];
        const float xi = a[j + 1] + a[k + 1];
        const float yr = wkr * xr - wki * xi;
        const float yi = wkr * xi + wki * xr;
        a[j] -= yr;
        a[k] += yr;
        if (forward)
        {
            a[j + 1] = yi - a[j + 1];
            a[k + 1] = yi - a[k + 1];
        }
        else
        {
            a[j + 1] -= yi;
            a[k + 1] -= yi;
        }
    }
}

void conjugateAll (float* a, int m) noexcept
{
    for (int i = 1; i < 2 * m; i += 2)
        a[i] = -a[i];
}
} // namespace

int realFftBitReversalInts (int n) noexcept
{
    return 2 + static_cast<int> (std::sqrt (static_cast<double> (n / 2)));
}

int realFftTwiddleFloats (int n) noexcept
{
    return 5 * n / 4 + 1;
}

void realFft (int n, int isgn, float* a, int* bitReversalArea, float* twiddleTable) noexcept
{
    ensureTables (n, bitReversalArea, twiddleTable);
    const int m = n / 2;
    const float* twiddles = twiddleTable;
    const float* splitTable = twiddleTable + complexFftTwiddleFloats (m);

    if (isgn >= 0)
    {
        bitReverseComplex (a, m);
        complexFftPlus (a, m, twiddles);
        splitStep<true> (n, a, splitTable);
        const float difference = a[0] - a[1];
        a[0] += a[1];
        a[1] = difference;
        // The split loop stops short of the middle bin, n/4, so that bin is conjugated here.
        a[m + 1] = -a[m + 1];
    }
    else
    {
        a[m + 1] = -a[m + 1];
        // Recovers the sums of the even and odd samples, the latter negated: DC 10 and Nyquist −2
        // become 4 and −6.
        a[1] = 0.5f * (a[0] - a[1]);
        a[0] -= a[1];
        a[1] = -a[1];
        splitStep<false> (n, a, splitTable);
        a[m + 1] = -a[m + 1];
        bitReverseComplex (a, m);
        complexFftPlus (a, m, twiddles);
        // The split left conjugated values, so conjugating the output too makes the
        // positive-exponent transform act as the inverse.
        conjugateAll (a, m);
    }
}
