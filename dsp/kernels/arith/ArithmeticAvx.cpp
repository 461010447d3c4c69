/*
 * Does element-wise float arithmetic in place with AVX. Apart from the multiply-add, the entry
 * points validate their arguments and then give a shared loop two versions of one operation, for a
 * single element and for eight lanes; the loop picks between them by the destination's address and
 * the count. The multiply-add has a loop of its own, which handles partial vectors with lane masks
 * instead of single elements and takes prefetch distances from its caller. Sources may lie at any
 * address, since they are read with unaligned loads.
 */
#include "dsp/kernels/UnalignedFloat.h"
#include "dsp/kernels/arith/AvxArithmetic.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/kernels/KernelLimits.h"
#include "dsp/kernels/memory/AvxMemoryKernels.h"
#include "dsp/kernels/sets/ArgumentCheck.h"

#include <immintrin.h>

#include <cstdint>
#include <cstring>

namespace kernAvx
{
namespace
{
std::uintptr_t address (const void* p)
{
    return reinterpret_cast<std::uintptr_t> (p);
}

/** The AVX loop shape over n elements of dst: scalar (i) for single elements, block (i) for
    8 elements at dst + i on a 32-byte boundary. */
template <typename Scalar, typename Block>
void avxLoop (const float* dst, int n, Scalar scalar, Block block)
{
    const int misalignment = static_cast<int> (address (dst) & 31);
    // Elements before the next 32-byte boundary: 20 bytes past one gives (32 − 20) / 4 = 3.
    const int head = misalignment > 0 ? (32 - misalignment) / 4 : 0;
    int i = 0;
    // Steps of 4 bytes never reach a 32-byte boundary from an address that is not a multiple of 4,
    // so such arrays run entirely through scalar, as do arrays with fewer than 16 elements after
    // the head.
    if (misalignment % 4 == 0 && n >= head + 16)
    {
        for (; i < head; ++i)
            scalar (i);
        // Stops where fewer than 16 elements remain. With n = 40 and head = 3, 37 % 16 = 5 and end
        // = 35: blocks cover 3 to 34 and the scalar loop below takes 35 to 39.
        for (const int end = n - (n - head) % 16; i < end; i += 16)
            block (i), block (i + 8);
    }
    for (; i < n; ++i)
        scalar (i);
}

/** Eight source floats read as two unaligned 16-byte halves. */
__m256 loadSource (const float* p)
{
    return _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (p)), _mm_loadu_ps (p + 4), 1);
}

template <typename ScalarOp, typename VectorOp>
int binaryEntry (const float* src, float* dst, int n, ScalarOp op, VectorOp vectorOp)
{
    if (const int status = checkArguments (src, dst, n); status != KernelStatus::ok)
        return status;
    // The single-element steps go through UnalignedFloat because they also serve misaligned
    // arrays. The blocks use aligned loads and stores on dst, which fault off a 32-byte boundary
    // and rely on avxLoop to keep it.
    UnalignedFloat* d = dst;
    const UnalignedFloat* s = src;
    avxLoop (
        dst, n, [&] (int i) { d[i] = op (d[i], s[i]); },
        [&] (int i) { _mm256_store_ps (dst + i, vectorOp (_mm256_load_ps (dst + i), loadSource (src + i))); });
    return KernelStatus::ok;
}

// Applies op with the same constant to every element of v. The arguments must already be
// validated, as nothing is checked here.
template <typename ScalarOp, typename VectorOp>
void constantLoop (float c, float* v, int n, ScalarOp op, VectorOp vectorOp)
{
    const __m256 vc = _mm256_set1_ps (c);
    UnalignedFloat* u = v;
    avxLoop (
        v, n, [&] (int i) { u[i] = op (u[i], c); },
        [&] (int i) { _mm256_store_ps (v + i, vectorOp (_mm256_load_ps (v + i), vc)); });
}

/** The mask of the first k lanes is the eight entries from laneMasks + 8 − k. */
alignas (32) constexpr std::int32_t laneMasks[16] = { -1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0 };

__m256i firstLanes (int count)
{
    // For count 3 the load starts at entry 5 and yields three lanes of −1 and five of 0. The count
    // has to stay within 0 to 8, or the load leaves the table.
    return _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (laneMasks + 8 - count));
}

