#pragma once

// Thresholds of doubles and 16- and 32-bit integers and the further float thresholds (both sides
// at once, clipping with a direction, by magnitude); compiled by each kernel set through
// OtherTypesCommon.h. Every rule is written as the comparison it makes, which fixes its NaNs.

#include <cstdint>
#include <cstring>

namespace
{
template <typename T, typename Rule>
void mapElements (const T* src, T* dst, int n, Rule rule) noexcept
{
    for (int i = 0; i < n; ++i)
        dst[i] = rule (src[i]);
}

template <typename T, bool greater>
void thresholdValReal (const T* src, T* dst, int n, const T* level, const T* value) noexcept
{
    const T l = *level, v = *value;
    mapElements (src, dst, n, [l, v] (T x) { return greater ? (l < x ? v : x) : (l <= x ? x : v); });
}

template <typename T, bool greater>
void thresholdValRealInPlace (T* data, int n, const T* level, const T* value) noexcept
{
    thresholdValReal<T, greater> (data, data, n, level, value);
}

/** The 16-bit level and value travel in the low halves of their arguments. */
template <bool greater>
void thresholdValI16 (const std::int16_t* src, std::int16_t* dst, int n, int level, int value) noexcept
{
    const auto l = std::int16_t (level), v = std::int16_t (value);
    mapElements (src, dst, n, [l, v] (std::int16_t x) { return greater ? (x > l ? v : x) : (x < l ? v : x); });
}

/** The bitwise OR of two values, for an element below levelLt and above levelGt at once. */
template <typename T, typename Bits>
T orOfBits (T a, T b) noexcept
{
    Bits x, y;
    std::memcpy (&x, &a, sizeof x);
    std::memcpy (&y, &b, sizeof y);
    x |= y;
    std::memcpy (&a, &x, sizeof a);
    return a;
}

template <typename T, typename Bits>
T belowOrAbove (T x, T levelLt, T valueLt, T levelGt, T valueGt) noexcept
{
    const bool below = ! (levelLt <= x), above = levelGt < x;
    return below && above ? orOfBits<T, Bits> (valueLt, valueGt) : below ? valueLt
                                                               : above   ? valueGt
                                                                         : x;
}

template <typename T, typename Bits>
void thresholdLtValGtValReal (const T* src, T* dst, int n, const T* levelLt, const T* valueLt, const T* levelGt, const T* valueGt) noexcept
{
    const T ll = *levelLt, vl = *valueLt, lg = *levelGt, vg = *valueGt;
    mapElements (src, dst, n, [=] (T x) { return belowOrAbove<T, Bits> (x, ll, vl, lg, vg); });
}

template <typename T, typename Bits>
void thresholdLtValGtValRealInPlace (T* data, int n, const T* levelLt, const T* valueLt, const T* levelGt, const T* valueGt) noexcept
{
    thresholdLtValGtValReal<T, Bits> (data, data, n, levelLt, valueLt, levelGt, valueGt);
}

/** Integer levels and values by value (16-bit ones in the low halves of their arguments). */
template <typename T, typename Bits>
void thresholdLtValGtValInt (const T* src, T* dst, int n, int levelLt, int valueLt, int levelGt, int valueGt) noexcept
{
    const T ll = T (levelLt), vl = T (valueLt), lg = T (levelGt), vg = T (valueGt);
    mapElements (src, dst, n, [=] (T x) { return belowOrAbove<T, Bits> (x, ll, vl, lg, vg); });
}

template <typename T, typename Bits>
void thresholdLtValGtValIntInPlace (T* data, int n, int levelLt, int valueLt, int levelGt, int valueGt) noexcept
{
    thresholdLtValGtValInt<T, Bits> (data, data, n, levelLt, valueLt, levelGt, valueGt);
}

/** Clipping of 32-bit integers: Lt gives max(x, level), Gt min(x, level). */
template <bool greater>
void thresholdI32 (const std::int32_t* src, std::int32_t* dst, int n, std::int32_t level) noexcept
{
    mapElements (src, dst, n, [level] (std::int32_t x) { return greater ? (x < level ? x : level) : (x > level ? x : level); });
}

template <bool greater>
void thresholdI32InPlace (std::int32_t* data, int n, std::int32_t level) noexcept
{
    thresholdI32<greater> (data, data, n, level);
}

/** The processor's minimum and maximum with the element first: the level for a NaN element. */
template <typename T>
T minimumOf (T x, T level) noexcept
{
    return x < level ? x : level;
}

template <typename T>
T maximumOf (T x, T level) noexcept
{
    return x > level ? x : level;
}

/** Clipping with a direction: from above (elements above the level become the level) when
    upper, else from below; a NaN becomes the level. */
template <typename T>
void clipReal (const T* src, T* dst, int n, T level, bool upper) noexcept
{
    if (upper)
        mapElements (src, dst, n, [level] (T x) { return minimumOf (x, level); });
    else
        mapElements (src, dst, n, [level] (T x) { return maximumOf (x, level); });
}

/** Float members: only dir 1 clips from above. */
void thresholdF32 (const float* level, const float* src, float* dst, int n, int dir) noexcept
{
    clipReal (src, dst, n, *level, dir == 1);
}

void thresholdF32InPlace (const float* level, float* data, int n, int dir) noexcept
{
    clipReal (data, data, n, *level, dir == 1);
}

/** Double members: every dir but 0 clips from above. */
void thresholdF64InPlace (const double* level, double* data, int n, int dir) noexcept
{
    clipReal (data, data, n, *level, dir != 0);
}

/** The out-of-place form runs the aligned-destination shape with blocks of two: a head element
    when the destination lies 8 bytes past a 16-byte boundary, pairs, and a last single element
    that compares the other way round, so a NaN there stays a NaN. */
void thresholdF64 (const double* level, const double* src, double* dst, int n, int dir) noexcept
{
    const double l = *level;
    const bool upper = dir != 0;
    const int head = (reinterpret_cast<std::uintptr_t> (dst) & 8) != 0 ? 1 : 0;
    const int body = head + (n - head) / 2 * 2;
    clipReal (src, dst, body, l, upper);
    if (body < n)
    {
        const double x = src[body];
        dst[body] = upper ? (l < x ? l : x) : (x < l ? l : x);
    }
}

void thresholdI16 (int level, const std::int16_t* src, std::int16_t* dst, int n, int dir) noexcept
{
    const auto l = std::int16_t (level);
    if (dir != 0)
        mapElements (src, dst, n, [l] (std::int16_t x) { return minimumOf (x, l); });
    else
        mapElements (src, dst, n, [l] (std::int16_t x) { return maximumOf (x, l); });
}

/** The larger of |x| and the level, with the sign bit of x (the bits in which level and
    0 − level differ, so level > 0): a NaN gives the level with the NaN's sign. */
template <typename T, typename Bits>
void thresholdLtAbsReal (const T* src, T* dst, int n, const T* level) noexcept
{
    const T l = *level, negated = T (0) - l;
    Bits levelBits, negatedBits;
    std::memcpy (&levelBits, &l, sizeof levelBits);
    std::memcpy (&negatedBits, &negated, sizeof negatedBits);
    const Bits signMask = levelBits ^ negatedBits;
    mapElements (src, dst, n, [l, signMask] (T x) {
        Bits bits;
        std::memcpy (&bits, &x, sizeof bits);
        const Bits sign = bits & signMask;
        bits &= Bits (~signMask);
        T magnitude;
        std::memcpy (&magnitude, &bits, sizeof magnitude);
        const T larger = maximumOf (magnitude, l);
        std::memcpy (&bits, &larger, sizeof bits);
        bits |= sign;
        std::memcpy (&magnitude, &bits, sizeof magnitude);
        return magnitude;
    });
}

/** Integers on their unsigned reading: the unsigned maximum with level, then the unsigned
    minimum with 2^bits − level; the most negative value stays as it is (1 ≤ level). */
template <typename T, typename Unsigned>
void thresholdLtAbsInt (const T* src, T* dst, int n, int level) noexcept
{
    const auto low = Unsigned (level), high = Unsigned (Unsigned (0) - low);
    mapElements (src, dst, n, [low, high] (T x) {
        const auto u = Unsigned (x);
        const Unsigned raised = u > low ? u : low;
        return T (raised < high ? raised : high);
    });
}

/** max(min(x, level), −level): a NaN gives the level. */
template <typename T>
void thresholdGtAbsReal (const T* src, T* dst, int n, const T* level) noexcept
{
    const T l = *level;
    mapElements (src, dst, n, [l] (T x) { return maximumOf (minimumOf (x, l), T (-l)); });
}

template <typename T>
void thresholdGtAbsInt (const T* src, T* dst, int n, int level) noexcept
{
    const T l = T (level), negated = T (-level);
    mapElements (src, dst, n, [l, negated] (T x) { return maximumOf (minimumOf (x, l), negated); });
}
} // namespace
