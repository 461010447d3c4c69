/*
 * Lays out and fills the tables behind a real-FFT record and computes the buffer sizes they need.
 * rfftBuildTables first picks a sine table, the constant one or one built in the init buffer, and
 * all twiddles are read from it by index. It then chains the builders: each returns the address
 * where the next one starts, so the order of calls is the memory layout, ending with the forward
 * and then the inverse split twiddles. The size functions repeat this arithmetic on their own, so
 * a change to what a builder reserves must also be made there.
 */
#include "dsp/kernels/fft/RfftTables.h"

#include "dsp/kernels/AlignedMemory.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace
{
// Leaves an aligned pointer where it is and moves any other up by at most 31 bytes: address 40
// gives (40 + 31) with the low five bits cleared, 64.
template <typename T>
T* alignUp32 (T* p) noexcept
{
    const auto address = reinterpret_cast<std::uintptr_t> (p);
    return reinterpret_cast<T*> ((address + 31) & ~std::uintptr_t (31));
}

template <typename T>
T* advanceBytes (T* p, std::int64_t bytes) noexcept
{
    return reinterpret_cast<T*> (reinterpret_cast<char*> (p) + bytes);
}

// Drops bits of value at or above `bits`; with bits = 0 the result is 0, which gives a one-entry
// grid its single 0. Value 1 over 6 bits becomes 32.
std::uint32_t reverseBits (std::uint32_t value, int bits) noexcept
{
    std::uint32_t reversed = 0;
    for (int i = 0; i < bits; ++i)
        reversed |= ((value >> i) & 1u) << (bits - 1 - i);
    return reversed;
}

/** sin(2π·u/2^b) by the quadrant rule from the quarter-wave table of order b. */
float sineAt (const float* sine, int b, std::uint64_t u) noexcept
{
    const std::uint64_t quarter = std::uint64_t (1) << (b - 2);
    // Reduces u to one full turn, so callers may pass products q·p that run past it. For b = 10
    // the quarter is 256, and u = 600 falls in the third quadrant and returns −sine[88].
    u &= 4 * quarter - 1;
    if (u <= quarter)
        return sine[u];
    if (u <= 2 * quarter)
        return sine[2 * quarter - u];
    if (u <= 3 * quarter)
        return 0.0f - sine[u - 2 * quarter];
    return 0.0f - sine[4 * quarter - u];
}

/** The twiddle e^(−2πi·u/2^b) as the pair (cos, −sin), neither a −0. */
struct Twiddle
{
    float re, im;
};

Twiddle twiddleAt (const float* sine, int b, std::uint64_t u) noexcept
{
    const std::uint64_t quarter = std::uint64_t (1) << (b - 2);
    // The cosine is the sine a quarter turn further on; where u + quarter passes the full turn,
    // the mask in sineAt wraps it.
    return { sineAt (sine, b, u + quarter), 0.0f - sineAt (sine, b, u) };
}

/** Writes the entry of bin t (1 … N/4) of a one-level table or the fine part of a two-level one. */
void putSplitEntry (RfftLevelShape::SplitLayout layout, float* table, int t, float re, float im) noexcept
{
    const int index = t - 1;
    if (layout == RfftLevelShape::SplitLayout::swappedPairs)
    {
        // Swaps the two bins of each pair: t = 1 lands in entry 1 (floats 2 and 3), t = 2 in entry
        // 0.
        const int entry = index ^ 1;
        table[2 * entry] = re;
        table[2 * entry + 1] = im;
    }
    else
    {
        // Each block holds four cosines, then their four sines, with neighbouring bins swapped, so
        // the lanes run t = 2, 1, 4, 3. Bin 6 has index 5, hence block 1, lane 0: floats 8 and 12.
        const int block = index / 4;
        const int lane = (index % 4) ^ 1;
        table[8 * block + lane] = re;
        table[8 * block + 4 + lane] = im;
    }
}

// Selects the one-level formula; the two-level tables come out the same for both directions.
enum class SplitDirection
{
    forward,
    inverse
};

float* buildSplitTwiddles (const RfftLevelShape& shape, SplitDirection direction, int k, const float* sine, int b, float* table) noexcept
{
    const int quarterN = 1 << (k - 2);
    // Steps through a sine table of higher order than k: order 5 reads every 32nd entry of the
    // order-10 table. b must not be below k, or the shift count is negative.
    const int stride = 1 << (b - k);
    const auto sinOf = [=] (int t) { return sine[stride * t]; };
    const auto cosOf = [=] (int t) { return sine[stride * (quarterN - t)]; };

    if (! shape.twoLevelSplit (k))
    {
        for (int t = 1; t <= quarterN; ++t)
        {
            // Halving in double keeps the rounding to a single step at the end. At t = N/4 the
            // cosine is 0 and the sine 1, so both stored values are 0.
            if (direction == SplitDirection::forward)
                putSplitEntry (shape.splitLayout, table, t, float (0.5 * double (cosOf (t))), float (0.5 - 0.5 * double (sinOf (t))));
            else
                putSplitEntry (shape.splitLayout, table, t, cosOf (t), 0.0f - sinOf (t));
        }
        return alignUp32 (table + 2 * quarterN);
    }

    // A bin is split as t = 1024·c + f with f = 1 … 1024, so the fine part has no entry for 0 and
    // the coarse part starts with angle 0. Bin 3000 is c = 2, f = 952. At order 19 this takes 1024
    // + 128 entries instead of 131072.
    constexpr int fineEntries = 1024;
    for (int t = 1; t <= fineEntries; ++t)
        putSplitEntry (shape.splitLayout, table, t, cosOf (t), 0.0f - sinOf (t));
    float* const coarse = table + 2 * fineEntries;
    const int coarseEntries = quarterN / fineEntries;
    for (int c = 0; c < coarseEntries; ++c)
    {
        // Coarse entries are plain (cos, −sin) pairs in order, without the lane swaps
        // putSplitEntry applies to the fine part.
        coarse[2 * c] = cosOf (fineEntries * c);
        coarse[2 * c + 1] = 0.0f - sinOf (fineEntries * c);
    }
    return alignUp32 (coarse + 2 * coarseEntries);
}

/** Groups of g consecutive positions p0 + j (j = 0 … count − 1), per group and q = 1 … radix − 1
    the cosines then the negated sines of 2π·q·p/span, into out; returns the end. */
float* writeTwiddleGroups (float* out, const float* sine, int b, std::int64_t firstPosition, int count, int group,
                           int radix, std::int64_t span) noexcept
{
    // Converts steps of 1/span turn into table units, so span must divide 2^b. With b = 10 and
    // span = 16 a step is 64 units, and q = 3 at position 2 reads unit 384, three eighths of a
    // turn.
    const std::uint64_t unitsPerStep = (std::uint64_t (1) << b) / std::uint64_t (span);
    // count has to be a multiple of group, since the last group is written in full. The call
    // writes 2·(radix − 1)·count floats.
    for (int j0 = 0; j0 < count; j0 += group)
        for (int q = 1; q < radix; ++q)
        {
            for (int j = j0; j < j0 + group; ++j)
                *out++ = twiddleAt (sine, b, std::uint64_t (q) * std::uint64_t (firstPosition + j) * unitsPerStep).re;
            for (int j = j0; j < j0 + group; ++j)
                *out++ = twiddleAt (sine, b, std::uint64_t (q) * std::uint64_t (firstPosition + j) * unitsPerStep).im;
        }
    return out;
}

// Picks the radix of the next pass when `done` of the m index bits are finished. For m ≥ 4 every
// rule takes 8 with three bits left and 4 with four left, so a single bit never remains. For m =
// 10 the sse3 rule gives 8, 8, 4 and the sse4 rule 4, 8, 8.
int radixOfPass (RfftLevelShape::PassRule rule, int m, int done) noexcept
{
    const int remaining = m - done;
    bool eight = false;
    switch (rule)
    {
        case RfftLevelShape::PassRule::avx:
            eight = remaining == 3 || (remaining > 4 && done > 2 && m <= 11)
                    || (done == 4 && (m & 1) != 0 && (remaining <= 4 || m > 11));
            break;
        case RfftLevelShape::PassRule::sse4:
            eight = remaining % 3 == 0;
            break;
        case RfftLevelShape::PassRule::sse3:
            eight = remaining == 3 || (remaining > 4 && done > 2)
                    || (done == 2 && (m == 7 || m == 10 || m == 11 || m == 13 || m == 14));
            break;
    }
    return eight ? 8 : 4;
}

/** The tile-pass twiddles of complex order m at one recursion depth (8·2^(m − 1) bytes reserved). */
void buildTileTwiddles (const RfftLevelShape& shape, int m, const float* sine, int b, float* table) noexcept
{
    const int split = shape.splitCountOf (m);
    const int inner = m - split;
    const std::int64_t innerLength = std::int64_t (1) << inner;
    const int columns = 1 << (shape.tileOrderOf (m) - split);
    const int group = shape.group;

    int radices[4];
    int passes = 0;
    // Takes radix 4 once 2, 4 or 6 bits are left and radix 8 otherwise: a split of 8 gives 8, 8, 4
    // and a split of 6 gives 4, 4, 4.
    for (int left = split; left > 0; left -= radices[passes++] == 4 ? 2 : 3)
        radices[passes] = (left == 2 || left == 4 || left == 6) ? 4 : 8;

    float* out = table;
    // The outer loop runs over blocks of columns, so the twiddles of all passes for one block lie
    // together, pass after pass.
    for (std::int64_t column = 0; column < innerLength; column += columns)
    {
        std::int64_t before = 1;
        for (int pass = 0; pass + 1 < passes; ++pass)
        {
            const int radix = radices[pass];
            const std::int64_t span = radix * before * innerLength;
            for (std::int64_t r = 0; r < before; ++r)
                out = writeTwiddleGroups (out, sine, b, column + r * innerLength, columns, group, radix, span);
            before *= radix;
        }
        const std::int64_t count = std::int64_t (1) << m;
        // The last pass is stored in short form: the 3 only limits q to 1 and 2, and just the
        // first half of the rows is written. With a split of 4 each column takes 6 + 8 = 14
        // floats, within the 16 reserved for it.
        for (std::int64_t r = 0; r < before / 2; ++r)
            out = writeTwiddleGroups (out, sine, b, column + r * innerLength, columns, group, 3, count);
    }
}

// Builds the deepest level first, so the leaf's pass twiddles lie in front and the tables of depth
// 0 come last. The record has three tileTwiddles slots, so depth must not exceed 2.
void* buildRecursionStep (const RfftLevelShape& shape, RfftSpec* record, int m, const float* sine, int b, int depth, void* place) noexcept
{
    const int inner = m - shape.splitCountOf (m);
    float* next = nullptr;
    if (inner < shape.leafBelowComplexOrder)
    {
        record->passTwiddles = static_cast<float*> (place);
        next = rfftBuildPassTwiddles (shape, inner, sine, b, record->passTwiddles);
        // A plain assignment that starts the maximum; each level then raises it on the way back
        // out of the recursion.
        record->workBytes = 8 << inner;
    }
    else
    {
        next = static_cast<float*> (buildRecursionStep (shape, record, inner, sine, b, depth + 1, place));
    }
    record->tileTwiddles[depth] = next;
    buildTileTwiddles (shape, m, sine, b, next);
    record->workBytes = std::max (record->workBytes, 8 << shape.tileOrderOf (m));
    return advanceBytes (next, std::int64_t (8) << (m - 1));
}

/** T and W of the size rule for complex order m. */
void recursiveSizes (const RfftLevelShape& shape, int m, std::int64_t& tables, std::int64_t& work) noexcept
{
    // Follows the same recursion as buildRecursionStep, term by term: leaf twiddles, one tile
    // table per level and the largest work size. The two must change together.
    const int inner = m - shape.splitCountOf (m);
    if (inner < shape.leafBelowComplexOrder)
    {
        tables = (std::int64_t (8) << inner) + 32;
        work = std::int64_t (8) << inner;
    }
    else
    {
        recursiveSizes (shape, inner, tables, work);
    }
    tables += std::int64_t (8) << (m - 1);
    work = std::max (work, std::int64_t (8) << shape.tileOrderOf (m));
}
} // namespace