/** dst[0..count) += a · b with lanes from count on neither read nor written. */
void addProductMasked (const float* a, const float* b, float* dst, int count)
{
    const __m256i mask = firstLanes (count);
    const __m256 product = _mm256_mul_ps (_mm256_maskload_ps (a, mask), _mm256_maskload_ps (b, mask));
    _mm256_maskstore_ps (dst, mask, _mm256_add_ps (_mm256_maskload_ps (dst, mask), product));
}

void addProduct8 (const float* a, const float* b, float* dst)
{
    const __m256 product = _mm256_mul_ps (_mm256_loadu_ps (a), _mm256_loadu_ps (b));
    _mm256_storeu_ps (dst, _mm256_add_ps (_mm256_loadu_ps (dst), product));
}

void prefetch (const float* p, int distance)
{
    // The distance is in bytes, hence the cast: 256 reaches 64 floats ahead. It may point past the
    // end of the array, since a prefetch does not fault.
    _mm_prefetch (reinterpret_cast<const char*> (p) + distance, _MM_HINT_T0);
}
} // namespace

int kernAddF32Checked (const float* src, float* dst, int n) noexcept
{
    return binaryEntry (
        src, dst, n, [] (float d, float s) { return d + s; }, [] (__m256 d, __m256 s) { return _mm256_add_ps (d, s); });
}

int kernSubF32Checked (const float* src, float* dst, int n) noexcept
{
    // The destination is the left operand: dst becomes dst − src.
    return binaryEntry (
        src, dst, n, [] (float d, float s) { return d - s; }, [] (__m256 d, __m256 s) { return _mm256_sub_ps (d, s); });
}

int kernMulF32Checked (const float* src, float* dst, int n) noexcept
{
    return binaryEntry (
        src, dst, n, [] (float d, float s) { return d * s; }, [] (__m256 d, __m256 s) { return _mm256_mul_ps (d, s); });
}

int kernAddConstF32Checked (float c, float* v, int n) noexcept
{
    if (const int status = checkArguments (v, n); status != KernelStatus::ok)
        return status;
    // Adding zero of either sign is skipped, so the array is not touched and a −0 element stays
    // −0, where −0 + 0 would give +0. A NaN constant compares unequal and is added.
    if (c != 0.0f)
        constantLoop (
            c, v, n, [] (float x, float k) { return x + k; }, [] (__m256 x, __m256 k) { return _mm256_add_ps (x, k); });
    return KernelStatus::ok;
}

int kernScaleF32Checked (float c, float* v, int n) noexcept
{
    if (const int status = checkArguments (v, n); status != KernelStatus::ok)
        return status;
    // Takes the zero fill instead of multiplying, because infinities and NaNs times 0 would give
    // NaN and negative elements would give −0. A factor of −0 comes here too.
    if (c == 0.0f)
        return kernZeroF32Checked (v, n);
    if (c != 1.0f)
        constantLoop (
            c, v, n, [] (float x, float k) { return x * k; }, [] (__m256 x, __m256 k) { return _mm256_mul_ps (x, k); });
    return KernelStatus::ok;
}

int kernAbsF32Checked (float* v, int n) noexcept
{
    if (const int status = checkArguments (v, n); status != KernelStatus::ok)
        return status;
    // Clears the sign bit and nothing else, so −0 becomes 0 and a NaN stays a NaN.
    const __m256 magnitude = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7FFFFFFF));
    avxLoop (
        v, n, [v] (int i) {
            // Copies the bytes because v + i need not be aligned for a float or an integer here.
            std::uint32_t bits;
            std::memcpy (&bits, v + i, 4);
            bits &= 0x7FFFFFFFu;
            std::memcpy (v + i, &bits, 4); },
        [v, magnitude] (int i) { _mm256_store_ps (v + i, _mm256_and_ps (_mm256_load_ps (v + i), magnitude)); });
    return KernelStatus::ok;
}

int kernThresholdGtF32Checked (float* v, int n, float level, float value) noexcept
{
    if (const int status = checkArguments (v, n); status != KernelStatus::ok)
        return status;
    const __m256 l = _mm256_set1_ps (level), replacement = _mm256_set1_ps (value);
    UnalignedFloat* u = v;
    // The comparison is strict and false when either side is NaN, so elements equal to the level
    // and NaNs stay as they are, in agreement with the vector compare.
    avxLoop (
        v, n, [=] (int i) { if (level < u[i]) u[i] = value; },
        [=] (int i) {
            // Ordered compare: a NaN is never above the level, so its lane is not stored.
            const __m256 above = _mm256_cmp_ps (_mm256_load_ps (v + i), l, _CMP_GT_OQ);
            _mm256_maskstore_ps (v + i, _mm256_castps_si256 (above), replacement); });
    return KernelStatus::ok;
}

