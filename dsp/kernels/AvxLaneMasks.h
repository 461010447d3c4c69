#pragma once

#include <immintrin.h>

#include <cstdint>

/** Masks for the AVX set's masked loads (only AVX kernel sources include this). */
namespace kernAvx
{
namespace
{
/** Entry k sets the first k lanes. */
alignas (32) constexpr std::int32_t firstLaneMasks[9][8] = {
    { 0, 0, 0, 0, 0, 0, 0, 0 },
    { -1, 0, 0, 0, 0, 0, 0, 0 },
    { -1, -1, 0, 0, 0, 0, 0, 0 },
    { -1, -1, -1, 0, 0, 0, 0, 0 },
    { -1, -1, -1, -1, 0, 0, 0, 0 },
    { -1, -1, -1, -1, -1, 0, 0, 0 },
    { -1, -1, -1, -1, -1, -1, 0, 0 },
    { -1, -1, -1, -1, -1, -1, -1, 0 },
    { -1, -1, -1, -1, -1, -1, -1, -1 },
};

/** The mask of the first `lanes` (0 to 8) lanes. */
[[gnu::always_inline]] inline __m256i firstLanes (int lanes)
{
    return _mm256_load_si256 (reinterpret_cast<const __m256i*> (firstLaneMasks[lanes]));
}
} // namespace
} // namespace kernAvx