void rfftGetSizeRecursive (const RfftLevelShape& shape, int m, int* specBytes, int* initBytes, int* workBytes) noexcept
{
    std::int64_t tables = 0, work = 0;
    recursiveSizes (shape, m, tables, work);
    if (m < shape.tileBitRevFromComplexOrder)
    {
        // The plain table has 2^m/4 + 1 entries of 4 bytes, so 2^m + 4 bytes, and 32 extra cover
        // the rounding.
        tables += (std::int64_t (1) << m) + 32;
    }
    else
    {
        // 4 bytes per grid entry, then the 1025 entries of the 12-bit pair table: 4100 bytes,
        // rounded up to 4128.
        tables += (std::int64_t (4) << (m - 12)) + 4128;
        work = std::max (work, std::int64_t (65536));
    }
    *specBytes = int (tables);
    *initBytes = 0;
    *workBytes = int (work);
}

RfftSizes rfftSizesOf (const RfftLevelShape& shape, int k) noexcept
{
    if (k <= 4)
        return { 168, 0, 0 };
    const std::int64_t n = std::int64_t (1) << k;
    const std::int64_t count = n / 2;
    // One-level tables hold N/4 pairs of 8 bytes, which is 2N bytes; the returned totals count
    // this twice, for forward and inverse.
    const std::int64_t split = shape.twoLevelSplit (k) ? 8 * (1024 + n / 4096) : 2 * n;
    // The sine table has N/4 + 1 floats, N + 4 bytes, and up to 31 more go to alignment. Order 11
    // asks for 2112 bytes and fills 2052.
    const int init = k <= 10 ? 0 : int (n + 64);
    if (shape.isSmallComplex (k))
        return { int (2 * split + 192), init, 0 };
    if (shape.hasIterativeTables (k))
        return { int ((8 * count + 32) + (count + 32) + 2 * split + 192), init, int (8 * count + 32) };
    int tables = 0, unused = 0, work = 0;
    rfftGetSizeRecursive (shape, k - 1, &tables, &unused, &work);
    return { int (tables + 2 * split + 192), init, work + 32 };
}

