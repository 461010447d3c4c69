/*
 * Binds the shared FFT templates to one vector type and one table shape, and gathers the resulting
 * functions into an RfftKernelSet. Calls arrive through the record's pointers at thin wrappers,
 * which add the direction and the shape's pass rule or split layout, then forward to the
 * templates. No state is kept here: tables and work buffers come with each call. The unnamed
 * namespace gives each including source its own copies, so code built for different instruction
 * sets is not merged at link time.
 */
#pragma once

// The FFT kernel record of a level, over the passes, the small orders and the recursion written once
// for every kernel set; only the kernel sets' FFT sources include this file.

#include "dsp/kernels/fft/RfftPermutationMembers.h"
#include "dsp/kernels/fft/RfftRecursive.h"
#include "dsp/kernels/fft/RfftSmallPasses.h"

namespace
{
/** The kernels of a level whose vectors are V and whose tables follow shape. */
template <typename V, const RfftLevelShape& shape>
struct LevelKernels
{
    // Recovers the real order k from halfCount = 2^(k − 1): 262144 = 2^18 gives 18 + 1 = 19, which
    // a threshold of 19 puts in the two-level form, while 131072 gives 18 and stays below it.
    static bool twoLevel (int halfCount) noexcept { return shape.twoLevelSplit (__builtin_ctz (unsigned (halfCount)) + 1); }

    static void complexForward (const float* src, float* dst, std::uint64_t count, const float* twiddles,
                                const std::int32_t* bitReversal, float* work) noexcept
    {
        iterativeTransform<V, false> (shape.passRule, src, dst, count, twiddles, bitReversal, work);
    }

    static void complexInverse (const float* src, float* dst, std::uint64_t count, const float* twiddles,
                                const std::int32_t* bitReversal, float* work) noexcept
    {
        iterativeTransform<V, true> (shape.passRule, src, dst, count, twiddles, bitReversal, work);
    }

    static void splitForward (float* data, int halfCount, const float* table) noexcept
    {
        // The test must precede twoLevel, since __builtin_ctz is undefined for 0.
        if (halfCount > 0)
            splitForwardSteps<V, shape.splitLayout> (data, halfCount, table, twoLevel (halfCount));
    }

    static void splitInverse (const float* src, float* dst, int halfCount, const float* table) noexcept
    {
        if (halfCount > 0)
            splitInverseSteps<V, shape.splitLayout> (src, dst, halfCount, table, twoLevel (halfCount));
    }

    static void bitReverse (const float* src, float* dst, std::uint64_t count) noexcept
    {
        // A complex value takes 8 bytes. memcpy needs disjoint ranges, so src and dst must be
        // identical or not overlap at all.
        if (src != dst)
            __builtin_memcpy (dst, src, 8 * count);
        permuteInPlace (dst, std::int64_t (count));
    }

    template <bool inverse>
    static void leaf (float* block, std::uint64_t count, const float* twiddles, float* work, int form) noexcept
    {
        leafTransform<V, inverse> (shape.passRule, block, count, twiddles, work, form == 1 ? FinalForm::interleaved : FinalForm::blocked);
    }

    template <bool inverse>
    static void recursive (const RfftSpec* spec, const float* src, float* dst, int m, float* work, bool scaled) noexcept
    {
        Recursion<V, shape, inverse>::transform (spec, src, dst, m, work, scaled);
    }

    static constexpr RfftKernelSet record (const char* name, std::uint64_t features, const RfftSmallOrderTable& smallOrders) noexcept
    {
        // The initialisers are positional and many neighbours share a type, so a swapped pair
        // would still compile; keep the order of RfftKernelSet's members. smallOrders is kept by
        // address and must outlive the record. The two split transfers are null unless V has four
        // lanes.
        return { name,
                 features,
                 shape,
                 &smallOrders,
                 complexForward,
                 complexInverse,
                 splitForward,
                 splitInverse,
                 bitReverse,
                 leaf<false>,
                 leaf<true>,
                 recursive<false>,
                 recursive<true>,
                 tileRadix8Pass<V, false>,
                 tileRadix8Pass<V, true>,
                 tileRadix4Pass<V, false>,
                 tileRadix4Pass<V, true>,
                 permuteTile,
                 permuteInPlaceByTable<4>,
                 permuteInPlaceByTable<8>,
                 permuteInPlaceByTable<16>,
                 permuteCopyByTable<4>,
                 permuteCopyByTable<8>,
                 permuteCopyByTable<16>,
                 permuteTileByPairs<4>,
                 permuteTileByPairs<8>,
                 permuteTileByPairs<16>,
                 permuteTileCopyByPairs<4>,
                 permuteTileCopyByPairs<8>,
                 gatherTile,
                 scatterTile<lanesOf<V>>,
                 lanesOf<V> == 4 ? gatherTileSplit : nullptr,
                 lanesOf<V> == 4 ? scatterTileSplit : nullptr };
    }
};
} // namespace
