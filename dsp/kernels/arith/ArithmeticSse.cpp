/*
 * Updates float arrays in place with SSE: adds, subtracts or multiplies by a second array or a
 * constant, accumulates products, and clears. Each arithmetic kernel hands a scalar and a vector
 * form of one operation to a shared loop template, which picks its path from the count and the
 * addresses. The checked entries test their arguments first and return a status; most then call an
 * unchecked kernel, while the product entry runs its own loop. Shortcuts for special constants sit
 * in the checked entries, so the kernels do the full arithmetic for any value.
 */
#include "dsp/kernels/arith/SseArithmetic.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/kernels/KernelLimits.h"
#include "dsp/kernels/UnalignedFloat.h"
#include "dsp/kernels/memory/FloatByteCount.h"
#include "dsp/kernels/memory/SseZeroBytes.h"
#include "dsp/kernels/sets/ArgumentCheck.h"

#include <emmintrin.h>

#include <cstdint>

namespace kernSse
{
namespace
{
std::uintptr_t address (const void* p)
{
    return reinterpret_cast<std::uintptr_t> (p);
}

/** Floats from dst up to its next 16-byte boundary (dst float-aligned). */
int headToBoundary (const float* dst)
{
    // An address ending in 0x4 gives 4 - 1 = 3 floats; the outer % 4 turns the 4 of an address
    // already on the boundary into 0.
    return static_cast<int> ((4 - (address (dst) / 4) % 4) % 4);
}

__m128 load (const float* p, bool aligned)
{
    // `aligned` is a promise by the caller: _mm_load_ps faults on an address that is not a
    // multiple of 16.
    return aligned ? _mm_load_ps (p) : _mm_loadu_ps (p);
}

/** The SSE loop shape for dst[i] = op(dst[i], src[i]): scalar below 11 elements; unaligned blocks
    of 8 for a destination off a 4-byte boundary; else a scalar head to the destination's 16-byte
    boundary and aligned blocks of 8. Each block prefetches the source 64 bytes ahead. */
template <typename ScalarOp, typename VectorOp>
void binaryLoop (const float* src, float* dst, int n, ScalarOp scalar, VectorOp vector)
{
    UnalignedFloat* d = dst;
    const UnalignedFloat* s = src;
    int i = 0;
    // The head takes at most 3 elements, so 11 leave at least one block of 8 and the head loop
    // cannot run past n.
    if (n >= KernelLimits::sseScalarBelow)
    {
        // This tests for 4-byte alignment only. Once the head has run, dst + i is on a 16-byte
        // boundary, which is what lets the same flag select aligned loads and stores below.
        const bool destinationAligned = (address (dst) & 3) == 0;
        if (destinationAligned)
            for (const int head = headToBoundary (dst); i < head; ++i)
                d[i] = scalar (d[i], s[i]);
        // Tested after the head, at the address where the blocks start; a block advances 32 bytes,
        // so the answer holds for all of them.
        const bool sourceAligned = destinationAligned && (address (src + i) & 15) == 0;
        // With n = 29 and a head of 3, 26 & ~7 = 24, so the blocks end at 27 and two elements are
        // left for the tail.
        for (const int end = i + ((n - i) & ~7); i < end; i += 8)
        {
            // Near the end this address lies past the array, which is harmless because a prefetch
            // never faults.
            _mm_prefetch (reinterpret_cast<const char*> (src + i + 16), _MM_HINT_T0);
            const __m128 a = vector (load (dst + i, destinationAligned), load (src + i, sourceAligned));
            const __m128 b = vector (load (dst + i + 4, destinationAligned), load (src + i + 4, sourceAligned));
            if (destinationAligned)
                _mm_store_ps (dst + i, a), _mm_store_ps (dst + i + 4, b);
            else
                _mm_storeu_ps (dst + i, a), _mm_storeu_ps (dst + i + 4, b);
        }
    }
    // Also handles the whole array when the count is too small for blocks.
    for (; i < n; ++i)
        d[i] = scalar (d[i], s[i]);
}

/** The SSE loop shape for dst[i] = op(dst[i], value); above 262144 block elements each block
    prefetches the destination `prefetchBytes` ahead without polluting the caches. */
template <int prefetchBytes, typename ScalarOp, typename VectorOp>
void constantLoop (float value, float* dst, int n, ScalarOp scalar, VectorOp vector)
{
    UnalignedFloat* d = dst;
    int i = 0;
    if (n >= KernelLimits::sseScalarBelow)
    {
        const bool destinationAligned = (address (dst) & 3) == 0;
        if (destinationAligned)
            for (const int head = headToBoundary (dst); i < head; ++i)
                d[i] = scalar (d[i], value);
        const int end = i + ((n - i) & ~7);
        // Counts only the elements that go through blocks, without head and tail.
        const bool prefetch = end - i > KernelLimits::sseNonTemporalPrefetchElements;
        const __m128 v = _mm_set1_ps (value);
        for (; i < end; i += 8)
        {
            // The cast comes before the addition so that the distance counts bytes: 32 reaches the
            // next block, 64 the one after it.
            if (prefetch)
                _mm_prefetch (reinterpret_cast<const char*> (dst + i) + prefetchBytes, _MM_HINT_NTA);
            const __m128 a = vector (load (dst + i, destinationAligned), v);
            const __m128 b = vector (load (dst + i + 4, destinationAligned), v);
            if (destinationAligned)
                _mm_store_ps (dst + i, a), _mm_store_ps (dst + i + 4, b);
            else
                _mm_storeu_ps (dst + i, a), _mm_storeu_ps (dst + i + 4, b);
        }
    }
    for (; i < n; ++i)
        d[i] = scalar (d[i], value);
}

// Each scalar operation must match its vector twin, because the addresses decide which elements go
// through which. The loops pass the destination first, which matters for minus: dst 5 and src 2
// give 3.
const auto plus = [] (float a, float b) { return a + b; };
const auto minus = [] (float a, float b) { return a - b; };
const auto times = [] (float a, float b) { return a * b; };
const auto vectorPlus = [] (__m128 a, __m128 b) { return _mm_add_ps (a, b); };
const auto vectorMinus = [] (__m128 a, __m128 b) { return _mm_sub_ps (a, b); };
const auto vectorTimes = [] (__m128 a, __m128 b) { return _mm_mul_ps (a, b); };

// The kernel runs only after the checks pass, so a rejected call leaves dst untouched.
template <void (*kernel) (const float*, float*, int) noexcept>
int checkedBinary (const float* src, float* dst, int n)
{
    if (const int status = checkArguments (src, dst, n); status != KernelStatus::ok)
        return status;
    kernel (src, dst, n);
    return KernelStatus::ok;
}
} // namespace

void kernAddF32 (const float* src, float* dst, int n) noexcept
{
    binaryLoop (src, dst, n, plus, vectorPlus);
}

void kernSubF32 (const float* src, float* dst, int n) noexcept
{
    binaryLoop (src, dst, n, minus, vectorMinus);
}

void kernMulF32 (const float* src, float* dst, int n) noexcept
{
    binaryLoop (src, dst, n, times, vectorTimes);
}

void kernAddConstF32 (float value, float* dst, int n) noexcept
{
    constantLoop<32> (value, dst, n, plus, vectorPlus);
}

void kernScaleF32 (float factor, float* dst, int n) noexcept
{
    constantLoop<64> (factor, dst, n, times, vectorTimes);
}

int kernZeroBytesChecked (void* block, int n) noexcept
{
    if (const int status = checkArguments (block, n); status != KernelStatus::ok)
        return status;
    kernZeroBytes (block, n);
    return KernelStatus::ok;
}

int kernZeroF32Checked (float* v, int n) noexcept
{
    if (const int status = checkArguments (v, n); status != KernelStatus::ok)
        return status;
    // The count is in floats but kernZeroBytes takes bytes as an int: 2^29 floats would need 2^31
    // bytes, one more than an int holds, and the negative result reports that.
    const int bytes = floatByteCount (n);
    if (bytes < 0)
        return KernelStatus::badCount;
    kernZeroBytes (v, bytes);
    return KernelStatus::ok;
}

int kernAddConstF32Checked (float c, float* v, int n) noexcept
{
    if (const int status = checkArguments (v, n); status != KernelStatus::ok)
        return status;
    // Skipping both zeros leaves a −0 element as it is. A NaN constant compares unequal to 0 and
    // is added.
    if (c != 0.0f)
        kernAddConstF32 (c, v, n);
    return KernelStatus::ok;
}

int kernScaleF32Checked (float c, float* v, int n) noexcept
{
    if (const int status = checkArguments (v, n); status != KernelStatus::ok)
        return status;
    // Clearing differs from multiplying by zero: infinite and NaN elements become 0 as well. This
    // path can also return badCount for a count too large to clear. A NaN factor fails this test,
    // passes the next and is multiplied in.
    if (c == 0.0f)
        return kernZeroF32Checked (v, n);
    if (c != 1.0f)
        kernScaleF32 (c, v, n);
    return KernelStatus::ok;
}

int kernAddF32Checked (const float* src, float* dst, int n) noexcept
{
    return checkedBinary<kernAddF32> (src, dst, n);
}

int kernSubF32Checked (const float* src, float* dst, int n) noexcept
{
    return checkedBinary<kernSubF32> (src, dst, n);
}

int kernMulF32Checked (const float* src, float* dst, int n) noexcept
{
    return checkedBinary<kernMulF32> (src, dst, n);
}

int kernAddProductF32Checked (const float* a, const float* b, float* dst, int n) noexcept
{
    if (const int status = checkArguments (a, b, dst, n); status != KernelStatus::ok)
        return status;

    // The product is rounded before the sum, in the vector lanes and the scalar steps alike.
    UnalignedFloat* d = dst;
    const UnalignedFloat *ua = a, *ub = b;
    int i = 0;
    const int head = headToBoundary (dst);
    // The head is meaningful only for a float-aligned dst. Requiring head + 8 elements guarantees
    // one full block; otherwise the last loop does everything.
    if ((address (dst) & 3) == 0 && n >= head + 8)
    {
        for (; i < head; ++i)
            d[i] += ua[i] * ub[i];
        // Only b's alignment is tested; a is loaded unaligned in every block.
        const bool bAligned = (address (b + i) & 15) == 0;
        // With n = 30 and a head of 2, 28 % 8 = 4, so the blocks cover elements 2 to 25 and the
        // tail does the last four.
        for (const int end = n - (n - head) % 8; i < end; i += 8)
            for (int k = 0; k < 8; k += 4)
            {
                const __m128 product = _mm_mul_ps (_mm_loadu_ps (a + i + k), load (b + i + k, bAligned));
                _mm_store_ps (dst + i + k, _mm_add_ps (_mm_load_ps (dst + i + k), product));
            }
    }
    for (; i < n; ++i)
        d[i] += ua[i] * ub[i];
    return KernelStatus::ok;
}
} // namespace kernSse