bool rfftBuildTables (const RfftLevelShape& shape, RfftSpec* record, int k, void* initBuffer) noexcept
{
    if (k <= 4)
    {
        record->workBytes = 0;
        return true;
    }
    const float* sine = rfftSineTable1024;
    int sineOrder = 10;
    if (k > 10)
    {
        if (initBuffer == nullptr)
            return false;
        float* const built = alignUp32 (static_cast<float*> (initBuffer));
        rfftBuildSineTable (k, built);
        sine = built;
        sineOrder = k;
    }

    const int m = k - 1;
    char* const base = reinterpret_cast<char*> (record);
    float* next = nullptr;
    if (shape.isSmallComplex (k))
    {
        record->workBytes = 0;
        // 160 is the first multiple of 32 behind the 136-byte record.
        next = reinterpret_cast<float*> (base + 160);
    }
    else
    {
        record->bitRevTable = reinterpret_cast<std::int32_t*> (base + rfftSpecBytes);
        if (shape.hasIterativeTables (k))
        {
            record->passTwiddles = reinterpret_cast<float*> (rfftBuildBitRevTable (m, record->bitRevTable));
            next = rfftBuildPassTwiddles (shape, m, sine, sineOrder, record->passTwiddles);
            record->workBytes = 8 << m;
        }
        else
        {
            next = static_cast<float*> (rfftBuildRecursiveTables (shape, record, m, sine, sineOrder, record->bitRevTable));
        }
    }
    record->splitTwiddlesFwd = next;
    // The forward builder's return value is where the inverse table starts, so the forward table
    // has to be built first.
    record->splitTwiddlesInv = rfftBuildSplitTwiddlesFwd (shape, k, sine, sineOrder, next);
    rfftBuildSplitTwiddlesInv (shape, k, sine, sineOrder, record->splitTwiddlesInv);
    return true;
}

