#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

/** Float bit patterns for the kernel sources. Internal to each translation unit, so every set
    compiles its own copy with its own instructions. */
namespace
{
[[gnu::always_inline]] inline std::uint32_t bitsOfFloat (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

[[gnu::always_inline]] inline float floatOfBits (std::uint32_t bits)
{
    float x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}

/** Four lanes holding the float with the given bit pattern. */
[[gnu::always_inline]] inline __m128 splatBits (std::uint32_t bits)
{
    return _mm_castsi128_ps (_mm_set1_epi32 (static_cast<int> (bits)));
}
} // namespace
