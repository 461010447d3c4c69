#include "dsp/kernels/sets/AnalysisEntries.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/kernels/FloatBits.h"
#include "dsp/kernels/KernelLimits.h"
#include "dsp/kernels/SinCos.h"
#include "dsp/kernels/sets/ArgumentCheck.h"

#include <emmintrin.h>

// The SSE sets' sine and cosine: SinCosSse4.cpp and SinCosSse2.cpp include this file. The fast
// path is the portable one (dsp/kernels/SinCos.cpp) two doubles at a time, with the same operations
// in the same order, so its results are the portable results bit for bit.
namespace VENDRIL_KERNEL_SET
{
namespace
{
constexpr int group = 8;

/** Sine and cosine of four floats, none of them beyond the fast-path limit. */
void fastPathOfFour (const float* in, float* sinOut, float* cosOut)
{
    const __m128 x = _mm_loadu_ps (in);
    const __m128 shift = _mm_set1_ps (12582912.0f); // 1.5 · 2^23: rounds to an integer
    const __m128 q = _mm_sub_ps (_mm_add_ps (_mm_mul_ps (x, _mm_set1_ps (0.63661975f)), shift), shift);

    __m128 sines[2], cosines[2];
    for (int half = 0; half < 2; ++half)
    {
        const __m128 xHalf = half == 0 ? x : _mm_movehl_ps (x, x);
        const __m128 qHalf = half == 0 ? q : _mm_movehl_ps (q, q);
        const __m128d xd = _mm_cvtps_pd (xHalf), qd = _mm_cvtps_pd (qHalf);
        // π/2 in two parts; q times the first is exact for every quadrant the fast path meets.
        const __m128d r = _mm_sub_pd (_mm_sub_pd (xd, _mm_mul_pd (qd, _mm_set1_pd (1.5707963267923333))),
                                      _mm_mul_pd (qd, _mm_set1_pd (2.563344151594519e-12)));
        const __m128d r2 = _mm_mul_pd (r, r);
        __m128d s = _mm_add_pd (_mm_set1_pd (0.008332160761521766), _mm_mul_pd (r2, _mm_set1_pd (-0.00019515283190447318)));
        s = _mm_add_pd (_mm_set1_pd (-0.16666654612881793), _mm_mul_pd (r2, s));
        s = _mm_mul_pd (r, _mm_add_pd (_mm_set1_pd (1.0), _mm_mul_pd (r2, s)));
        __m128d c = _mm_add_pd (_mm_set1_pd (-0.0013887316254360454), _mm_mul_pd (r2, _mm_set1_pd (0.00002443315705834904)));
        c = _mm_add_pd (_mm_set1_pd (0.04166664568297557), _mm_mul_pd (r2, c));
        c = _mm_add_pd (_mm_set1_pd (-0.5), _mm_mul_pd (r2, c));
        c = _mm_add_pd (_mm_set1_pd (1.0), _mm_mul_pd (r2, c));
        sines[half] = _mm_cvtpd_ps (s);
        cosines[half] = _mm_cvtpd_ps (c);
    }
    const __m128 s = _mm_movelh_ps (sines[0], sines[1]);
    const __m128 c = _mm_movelh_ps (cosines[0], cosines[1]);

    // By quadrant q mod 4 = 0, 1, 2, 3: sin x = s, c, −s, −c and cos x = c, −s, −c, s.
    const __m128i quadrant = _mm_cvttps_epi32 (q);
    const __m128i one = _mm_set1_epi32 (1), two = _mm_set1_epi32 (2);
    const __m128 odd = _mm_castsi128_ps (_mm_cmpeq_epi32 (_mm_and_si128 (quadrant, one), one));
    const __m128 sinSign = _mm_castsi128_ps (_mm_slli_epi32 (_mm_and_si128 (quadrant, two), 30));
    const __m128 cosSign = _mm_castsi128_ps (_mm_slli_epi32 (_mm_and_si128 (_mm_add_epi32 (quadrant, one), two), 30));
    const __m128 sine = _mm_or_ps (_mm_and_ps (odd, c), _mm_andnot_ps (odd, s));
    const __m128 cosine = _mm_or_ps (_mm_and_ps (odd, s), _mm_andnot_ps (odd, c));
    _mm_storeu_ps (sinOut, _mm_xor_ps (sine, sinSign));
    _mm_storeu_ps (cosOut, _mm_xor_ps (cosine, cosSign));
}

/** True when a lane of the eight is beyond the fast-path limit, infinite or NaN (compared on the
    bit patterns of the magnitudes, which order like the values). */
bool needsAccuratePath (const float* in)
{
    const __m128i magnitude = _mm_set1_epi32 (0x7FFFFFFF);
    const __m128i limit = _mm_set1_epi32 (static_cast<int> (bitsOfFloat (KernelLimits::sinCosFastPathLimit)));
    const __m128i low = _mm_and_si128 (_mm_castps_si128 (_mm_loadu_ps (in)), magnitude);
    const __m128i high = _mm_and_si128 (_mm_castps_si128 (_mm_loadu_ps (in + 4)), magnitude);
    return _mm_movemask_epi8 (_mm_or_si128 (_mm_cmpgt_epi32 (low, limit), _mm_cmpgt_epi32 (high, limit))) != 0;
}
} // namespace

int kernSinCosF32Checked (const float* in, float* sinOut, float* cosOut, int n) noexcept
{
    if (const int status = checkArguments (in, sinOut, cosOut, n); status != KernelStatus::ok)
        return status;

    int status = KernelStatus::ok;
    const auto accurate = [&status] (float x, float& s, float& c) {
        if (sinCosAccuratePath (x, s, c) != KernelStatus::ok)
            status = KernelStatus::infiniteSinCosInput;
    };

    int i = 0;
    for (; i + group <= n; i += group)
    {
        if (needsAccuratePath (in + i))
        {
            // Copied first: the outputs may be the input.
            float x[group];
            _mm_storeu_ps (x, _mm_loadu_ps (in + i));
            _mm_storeu_ps (x + 4, _mm_loadu_ps (in + i + 4));
            for (int k = 0; k < group; ++k)
                accurate (x[k], sinOut[i + k], cosOut[i + k]);
        }
        else
        {
            fastPathOfFour (in + i, sinOut + i, cosOut + i);
            fastPathOfFour (in + i + 4, sinOut + i + 4, cosOut + i + 4);
        }
    }
    for (; i < n; ++i)
    {
        const float x = in[i];
        float s, c;
        if ((bitsOfFloat (x) & 0x7FFFFFFFu) <= bitsOfFloat (KernelLimits::sinCosFastPathLimit))
            sinCosFastPath (x, s, c);
        else
            accurate (x, s, c);
        sinOut[i] = s;
        cosOut[i] = c;
    }
    return status;
}
} // namespace VENDRIL_KERNEL_SET