float* rfftBuildSineTable (int k, float* table) noexcept
{
    const std::int64_t n = std::int64_t (1) << k;
    const double step = 6.283185307179586 / double (n);
    for (std::int64_t j = 0; j <= n / 8; ++j)
        table[j] = float (std::sin (step * double (j)));
    for (std::int64_t j = n / 8 + 1; j <= n / 4; ++j)
        table[j] = float (std::cos (step * double (n / 4 - j)));
    return alignUp32 (table + n / 4 + 1);
}

std::int32_t* rfftBuildBitRevTable (int m, std::int32_t* table) noexcept
{
    if (m < 2)
        return table;
    const std::int32_t quarter = std::int32_t (1) << (m - 2);
    table[0] = 0;
    std::int32_t reversed = 0;
    for (std::int32_t i = 1; i < quarter; ++i)
    {
        // Counts upwards in bit-reversed order: the carry clears set bits from the top down, then
        // sets the next lower one. For m = 5 the table becomes 0, 8, 4, 12, 2, 10, 6, 14, 0. The
        // loop stops at all ones, so bit never reaches 0, where the while would not end.
        std::int32_t bit = quarter / 2;
        while (reversed >= bit)
        {
            reversed -= bit;
            bit /= 2;
        }
        reversed += bit;
        table[i] = 2 * reversed;
    }
    table[quarter] = 0;
    return alignUp32 (table + quarter + 1);
}

