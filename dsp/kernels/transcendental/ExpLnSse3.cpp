#include "dsp/kernels/transcendental/TranscendentalKernels.h"

#include "dsp/kernels/FloatBits.h"
#include "dsp/kernels/UnalignedFloat.h"

#include <emmintrin.h>
#if defined(__AVX__)
#include <immintrin.h>
#endif

#include <cstdint>

// One code for every set: the SSE4, SSE2 and AVX sets include this file, so each compiles the same
// formulas in its own namespace. The AVX set also runs them eight lanes wide over the body of a
// vector; every operation rounds lane by lane as its four-lane form does, so all sets give the
// same bits.
namespace VENDRIL_KERNEL_SET
{
namespace
{
/** The packed arithmetic of the formulas below, four lanes wide. */
struct Quad
{
    using V = __m128;
    [[gnu::always_inline]] static V add (V a, V b) { return _mm_add_ps (a, b); }
    [[gnu::always_inline]] static V sub (V a, V b) { return _mm_sub_ps (a, b); }
    [[gnu::always_inline]] static V mul (V a, V b) { return _mm_mul_ps (a, b); }
    [[gnu::always_inline]] static V div (V a, V b) { return _mm_div_ps (a, b); }
    [[gnu::always_inline]] static V rcp (V a) { return _mm_rcp_ps (a); }
    [[gnu::always_inline]] static V value (float x) { return _mm_set1_ps (x); }
    [[gnu::always_inline]] static V bits (std::uint32_t b) { return splatBits (b); }
    /** An integral float below 2^31 in magnitude as the bit pattern of that integer. */
    [[gnu::always_inline]] static V asPattern (V integral) { return _mm_castsi128_ps (_mm_cvtps_epi32 (integral)); }
};

#if defined(__AVX__)
/** The same, eight lanes wide. */
struct Octet
{
    using V = __m256;
    [[gnu::always_inline]] static V add (V a, V b) { return _mm256_add_ps (a, b); }
    [[gnu::always_inline]] static V sub (V a, V b) { return _mm256_sub_ps (a, b); }
    [[gnu::always_inline]] static V mul (V a, V b) { return _mm256_mul_ps (a, b); }
    [[gnu::always_inline]] static V div (V a, V b) { return _mm256_div_ps (a, b); }
    [[gnu::always_inline]] static V rcp (V a) { return _mm256_rcp_ps (a); }
    [[gnu::always_inline]] static V value (float x) { return _mm256_set1_ps (x); }
    [[gnu::always_inline]] static V bits (std::uint32_t b) { return _mm256_castsi256_ps (_mm256_set1_epi32 (static_cast<int> (b))); }
    [[gnu::always_inline]] static V asPattern (V integral) { return _mm256_castsi256_ps (_mm256_cvtps_epi32 (integral)); }
};
#endif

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
    current rounding mode, and subtracting 1.5·2^23 again leaves k as a float; ln 2 is split into a
    short high part, whose product with k is exact, and a correction, so |r| ≤ 0.3466. */
template <class O>
[[gnu::always_inline]] inline typename O::V expMantissa (typename O::V x, typename O::V& k)
{
    using V = typename O::V;
    const V shifter = O::bits (0x4B400000);
    k = O::sub (O::add (O::mul (x, O::bits (0x3FB8AA3B)), shifter), shifter);
    const V r = O::add (O::add (x, O::mul (k, O::bits (0xBF318000))), O::mul (k, O::bits (0x395E8083)));
    const V z = O::add (O::mul (r, r), O::value (10.0f));
    const V p = O::mul (O::add (z, O::value (50.0f)), r);
    const V q = O::mul (z, O::value (12.0f));
    const V numerator = O::add (p, q);
    const V denominator = O::sub (q, p);
    V y = O::rcp (denominator);
    y = O::mul (y, O::sub (O::value (2.0f), O::mul (denominator, y)));
    return O::mul (y, numerator);
}

/** 2^k for an integral float k from −126 to 127: (k + 127)·2^23 is exact, and as an integer it is
    the bit pattern of 2^k. */
template <class O>
[[gnu::always_inline]] inline typename O::V powerOfTwo (typename O::V k)
{
    return O::asPattern (O::mul (O::add (k, O::value (127.0f)), O::value (8388608.0f)));
}

/** `count` (1 to 4) exponentials. A step with a lane beyond a limit writes lane by lane: at or
    below the lower limit +0; between the Padé limit and the overflow limit, where k reaches 128,
    2^k applied as 2^(k−1) and 2 so the finite result is not lost; above it +∞, or 0x7FC00000 for a
    positive quiet NaN. The lanes' inputs are held in a register, so in-place use is safe. */
void expStep (const float* src, float* dst, int count)
{
    const __m128 x = count == 4 ? _mm_loadu_ps (src) : loadPartial (src, count);
    __m128 k;
    const __m128 mantissa = expMantissa<Quad> (x, k);
    const __m128 result = _mm_mul_ps (mantissa, powerOfTwo<Quad> (k));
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
    const __m128 twoSteps = _mm_mul_ps (_mm_mul_ps (mantissa, powerOfTwo<Quad> (_mm_sub_ps (k, _mm_set1_ps (1.0f)))), _mm_set1_ps (2.0f));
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

#if defined(__AVX__)
/** Eight exponentials. A block with a lane beyond a limit, or a NaN, runs as two steps of four. */
void expOctet (const float* src, float* dst)
{
    const __m256 x = _mm256_loadu_ps (src);
    __m256 k;
    const __m256 mantissa = expMantissa<Octet> (x, k);
    const __m256 beyond = _mm256_or_ps (_mm256_cmp_ps (x, Octet::bits (expLowerLimit), _CMP_LE_OQ),
                                        _mm256_cmp_ps (x, Octet::bits (static_cast<std::uint32_t> (expPadeLimit)), _CMP_NLE_UQ));
    if (_mm256_movemask_ps (beyond) != 0)
    {
        expStep (src, dst, 4);
        expStep (src + 4, dst + 4, 4);
        return;
    }
    _mm256_storeu_ps (dst, _mm256_mul_ps (mantissa, powerOfTwo<Octet> (k)));
}
#endif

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

#if defined(__AVX__)
/** As lnDecompose, eight lanes wide in float operations (the AVX set has no 256-bit integer
    arithmetic): the exponent field read as an integer converts to float exactly, and the mantissa
    compares with √2 as the float 1.m. e comes out as an integral float. */
[[gnu::always_inline]] inline void lnDecompose (__m256 x, __m256& e, __m256& f)
{
    const __m256 m = _mm256_and_ps (x, Octet::bits (0x007FFFFF));
    const __m256 belowRootTwo = _mm256_cmp_ps (_mm256_or_ps (m, Octet::bits (0x3F800000)), Octet::bits (0x3FB504F2), _CMP_LT_OQ);
    const __m256 field = _mm256_cvtepi32_ps (_mm256_castps_si256 (_mm256_and_ps (x, Octet::bits (0x7F800000))));
    e = _mm256_sub_ps (_mm256_sub_ps (_mm256_mul_ps (field, Octet::value (0x1p-23f)), Octet::value (126.0f)),
                       _mm256_and_ps (belowRootTwo, Octet::value (1.0f)));
    f = _mm256_or_ps (m, _mm256_or_ps (Octet::bits (0x3F000000), _mm256_and_ps (belowRootTwo, Octet::bits (0x00800000))));
}
#endif

/** s = (f − 1)/(f + 1), with a division of its own for every group. */
template <class O>
[[gnu::always_inline]] inline typename O::V lnReduced (typename O::V f)
{
    const typename O::V one = O::value (1.0f);
    return O::div (O::sub (f, one), O::add (f, one));
}

/** ln x = 2·atanh s + e·ln 2 with s = (f − 1)/(f + 1) and e an integral float: s times a degree-4
    polynomial in s². */
template <class O>
[[gnu::always_inline]] inline typename O::V lnFromParts (typename O::V s, typename O::V e)
{
    const typename O::V z = O::mul (s, s);
    typename O::V poly = O::add (O::mul (O::bits (0x3E7353DA), z), O::bits (0x3E920CCA));
    poly = O::add (O::mul (poly, z), O::bits (0x3ECCCD95));
    poly = O::add (O::mul (poly, z), O::bits (0x3F2AAAAA));
    poly = O::add (O::mul (poly, z), O::value (2.0f));
    return O::add (O::mul (s, poly), O::mul (e, O::bits (0x3F317218)));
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
    return _mm_cvtss_f32 (lnFromParts<Quad> (lnReduced<Quad> (f), _mm_cvtepi32_ps (e)));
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

/** Writes `count` computed results over their inputs, each through lnSpecial. */
void lnLaneByLane (float* data, const float* computed, int count, int& flags)
{
    UnalignedFloat* to = data;
    for (int lane = 0; lane < count; ++lane)
        to[lane] = lnSpecial (bitsOfFloat (to[lane]), computed[lane], flags);
}

/** Writes `count` (1 to 4) computed results, lane by lane when a lane is outside the window. */
void lnStore (float* data, __m128 result, __m128i e, int count, int& flags)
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
    _mm_store_ps (computed, result);
    lnLaneByLane (data, computed, count, flags);
}

/** `count` (1 to 4) logarithms with a division of their own. */
void lnStep (float* data, int count, int& flags)
{
    const __m128i bits = _mm_castps_si128 (count == 4 ? _mm_loadu_ps (data) : loadPartial (data, count));
    __m128i e;
    __m128 f;
    lnDecompose (bits, e, f);
    lnStore (data, lnFromParts<Quad> (lnReduced<Quad> (f), _mm_cvtepi32_ps (e)), e, count, flags);
}

void lnSteps (float* data, int n, int& flags)
{
    for (; n >= 4; n -= 4, data += 4)
        lnStep (data, 4, flags);
    if (n > 0)
        lnStep (data, n, flags);
}

#if defined(__AVX__)
/** Blocks of eight at a 16-byte aligned address, eight lanes wide. Pass 1 stores each block's
    exponents (as floats) and reduced arguments in the work area; pass 2 reads them back in address
    order, so the flags follow the elements. A block holding anything but positive normal numbers
    is written lane by lane. */
void lnBlocks (float* data, int blocks, void* work, int& flags)
{
    auto* area = static_cast<float*> (work);
    for (int b = 0; b < blocks; ++b)
    {
        __m256 e, f;
        lnDecompose (_mm256_loadu_ps (data + 8 * b), e, f);
        _mm256_storeu_ps (area + 16 * b, e);
        _mm256_storeu_ps (area + 16 * b + 8, lnReduced<Octet> (f));
    }
    for (int b = 0; b < blocks; ++b)
    {
        float* block = data + 8 * b;
        const __m256 result = lnFromParts<Octet> (_mm256_loadu_ps (area + 16 * b + 8), _mm256_loadu_ps (area + 16 * b));
        const __m256 x = _mm256_loadu_ps (block);
        const __m256 special = _mm256_or_ps (_mm256_cmp_ps (x, Octet::bits (0x00800000), _CMP_NGE_UQ),
                                             _mm256_cmp_ps (x, Octet::bits (0x7F7FFFFF), _CMP_NLE_UQ));
        if (_mm256_movemask_ps (special) == 0)
        {
            _mm256_storeu_ps (block, result);
            continue;
        }
        alignas (32) float computed[8];
        _mm256_store_ps (computed, result);
        lnLaneByLane (block, computed, 8, flags);
    }
}
#else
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
        _mm_store_si128 (area + 4 * b + 2, _mm_castps_si128 (lnReduced<Quad> (f1)));
        _mm_store_si128 (area + 4 * b + 3, _mm_castps_si128 (lnReduced<Quad> (f2)));
    }
    for (int b = 0; b < blocks; ++b)
    {
        float* block = data + 8 * b;
        const __m128i e1 = _mm_load_si128 (area + 4 * b), e2 = _mm_load_si128 (area + 4 * b + 1);
        const __m128 r1 = lnFromParts<Quad> (_mm_castsi128_ps (_mm_load_si128 (area + 4 * b + 2)), _mm_cvtepi32_ps (e1));
        const __m128 r2 = lnFromParts<Quad> (_mm_castsi128_ps (_mm_load_si128 (area + 4 * b + 3)), _mm_cvtepi32_ps (e2));
        const __m128i packed = _mm_packs_epi32 (e1, e2);
        const __m128i outside = _mm_or_si128 (_mm_cmplt_epi16 (packed, _mm_set1_epi16 (lnWindowLow)), _mm_cmpgt_epi16 (packed, _mm_set1_epi16 (lnWindowHigh)));
        if (_mm_movemask_epi8 (outside) == 0)
        {
            _mm_store_ps (block, r1);
            _mm_store_ps (block + 4, r2);
            continue;
        }
        lnStore (block, r1, e1, 4, flags);
        lnStore (block + 4, r2, e2, 4, flags);
    }
}
#endif
} // namespace

void kernExpF32 (const float* src, float* dst, int n) noexcept
{
#if defined(__AVX__)
    for (; n >= 8; n -= 8, src += 8, dst += 8)
        expOctet (src, dst);
#endif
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
