#pragma once

// Bit-reversal permutations of elements of 4, 8 and 16 bytes by the plain table or a pair table,
// and the tile transfers between arrays and a scratch area; compiled with the FFT kernels by each
// kernel set's FFT source. An element is moved as a whole and never interpreted.

#include <cstdint>
#include <cstring>

namespace
{
template <int bytes>
struct Element
{
    unsigned char value[bytes];
};

template <int bytes>
Element<bytes> load (const unsigned char* base, std::uint64_t i) noexcept
{
    Element<bytes> e;
    std::memcpy (e.value, base + bytes * i, bytes);
    return e;
}

template <int bytes>
void store (unsigned char* base, std::uint64_t i, const Element<bytes>& e) noexcept
{
    std::memcpy (base + bytes * i, e.value, bytes);
}

/** ρ exchanges 1 and 2: the reversal of two bits. */
constexpr std::uint64_t reversed2 (std::uint64_t q) noexcept
{
    return ((q & 1) << 1) | (q >> 1);
}

/** The bit reversal of n = 2^m elements, n = 8 or n ≥ 16, with partner(i) = rev_(m−2)(i): the array
    is four quarters; block i is offsets 4i … 4i + 3 of each quarter, and its element (quarter Q,
    offset 4i + j) belongs at quarter ρ(j), offset partner(i) + ρ(Q). In place a block and its
    partner are loaded whole before either is written. src == dst, or disjoint. */
template <int bytes, typename Partner>
void permuteByBlocks (const unsigned char* src, unsigned char* dst, std::uint64_t n, Partner partner) noexcept
{
    if (n == 8)
    {
        Element<bytes> e[8];
        for (int i = 0; i < 8; ++i)
            e[i] = load<bytes> (src, std::uint64_t (i));
        constexpr int from[8] = { 0, 4, 2, 6, 1, 5, 3, 7 };
        for (int i = 0; i < 8; ++i)
            store<bytes> (dst, std::uint64_t (i), e[from[i]]);
        return;
    }
    const std::uint64_t quarter = n / 4;
    for (std::uint64_t i = n / 16; i-- > 0;)
    {
        const std::uint64_t own = 4 * i, other = partner (i);
        if (src == dst && other < own)
            continue;
        Element<bytes> a[4][4], b[4][4];
        for (std::uint64_t q = 0; q < 4; ++q)
            for (std::uint64_t j = 0; j < 4; ++j)
            {
                a[q][j] = load<bytes> (src, q * quarter + own + j);
                b[q][j] = load<bytes> (src, q * quarter + other + j);
            }
        for (std::uint64_t q = 0; q < 4; ++q)
            for (std::uint64_t j = 0; j < 4; ++j)
            {
                store<bytes> (dst, reversed2 (j) * quarter + other + reversed2 (q), a[q][j]);
                if (src == dst)
                    store<bytes> (dst, reversed2 (j) * quarter + own + reversed2 (q), b[q][j]);
            }
    }
}

/** The same with the partners from the plain table: entry i = 2·rev_(m−2)(i). */
template <int bytes>
void permuteByTable (const unsigned char* src, unsigned char* dst, std::uint64_t n, const std::int32_t* table) noexcept
{
    permuteByBlocks<bytes> (src, dst, n, [table] (std::uint64_t i) { return std::uint64_t (table[i] / 2); });
}

template <int bytes>
void permuteInPlaceByTable (void* data, std::uint64_t n, const std::int32_t* table) noexcept
{
    permuteByTable<bytes> (static_cast<unsigned char*> (data), static_cast<unsigned char*> (data), n, table);
}

template <int bytes>
void permuteCopyByTable (const void* src, void* dst, std::uint64_t n, const std::int32_t* table) noexcept
{
    permuteByTable<bytes> (static_cast<const unsigned char*> (src), static_cast<unsigned char*> (dst), n, table);
}

/** The bit reversal of n = 2^q elements by the pair table (H = n/2): for each pair (4k, 4r) the
    groups 2k, 2k + 1, H + 2k, H + 2k + 1 and the same of r trade places, each with its two middle
    elements exchanged; k = 0 and the fixed points only exchange their middle elements. Out of place
    every group is written from the source. n < 4: the elements stay where they are. */
template <int bytes>
void permuteByPairs (const unsigned char* src, unsigned char* dst, std::int64_t n, const std::int32_t* pairs) noexcept
{
    if (n < 4)
    {
        if (src != dst)
            std::memcpy (dst, src, std::size_t (bytes * n));
        return;
    }
    const std::uint64_t half = std::uint64_t (n / 2);
    const auto group = [half] (std::uint64_t k, int index) { return (index >= 2 ? half : 0) + 2 * k + std::uint64_t (index & 1); };
    const auto moveGroup = [&] (std::uint64_t to, const Element<bytes> (&e)[4]) {
        store<bytes> (dst, group (to, 0), e[0]);
        store<bytes> (dst, group (to, 1), e[2]);
        store<bytes> (dst, group (to, 2), e[1]);
        store<bytes> (dst, group (to, 3), e[3]);
    };
    const auto loadGroup = [&] (std::uint64_t k, Element<bytes> (&e)[4]) {
        for (int index = 0; index < 4; ++index)
            e[index] = load<bytes> (src, group (k, index));
    };
    const std::int32_t* p = pairs;
    for (; *p != 0; p += 2)
    {
        const auto k = std::uint64_t (p[0] / 4), r = std::uint64_t (p[1] / 4);
        Element<bytes> a[4], b[4];
        loadGroup (k, a);
        loadGroup (r, b);
        moveGroup (k, b);
        moveGroup (r, a);
    }
    // k = 0 from the 0 that ends the pairs, then the fixed points up to the closing 0.
    do
    {
        const auto k = std::uint64_t (*p / 4);
        Element<bytes> e[4];
        loadGroup (k, e);
        moveGroup (k, e);
    } while (*++p != 0);
}

template <int bytes>
void permuteTileByPairs (void* data, std::int64_t n, const std::int32_t* pairs) noexcept
{
    permuteByPairs<bytes> (static_cast<unsigned char*> (data), static_cast<unsigned char*> (data), n, pairs);
}

template <int bytes>
void permuteTileCopyByPairs (const void* src, void* dst, std::int64_t n, const std::int32_t* pairs) noexcept
{
    permuteByPairs<bytes> (static_cast<const unsigned char*> (src), static_cast<unsigned char*> (dst), n, pairs);
}

/** Row r of cols complex floats from src + r·stride to scratch + r·cols, unchanged. */
void gatherTile (const float* src, float* scratch, std::int32_t stride, std::int32_t rows, std::int32_t cols) noexcept
{
    for (std::int64_t r = 0; r < rows; ++r)
        std::memcpy (scratch + 2 * r * cols, src + 2 * r * stride, std::size_t (8 * cols));
}

/** Scratch row r to dst + r·stride: unchanged, or with interleave 1 every run of V values read in
    the blocked split layout (V real parts, then V imaginary parts) and written as pairs. */
template <int V>
void scatterTile (float* dst, const float* scratch, std::int32_t stride, std::int32_t rows, std::int32_t cols, std::int32_t interleave) noexcept
{
    for (std::int64_t r = 0; r < rows; ++r)
    {
        float* const to = dst + 2 * r * stride;
        const float* const from = scratch + 2 * r * cols;
        if (interleave != 1)
        {
            std::memcpy (to, from, std::size_t (8 * cols));
            continue;
        }
        for (std::int64_t run = 0; run < cols; run += V)
            for (std::int64_t lane = 0; lane < V; ++lane)
            {
                to[2 * (run + lane)] = from[2 * run + lane];
                to[2 * (run + lane) + 1] = from[2 * run + V + lane];
            }
    }
}

/** Between separate real and imaginary arrays (row r at r·stride) and scratch rows in the blocked
    split layout of four lanes. */
void gatherTileSplit (const float* re, const float* im, float* scratch, std::int32_t stride, std::int32_t rows, std::int32_t cols) noexcept
{
    for (std::int64_t r = 0; r < rows; ++r)
        for (std::int64_t c = 0; c < cols; ++c)
        {
            float* const run = scratch + 2 * (r * cols + c - c % 4);
            run[c % 4] = re[r * stride + c];
            run[4 + c % 4] = im[r * stride + c];
        }
}

void scatterTileSplit (float* re, float* im, const float* scratch, std::int32_t stride, std::int32_t rows, std::int32_t cols) noexcept
{
    for (std::int64_t r = 0; r < rows; ++r)
        for (std::int64_t c = 0; c < cols; ++c)
        {
            const float* const run = scratch + 2 * (r * cols + c - c % 4);
            re[r * stride + c] = run[c % 4];
            im[r * stride + c] = run[4 + c % 4];
        }
}
} // namespace
