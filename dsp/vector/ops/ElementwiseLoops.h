#pragma once

#include <cstdint>

/** Loops of the portable element-wise operations. Arrays that do not overlap run eight elements
    per step, which the compiler turns into 4-wide vector arithmetic; overlapping arrays run one
    element at a time. Every element is computed by the same expression either way, so the
    results do not depend on the path. */
namespace elementwise
{
constexpr int stepWidth = 8;

inline bool overlap (const float* a, const float* b, int n) noexcept
{
    const auto begin1 = reinterpret_cast<std::uintptr_t> (a);
    const auto begin2 = reinterpret_cast<std::uintptr_t> (b);
    const auto bytes = static_cast<std::uintptr_t> (n) * sizeof (float);
    return begin1 < begin2 + bytes && begin2 < begin1 + bytes;
}

/** v[i] = op(v[i]). */
template <typename Op>
inline void apply (float* v, int n, Op op) noexcept
{
    int i = 0;
    for (; i + stepWidth <= n; i += stepWidth)
        for (int k = 0; k < stepWidth; ++k)
            v[i + k] = op (v[i + k]);
    for (; i < n; ++i)
        v[i] = op (v[i]);
}

template <typename Op>
inline void applyDisjoint (float* __restrict dst, const float* __restrict src, int n, Op op) noexcept
{
    int i = 0;
    for (; i + stepWidth <= n; i += stepWidth)
        for (int k = 0; k < stepWidth; ++k)
            dst[i + k] = op (dst[i + k], src[i + k]);
    for (; i < n; ++i)
        dst[i] = op (dst[i], src[i]);
}

/** dst[i] = op(dst[i], src[i]). */
template <typename Op>
inline void apply (float* dst, const float* src, int n, Op op) noexcept
{
    if (n < 1)
        return;
    if (! overlap (dst, src, n))
        return applyDisjoint (dst, src, n, op);
    for (int i = 0; i < n; ++i)
        dst[i] = op (dst[i], src[i]);
}

template <typename Op>
inline void applyDisjoint (float* __restrict dst, const float* __restrict a, const float* __restrict b,
                           int n, Op op) noexcept
{
    int i = 0;
    for (; i + stepWidth <= n; i += stepWidth)
        for (int k = 0; k < stepWidth; ++k)
            dst[i + k] = op (dst[i + k], a[i + k], b[i + k]);
    for (; i < n; ++i)
        dst[i] = op (dst[i], a[i], b[i]);
}

/** dst[i] = op(dst[i], a[i], b[i]). */
template <typename Op>
inline void apply (float* dst, const float* a, const float* b, int n, Op op) noexcept
{
    if (n < 1)
        return;
    if (! overlap (dst, a, n) && ! overlap (dst, b, n))
        return applyDisjoint (dst, a, b, n, op);
    for (int i = 0; i < n; ++i)
        dst[i] = op (dst[i], a[i], b[i]);
}

/** out[i] = op(in[i]) for two arrays that may be the same or overlap. */
template <typename Op>
inline void map (float* out, const float* in, int n, Op op) noexcept
{
    if (n < 1)
        return;
    if (out == in)
        return apply (out, n, op);
    if (! overlap (out, in, n))
        return applyDisjoint (out, in, n, [op] (float, float x) { return op (x); });
    for (int i = 0; i < n; ++i)
        out[i] = op (in[i]);
}
} // namespace elementwise
