#include "dsp/kernels/sets/AnalysisEntries.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/kernels/FloatBits.h"
#include "dsp/kernels/KernelLimits.h"
#include "dsp/kernels/SinCos.h"

#include <immintrin.h>

// The AVX set's sine and cosine, eight elements at a time. Its fast path reduces by π, not π/2:
// one odd polynomial serves the sine of r in [−π/2, π/2] and, shifted by a quarter turn, the
// cosine; a group with a large or non-finite lane runs every lane through the accurate path.
namespace VENDRIL_KERNEL_SET
{
namespace
{
constexpr int group = 8;

/** sin r for r in [−π/2, π/2]: r + r³·P(r²), about 1 ulp of float. */
[[gnu::always_inline]] inline __m256d oddPolynomial (__m256d r)
{
    const __m256d r2 = _mm256_mul_pd (r, r);
    __m256d p = _mm256_add_pd (_mm256_set1_pd (-0.00019809602902257352), _mm256_mul_pd (r2, _mm256_set1_pd (0.000002605780638722852)));
    p = _mm256_add_pd (_mm256_set1_pd (0.00833306624608569), _mm256_mul_pd (r2, p));
    p = _mm256_add_pd (_mm256_set1_pd (-0.1666665955042783), _mm256_mul_pd (r2, p));
    const __m256d sine = _mm256_add_pd (r, _mm256_mul_pd (_mm256_mul_pd (r2, r), p));
    // sin r has the sign of r on the whole range; r = −0 would otherwise give +0.
    const __m256d sign = _mm256_set1_pd (-0.0);
    return _mm256_or_pd (_mm256_andnot_pd (sign, sine), _mm256_and_pd (sign, r));
}

/** Sine and cosine of four floats (converted to double), with their half-turn counts q. */
[[gnu::always_inline]] inline void fastPathOfFour (__m128 x, __m128 q, __m128& sine, __m128& cosine)
{
    const __m256d xd = _mm256_cvtps_pd (x), qd = _mm256_cvtps_pd (q);
    // π in two parts; q times the first is exact for every q the fast path meets.
    const __m256d r = _mm256_sub_pd (_mm256_sub_pd (xd, _mm256_mul_pd (qd, _mm256_set1_pd (3.1415926535846666))),
                                     _mm256_mul_pd (qd, _mm256_set1_pd (5.126688303189038e-12)));
    // cos r = −sin (r − π/2) for r ≥ 0 and sin (r + π/2) for r < 0, which the odd polynomial
    // gives as −sin (|r| − π/2) for both, with no comparison.
    const __m256d sign = _mm256_set1_pd (-0.0);
    const __m256d shifted = _mm256_sub_pd (_mm256_andnot_pd (sign, r), _mm256_set1_pd (1.5707963267948966));
    sine = _mm256_cvtpd_ps (oddPolynomial (r));
    cosine = _mm256_cvtpd_ps (_mm256_xor_pd (oddPolynomial (shifted), sign));
}

/** Eight sines and cosines on the fast path; both change sign where q is odd. */
void fastPathOfEight (const float* in, float* sinOut, float* cosOut)
{
    const __m256 x = _mm256_loadu_ps (in);
    const __m256 shift = _mm256_set1_ps (12582912.0f); // 1.5 · 2^23: rounds to an integer
    const __m256 q = _mm256_sub_ps (_mm256_add_ps (_mm256_mul_ps (x, _mm256_set1_ps (0.31830987f)), shift), shift);

    __m128 sLow, cLow, sHigh, cHigh;
    fastPathOfFour (_mm256_castps256_ps128 (x), _mm256_castps256_ps128 (q), sLow, cLow);
    fastPathOfFour (_mm256_extractf128_ps (x, 1), _mm256_extractf128_ps (q, 1), sHigh, cHigh);

    // The lowest bit of the integer q moved to the sign bit; AVX has no 256-bit integer shifts.
    const __m128i qLow = _mm_cvttps_epi32 (_mm256_castps256_ps128 (q));
    const __m128i qHigh = _mm_cvttps_epi32 (_mm256_extractf128_ps (q, 1));
    const __m128 signLow = _mm_castsi128_ps (_mm_slli_epi32 (qLow, 31));
    const __m128 signHigh = _mm_castsi128_ps (_mm_slli_epi32 (qHigh, 31));
    const __m256 sign = _mm256_insertf128_ps (_mm256_castps128_ps256 (signLow), signHigh, 1);
    const __m256 s = _mm256_insertf128_ps (_mm256_castps128_ps256 (sLow), sHigh, 1);
    const __m256 c = _mm256_insertf128_ps (_mm256_castps128_ps256 (cLow), cHigh, 1);
    _mm256_storeu_ps (sinOut, _mm256_xor_ps (s, sign));
    _mm256_storeu_ps (cosOut, _mm256_xor_ps (c, sign));
}

/** True when a lane is beyond the fast-path limit, infinite or NaN. */
bool needsAccuratePath (const float* in)
{
    const __m256 magnitude = _mm256_and_ps (_mm256_loadu_ps (in), _mm256_castsi256_ps (_mm256_set1_epi32 (0x7FFFFFFF)));
    // NaN compares unordered, so "not ≤ the limit" catches it with the large lanes.
    const __m256 beyond = _mm256_cmp_ps (magnitude, _mm256_set1_ps (KernelLimits::sinCosFastPathLimit), _CMP_NLE_UQ);
    return _mm256_movemask_ps (beyond) != 0;
}

/** One group of eight: the fast path, or the accurate path for every lane. */
int sinCosOfEight (const float* x, float* s, float* c)
{
    if (! needsAccuratePath (x))
    {
        fastPathOfEight (x, s, c);
        return KernelStatus::ok;
    }
    // The lanes are copied first: s or c may be x itself.
    float lanes[group];
    _mm256_storeu_ps (lanes, _mm256_loadu_ps (x));
    int status = KernelStatus::ok;
    for (int k = 0; k < group; ++k)
        if (sinCosAccuratePath (lanes[k], s[k], c[k]) != KernelStatus::ok)
            status = KernelStatus::infiniteSinCosInput;
    return status;
}
} // namespace

int kernSinCosF32Checked (const float* in, float* sinOut, float* cosOut, int n) noexcept
{
    // This entry alone tests the count before the pointers.
    if (n < 1)
        return KernelStatus::badCount;
    if (in == nullptr || sinOut == nullptr || cosOut == nullptr)
        return KernelStatus::nullPointer;

    // Each group is loaded before its results are stored, as the outputs may be the input.
    int status = KernelStatus::ok;
    int i = 0;
    for (; i + group <= n; i += group)
        if (sinCosOfEight (in + i, sinOut + i, cosOut + i) != KernelStatus::ok)
            status = KernelStatus::infiniteSinCosInput;
    if (i < n)
    {
        // The last group is padded with zeros.
        float x[group] = {}, s[group], c[group];
        for (int k = 0; i + k < n; ++k)
            x[k] = in[i + k];
        if (sinCosOfEight (x, s, c) != KernelStatus::ok)
            status = KernelStatus::infiniteSinCosInput;
        for (int k = 0; i + k < n; ++k)
        {
            sinOut[i + k] = s[k];
            cosOut[i + k] = c[k];
        }
    }
    return status;
}
} // namespace VENDRIL_KERNEL_SET
