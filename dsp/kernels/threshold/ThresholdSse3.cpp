/*
 * Applies a lane-wise rule to each float of an array without branching on the element values. The
 * kernels broadcast their parameters and pass the rule as a callable to one shared loop, which
 * brings the destination to a boundary, runs whole blocks with the loads and stores the addresses
 * allow, and finishes in shrinking steps. Each position is read before it is written and no rule
 * looks at neighbours, so src and dst may be the same array.
 */
#include "dsp/kernels/threshold/ThresholdKernels.h"

#include <emmintrin.h>

#include <cstdint>

// One code for every set: the SSE4, SSE2 and AVX sets include this file, so each compiles it with
// its own instructions (VEX-encoded under AVX) in its own namespace.
namespace VENDRIL_KERNEL_SET
{
namespace
{
std::uintptr_t address (const void* p)
{
    return reinterpret_cast<std::uintptr_t> (p);
}

/** `count` (1, 2 or 4) elements through one 4-lane register; lanes beyond the count hold 0 and are
    not stored. */
template <int count, typename VectorOp>
void step (const float* src, float* dst, VectorOp op)
{
    // The integer loads and stores touch exactly 4 or 8 bytes, so nothing past the end of either
    // array is read or written.
    if constexpr (count == 4)
        _mm_storeu_ps (dst, op (_mm_loadu_ps (src)));
    else if constexpr (count == 2)
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (dst), _mm_castps_si128 (op (_mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (src))))));
    else
        _mm_storeu_si32 (dst, _mm_castps_si128 (op (_mm_castsi128_ps (_mm_loadu_si32 (src)))));
}

// Advances src and dst through their references and returns the remainder, which is less than
// block. block must be a multiple of 4.
template <int block, bool sourceAligned, bool destinationAligned, typename VectorOp>
int blocks (const float*& src, float*& dst, int n, VectorOp op)
{
    for (; n >= block; n -= block, src += block, dst += block)
#pragma GCC unroll 4
        for (int k = 0; k < block; k += 4)
        {
            const __m128i* from = reinterpret_cast<const __m128i*> (src + k);
            const __m128 x = _mm_castsi128_ps (sourceAligned ? _mm_load_si128 (from) : _mm_loadu_si128 (from));
            if constexpr (destinationAligned)
                _mm_store_ps (dst + k, op (x));
            else
                _mm_storeu_ps (dst + k, op (x));
        }
    return n;
}

/** The aligned-destination loop shape over blocks of `block` floats. */
template <int block, typename VectorOp>
void alignedDestinationLoop (const float* src, float* dst, int n, VectorOp op)
{
    // The count is tested only after a step, hence n ≥ 1. A destination at 4 modulo 16 takes three
    // single steps.
    while ((address (dst) & 12) != 0)
    {
        step<1> (src++, dst++, op);
        if (--n == 0)
            return;
    }
    // The source is tested only now because the head moved it along with the destination.
    if ((address (dst) & 15) != 0)
        n = blocks<block, false, false> (src, dst, n, op);
    else if ((address (src) & 15) != 0)
        n = blocks<block, false, true> (src, dst, n, op);
    else
        n = blocks<block, true, true> (src, dst, n, op);

    // Up to 15 elements remain after blocks of 16, and 15 go as 8, 4, 2 and 1; blocks of 8 leave
    // at most 7.
    if constexpr (block == 16)
        if (n >= 8)
            step<4> (src, dst, op), step<4> (src + 4, dst + 4, op), src += 8, dst += 8, n -= 8;
    if (n >= 4)
        step<4> (src, dst, op), src += 4, dst += 4, n -= 4;
    if (n >= 2)
        step<2> (src, dst, op), src += 2, dst += 2, n -= 2;
    if (n >= 1)
        step<1> (src, dst, op);
}
} // namespace

void kernThresholdLtValF32 (const float* src, float* dst, int n, const float* level, const float* value) noexcept
{
    // Both parameters are read before the first store, so writes to dst cannot alter them midway.
    const __m128 l = _mm_set1_ps (*level), v = _mm_set1_ps (*value);
    alignedDestinationLoop<8> (src, dst, n, [l, v] (__m128 x) {
        // With level 2 and value 0, 1 becomes 0 and 2 stays. The comparison is false for a NaN,
        // which therefore takes the value.
        const __m128 keep = _mm_cmple_ps (l, x);
        return _mm_or_ps (_mm_and_ps (keep, x), _mm_andnot_ps (keep, v));
    });
}

#if ! defined(__AVX__)
void kernThresholdGtValF32 (const float* src, float* dst, int n, const float* level, const float* value) noexcept
{
    const __m128 l = _mm_set1_ps (*level), v = _mm_set1_ps (*value);
    alignedDestinationLoop<8> (src, dst, n, [l, v] (__m128 x) {
        // With level 2 and value 9, 2 stays and 3 becomes 9.
        const __m128 replace = _mm_cmplt_ps (l, x);
        return _mm_or_ps (_mm_and_ps (replace, v), _mm_andnot_ps (replace, x));
    });
}

void kernAbsF32 (const float* src, float* dst, int n) noexcept
{
    // Clears only bit 31: −0 becomes +0 and a NaN keeps its payload.
    const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7FFFFFFF));
    alignedDestinationLoop<16> (src, dst, n, [magnitude] (__m128 x) { return _mm_and_ps (x, magnitude); });
}
#endif
} // namespace VENDRIL_KERNEL_SET
