#include "dsp/stretch/common/FiniteSamples.h"

#include <cstdint>
#include <cstring>

namespace
{
// The test is made on the bits: a float is finite unless all its exponent bits are set. Unlike
// std::isfinite this compiles to plain integer compares that the compiler vectorises, so the
// checked copy runs at the speed of a plain one.
inline float finiteOrZero (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    constexpr std::uint32_t exponent = 0x7f800000u;
    return (bits & exponent) != exponent ? x : 0.0f;
}
} // namespace

namespace FiniteSamples
{
void copy (float* dst, const float* src, int frames) noexcept
{
    for (int i = 0; i < frames; ++i)
        dst[i] = finiteOrZero (src[i]);
}

void add (float* dst, const float* src, int frames) noexcept
{
    for (int i = 0; i < frames; ++i)
        dst[i] += finiteOrZero (src[i]);
}
} // namespace FiniteSamples
