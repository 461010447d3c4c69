#include "dsp/kernels/transcendental/TranscendentalKernels.h"

#include "dsp/kernels/FloatBits.h"
#include "dsp/kernels/UnalignedFloat.h"

#include <emmintrin.h>

#include <cstdint>

// One code for every set: the SSE4, SSE2 and AVX sets include this file, so each compiles the same
// instruction sequence (VEX-encoded under AVX) in its own namespace and all give the same bits.
namespace VENDRIL_KERNEL_SET
{
namespace
{
std::uintptr_t address (const void* p)
{
    return reinterpret_cast<std::uintptr_t> (p);
}

/** Loads `count` (1 to 4) floats from any address; lanes beyond the count repeat the last one. */
__m128 loadPartial (const float* src, int count)
{
    const UnalignedFloat* from = src;
    alignas (16) float lanes[4];
    for (int k = 0; k < 4; ++k)
        lanes[k] = from[k < count ? k : count - 1];
    return _mm_load_ps (lanes);
}

void storePartial (float* dst, __m128 v, int count)
{
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, v);
    UnalignedFloat* to = dst;
    for (int k = 0; k < count; ++k)
        to[k] = lanes[k];
}

// ---- Exponential ----------------------------------------------------------------------------

constexpr std::uint32_t expLowerLimit = 0xC2AEAC4A; // −87.3365021, ln 2^−126: results +0 at or below
constexpr std::int32_t expPadeLimit = 0x42AE3333; // 87.0999985: above it 2^k alone would overflow
constexpr std::int32_t expOverflowLimit = 0x42B17218; // 88.7228394: e^x overflows above it
constexpr std::uint32_t positiveQuietNan = 0x7FC00000;

/** y·N ≈ e^r and k of x = k·ln 2 + r: the [3/3] Padé approximant N/D of e^r with the reciprocal
    estimate of D refined by one Newton step. x·log2 e + 1.5·2^23 rounds to the integer k in the
    current rounding mode and leaves k in the low 16 bits of its pattern; ln 2 is split into a
    short high part, whose product with k is exact, and a correction, so |r| ≤ 0.3466. */
[[gnu::always_inline]] inline __m128 expMantissa (__m128 x, __m128i& k)
{
    const __m128 shifter = splatBits (0x4B400000);
    const __m128 t = _mm_add_ps (_mm_mul_ps (x, splatBits (0x3FB8AA3B)), shifter);
    const __m128 kf = _mm_sub_ps (t, shifter);
    k = _mm_srai_epi32 (_mm_slli_epi32 (_mm_castps_si128 (t), 16), 16);
    const __m128 r = _mm_add_ps (_mm_add_ps (x, _mm_mul_ps (kf, splatBits (0xBF318000))), _mm_mul_ps (kf, splatBits (0x395E8083)));
    const __m128 z = _mm_add_ps (_mm_mul_ps (r, r), _mm_set1_ps (10.0f));
    const __m128 p = _mm_mul_ps (_mm_add_ps (z, _mm_set1_ps (50.0f)), r);
    const __m128 q = _mm_mul_ps (z, _mm_set1_ps (12.0f));
    const __m128 numerator = _mm_add_ps (p, q);
    const __m128 denominator = _mm_sub_ps (q, p);
    __m128 y = _mm_rcp_ps (denominator);
    y = _mm_mul_ps (y, _mm_sub_ps (_mm_set1_ps (2.0f), _mm_mul_ps (denominator, y)));
    return _mm_mul_ps (y, numerator);
}

/** 2^k for −126 ≤ k ≤ 127, formed in the exponent field. */
__m128 powerOfTwo (__m128i k)
{
    return _mm_castsi128_ps (_mm_add_epi32 (_mm_slli_epi32 (k, 23), _mm_set1_epi32 (0x3F800000)));
}

/** `count` (1 to 4) exponentials. A step with a lane beyond a limit writes lane by lane: at or
    below the lower limit +0; between the Padé limit and the overflow limit, where k reaches 128,
    2^k applied as 2^(k−1) and 2 so the finite result is not lost; above it +∞, or 0x7FC00000 for a
    positive quiet NaN. The lanes' inputs are held in a register, so in-place use is safe. */
void expStep (const float* src, float* dst, int count)
{
    const __m128 x = count == 4 ? _mm_loadu_ps (src) : loadPartial (src, count);
    __m128i k;
    const __m128 mantissa = expMantissa (x, k);
    const __m128 result = _mm_mul_ps (mantissa, powerOfTwo (k));
    const __m128 beyond = _mm_or_ps (_mm_cmple_ps (x, splatBits (expLowerLimit)),
                                     _mm_castsi128_ps (_mm_cmpgt_epi32 (_mm_castps_si128 (x), _mm_set1_epi32 (expPadeLimit))));
    if (_mm_movemask_ps (beyond) == 0)
    {
        if (count == 4)
            _mm_storeu_ps (dst, result);
        else
            storePartial (dst, result, count);
        return;
    }
    const __m128 twoSteps = _mm_mul_ps (_mm_mul_ps (mantissa, powerOfTwo (_mm_sub_epi32 (k, _mm_set1_epi32 (1)))), _mm_set1_ps (2.0f));
    alignas (16) float in[4], plain[4], scaledTwice[4];
    _mm_store_ps (in, x);
    _mm_store_ps (plain, result);
    _mm_store_ps (scaledTwice, twoSteps);
    UnalignedFloat* to = dst;
    for (int lane = 0; lane < count; ++lane)
    {
        const std::uint32_t bits = bitsOfFloat (in[lane]);
        const auto signedBits = static_cast<std::int32_t> (bits);
        if (in[lane] <= floatOfBits (expLowerLimit))
            to[lane] = 0.0f;
        else if (signedBits > expOverflowLimit)
            to[lane] = floatOfBits ((bits & positiveQuietNan) == positiveQuietNan ? positiveQuietNan : 0x7F800000u);
        else if (signedBits > expPadeLimit)
            to[lane] = scaledTwice[lane];
        else
            to[lane] = plain[lane];
    }
}

// ---- Logarithm ------------------------------------------------------------------------------

/** Every e in this window belongs to a positive normal number. Zeros and subnormals give −127 and
    −126, infinities and NaNs 128 and 129, negative numbers −127 and below or 129 and above; the
    normal numbers just outside (2^−126 times a mantissa below √2, and the largest ones) take the
    per-element way to the same computed value. Numbers far from 1 thus stay on the fast path,
    such as the tiny floors that clamp a spectrum's zeros before its logarithm. */
constexpr int lnWindowLow = -125;
constexpr int lnWindowHigh = 127;

/** x = f·2^e with f in [√2/2, √2) for positive normal x: the exponent field less 126, lowered by
    one (and f doubled) when the mantissa lies below √2. Zeros, negatives, subnormals, infinities
    and NaNs give an e outside lnWindowLow…lnWindowHigh and go the per-element way. */
[[gnu::always_inline]] inline void lnDecompose (__m128i bits, __m128i& e, __m128& f)
{
    e = _mm_srai_epi32 (_mm_sub_epi32 (_mm_and_si128 (bits, _mm_set1_epi32 (static_cast<int> (0xFF800000))), _mm_set1_epi32 (0x3F000000)), 23);
    const __m128i m = _mm_and_si128 (bits, _mm_set1_epi32 (0x007FFFFF));
    const __m128i belowRootTwo = _mm_cmplt_epi32 (m, _mm_set1_epi32 (0x003504F2));
    e = _mm_add_epi32 (e, belowRootTwo);
    f = _mm_castsi128_ps (_mm_or_si128 (m, _mm_or_si128 (_mm_set1_epi32 (0x3F000000), _mm_and_si128 (belowRootTwo, _mm_set1_epi32 (0x00800000)))));
}

/** s = (f − 1)/(f + 1), with a division of its own for every group. */
[[gnu::always_inline]] inline __m128 lnReduced (__m128 f)
{
    const __m128 one = _mm_set1_ps (1.0f);
    return _mm_div_ps (_mm_sub_ps (f, one), _mm_add_ps (f, one));
}

/** ln x = 2·atanh s + e·ln 2 with s = (f − 1)/(f + 1): s times a degree-4 polynomial in s². */
[[gnu::always_inline]] inline __m128 lnFromParts (__m128 s, __m128i e)
{
    const __m128 z = _mm_mul_ps (s, s);
    __m128 poly = _mm_add_ps (_mm_mul_ps (splatBits (0x3E7353DA), z), splatBits (0x3E920CCA));
    poly = _mm_add_ps (_mm_mul_ps (poly, z), splatBits (0x3ECCCD95));
    poly = _mm_add_ps (_mm_mul_ps (poly, z), splatBits (0x3F2AAAAA));
    poly = _mm_add_ps (_mm_mul_ps (poly, z), _mm_set1_ps (2.0f));
    return _mm_add_ps (_mm_mul_ps (s, poly), _mm_mul_ps (_mm_cvtepi32_ps (e), splatBits (0x3F317218)));
}

/** A positive subnormal as (1 + fraction)·2^(p − 149), p the position of its leading bit, found
    with integer operations so that a denormals-are-zero mode cannot turn it into zero. */
float lnOfSubnormal (std::uint32_t bits)
{
    const int leading = 31 - __builtin_clz (bits);
    const std::uint32_t unit = 0x3F800000u | ((bits << (23 - leading)) & 0x007FFFFFu);
    __m128i e;
    __m128 f;
    lnDecompose (_mm_set1_epi32 (static_cast<int> (unit)), e, f);
    e = _mm_add_epi32 (e, _mm_set1_epi32 (leading - 149));
    return _mm_cvtss_f32 (lnFromParts (lnReduced (f), e));
}

/** The result of an element outside the exponent window; flags keep the first zero or negative. */
float lnSpecial (std::uint32_t bits, float computed, int& flags)
{
    if (bits == 0)
    {
        flags = flags != 0 ? flags : lnFlagZero;
        return floatOfBits (0xFF800000u);
    }
    if ((bits & 0x80000000u) != 0)
    {
        flags = flags != 0 ? flags : lnFlagNegative;
        return floatOfBits (0xFFC00000u);
    }
    if ((bits & positiveQuietNan) == positiveQuietNan)
        return floatOfBits (bits);
    if (bits == 0x7F800000u)
        return floatOfBits (bits);
    if (bits < 0x00800000u)
        return lnOfSubnormal (bits);
    return computed;
}

bool outsideWindow (__m128i e)
{
    const __m128i outside = _mm_or_si128 (_mm_cmplt_epi32 (e, _mm_set1_epi32 (lnWindowLow)), _mm_cmpgt_epi32 (e, _mm_set1_epi32 (lnWindowHigh)));
    return _mm_movemask_epi8 (outside) != 0;
}

/** Writes four computed results, lane by lane through lnSpecial when a lane is outside the window. */
void lnStore (float* data, __m128 result, __m128i e, __m128i bits, int count, int& flags)
{
    if (! outsideWindow (e))
    {
        if (count == 4)
            _mm_storeu_ps (data, result);
        else
            storePartial (data, result, count);
        return;
    }
    alignas (16) float computed[4];
    alignas (16) std::uint32_t inputs[4];
    _mm_store_ps (computed, result);
    _mm_store_si128 (reinterpret_cast<__m128i*> (inputs), bits);
    UnalignedFloat* to = data;
    for (int lane = 0; lane < count; ++lane)
        to[lane] = lnSpecial (inputs[lane], computed[lane], flags);
}

/** `count` (1 to 4) logarithms with a division of their own. */
void lnStep (float* data, int count, int& flags)
{
    const __m128i bits = _mm_castps_si128 (count == 4 ? _mm_loadu_ps (data) : loadPartial (data, count));
    __m128i e;
    __m128 f;
    lnDecompose (bits, e, f);
    lnStore (data, lnFromParts (lnReduced (f), e), e, bits, count, flags);
}

void lnSteps (float* data, int n, int& flags)
{
    for (; n >= 4; n -= 4, data += 4)
        lnStep (data, 4, flags);
    if (n > 0)
        lnStep (data, n, flags);
}

/** Blocks of eight at a 16-byte aligned address. Pass 1 stores each block's exponents and reduced
    arguments in the work area; pass 2 reads them back in address order, so the flags follow the
    elements. Each group divides for itself, as a single step does: a division shared by the two
    groups, w = 1/((f1 + 1)·(f2 + 1)) and s1 = (f1 − 1)·(f2 + 1)·w, adds three roundings to s and
    takes the result to 4.7 ulp, while separate divisions cost no more here (the divider is
    pipelined and the polynomial dominates). So both paths give the same bits. */
void lnBlocks (float* data, int blocks, void* work, int& flags)
{
    auto* area = static_cast<__m128i*> (work);
    for (int b = 0; b < blocks; ++b)
    {
        __m128i e1, e2;
        __m128 f1, f2;
        lnDecompose (_mm_load_si128 (reinterpret_cast<const __m128i*> (data + 8 * b)), e1, f1);
        lnDecompose (_mm_load_si128 (reinterpret_cast<const __m128i*> (data + 8 * b + 4)), e2, f2);
        _mm_store_si128 (area + 4 * b, e1);
        _mm_store_si128 (area + 4 * b + 1, e2);
        _mm_store_si128 (area + 4 * b + 2, _mm_castps_si128 (lnReduced (f1)));
        _mm_store_si128 (area + 4 * b + 3, _mm_castps_si128 (lnReduced (f2)));
    }
    for (int b = 0; b < blocks; ++b)
    {
        float* block = data + 8 * b;
        const __m128i e1 = _mm_load_si128 (area + 4 * b), e2 = _mm_load_si128 (area + 4 * b + 1);
        const __m128 r1 = lnFromParts (_mm_castsi128_ps (_mm_load_si128 (area + 4 * b + 2)), e1);
        const __m128 r2 = lnFromParts (_mm_castsi128_ps (_mm_load_si128 (area + 4 * b + 3)), e2);
        const __m128i packed = _mm_packs_epi32 (e1, e2);
        const __m128i outside = _mm_or_si128 (_mm_cmplt_epi16 (packed, _mm_set1_epi16 (lnWindowLow)), _mm_cmpgt_epi16 (packed, _mm_set1_epi16 (lnWindowHigh)));
        if (_mm_movemask_epi8 (outside) == 0)
        {
            _mm_store_ps (block, r1);
            _mm_store_ps (block + 4, r2);
            continue;
        }
        const __m128i bits1 = _mm_load_si128 (reinterpret_cast<const __m128i*> (block));
        const __m128i bits2 = _mm_load_si128 (reinterpret_cast<const __m128i*> (block + 4));
        lnStore (block, r1, e1, bits1, 4, flags);
        lnStore (block + 4, r2, e2, bits2, 4, flags);
    }
}
} // namespace

void kernExpF32 (const float* src, float* dst, int n) noexcept
{
    for (; n >= 4; n -= 4, src += 4, dst += 4)
        expStep (src, dst, 4);
    if (n > 0)
        expStep (src, dst, n);
    // The Padé step raises overflow, underflow and invalid flags for lanes whose results are
    // replaced; the exponential hides them all.
    if (const unsigned csr = _mm_getcsr(); (csr & 0x1F) != 0)
        _mm_setcsr (csr & ~0x1Fu);
}

int kernLnF32 (float* data, int n, void* work) noexcept
{
    int flags = 0;
    if (n >= 32 && (address (data) & 3) == 0)
    {
        const int head = static_cast<int> (((16 - (address (data) & 15)) & 15) / 4);
        if (head > 0)
            lnStep (data, head, flags);
        data += head, n -= head;
        lnBlocks (data, n / 8, work, flags);
        data += n & ~7, n &= 7;
    }
    lnSteps (data, n, flags);
    return flags;
}
} // namespace VENDRIL_KERNEL_SET
