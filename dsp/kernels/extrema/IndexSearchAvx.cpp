#include "dsp/kernels/extrema/ExtremaKernels.h"

#include "dsp/kernels/AvxLaneMasks.h"
#include "dsp/kernels/UnalignedFloat.h"

#include <immintrin.h>

#include <cstdint>

namespace kernAvx
{
namespace
{
/** Lanes where x replaces the running extremum: strictly beyond it, or the running value is a NaN
    (element 0 was one) and x is not. A NaN x never takes a lane. */
template <bool isMax>
__m256 takes (__m256 x, __m256 best)
{
    const __m256 beyond = _mm256_cmp_ps (x, best, isMax ? _CMP_NLE_UQ : _CMP_NGE_UQ);
    return _mm256_and_ps (beyond, _mm256_cmp_ps (x, x, _CMP_ORD_Q));
}

/** Each lane takes its partner's value and index when the partner's value is beyond its own, or
    equal with a smaller index, or its own value is a NaN and the partner's is not. */
template <bool isMax>
void againstPartners (__m256& best, __m256& index, __m256 partner, __m256 partnerIndex)
{
    const __m256 tie = _mm256_and_ps (_mm256_cmp_ps (partner, best, _CMP_EQ_OQ), _mm256_cmp_ps (partnerIndex, index, _CMP_LT_OQ));
    const __m256 take = _mm256_or_ps (takes<isMax> (partner, best), tie);
    best = _mm256_blendv_ps (best, partner, take);
    index = _mm256_blendv_ps (index, partnerIndex, take);
}

template <bool isMax>
void indexSearch (const float* v, int n, float* value, int* index)
{
    *index = 0;
    __m256 best = _mm256_set1_ps (*static_cast<const UnalignedFloat*> (v));
    __m256 bestIndex = _mm256_setzero_ps();
    __m256 next = _mm256_setr_ps (0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f);
    const auto step = [&] (__m256 x, __m256 lanes) {
        const __m256 take = _mm256_and_ps (takes<isMax> (x, best), lanes);
        best = _mm256_blendv_ps (best, x, take);
        bestIndex = _mm256_blendv_ps (bestIndex, next, take);
    };
    const __m256 all = _mm256_castsi256_ps (_mm256_set1_epi32 (-1));
    const __m256 eight = _mm256_set1_ps (8.0f);

    if (const auto address = reinterpret_cast<std::uintptr_t> (v); (address & 31) != 0)
    {
        const int head = 8 - static_cast<int> ((address / 4) % 8);
        const __m256i mask = firstLanes (head);
        step (_mm256_maskload_ps (v, mask), _mm256_castsi256_ps (mask));
        v += head, n -= head;
        next = _mm256_add_ps (next, _mm256_set1_ps (static_cast<float> (head)));
    }
    for (; n >= 16; n -= 16, v += 16)
    {
        step (_mm256_loadu_ps (v), all);
        next = _mm256_add_ps (next, eight);
        step (_mm256_loadu_ps (v + 8), all);
        next = _mm256_add_ps (next, eight);
    }
    if (n >= 8)
    {
        step (_mm256_loadu_ps (v), all);
        next = _mm256_add_ps (next, eight);
        v += 8, n -= 8;
    }
    if (n > 0)
    {
        const __m256i mask = firstLanes (n);
        step (_mm256_maskload_ps (v, mask), _mm256_castsi256_ps (mask));
    }

    againstPartners<isMax> (best, bestIndex, _mm256_permute2f128_ps (best, best, 1), _mm256_permute2f128_ps (bestIndex, bestIndex, 1));
    againstPartners<isMax> (best, bestIndex, _mm256_permute_ps (best, _MM_SHUFFLE (1, 0, 3, 2)),
                            _mm256_permute_ps (bestIndex, _MM_SHUFFLE (1, 0, 3, 2)));
    againstPartners<isMax> (best, bestIndex, _mm256_permute_ps (best, _MM_SHUFFLE (2, 3, 0, 1)),
                            _mm256_permute_ps (bestIndex, _MM_SHUFFLE (2, 3, 0, 1)));
    *value = _mm256_cvtss_f32 (best);
    *index = _mm_cvttss_si32 (_mm256_castps256_ps128 (bestIndex));
}
} // namespace

void kernMaxIndxF32 (const float* v, int n, float* value, int* index) noexcept
{
    indexSearch<true> (v, n, value, index);
}

void kernMinIndxF32 (const float* v, int n, float* value, int* index) noexcept
{
    indexSearch<false> (v, n, value, index);
}
} // namespace kernAvx
