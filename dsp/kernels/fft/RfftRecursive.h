#pragma once

// The leaf transforms of blocks already in bit-reversed order, the bit-reversal permutations and
// the recursive transform of the largest orders, over the passes of RfftPasses.h and compiled
// with them by each kernel set's FFT source.

#include "dsp/kernels/fft/RfftPasses.h"
#include "dsp/kernels/fft/RfftPermutationMembers.h"
#include "dsp/kernels/fft/RfftSpec.h"

#include <cstring>

namespace
{
//==============================================================================
// Bit-reversal permutations of complex values (8 bytes each).

inline void swapValues (float* data, std::int64_t a, std::int64_t b) noexcept
{
    std::uint64_t x, y;
    std::memcpy (&x, data + 2 * a, 8);
    std::memcpy (&y, data + 2 * b, 8);
    std::memcpy (data + 2 * a, &y, 8);
    std::memcpy (data + 2 * b, &x, 8);
}

/** x with its 64 bits in reverse order. */
constexpr std::uint64_t reversed64 (std::uint64_t x) noexcept
{
    x = ((x >> 1) & 0x5555555555555555ull) | ((x & 0x5555555555555555ull) << 1);
    x = ((x >> 2) & 0x3333333333333333ull) | ((x & 0x3333333333333333ull) << 2);
    x = ((x >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((x & 0x0F0F0F0F0F0F0F0Full) << 4);
    return __builtin_bswap64 (x);
}

/** Value i of the M = 2^m values becomes the former value rev_m(i). Below 8 values the reversal of
    i + 1 comes from that of i by a reversed increment; from 8 on by blocks of 16 values, one from
    each quarter, exchanged with their partner blocks (partner rev_(m−2)(i) of block i), which
    reads and writes every quarter in short runs instead of columns a power of two apart. */
inline void permuteInPlace (float* data, std::int64_t count) noexcept
{
    if (count >= 8)
    {
        const int bits = __builtin_ctzll (std::uint64_t (count)) - 2;
        auto* const bytes = reinterpret_cast<unsigned char*> (data);
        permuteByBlocks<8> (bytes, bytes, std::uint64_t (count), [bits] (std::uint64_t i) { return reversed64 (i) >> (64 - bits); });
        return;
    }
    std::int64_t reversed = 0;
    for (std::int64_t i = 0; i < count; ++i)
    {
        if (i < reversed)
            swapValues (data, i, reversed);
        std::int64_t bit = count / 2;
        while (bit > 0 && (reversed & bit) != 0)
        {
            reversed ^= bit;
            bit /= 2;
        }
        reversed |= bit;
    }
}

/** Reverses the 12 bits of the indices of a 64 × 64 tile with its pair table: groups (t, u, l) and
    (t, u′, l) of the pairs exchanged transposed, then value 2u + 1 and h + 2u swapped for u = 0 and
    every self-reversed u. */
inline void permuteTile (float* tile, const std::int32_t* pairs) noexcept
{
    constexpr std::int64_t half = 2048;
    for (const std::int32_t* p = pairs; *p != 0; p += 2)
    {
        const std::int64_t a = p[0] / 2, b = p[1] / 2;
        // (t, u, l) ← (l, u′, t) and the mirror: positions t·h + 2u + l.
        swapValues (tile, a, b);
        swapValues (tile, half + a + 1, half + b + 1);
        swapValues (tile, a + 1, half + b);
        swapValues (tile, half + a, b + 1);
    }
    swapValues (tile, 1, half);
    for (const std::int32_t* p = pairs + half / 2 - 1; *p != 0; --p)
        swapValues (tile, *p / 2 + 1, half + *p / 2);
}

/** The whole-array reversal over m ≥ 12 bits by 64 × 64 tiles: a tile and its partner are gathered
    into the two 32 KiB scratch areas, reversed there and scattered each into the other's place. */
inline void permuteByTiles (float* data, int m, const std::int32_t* table, float* scratch) noexcept
{
    const std::int64_t tiles = std::int64_t (1) << (m - 12), rowStride = std::int64_t (1) << (m - 6);
    const std::int32_t* const pairs = table + tiles;
    float* const a = scratch;
    float* const b = scratch + 2 * 4096;
    const auto gather = [&] (std::int64_t offset, float* area) {
        for (int row = 0; row < 64; ++row)
            std::memcpy (area + 2 * 64 * row, data + 2 * (row * rowStride + offset), 64 * 8);
        permuteTile (area, pairs);
    };
    const auto scatter = [&] (const float* area, std::int64_t offset) {
        for (int row = 0; row < 64; ++row)
            std::memcpy (data + 2 * (row * rowStride + offset), area + 2 * 64 * row, 64 * 8);
    };
    for (std::int64_t j = 0; j < tiles; ++j)
    {
        const std::int64_t own = 64 * j, partner = table[j];
        if (own > partner)
            continue;
        gather (own, a);
        if (own < partner)
        {
            gather (partner, b);
            scatter (b, own);
        }
        scatter (a, partner);
    }
}

//==============================================================================
/** Pass 1 of a leaf: position p of the block holds x[rev(p)], so the butterfly inputs of positions
    4g … 4g + 3 are the adjacent values 4g, 4g + 2, 4g + 1, 4g + 3. Four groups a step; every value
    of a step is loaded before any is stored, so buffer may be the block. */
template <bool inverse, int block>
void leafFirstPass (const float* values, float* buffer, std::int64_t count) noexcept
{
    for (std::int64_t g = 0; g < count / 4; g += 4)
    {
        Complex<Float4> rows[4], a[4], y[4];
#pragma GCC unroll 4
        for (int lane = 0; lane < 4; ++lane)
            rows[lane] = loadDeinterleaved (values + 8 * (g + lane));
        transpose (rows[0].re, rows[1].re, rows[2].re, rows[3].re);
        transpose (rows[0].im, rows[1].im, rows[2].im, rows[3].im);
        a[0] = rows[0];
        a[1] = rows[2];
        a[2] = rows[1];
        a[3] = rows[3];
        radix4<inverse> (a, y);
        transpose (y[0].re, y[1].re, y[2].re, y[3].re);
        transpose (y[0].im, y[1].im, y[2].im, y[3].im);
#pragma GCC unroll 4
        for (int lane = 0; lane < 4; ++lane)
        {
            float* const p = buffer + realIndex<block> (4 * (g + lane));
            storeVector (p, y[lane].re);
            storeVector (p + block, y[lane].im);
        }
    }
}

/** The complex DFT of a block of M ≥ 64 values standing in bit-reversed order, in place: the
    iterative transform of the same plan and table without its bit reversal, so leaf(rev x) equals
    the iterative transform of x bit for bit. The working buffer is the block when it lies on a
    vector boundary, else work (8·M bytes); the results end in the block interleaved or in the
    blocked split layout. */
template <typename V, bool inverse>
void leafTransform (RfftLevelShape::PassRule rule, float* values, std::uint64_t count, const float* twiddles, float* work, FinalForm form) noexcept
{
    constexpr int lanes = lanesOf<V>;
    float* const buffer = reinterpret_cast<std::uintptr_t> (values) % sizeof (V) == 0 ? values : work;
    const auto points = std::int64_t (count);
    int radices[14];
    const int passes = rfftPassPlan (rule, __builtin_ctzll (count), radices);
    leafFirstPass<inverse, lanes> (values, buffer, points);
    int pass = 0;
    std::int64_t length = 4;
    if (lanes == 8)
    {
        // Sub-transforms of four values are half a vector: the pass joining them runs on four lanes.
        twiddles = twiddledPass<Float4, inverse, 4, lanes> (buffer, points, 4, twiddles, nullptr);
        length = 16;
        pass = 1;
    }
    laterPasses<V, inverse> (radices, passes, pass, length, buffer, points, twiddles, values, form);
}

//==============================================================================
// The tile passes of the recursion, on a tile in the blocked split layout of the level.

template <typename V>
inline Complex<V> loadBlocked (const float* data, std::int64_t position) noexcept
{
    const float* const p = data + realIndex<lanesOf<V>> (position);
    return { loadVector<V> (p), loadVector<V> (p + lanesOf<V>) };
}

template <typename V>
inline void storeBlocked (float* data, std::int64_t position, Complex<V> v) noexcept
{
    float* const p = data + realIndex<lanesOf<V>> (position);
    storeVector (p, v.re);
    storeVector (p + lanesOf<V>, v.im);
}

/** x·t forward, x·conj(t) inverse. */
template <bool inverse, typename V>
inline Complex<V> product (Complex<V> x, Complex<V> t) noexcept
{
    if (inverse)
        return { x.re * t.re + x.im * t.im, x.im * t.re - x.re * t.im };
    return { x.re * t.re - x.im * t.im, x.im * t.re + x.re * t.im };
}

/** A radix-8 pass over `groups` groups of eight spans of `span` values; input j takes the factor of
    slot ρ3(j). Returns the table behind what it read. */
template <typename V, bool inverse>
const float* tileRadix8Pass (float* data, std::int64_t span, std::int64_t groups, const float* table) noexcept
{
    constexpr int lanes = lanesOf<V>;
    constexpr int slotOf[8] = { 0, 4, 2, 6, 1, 5, 3, 7 };
    const V c = broadcast<V> (smallRoot), minusC = broadcast<V> (-smallRoot);
    for (std::int64_t g = 0; g < groups; ++g)
    {
        const std::int64_t base = g * 8 * span;
        for (std::int64_t k = 0; k < span; k += lanes)
        {
            const float* const t = table + 14 * k;
            Complex<V> y[8];
            y[0] = loadBlocked<V> (data, base + k);
#pragma GCC unroll 8
            for (int j = 1; j < 8; ++j)
            {
                const float* const factor = t + 2 * lanes * (slotOf[j] - 1);
                y[j] = product<inverse> (loadBlocked<V> (data, base + k + j * span), Complex<V> { loadVector<V> (factor), loadVector<V> (factor + lanes) });
            }
            const Complex<V> u0 = y[0] + y[1], u1 = y[0] - y[1], u2 = y[2] + y[3], u3 = y[2] - y[3];
            const Complex<V> u4 = y[4] + y[5], u5 = y[4] - y[5], u6 = y[6] + y[7], u7 = y[6] - y[7];
            const Complex<V> z0 = u0 + u2, z2 = u0 - u2, z4 = u4 + u6, z6 = u4 - u6;
            const Complex<V> z1 = minusITimes<inverse> (u1, u3), z3 = plusITimes<inverse> (u1, u3);
            const Complex<V> z5 = minusITimes<inverse> (u5, u7), z7 = plusITimes<inverse> (u5, u7);
            const Complex<V> p5 = inverse ? Complex<V> { c * (z5.re - z5.im), c * (z5.re + z5.im) } : Complex<V> { c * (z5.re + z5.im), c * (z5.im - z5.re) };
            const Complex<V> p7 = inverse ? Complex<V> { minusC * (z7.re + z7.im), c * (z7.re - z7.im) }
                                          : Complex<V> { minusC * (z7.re - z7.im), minusC * (z7.re + z7.im) };
            const Complex<V> out[8] = { z0 + z4, z1 + p5, minusITimes<inverse> (z2, z6), z3 + p7, z0 - z4, z1 - p5, plusITimes<inverse> (z2, z6), z3 - p7 };
#pragma GCC unroll 8
            for (int p = 0; p < 8; ++p)
                storeBlocked (data, base + k + p * span, out[p]);
        }
    }
    return table + 14 * span;
}

/** A radix-4 pass; with one group it reads t1 and t2 for the first half of the span only and derives
    those of the second half (t1·e^(∓iπ/4), ∓i·t2), its third factor being t1·t2 implicitly. */
template <typename V, bool inverse>
const float* tileRadix4Pass (float* data, std::int64_t span, std::int64_t groups, const float* table) noexcept
{
    constexpr int lanes = lanesOf<V>;
    const V c = broadcast<V> (smallRoot);
    const bool oneGroup = groups == 1;
    for (std::int64_t g = 0; g < groups; ++g)
    {
        const std::int64_t base = g * 4 * span;
        for (std::int64_t k = 0; k < span; k += lanes)
        {
            const Complex<V> x0 = loadBlocked<V> (data, base + k), x1 = loadBlocked<V> (data, base + k + span);
            const Complex<V> x2 = loadBlocked<V> (data, base + k + 2 * span), x3 = loadBlocked<V> (data, base + k + 3 * span);
            Complex<V> out[4];
            if (oneGroup)
            {
                const bool secondHalf = k >= span / 2;
                const float* const t = table + 4 * (secondHalf ? k - span / 2 : k);
                Complex<V> t1 { loadVector<V> (t), loadVector<V> (t + lanes) }, t2 { loadVector<V> (t + 2 * lanes), loadVector<V> (t + 3 * lanes) };
                if (secondHalf)
                {
                    t1 = { c * (t1.re + t1.im), c * (t1.im - t1.re) };
                    t2 = { t2.im, -t2.re };
                }
                const Complex<V> y1 = product<inverse> (x1, t2), y3 = product<inverse> (x3, t2);
                const Complex<V> s = product<inverse> (x2 + y3, t1), d = product<inverse> (x2 - y3, t1);
                const Complex<V> sum = x0 + y1, difference = x0 - y1;
                out[0] = sum + s;
                out[2] = sum - s;
                out[1] = minusITimes<inverse> (difference, d);
                out[3] = plusITimes<inverse> (difference, d);
            }
            else
            {
                const float* const t = table + 6 * k;
                const Complex<V> y1 = product<inverse> (x1, Complex<V> { loadVector<V> (t + 2 * lanes), loadVector<V> (t + 3 * lanes) });
                const Complex<V> y2 = product<inverse> (x2, Complex<V> { loadVector<V> (t), loadVector<V> (t + lanes) });
                const Complex<V> y3 = product<inverse> (x3, Complex<V> { loadVector<V> (t + 4 * lanes), loadVector<V> (t + 5 * lanes) });
                const Complex<V> sum = x0 + y1, difference = x0 - y1, s = y2 + y3, d = y2 - y3;
                out[0] = sum + s;
                out[2] = sum - s;
                out[1] = minusITimes<inverse> (difference, d);
                out[3] = plusITimes<inverse> (difference, d);
            }
#pragma GCC unroll 4
            for (int p = 0; p < 4; ++p)
                storeBlocked (data, base + k + p * span, out[p]);
        }
    }
    return table + (oneGroup ? 2 : 6) * span;
}

//==============================================================================
/** The recursive transform of the largest orders, over the tables of a record. */
template <typename V, const RfftLevelShape& shape, bool inverse>
struct Recursion
{
    static constexpr int lanes = lanesOf<V>;

    static void scaleValues (float* data, std::int64_t floats, float scale) noexcept
    {
        const V s = broadcast<V> (scale);
        for (std::int64_t i = 0; i < floats; i += lanes)
            storeVector (data + i, loadVector<V> (data + i) * s);
    }

    /** Order m's 2^s blocks in bit-reversed order become their transforms, which the tile passes
        join; the tiles go back interleaved at the top and blocked below it. */
    static void combine (const RfftSpec& spec, float* data, int m, int depth, float* work, bool scaled) noexcept
    {
        const int s = shape.splitCountOf (m);
        const std::int64_t blockLength = std::int64_t (1) << (m - s), blocks = std::int64_t (1) << s;
        for (std::int64_t b = 0; b < blocks; ++b)
        {
            float* const block = data + 2 * b * blockLength;
            if (m - s < shape.leafBelowComplexOrder)
            {
                leafTransform<V, inverse> (shape.passRule, block, std::uint64_t (blockLength), spec.passTwiddles, work, FinalForm::blocked);
                if (scaled)
                    scaleValues (block, 2 * blockLength, spec.scale);
            }
            else
            {
                combine (spec, block, m - s, depth + 1, work, scaled);
            }
        }

        const std::int64_t columns = std::int64_t (1) << (shape.tileOrderOf (m) - s);
        const float* table = spec.tileTwiddles[depth];
        float* const tile = work;
        for (std::int64_t g = 0; g < blockLength; g += columns)
        {
            for (std::int64_t b = 0; b < blocks; ++b)
                std::memcpy (tile + 2 * b * columns, data + 2 * (b * blockLength + g), std::size_t (8 * columns));
            std::int64_t span = columns, groups = blocks;
            for (int left = s; left > 0;)
            {
                if (left == 2 || left == 4 || left == 6)
                {
                    groups /= 4;
                    table = tileRadix4Pass<V, inverse> (tile, span, groups, table);
                    span *= 4;
                    left -= 2;
                }
                else
                {
                    groups /= 8;
                    table = tileRadix8Pass<V, inverse> (tile, span, groups, table);
                    span *= 8;
                    left -= 3;
                }
            }
            for (std::int64_t b = 0; b < blocks; ++b)
            {
                float* const row = data + 2 * (b * blockLength + g);
                const float* const from = tile + 2 * b * columns;
                if (depth > 0)
                {
                    std::memcpy (row, from, std::size_t (8 * columns));
                    continue;
                }
                for (std::int64_t i = 0; i < columns; i += lanes)
                    storeInterleaved (row + 2 * i, loadVector<V> (from + 2 * i), loadVector<V> (from + 2 * i + lanes));
            }
        }
    }

    /** The DFT of M = 2^m values from src into dst (src may be dst), scaled by the record's scale
        when `scaled`; work holds the record's workBytes on a 32-byte boundary. */
    static void transform (const RfftSpec* spec, const float* src, float* dst, int m, float* work, bool scaled) noexcept
    {
        const std::int64_t count = std::int64_t (1) << m;
        if (src != dst)
            std::memcpy (dst, src, std::size_t (8 * count));
        if (m >= shape.tileBitRevFromComplexOrder)
            permuteByTiles (dst, m, spec->bitRevTable, work);
        else
            permuteInPlace (dst, count);
        combine (*spec, dst, m, 0, work, scaled);
    }
};
} // namespace
