#pragma once

/** How the engines take audio in: every sample that is not a finite number (NaN, +inf, -inf) is
    taken as 0, so that one bad sample cannot reach a phase accumulator, a filter state or an
    overlap-add sum that would keep it until the next reset. The work is done in the pass that
    copies the input anyway; finite samples pass bit for bit. Neither function allocates. */
namespace FiniteSamples
{
/** dst[i] = src[i], or 0 where src[i] is not finite. dst and src must not overlap. */
void copy (float* dst, const float* src, int frames) noexcept;

/** dst[i] += src[i], adding 0 where src[i] is not finite. */
void add (float* dst, const float* src, int frames) noexcept;
} // namespace FiniteSamples
