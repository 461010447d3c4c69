#pragma once

#include "dsp/kernels/fft/RfftSmallOrders.h"

#include <cstdint>

struct RfftSpec;

/** How one kernel set lays out and runs its real FFTs: the order ranges of its kernel families,
    the thresholds of its tables and the recursion tables. The table builders (RfftTables.h) and
    the entry points of the vector layer read it; orders are real orders k (N = 2^k) unless the
    name says complex order m = k − 1. */
struct RfftLevelShape
{
    /** Which rule picks the radix of each twiddled pass of the iterative transform. */
    enum class PassRule
    {
        avx,
        sse4,
        sse3
    };

    /** How the split twiddles of bins 1 … N/4 are stored: interleaved pairs with every two bins
        swapped (bins 2, 1, 4, 3, …), or blocks of four bins, four real parts then four imaginary. */
    enum class SplitLayout
    {
        swappedPairs,
        blocksOfFour
    };

    /** Last order of the small complex transforms; the iterative tables start one order above. */
    int smallLastOrder;
    /** Last order built with the iterative table set (bit-reversal table and pass twiddles). */
    int iterativeTablesLastOrder;
    /** Last order the iterative complex transform runs. */
    int iterativeLastOrder;
    /** Complex order from which the recursive tables use the tile bit-reversal tables. */
    int tileBitRevFromComplexOrder;
    /** An inner block of the recursion is an iterative leaf while its complex order is below. */
    int leafBelowComplexOrder;
    /** Order from which the split twiddles take the two-level form. */
    int twoLevelSplitFromOrder;
    /** Floats per k-group of the pass twiddles and column group of the tile-pass twiddles. */
    int group;
    PassRule passRule;
    SplitLayout splitLayout;
    /** Bits the recursion splits off, and the tile order bounding its work buffer, of complex
        orders 7 … 30 (index m − 7); 0 below the recursive orders. */
    std::int8_t splitCount[24];
    std::int8_t tileOrder[24];

    // The accessors are always inlined: kernel-set code calls them, and an unoptimised build would
    // otherwise keep them as shared (weak) functions inside each set's code.
    [[gnu::always_inline]] int splitCountOf (int m) const noexcept { return splitCount[m - 7]; }
    [[gnu::always_inline]] int tileOrderOf (int m) const noexcept { return tileOrder[m - 7]; }
    [[gnu::always_inline]] bool twoLevelSplit (int k) const noexcept { return k >= twoLevelSplitFromOrder; }
    [[gnu::always_inline]] bool isSmallComplex (int k) const noexcept { return k >= 5 && k <= smallLastOrder; }
    [[gnu::always_inline]] bool hasIterativeTables (int k) const noexcept { return k > smallLastOrder && k <= iterativeTablesLastOrder; }
    bool isRecursive (int k) const noexcept { return k > iterativeTablesLastOrder; }
    bool runsIterative (int k) const noexcept { return k > smallLastOrder && k <= iterativeLastOrder; }
};

/** The real-FFT kernels of one kernel set. None tests its arguments or reports anything: the
    entry points of the vector layer validate the record and the pointers and establish each
    kernel's preconditions. */
struct RfftKernelSet
{
    const char* name;
    /** CpuFeature bits the set's instructions need. */
    std::uint64_t requiredFeatures;
    RfftLevelShape shape;
    /** The kernels of the orders below the iterative range. */
    const RfftSmallOrderTable* smallOrders;

    /** The complex DFT of count = 2^m values (m in the level's iterative range), forward with
        e^(−2πi·jk/M) or inverse with e^(+2πi·jk/M), unscaled, interleaved and in natural order.
        src == dst or disjoint; work holds 8·count bytes on a 32-byte boundary and is used when
        dst is src or is not aligned to the level's vector. The inverse of x is, bit for bit, the
        conjugate of the forward transform of conj x. */
    void (*complexForward) (const float* src, float* dst, std::uint64_t count, const float* passTwiddles,
                            const std::int32_t* bitReversal, float* work) noexcept;
    void (*complexInverse) (const float* src, float* dst, std::uint64_t count, const float* passTwiddles,
                            const std::int32_t* bitReversal, float* work) noexcept;

    /** In place over the half-size complex spectrum of halfCount = N/2 values: elements 1 … N/2 − 1
        become bins 1 … N/2 − 1 of the packed real spectrum. Element 0 is neither read nor written. */
    void (*splitForward) (float* data, int halfCount, const float* table) noexcept;
    /** From a packed real spectrum into elements 1 … N/2 − 1 of twice the half-size complex
        spectrum; src may be dst. Element 0 is neither read nor written. */
    void (*splitInverse) (const float* src, float* dst, int halfCount, const float* table) noexcept;

    /** dst value i = src value rev(i) over the bits of count = 2^m values; src may be dst. */
    void (*bitReverse) (const float* src, float* dst, std::uint64_t count) noexcept;
    /** In place, the complex DFT of a block of count = 2^m values (m ≥ 6) standing in bit-reversed
        order, bit for bit the iterative transform of the same order with the same pass twiddles;
        form 1 leaves it interleaved, any other form in the level's blocked split layout. work holds
        8·count bytes on a 32-byte boundary and is used when the block is not aligned to the
        level's vector. */
    void (*leafForward) (float* block, std::uint64_t count, const float* passTwiddles, float* work, int form) noexcept;
    void (*leafInverse) (float* block, std::uint64_t count, const float* passTwiddles, float* work, int form) noexcept;
    /** The complex DFT of 2^m values of a recursive order with the record's tables, src into dst
        (src may be dst), each value multiplied once by the record's scale when `scaled`; work holds
        the record's workBytes on a 32-byte boundary. */
    void (*recursiveForward) (const RfftSpec* spec, const float* src, float* dst, int m, float* work, bool scaled) noexcept;
    void (*recursiveInverse) (const RfftSpec* spec, const float* src, float* dst, int m, float* work, bool scaled) noexcept;

