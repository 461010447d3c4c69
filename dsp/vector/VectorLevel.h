#pragma once

#include <cstddef>

/** The processor levels of the vector-operation table. Values 1 and 2 are never selected. */
namespace VectorLevel
{
/** No selection has been made yet. */
constexpr int none = -1;
constexpr int plain = 0;
constexpr int sse2 = 3;
constexpr int sse3 = 4;
constexpr int sse4 = 5;
constexpr int avx = 6;
/** The cap that selectVectorLevel reads a negative cap as. */
constexpr int best = avx;
} // namespace VectorLevel

/** The processor flags that detectCpuFlags reports, one per level. */
namespace CpuFlag
{
constexpr int sse = 1;
constexpr int sse2 = 2;
constexpr int sse3 = 4;
/** SSE4.2 (SSE4.1 alone does not count). */
constexpr int sse4 = 8;
/** AVX reported, and the operating system saves the AVX register state. */
constexpr int avx = 16;
} // namespace CpuFlag

/** Alignment in bytes of the blocks that allocFloats returns at a level. */
constexpr std::size_t floatBlockAlignment (int level) noexcept
{
    return level >= VectorLevel::avx ? 32 : level >= VectorLevel::sse2 ? 16
                                                                       : 8;
}
