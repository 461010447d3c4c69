#include "dsp/kernels/spectral/SpectralKernels.h"

#include "dsp/kernels/FloatBits.h"
#include "dsp/kernels/UnalignedFloat.h"

#include <emmintrin.h>

#include <cmath>
#include <cstdint>

// One code for every set: the SSE4, SSE2 and AVX sets include this file.
namespace VENDRIL_KERNEL_SET
{
namespace
{
constexpr std::uint32_t signBit = 0x80000000u;
constexpr std::uint32_t halfPiBits = 0x3FC90FDB;
constexpr std::uint32_t piBits = 0x40490FDB;
constexpr std::uint32_t quarterPiBits = 0x3F490FDB;
constexpr std::uint32_t threeQuarterPiBits = 0x4016CBE4;
__m128 select (__m128 mask, __m128 whereSet, __m128 elsewhere)
{
    return _mm_or_ps (_mm_and_ps (mask, whereSet), _mm_andnot_ps (mask, elsewhere));
}

/** The phase of an element whose real part is zero, infinite or NaN, or whose imaginary part is
    infinite or NaN; a NaN result is the NaN part with its sign cleared. */
float specialPhase (float re, float im)
{
    const std::uint32_t sign = bitsOfFloat (im) & signBit;
    if (re != re)
        return floatOfBits (bitsOfFloat (re) & ~signBit);
    if (im != im)
        return floatOfBits (bitsOfFloat (im) & ~signBit);
    const bool imInfinite = (bitsOfFloat (im) & ~signBit) == 0x7F800000u;
    if (re == 0.0f)
        return im == 0.0f ? 0.0f : floatOfBits (halfPiBits | sign);
    if ((bitsOfFloat (re) & ~signBit) != 0x7F800000u)
        return floatOfBits (halfPiBits | sign);
    if (re > 0.0f)
        return imInfinite ? floatOfBits (quarterPiBits | sign) : 0.0f;
    return floatOfBits ((imInfinite ? threeQuarterPiBits : piBits) | sign);
}

/** Four phases of the parts in re and im. t = |im|/|re| is reduced to
    [0, 1] through atan t = π/2 − atan(1/t), atan u ≈ u·P(u²)/Q(u²), then placed in its quadrant.
    The three quotients are true divisions, not the reciprocal estimate with a Newton step: the
    estimate differs between processor makers (on AMD processors the refined reciprocals put a phase
    1.7 ulp off, past the kernel's bound), while a division is rounded alike everywhere and needs no
    exceptions for subnormal or huge real parts. A ratio that overflows to ∞ gives π/2. */
__m128 phasesOfParts (__m128 re, __m128 im)
{
    const __m128 one = _mm_set1_ps (1.0f), infinity = _mm_set1_ps (HUGE_VALF);
    const __m128 magnitude = splatBits (~signBit);

    const __m128 negative = _mm_cmplt_ps (re, _mm_setzero_ps());
    __m128 a = _mm_and_ps (re, magnitude);
    const __m128 zero = _mm_cmpeq_ps (a, _mm_setzero_ps());
    a = select (zero, one, a);
    const __m128 b = _mm_and_ps (im, magnitude);
    const __m128 special = _mm_or_ps (zero, _mm_or_ps (_mm_cmpnlt_ps (a, infinity), _mm_cmpnlt_ps (b, infinity)));

    const __m128 t = _mm_div_ps (b, a);
    const __m128 above = _mm_cmpgt_ps (t, one);
    const __m128 u = _mm_movemask_ps (above) == 0 ? t : select (above, _mm_div_ps (one, select (above, t, one)), t);
    const __m128 w = _mm_mul_ps (u, u);
    __m128 p = _mm_add_ps (_mm_mul_ps (splatBits (0x3C0C443B), w), splatBits (0x3E8F9E4B));
    p = _mm_add_ps (_mm_mul_ps (p, w), splatBits (0x3F8F63D4));
    p = _mm_add_ps (_mm_mul_ps (p, w), one);
    __m128 q = _mm_add_ps (_mm_mul_ps (splatBits (0x3D48C6AB), w), splatBits (0x3F10A5DF));
    q = _mm_add_ps (_mm_mul_ps (q, w), splatBits (0x3FBA0E7D));
    q = _mm_add_ps (_mm_mul_ps (q, w), one);
    const __m128 y = _mm_div_ps (_mm_mul_ps (u, p), q);

    const __m128 halfPi = splatBits (halfPiBits);
    __m128 r = select (above, _mm_sub_ps (halfPi, y), y);
    r = select (_mm_cmpeq_ps (t, infinity), halfPi, r);
    r = select (negative, _mm_sub_ps (splatBits (piBits), r), r);
    r = _mm_or_ps (r, _mm_and_ps (im, splatBits (signBit)));

    if (const int lanes = _mm_movemask_ps (special); lanes != 0)
    {
        alignas (16) float res[4], ims[4], results[4];
        _mm_store_ps (res, re);
        _mm_store_ps (ims, im);
        _mm_store_ps (results, r);
        for (int lane = 0; lane < 4; ++lane)
            if ((lanes >> lane) & 1)
                results[lane] = specialPhase (res[lane], ims[lane]);
        r = _mm_load_ps (results);
    }
    return r;
}

/** Four phases of the pairs in lo (pairs 0, 1) and hi (pairs 2, 3). */
__m128 phases (__m128 lo, __m128 hi)
{
    return phasesOfParts (_mm_shuffle_ps (lo, hi, _MM_SHUFFLE (2, 0, 2, 0)), _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (3, 1, 3, 1)));
}

/** Estimates of ∞, NaN parts and tiny quotients raise flags that the results do not carry. */
void clearEstimateFlags()
{
    if (const unsigned csr = _mm_getcsr(); (csr & 0x11) != 0)
        _mm_setcsr (csr & 0xFFEEu);
}
} // namespace

