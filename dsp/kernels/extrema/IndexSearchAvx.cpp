#include "dsp/kernels/extrema/ExtremaKernels.h"

#include "dsp/kernels/AvxLaneMasks.h"
#include "dsp/kernels/UnalignedFloat.h"

#include <immintrin.h>

#include <cmath>
#include <cstdint>

namespace kernAvx
{
namespace
{
/** x where the mask is set, else y. By logical operations: GCC turns a blend of a mask it can see
    into a sign test, which AVX (without 256-bit integer shifts) runs lane by lane in scalar code. */
[[gnu::always_inline]] inline __m256 select (__m256 mask, __m256 x, __m256 y)
{
    return _mm256_or_ps (_mm256_and_ps (mask, x), _mm256_andnot_ps (mask, y));
}

/** Lanes where x goes strictly beyond the running extremum. The running extrema start at −∞ (+∞
    for the minimum) and only ever take ordered values, so a NaN x never takes a lane. */
template <bool isMax>
[[gnu::always_inline]] inline __m256 beyond (__m256 x, __m256 best)
{
    return _mm256_cmp_ps (x, best, isMax ? _CMP_GT_OQ : _CMP_LT_OQ);
}

/** Each lane takes its partner's value and index when the partner's value is beyond its own, or
    equal with a smaller index. */
template <bool isMax>
[[gnu::always_inline]] inline void againstPartners (__m256& best, __m256& index, __m256 partner, __m256 partnerIndex)
{
    const __m256 tie = _mm256_and_ps (_mm256_cmp_ps (partner, best, _CMP_EQ_OQ), _mm256_cmp_ps (partnerIndex, index, _CMP_LT_OQ));
    const __m256 take = _mm256_or_ps (beyond<isMax> (partner, best), tie);
    best = select (take, partner, best);
    index = select (take, partnerIndex, index);
}

/** Running extrema and their indices in eight lanes. */
struct Lanes
{
    __m256 best, index;
};

/** Every lane whose element x goes beyond its extremum takes it, with its index. max (min) of
    (x, best) is x exactly where x is beyond, and best for a NaN x. */
template <bool isMax>
[[gnu::always_inline]] inline void take (Lanes& lanes, __m256 x, __m256 xIndex)
{
    const __m256 t = beyond<isMax> (x, lanes.best);
    lanes.best = isMax ? _mm256_max_ps (x, lanes.best) : _mm256_min_ps (x, lanes.best);
    lanes.index = select (t, xIndex, lanes.index);
}

/** As take, for the lanes of `taking` only (a masked load's other lanes hold 0). */
template <bool isMax>
[[gnu::always_inline]] inline void takeMasked (Lanes& lanes, __m256 x, __m256 xIndex, __m256 taking)
{
    const __m256 t = _mm256_and_ps (beyond<isMax> (x, lanes.best), taking);
    lanes.best = select (t, x, lanes.best);
    lanes.index = select (t, xIndex, lanes.index);
}

/** The main loop keeps two sets of lanes, one for each vector of a group of 16, so that their
    comparisons do not wait for each other; merging them by value and then lower index gives the
    first occurrence as one set would. A vector whose extremum is −∞ (+∞), or that holds only
    NaNs, leaves every lane at its start: the first element equal to that infinity decides, else
    element 0. */
template <bool isMax>
void indexSearch (const float* v, int n, float* value, int* index)
{
    const float start = isMax ? -HUGE_VALF : HUGE_VALF;
    const UnalignedFloat* first = v;
    const int length = n;
    Lanes even { _mm256_set1_ps (start), _mm256_setzero_ps() };
    Lanes odd = even;
    __m256 next = _mm256_setr_ps (0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f);
    const __m256 eight = _mm256_set1_ps (8.0f), sixteen = _mm256_set1_ps (16.0f);

    if (const auto address = reinterpret_cast<std::uintptr_t> (v); (address & 31) != 0)
    {
        const int head = 8 - static_cast<int> ((address / 4) % 8);
        const __m256i mask = firstLanes (head);
        takeMasked<isMax> (even, _mm256_maskload_ps (v, mask), next, _mm256_castsi256_ps (mask));
        v += head, n -= head;
        next = _mm256_add_ps (next, _mm256_set1_ps (static_cast<float> (head)));
    }
    __m256 nextOdd = _mm256_add_ps (next, eight);
    for (; n >= 16; n -= 16, v += 16)
    {
        take<isMax> (even, _mm256_loadu_ps (v), next);
        take<isMax> (odd, _mm256_loadu_ps (v + 8), nextOdd);
        next = _mm256_add_ps (next, sixteen);
        nextOdd = _mm256_add_ps (nextOdd, sixteen);
    }
    if (n >= 8)
    {
        take<isMax> (even, _mm256_loadu_ps (v), next);
        next = _mm256_add_ps (next, eight);
        v += 8, n -= 8;
    }
    if (n > 0)
    {
        const __m256i mask = firstLanes (n);
        takeMasked<isMax> (odd, _mm256_maskload_ps (v, mask), next, _mm256_castsi256_ps (mask));
    }

    againstPartners<isMax> (even.best, even.index, odd.best, odd.index);
    __m256 best = even.best, bestIndex = even.index;
    againstPartners<isMax> (best, bestIndex, _mm256_permute2f128_ps (best, best, 1), _mm256_permute2f128_ps (bestIndex, bestIndex, 1));
    againstPartners<isMax> (best, bestIndex, _mm256_permute_ps (best, _MM_SHUFFLE (1, 0, 3, 2)),
                            _mm256_permute_ps (bestIndex, _MM_SHUFFLE (1, 0, 3, 2)));
    againstPartners<isMax> (best, bestIndex, _mm256_permute_ps (best, _MM_SHUFFLE (2, 3, 0, 1)),
                            _mm256_permute_ps (bestIndex, _MM_SHUFFLE (2, 3, 0, 1)));
    *value = _mm256_cvtss_f32 (best);
    *index = _mm_cvttss_si32 (_mm256_castps256_ps128 (bestIndex));
    if (*value != start)
        return;
    int at = 0;
    while (at < length && first[at] != start)
        ++at;
    *index = at < length ? at : 0;
    *value = first[*index];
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