std::int32_t* rfftBuildBitRevPairs (int bits, std::int32_t* table) noexcept
{
    if (bits < 2)
        return table;
    const std::int32_t half = std::int32_t (1) << (bits - 2);
    std::int32_t front = 0;
    std::int32_t back = half - 1;
    // Starts at 1 because index 0 maps to itself and its 0 would look like the closing zeros.
    for (std::int32_t i = 1; i < half; ++i)
    {
        const auto reversed = std::int32_t (reverseBits (std::uint32_t (i), bits - 2));
        if (i < reversed)
        {
            table[front++] = 4 * i;
            table[front++] = 4 * reversed;
        }
        else if (i == reversed)
        {
            table[back--] = 4 * i;
        }
    }
    // Pairs and self-reversed entries fill exactly half − 1 slots, leaving this one between them.
    // With 6 bits, 6 pairs take entries 0 to 11, the zero goes to 12, and 60, 36 and 24 occupy 13
    // to 15.
    table[front] = 0;
    table[half] = 0;
    return alignUp32 (table + half + 1);
}

std::int32_t* rfftBuildTileBitRevTable (int m, int tileBits, std::int32_t* table) noexcept
{
    const int gridBits = m - 2 * tileBits;
    const std::int32_t grid = std::int32_t (1) << gridBits;
    // For m = 14 the four grid entries are 0, 128, 64, 192. The pair table follows directly,
    // without rounding to a boundary. m must be at least 2·tileBits.
    for (std::int32_t i = 0; i < grid; ++i)
        table[i] = std::int32_t (reverseBits (std::uint32_t (i), gridBits)) << tileBits;
    return rfftBuildBitRevPairs (2 * tileBits, table + grid);
}

float* rfftBuildSplitTwiddlesFwd (const RfftLevelShape& shape, int k, const float* sine, int b, float* table) noexcept
{
    return buildSplitTwiddles (shape, SplitDirection::forward, k, sine, b, table);
}

float* rfftBuildSplitTwiddlesInv (const RfftLevelShape& shape, int k, const float* sine, int b, float* table) noexcept
{
    return buildSplitTwiddles (shape, SplitDirection::inverse, k, sine, b, table);
}

int rfftPassPlan (RfftLevelShape::PassRule rule, int m, int* radices) noexcept
{
    int passes = 0;
    for (int done = 2; done < m; done += radices[passes++] == 8 ? 3 : 2)
        radices[passes] = radixOfPass (rule, m, done);
    return passes;
}

float* rfftBuildPassTwiddles (const RfftLevelShape& shape, int m, const float* sine, int b, float* table) noexcept
{
    if (m <= 3)
        return table;
    int radices[14];
    const int passes = rfftPassPlan (shape.passRule, m, radices);
    float* out = table;
    std::int64_t span = 4;
    for (int pass = 0; pass < passes; ++pass)
    {
        span *= radices[pass];
        const int length = int (span / radices[pass]);
        // The first twiddled pass has length 4, so a wider group is cut to the length; otherwise
        // the writer would run past the pass.
        out = writeTwiddleGroups (out, sine, b, 0, length, std::min (shape.group, length), radices[pass], span);
    }
    // The passes together write 2·2^m − 8 floats, so the reserved space always suffices: m = 4
    // fills 24 of 32.
    return table + (std::int64_t (2) << m);
}

void* rfftBuildRecursiveTables (const RfftLevelShape& shape, RfftSpec* record, int m, const float* sine, int b, void* place) noexcept
{
    auto* const bitReversal = static_cast<std::int32_t*> (place);
    const bool tiled = m >= shape.tileBitRevFromComplexOrder;
    void* const next = tiled ? rfftBuildTileBitRevTable (m, 6, bitReversal) : rfftBuildBitRevTable (m, bitReversal);
    void* const end = buildRecursionStep (shape, record, m, sine, b, 0, next);
    // Must come after the recursion, whose leaf overwrites workBytes. rfftGetSizeRecursive applies
    // the same minimum under the same condition.
    if (tiled)
        record->workBytes = std::max (record->workBytes, 65536);
    return end;
}

float rfftRefinedReciprocalSquareRoot (float x) noexcept
{
    const float y = _mm_cvtss_f32 (_mm_rsqrt_ss (_mm_set_ss (x)));
    // Computes y·(3 − x·y²)/2 as −0.5·y·(x·y·y − 3). For x = 4 and an estimate of 0.4995 the
    // result is about 0.49999925. x must be positive: at 0 the estimate is infinite and 0·∞ gives
    // NaN.
    const float a = x * y;
    const float b = a * y;
    const float c = b - 3.0f;
    const float d = y * c;
    return d * -0.5f;
}

void* rfftAllocWork (int bytes) noexcept
{
    return kernAlignedMalloc (bytes);
}

void rfftFreeWork (void* block) noexcept
{
    kernAlignedFree (block);
}