    /** The passes of the recursion's tiles, in place on data in the level's blocked split layout:
        `groups` groups of R spans of `span` values (span a multiple of the vector, half of it for
        radix 4 with one group), input j of a span multiplied by factor ρ(j) of the table (ρ the bit
        reversal of j; factors per vector of positions as real parts then imaginary parts) and the
        R values combined by the R-point DFT. Radix 4 with one group reads factors 1 and 2 for the
        first half of the span and derives the second half's (× e^(∓iπ/4), × ∓i), its third
        factor being their product. Each returns the table behind what it read. The levels give
        the same bits. */
    const float* (*tileRadix8Forward) (float* data, std::int64_t span, std::int64_t groups, const float* table) noexcept;
    const float* (*tileRadix8Inverse) (float* data, std::int64_t span, std::int64_t groups, const float* table) noexcept;
    const float* (*tileRadix4Forward) (float* data, std::int64_t span, std::int64_t groups, const float* table) noexcept;
    const float* (*tileRadix4Inverse) (float* data, std::int64_t span, std::int64_t groups, const float* table) noexcept;
    /** Value i of a tile of 4096 values becomes the former value rev_12(i), by the in-tile pair
        table of the tile bit-reversal tables; the tile needs only the alignment of a float. */
    void (*bitReverseTile) (float* tile, const std::int32_t* pairs) noexcept;

    /** Members nothing calls. The bit reversal of n = 2^m elements of 4, 8 and 16 bytes (floats,
        doubles, complex doubles) by the plain table of rfftBuildBitRevTable for m (n = 8 or
        n ≥ 16), in place or into a disjoint dst; and of n = 2^q elements of 4, 8 or 16 bytes by the
        pair table of rfftBuildBitRevPairs for q (n < 4 unchanged), in place or (4- and 8-byte
        elements) into a disjoint dst. Elements are moved whole, at any alignment. */
    void (*bitReverseF32) (void* data, std::uint64_t n, const std::int32_t* table) noexcept;
    void (*bitReverseF64) (void* data, std::uint64_t n, const std::int32_t* table) noexcept;
    void (*bitReverseC64) (void* data, std::uint64_t n, const std::int32_t* table) noexcept;
    void (*bitReverseCopyF32) (const void* src, void* dst, std::uint64_t n, const std::int32_t* table) noexcept;
    void (*bitReverseCopyF64) (const void* src, void* dst, std::uint64_t n, const std::int32_t* table) noexcept;
    void (*bitReverseCopyC64) (const void* src, void* dst, std::uint64_t n, const std::int32_t* table) noexcept;
    void (*bitReversePairs4) (void* data, std::int64_t n, const std::int32_t* pairs) noexcept;
    void (*bitReversePairs8) (void* data, std::int64_t n, const std::int32_t* pairs) noexcept;
    void (*bitReversePairs16) (void* data, std::int64_t n, const std::int32_t* pairs) noexcept;
    void (*bitReversePairsCopy4) (const void* src, void* dst, std::int64_t n, const std::int32_t* pairs) noexcept;
    void (*bitReversePairsCopy8) (const void* src, void* dst, std::int64_t n, const std::int32_t* pairs) noexcept;
    /** Tile transfers of complex floats: rows × cols values, row r from src + r·stride to
        scratch + r·cols unchanged; back from the scratch unchanged, or with interleave 1 every
        run of the level's vector read in the blocked split layout and written as pairs. SSE sets
        only: the same between separate real and imaginary arrays and scratch rows in the blocked
        split layout of four lanes (cols a multiple of 4). */
    void (*gatherTile) (const float* src, float* scratch, std::int32_t stride, std::int32_t rows, std::int32_t cols) noexcept;
    void (*scatterTile) (float* dst, const float* scratch, std::int32_t stride, std::int32_t rows, std::int32_t cols,
                         std::int32_t interleave) noexcept;
    void (*gatherTileSplit) (const float* re, const float* im, float* scratch, std::int32_t stride, std::int32_t rows,
                             std::int32_t cols) noexcept;
    void (*scatterTileSplit) (float* re, float* im, const float* scratch, std::int32_t stride, std::int32_t rows,
                              std::int32_t cols) noexcept;
};

namespace kernAvx
{
extern const RfftSmallOrderTable rfftSmallOrderTable;
extern const RfftKernelSet rfftKernels;
} // namespace kernAvx
namespace kernSse4
{
extern const RfftSmallOrderTable rfftSmallOrderTable;
extern const RfftKernelSet rfftKernels;
} // namespace kernSse4
namespace kernSse3
{
extern const RfftSmallOrderTable rfftSmallOrderTable;
extern const RfftKernelSet rfftKernels;
} // namespace kernSse3
/** The SSE3 FFT kernels built from instructions no newer than SSE2. */
namespace kernSse2
{
extern const RfftSmallOrderTable rfftSmallOrderTable;
extern const RfftKernelSet rfftKernels;
} // namespace kernSse2