void kernPhaseC32 (const float* src, float* dst, int n) noexcept
{
    for (; n >= 4; n -= 4, src += 8, dst += 4)
        _mm_storeu_ps (dst, phases (_mm_loadu_ps (src), _mm_loadu_ps (src + 4)));
    if (n > 0)
    {
        // The last 1 to 3 pairs in a scratch group whose other pairs hold (1, 1).
        const UnalignedFloat* from = src;
        alignas (16) float pairs[8] = { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
        for (int k = 0; k < 2 * n; ++k)
            pairs[k] = from[k];
        alignas (16) float results[4];
        _mm_store_ps (results, phases (_mm_load_ps (pairs), _mm_load_ps (pairs + 4)));
        UnalignedFloat* to = dst;
        for (int k = 0; k < n; ++k)
            to[k] = results[k];
    }
    clearEstimateFlags();
}

void kernPhaseSplitF32 (const float* re, const float* im, float* dst, int n) noexcept
{
    for (; n >= 4; n -= 4, re += 4, im += 4, dst += 4)
        _mm_storeu_ps (dst, phasesOfParts (_mm_loadu_ps (re), _mm_loadu_ps (im)));
    if (n > 0)
    {
        // The last 1 to 3 elements in scratch groups whose other lanes hold 1.
        const UnalignedFloat *fromRe = re, *fromIm = im;
        alignas (16) float res[4] = { 1.0f, 1.0f, 1.0f, 1.0f }, ims[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
        for (int k = 0; k < n; ++k)
            res[k] = fromRe[k], ims[k] = fromIm[k];
        alignas (16) float results[4];
        _mm_store_ps (results, phasesOfParts (_mm_load_ps (res), _mm_load_ps (ims)));
        UnalignedFloat* to = dst;
        for (int k = 0; k < n; ++k)
            to[k] = results[k];
    }
    clearEstimateFlags();
}
} // namespace VENDRIL_KERNEL_SET
