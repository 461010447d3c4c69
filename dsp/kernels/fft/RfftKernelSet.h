#pragma once

#include "dsp/kernels/fft/RfftSmallOrders.h"

#include <cstdint>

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

    int splitCountOf (int m) const noexcept { return splitCount[m - 7]; }
    int tileOrderOf (int m) const noexcept { return tileOrder[m - 7]; }
    bool twoLevelSplit (int k) const noexcept { return k >= twoLevelSplitFromOrder; }
    bool isSmallComplex (int k) const noexcept { return k >= 5 && k <= smallLastOrder; }
    bool hasIterativeTables (int k) const noexcept { return k > smallLastOrder && k <= iterativeTablesLastOrder; }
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
