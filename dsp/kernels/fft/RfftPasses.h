#pragma once

// The iterative complex transforms and the real split steps, written once over GCC vector types
// and compiled by each kernel set's FFT source into its own anonymous namespace, so every set gets
// its own instructions and no copy is shared between sets. Only those sources include this file.

#include "dsp/kernels/fft/RfftKernelSet.h"
#include "dsp/kernels/fft/RfftTables.h"

#include <cstdint>

namespace
{
typedef float Float4 __attribute__ ((vector_size (16)));
typedef float Float8 __attribute__ ((vector_size (32)));

template <typename V>
constexpr int lanesOf = int (sizeof (V) / sizeof (float));

template <typename V>
inline V loadVector (const float* p) noexcept
{
    V v;
    __builtin_memcpy (&v, p, sizeof v);
    return v;
}

template <typename V>
inline void storeVector (float* p, V v) noexcept
{
    __builtin_memcpy (p, &v, sizeof v);
}

/** x in every lane (x − +0 is x for every x, −0 included). */
template <typename V>
inline V broadcast (float x) noexcept
{
    return x - V {};
}

/** (re[0], im[0], re[1], im[1], …) into out. */
inline void storeInterleaved (float* out, Float4 re, Float4 im) noexcept
{
    storeVector (out, Float4 (__builtin_shufflevector (re, im, 0, 4, 1, 5)));
    storeVector (out + 4, Float4 (__builtin_shufflevector (re, im, 2, 6, 3, 7)));
}

inline void storeInterleaved (float* out, Float8 re, Float8 im) noexcept
{
    storeVector (out, Float8 (__builtin_shufflevector (re, im, 0, 8, 1, 9, 2, 10, 3, 11)));
    storeVector (out + 8, Float8 (__builtin_shufflevector (re, im, 4, 12, 5, 13, 6, 14, 7, 15)));
}

/** One complex value per lane of V. */
template <typename V>
struct Complex
{
    V re, im;
};

/** a times the stored twiddle (wr, wi) = e^(−iα) forward, times its conjugate inverse. */
template <bool inverse, typename V>
inline Complex<V> twiddled (Complex<V> a, V wr, V wi) noexcept
{
    if (inverse)
        return { wr * a.re + wi * a.im, wr * a.im - wi * a.re };
    return { wr * a.re - wi * a.im, wr * a.im + wi * a.re };
}

/** v − i·t forward (v + i·t inverse); the other one is its mirror. */
template <bool inverse, typename V>
inline Complex<V> minusITimes (Complex<V> v, Complex<V> t) noexcept
{
    if (inverse)
        return { v.re - t.im, v.im + t.re };
    return { v.re + t.im, v.im - t.re };
}

template <bool inverse, typename V>
inline Complex<V> plusITimes (Complex<V> v, Complex<V> t) noexcept
{
    return minusITimes<! inverse> (v, t);
}

template <typename V>
inline Complex<V> operator+ (Complex<V> a, Complex<V> b) noexcept
{
    return { a.re + b.re, a.im + b.im };
}

template <typename V>
inline Complex<V> operator- (Complex<V> a, Complex<V> b) noexcept
{
    return { a.re - b.re, a.im - b.im };
}

template <bool inverse, typename V>
inline void radix4 (const Complex<V>* a, Complex<V>* y) noexcept
{
    const Complex<V> u = a[0] + a[2], v = a[0] - a[2], s = a[1] + a[3], t = a[1] - a[3];
    y[0] = u + s;
    y[2] = u - s;
    y[1] = minusITimes<inverse> (v, t);
    y[3] = plusITimes<inverse> (v, t);
}

/** 0x3F3504F4, one ulp above the float nearest √2/2: the constant of the eight-point butterfly. */
constexpr float radix8Root = 0.70710683f;

/** 0x3F3504F3, the float nearest to √2/2: the constant of the small transforms' eight-point steps and
    of the tile passes. */
constexpr float smallRoot = 0.70710677f;

template <bool inverse, typename V>
inline void radix8 (const Complex<V>* a, Complex<V>* y) noexcept
{
    const Complex<V> s04 = a[0] + a[4], d04 = a[0] - a[4], s26 = a[2] + a[6], d26 = a[2] - a[6];
    const Complex<V> s15 = a[1] + a[5], d15 = a[1] - a[5], s37 = a[3] + a[7], d37 = a[3] - a[7];
    const Complex<V> e0 = s04 + s26, e2 = s04 - s26, o0 = s15 + s37, o2 = s15 - s37;
    y[0] = e0 + o0;
    y[4] = e0 - o0;
    y[2] = minusITimes<inverse> (e2, o2);
    y[6] = plusITimes<inverse> (e2, o2);
    const Complex<V> z1 = minusITimes<inverse> (d04, d26), z3 = plusITimes<inverse> (d04, d26);
    const Complex<V> h1 = minusITimes<inverse> (d15, d37), h3 = plusITimes<inverse> (d15, d37);
    const V k = broadcast<V> (radix8Root), minusK = broadcast<V> (-radix8Root);
    // e^(∓iπ/4)·h1 and e^(∓3iπ/4)·h3, every product rounded before its sum.
    const V k1re = k * h1.re, k1im = k * h1.im, k3re = minusK * h3.re, k3im = minusK * h3.im;
    const Complex<V> h1r = inverse ? Complex<V> { k1re - k1im, k1im + k1re } : Complex<V> { k1re + k1im, k1im - k1re };
    const Complex<V> h3r = inverse ? Complex<V> { k3re + k3im, k3im - k3re } : Complex<V> { k3re - k3im, k3im + k3re };
    y[1] = z1 + h1r;
    y[5] = z1 - h1r;
    y[3] = z3 + h3r;
    y[7] = z3 - h3r;
}

/** Position p of a working buffer in the blocked split layout of block width `block`: the block's
    real parts, then its imaginary parts. */
template <int block>
inline std::int64_t realIndex (std::int64_t p) noexcept
{
    const auto position = std::uint64_t (p);
    return std::int64_t (2 * position - position % block);
}

/** Lanes 0, 2, 4, 6 and 1, 3, 5, 7 of the eight floats at p: the real and imaginary parts of four
    interleaved complex values. */
inline Complex<Float4> loadDeinterleaved (const float* p) noexcept
{
    const Float4 low = loadVector<Float4> (p), high = loadVector<Float4> (p + 4);
    return { __builtin_shufflevector (low, high, 0, 2, 4, 6), __builtin_shufflevector (low, high, 1, 3, 5, 7) };
}

/** Rows become columns. */
inline void transpose (Float4& a, Float4& b, Float4& c, Float4& d) noexcept
{
    const Float4 t0 = __builtin_shufflevector (a, b, 0, 4, 1, 5), t1 = __builtin_shufflevector (a, b, 2, 6, 3, 7);
    const Float4 t2 = __builtin_shufflevector (c, d, 0, 4, 1, 5), t3 = __builtin_shufflevector (c, d, 2, 6, 3, 7);
    a = __builtin_shufflevector (t0, t2, 0, 1, 4, 5);
    b = __builtin_shufflevector (t0, t2, 2, 3, 6, 7);
    c = __builtin_shufflevector (t1, t3, 0, 1, 4, 5);
    d = __builtin_shufflevector (t1, t3, 2, 3, 6, 7);
}

/** Pass 1: the radix-4 butterflies of residues r, r + M/4, r + M/2, r + 3M/4 of the source, written
    to positions 4·rev(r) … 4·rev(r) + 3 of the working buffer (the table holds 2·rev(r)). */
template <bool inverse, int block>
void firstPass (const float* src, float* work, std::int64_t count, const std::int32_t* bitReversal) noexcept
{
    const std::int64_t quarter = count / 4;
    // Four residues a step, one per lane; a transpose turns their outputs into one run of four
    // positions per residue.
    for (std::int64_t r = 0; r < quarter; r += 4)
    {
        Complex<Float4> a[4], y[4];
#pragma GCC unroll 8
        for (int i = 0; i < 4; ++i)
            a[i] = loadDeinterleaved (src + 2 * (r + i * quarter));
        radix4<inverse> (a, y);
        transpose (y[0].re, y[1].re, y[2].re, y[3].re);
        transpose (y[0].im, y[1].im, y[2].im, y[3].im);
#pragma GCC unroll 8
        for (int lane = 0; lane < 4; ++lane)
        {
            float* const p = work + realIndex<block> (2 * std::int64_t (bitReversal[r + lane]));
            storeVector (p, y[lane].re);
            storeVector (p + block, y[lane].im);
        }
    }
}

/** The real and imaginary parts of the complex values at p, one per lane: four in natural order,
    or eight in the lane order 0, 1, 4, 5, 2, 3, 6, 7, which costs no lane-crossing shuffle;
    storePairs writes them back in memory order. Work done lane by lane may use either order, as long
    as data and twiddles share it. */
template <typename V>
inline Complex<V> loadPairs (const float* p) noexcept
{
    if constexpr (lanesOf<V> == 4)
    {
        return loadDeinterleaved (p);
    }
    else
    {
        const V low = loadVector<V> (p), high = loadVector<V> (p + 8);
        return { __builtin_shufflevector (low, high, 0, 2, 8, 10, 4, 6, 12, 14),
                 __builtin_shufflevector (low, high, 1, 3, 9, 11, 5, 7, 13, 15) };
    }
}

template <typename V>
inline void storePairs (float* p, Complex<V> v) noexcept
{
    if constexpr (lanesOf<V> == 4)
    {
        storeInterleaved (p, v.re, v.im);
    }
    else
    {
        storeVector (p, V (__builtin_shufflevector (v.re, v.im, 0, 8, 1, 9, 4, 12, 5, 13)));
        storeVector (p + 8, V (__builtin_shufflevector (v.re, v.im, 2, 10, 3, 11, 6, 14, 7, 15)));
    }
}

/** In either lane order, reversing the lanes pairs value j of a run with value W − 1 − j. */
template <typename V>
inline V reverseLanes (V v) noexcept
{
    if constexpr (lanesOf<V> == 4)
        return __builtin_shufflevector (v, v, 3, 2, 1, 0);
    else
        return __builtin_shufflevector (v, v, 7, 6, 5, 4, 3, 2, 1, 0);
}

/** Both layouts store every two bins swapped: neighbouring lanes trade places. */
template <typename V>
inline V swapNeighbours (V v) noexcept
{
    if constexpr (lanesOf<V> == 4)
        return __builtin_shufflevector (v, v, 1, 0, 3, 2);
    else
        return __builtin_shufflevector (v, v, 1, 0, 3, 2, 5, 4, 7, 6);
}

/** Within each run of four lanes, rows become columns. */
template <typename V>
inline void transposeQuads (V& a, V& b, V& c, V& d) noexcept
{
    if constexpr (lanesOf<V> == 4)
    {
        transpose (a, b, c, d);
    }
    else
    {
        const V t0 = __builtin_shufflevector (a, b, 0, 8, 1, 9, 4, 12, 5, 13), t1 = __builtin_shufflevector (a, b, 2, 10, 3, 11, 6, 14, 7, 15);
        const V t2 = __builtin_shufflevector (c, d, 0, 8, 1, 9, 4, 12, 5, 13), t3 = __builtin_shufflevector (c, d, 2, 10, 3, 11, 6, 14, 7, 15);
        a = __builtin_shufflevector (t0, t2, 0, 1, 8, 9, 4, 5, 12, 13);
        b = __builtin_shufflevector (t0, t2, 2, 3, 10, 11, 6, 7, 14, 15);
        c = __builtin_shufflevector (t1, t3, 0, 1, 8, 9, 4, 5, 12, 13);
        d = __builtin_shufflevector (t1, t3, 2, 3, 10, 11, 6, 7, 14, 15);
    }
}

/** Stores the run of four lanes `quad` of v. */
template <typename V>
inline void storeQuad (float* p, V v, int quad) noexcept
{
    float lanes[lanesOf<V>];
    __builtin_memcpy (lanes, &v, sizeof v);
    __builtin_memcpy (p, lanes + 4 * quad, 4 * sizeof (float));
}

/** Pass 1 and a radix-4 pass of span 16 in one sweep, for plans whose first twiddled pass is
    that one: each lane takes one residue ρ < M/16 through both, from the sixteen values
    x[ρ + n·M/16] to the sixteen positions of its span, 16·rev(ρ) onwards. The values and the
    order of every operation are those of the two passes run one after the other. The lanes hold
    the residues in loadPairs' order. */
template <typename V, bool inverse, int block>
void firstTwoPasses (const float* src, float* work, std::int64_t count, const std::int32_t* bitReversal, const float* twiddles) noexcept
{
    constexpr int lanes = lanesOf<V>;
    constexpr int residueOfLane[8] = { 0, 1, lanes == 8 ? 4 : 2, lanes == 8 ? 5 : 3, 2, 3, 6, 7 };
    const std::int64_t sixteenth = count / 16;
    V wr[3][4], wi[3][4];
#pragma GCC unroll 8
    for (int r = 1; r < 4; ++r)
#pragma GCC unroll 8
        for (int k = 0; k < 4; ++k)
        {
            wr[r - 1][k] = broadcast<V> (twiddles[8 * (r - 1) + k]);
            wi[r - 1][k] = broadcast<V> (twiddles[8 * (r - 1) + 4 + k]);
        }
    for (std::int64_t rho = 0; rho < sixteenth; rho += lanes)
    {
        // y[s][k]: output k of the pass-1 butterfly of residue ρ + s·M/16.
        Complex<V> y[4][4];
#pragma GCC unroll 8
        for (int s = 0; s < 4; ++s)
        {
            Complex<V> a[4];
#pragma GCC unroll 8
            for (int i = 0; i < 4; ++i)
                a[i] = loadPairs<V> (src + 2 * (rho + (s + 4 * i) * sixteenth));
            radix4<inverse> (a, y[s]);
        }
        // z[j][k]: position 4j + k of the span.
        Complex<V> z[4][4];
#pragma GCC unroll 8
        for (int k = 0; k < 4; ++k)
        {
            Complex<V> a[4], out[4];
            a[0] = y[0][k];
#pragma GCC unroll 8
            for (int r = 1; r < 4; ++r)
                a[r] = twiddled<inverse> (y[r][k], wr[r - 1][k], wi[r - 1][k]);
            radix4<inverse> (a, out);
#pragma GCC unroll 8
            for (int j = 0; j < 4; ++j)
                z[j][k] = out[j];
        }
#pragma GCC unroll 8
        for (int j = 0; j < 4; ++j)
        {
            transposeQuads (z[j][0].re, z[j][1].re, z[j][2].re, z[j][3].re);
            transposeQuads (z[j][0].im, z[j][1].im, z[j][2].im, z[j][3].im);
#pragma GCC unroll 8
            for (int lane = 0; lane < lanes; ++lane)
            {
                const int quad = lane / 4, row = lane % 4;
                float* const p = work + realIndex<block> (2 * std::int64_t (bitReversal[rho + residueOfLane[lane]]) + 4 * j);
                storeQuad (p, z[j][row].re, quad);
                storeQuad (p + block, z[j][row].im, quad);
            }
        }
    }
}

/** Where the final pass of a transform stores its results: interleaved pairs, or the blocked split
    layout of the working buffer. */
enum class FinalForm
{
    interleaved,
    blocked
};

/** One twiddled pass of radix R joining sub-transforms of length L into spans of R·L, lanes over
    consecutive k. Input r of a span is the sub-transform σ(r) (r with its bits reversed). The
    outputs go back into the working buffer, or, for the final pass, into out in the final form:
    every input of a step is loaded before any output is stored, and a step's outputs cover exactly
    the floats of its inputs, so out may be the working buffer. Returns the next pass's twiddles. */
template <typename V, bool inverse, int radix, int block>
const float* twiddledPass (float* work, std::int64_t count, std::int64_t length, const float* twiddles, float* out,
                           FinalForm form = FinalForm::interleaved) noexcept
{
    constexpr int lanes = lanesOf<V>;
    constexpr int reversed[8] = { 0, radix / 2, radix == 8 ? 2 : 1, radix == 8 ? 6 : 3, 1, 5, 3, 7 };
    const std::int64_t span = radix * length;
    for (std::int64_t base = 0; base < count; base += span)
    {
        const float* w = twiddles;
        for (std::int64_t k = 0; k < length; k += lanes, w += 2 * lanes * (radix - 1))
        {
            Complex<V> a[radix], y[radix];
#pragma GCC unroll 8
            for (int r = 0; r < radix; ++r)
            {
                const float* p = work + realIndex<block> (base + reversed[r] * length + k);
                a[r] = { loadVector<V> (p), loadVector<V> (p + block) };
            }
#pragma GCC unroll 8
            for (int r = 1; r < radix; ++r)
                a[r] = twiddled<inverse> (a[r], loadVector<V> (w + 2 * lanes * (r - 1)), loadVector<V> (w + 2 * lanes * (r - 1) + lanes));
            if constexpr (radix == 4)
                radix4<inverse> (a, y);
            else
                radix8<inverse> (a, y);
#pragma GCC unroll 8
            for (int j = 0; j < radix; ++j)
            {
                const std::int64_t position = base + j * length + k;
                if (out != nullptr && form == FinalForm::interleaved)
                {
                    storeInterleaved (out + 2 * position, y[j].re, y[j].im);
                }
                else
                {
                    float* const p = (out != nullptr ? out : work) + realIndex<block> (position);
                    storeVector (p, y[j].re);
                    storeVector (p + block, y[j].im);
                }
            }
        }
    }
    return twiddles + 2 * (radix - 1) * length;
}

template <typename V, bool inverse, int block>
const float* runPass (int radix, float* work, std::int64_t count, std::int64_t length, const float* twiddles, float* out,
                      FinalForm form = FinalForm::interleaved) noexcept
{
    return radix == 8 ? twiddledPass<V, inverse, 8, block> (work, count, length, twiddles, out, form)
                      : twiddledPass<V, inverse, 4, block> (work, count, length, twiddles, out, form);
}

/** The twiddled passes from `pass` on, whose sub-transforms have `length` values, over the working
    buffer; the final pass writes into out in the final form. */
template <typename V, bool inverse>
void laterPasses (const int* radices, int passes, int pass, std::int64_t length, float* buffer, std::int64_t points,
                  const float* twiddles, float* out, FinalForm form) noexcept
{
    constexpr int lanes = lanesOf<V>;
    // Above 2048 positions the passes whose spans fit in 2048 run block by block, each block's
    // 16 KB staying in the first-level cache through all of them; every block reads their twiddles
    // from the start. The order of work changes no value.
    constexpr std::int64_t cacheBlock = 2048;
    if (points > cacheBlock)
    {
        int blockedEnd = pass;
        std::int64_t blockedLength = length;
        while (blockedLength * radices[blockedEnd] <= cacheBlock)
            blockedLength *= radices[blockedEnd++];
        const float* next = twiddles;
        for (std::int64_t base = 0; base < points; base += cacheBlock)
        {
            next = twiddles;
            for (std::int64_t blockLength = length, p = pass; p < blockedEnd; blockLength *= radices[p++])
                next = runPass<V, inverse, lanes> (radices[p], buffer + 2 * base, cacheBlock, blockLength, next, nullptr);
        }
        twiddles = next;
        length = blockedLength;
        pass = blockedEnd;
    }
    // Every pass here joins sub-transforms of at least four values: the first twiddled pass of an
    // eight-lane level always runs before, inside firstTwoPasses or on four lanes.
    for (; pass < passes; ++pass)
    {
        twiddles = runPass<V, inverse, lanes> (radices[pass], buffer, points, length, twiddles, pass + 1 == passes ? out : nullptr, form);
        length *= radices[pass];
    }
}

/** The iterative complex transform with vectors of type V, the working buffer in blocks of their
    width; a pass whose sub-transforms are shorter than V (the first twiddled pass of an eight-lane
    level) runs on four lanes. */
template <typename V, bool inverse>
void iterativeTransform (RfftLevelShape::PassRule rule, const float* src, float* dst, std::uint64_t count,
                         const float* twiddles, const std::int32_t* bitReversal, float* work) noexcept
{
    constexpr int lanes = lanesOf<V>;
    const bool dstIsWorkingBuffer = dst != src && reinterpret_cast<std::uintptr_t> (dst) % sizeof (V) == 0;
    float* const buffer = dstIsWorkingBuffer ? dst : work;
    const auto points = std::int64_t (count);
    const int m = __builtin_ctzll (count);
    int radices[14];
    const int passes = rfftPassPlan (rule, m, radices);
    std::int64_t length = 4;
    int pass = 0;
    if (radices[0] == 4)
    {
        firstTwoPasses<V, inverse, lanes> (src, buffer, points, bitReversal, twiddles);
        twiddles += 2 * 3 * 4;
        length = 16;
        pass = 1;
    }
    else
    {
        firstPass<inverse, lanes> (src, buffer, points, bitReversal);
    }
    laterPasses<V, inverse> (radices, passes, pass, length, buffer, points, twiddles, dst, FinalForm::interleaved);
}

/** The split twiddles of the run of bins t … t + W − 1 (t − 1 a multiple of W) in the lane order of
    loadPairs. Blocks of four are read by four lanes only. */
template <typename V, RfftLevelShape::SplitLayout layout>
inline Complex<V> splitEntries (const float* table, int t) noexcept
{
    const int index = t - 1;
    if constexpr (layout == RfftLevelShape::SplitLayout::swappedPairs)
    {
        const Complex<V> stored = loadPairs<V> (table + 2 * index);
        return { swapNeighbours (stored.re), swapNeighbours (stored.im) };
    }
    else
    {
        static_assert (lanesOf<V> == 4, "blocks of four bins fill four lanes");
        return { swapNeighbours (loadVector<V> (table + 2 * index)), swapNeighbours (loadVector<V> (table + 2 * index + 4)) };
    }
}

/** One-level entries, or two-level fine entries composed with the coarse entry the run shares
    (1024 is a multiple of the run). */
template <typename V, RfftLevelShape::SplitLayout layout>
inline Complex<V> splitTwiddles (const float* table, int t, bool twoLevel) noexcept
{
    if (! twoLevel)
        return splitEntries<V, layout> (table, t);
    const int coarse = (t - 1) / 1024;
    const V cr = broadcast<V> (table[2048 + 2 * coarse]), ci = broadcast<V> (table[2048 + 2 * coarse + 1]);
    const Complex<V> f = splitEntries<V, layout> (table, t - 1024 * coarse);
    return { cr * f.re - ci * f.im, cr * f.im + ci * f.re };
}

/** The mirror elements M − t … of the run of front elements t …, lane by lane. */
template <typename V>
inline Complex<V> loadMirrors (const float* data, int halfCount, int t) noexcept
{
    const Complex<V> stored = loadPairs<V> (data + 2 * (halfCount - t - (lanesOf<V> - 1)));
    return { reverseLanes (stored.re), reverseLanes (stored.im) };
}

template <typename V>
inline void storeMirrors (float* data, int halfCount, int t, Complex<V> mirrors) noexcept
{
    storePairs<V> (data + 2 * (halfCount - t - (lanesOf<V> - 1)), { reverseLanes (mirrors.re), reverseLanes (mirrors.im) });
}

/** Pairs (t, M − t) a run of W at a time from both ends toward the middle. Every element of a step
    is loaded before any is stored and the mirrors are stored last, so bin M/2, its own mirror,
    keeps the mirror formula's value. */
template <typename V, RfftLevelShape::SplitLayout layout>
void splitForwardSteps (float* data, int halfCount, const float* table, bool twoLevel) noexcept
{
    const V half = broadcast<V> (0.5f);
    for (int t = 1; t <= halfCount / 2; t += lanesOf<V>)
    {
        const Complex<V> a = loadPairs<V> (data + 2 * t), b = loadMirrors<V> (data, halfCount, t);
        const Complex<V> w = splitTwiddles<V, layout> (table, t, twoLevel);
        Complex<V> front, mirror;
        if (! twoLevel)
        {
            // P = −i·W·D with D = A − conj B; the table holds ½(e^(−iθ) + i).
            const V dr = a.re - b.re, di = a.im + b.im;
            const V pr = w.im * dr + w.re * di, pi = w.im * di - w.re * dr;
            front = { b.re + pr, pi - b.im };
            mirror = { a.re - pr, pi - a.im };
        }
        else
        {
            const V ar = half * a.re, ai = half * a.im, br = half * b.re, bi = half * b.im;
            const V hr = ar + br, hi = ai - bi, gr = ar - br, gi = ai + bi;
            const V qr = w.im * gr + w.re * gi, qi = w.im * gi - w.re * gr;
            front = { hr + qr, hi + qi };
            mirror = { hr - qr, qi - hi };
        }
        storePairs<V> (data + 2 * t, front);
        storeMirrors (data, halfCount, t, mirror);
    }
}

template <typename V, RfftLevelShape::SplitLayout layout>
void splitInverseSteps (const float* src, float* dst, int halfCount, const float* table, bool twoLevel) noexcept
{
    for (int t = 1; t <= halfCount / 2; t += lanesOf<V>)
    {
        const Complex<V> a = loadPairs<V> (src + 2 * t), b = loadMirrors<V> (src, halfCount, t);
        const Complex<V> w = splitTwiddles<V, layout> (table, t, twoLevel);
        const V sr = a.re + b.re, si = a.im - b.im, dr = a.re - b.re, di = a.im + b.im;
        const V pr = w.im * dr - w.re * di, pi = w.im * di + w.re * dr;
        storePairs<V> (dst + 2 * t, Complex<V> { sr + pr, si + pi });
        storeMirrors (dst, halfCount, t, Complex<V> { sr - pr, pi - si });
    }
}
} // namespace