void kernAddProductF32 (const float* a, const float* b, float* dst, int n) noexcept
{
    // 12·n bytes in 64 bits: in 32 bits the product wraps for n > 178956970.
    const int distance = 12 * std::int64_t (n) > KernelLimits::addProductPrefetchBytes ? KernelLimits::addProductPrefetchDistance : 0;
    // The limit falls between n = 2730 (32760 bytes, distance 0, no prefetching) and n = 2731
    // (32772 bytes).
    kernAddProductLoopF32 (a, b, dst, n, distance, distance, distance);
}

// Brings dst to a 64-byte boundary, then works through 32 or 16 elements at a time, then 8, then a
// masked rest. Distances are in bytes; a zero for a or for dst turns all prefetching off, the one
// for b included. Arguments are not checked, and n must not be negative.
void kernAddProductLoopF32 (const float* a, const float* b, float* dst, int n, int distanceA, int distanceB, int distanceDst) noexcept
{
    // Looks at address bits 2 to 5 only, the whole floats past a 64-byte boundary. The lowest two
    // bits cannot be corrected by float steps, and addProduct8 uses unaligned accesses.
    if ((address (dst) & 60) != 0)
    {
        // 20 bytes past the boundary gives 16 − 5 = 11 elements: one full vector and a masked one
        // of 3. A shorter array ends here, and the loops below find n = 0.
        const int toBoundary = 16 - static_cast<int> ((address (dst) / 4) % 16);
        const int head = toBoundary < n ? toBoundary : n;
        if (head >= 8)
            addProduct8 (a, b, dst);
        // The head is at most 15, so this is 8 exactly when the full vector above ran.
        const int full = head & 8;
        if (head % 8 != 0)
            addProductMasked (a + full, b + full, dst + full, head % 8);
        a += head, b += head, dst += head, n -= head;
    }

    int i = 0;
    const bool prefetching = distanceA != 0 && distanceDst != 0;
    const bool sourcesAligned = ((address (a) | address (b)) & 31) == 0;
    if (! sourcesAligned || ! prefetching)
    {
        // Each pass covers 128 bytes per array, two 64-byte cache lines, hence two prefetches for
        // each. Comparing n − i avoids the overflow that i + 32 could reach near the largest int.
        for (; n - i >= 32; i += 32)
        {
            if (prefetching)
            {
                prefetch (a + i, distanceA), prefetch (a + i, distanceA + 64);
                prefetch (b + i, distanceB), prefetch (b + i, distanceB + 64);
                prefetch (dst + i, distanceDst), prefetch (dst + i, distanceDst + 64);
            }
            for (int k = 0; k < 32; k += 8)
                addProduct8 (a + i + k, b + i + k, dst + i + k);
        }
        // At most 31 elements are left, taken by size: 29 goes as 16, 8 and a masked 5.
        if (n - i >= 16)
            addProduct8 (a + i, b + i, dst + i), addProduct8 (a + i + 8, b + i + 8, dst + i + 8), i += 16;
    }
    else
        for (; n - i >= 16; i += 16)
        {
            // One prefetch per array suffices, as a pass of 16 floats covers 64 bytes.
            prefetch (a + i, distanceA), prefetch (b + i, distanceB), prefetch (dst + i, distanceDst);
            addProduct8 (a + i, b + i, dst + i), addProduct8 (a + i + 8, b + i + 8, dst + i + 8);
        }
    if (n - i >= 8)
        addProduct8 (a + i, b + i, dst + i), i += 8;
    // Between 1 and 7 elements remain, and the mask keeps the accesses from going past the end of
    // the arrays.
    if (n - i > 0)
        addProductMasked (a + i, b + i, dst + i, n - i);
}

int kernAddProductF32Checked (const float* a, const float* b, float* dst, int n) noexcept
{
    if (const int status = checkArguments (a, b, dst, n); status != KernelStatus::ok)
        return status;
    kernAddProductF32 (a, b, dst, n);
    return KernelStatus::ok;
}
} // namespace kernAvx
