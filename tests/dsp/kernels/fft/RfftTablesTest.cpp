/*
 * Checks the builders of the real FFT tables against values recomputed here with std::sin,
 * std::cos and a plain bit reversal. A typical test hands a builder an aligned buffer, then
 * compares the entries, the returned end pointer and the padding with that model. The twiddle
 * builders read a finished sine table and its order, so such a table must exist before they are
 * called. Further tests pin the radix plans, the byte sizes and the layout inside one large
 * record.
 */
#include "dsp/kernels/fft/RfftTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
const double twoPi = 6.283185307179586;

// Moves the low bits of value into r one at a time, so bits above the given width are ignored.
// With 5 bits, 1 becomes 16: the first round sets r to 1 and the four later rounds shift it left.
std::uint32_t reversed (std::uint32_t value, int bits)
{
    std::uint32_t r = 0;
    for (int i = 0; i < bits; ++i, value >>= 1)
        r = (r << 1) | (value & 1u);
    return r;
}

/** Floats aligned to 32 bytes, filled with a marker that no builder writes. */
struct AlignedFloats
{
    // The shift to the aligned start is at most seven floats, so with eight spare ones data()[n]
    // is still inside the storage and can be read to see whether a builder wrote past n.
    explicit AlignedFloats (std::size_t n) : storage (n + 8, marker) {}
    // Takes the number of floats by which the storage starts past a 32-byte boundary and skips the
    // rest of that step. A start 16 bytes past gives 8 − 4 = 4 skipped floats; the outer % 8 turns
    // a skip of 8 into 0 when the storage is aligned already.
    float* data() { return storage.data() + (8 - (reinterpret_cast<std::uintptr_t> (storage.data()) % 32) / 4) % 8; }
    static constexpr float marker = -1234.5f;
    std::vector<float> storage;
};

/** float(cos) and float(−sin) of the angle 2π·u/n within one ulp, signs included. */
void expectTwiddle (float re, float im, double u, double n)
{
    const double angle = twoPi * u / n;
    EXPECT_NEAR (re, std::cos (angle), 1.2e-7) << "cos of " << u << "/" << n;
    EXPECT_NEAR (im, -std::sin (angle), 1.2e-7) << "−sin of " << u << "/" << n;
}

TEST (RfftSineTables, TheStaticTableIsTheOrderTenTableOfTheBuilder)
{
    AlignedFloats built (257);
    rfftBuildSineTable (10, built.data());
    for (int j = 0; j <= 256; ++j)
    {
        EXPECT_EQ (built.data()[j], rfftSineTable1024[j]) << "entry " << j;
        EXPECT_NEAR (rfftSineTable1024[j], std::sin (twoPi * j / 1024.0), 6e-8) << "entry " << j;
    }
}

TEST (RfftSineTables, OrderElevenSwitchesToTheCosineBranchAboveTheEighthTurn)
{
    AlignedFloats table (520);
    float* const end = rfftBuildSineTable (11, table.data());
    const double step = twoPi / 2048.0;
    EXPECT_EQ (table.data()[256], float (std::sin (step * 256)));
    // Past the eighth turn, sin(2π·257/2048) is taken as cos(2π·(512 − 257)/2048), hence the 255.
    // The comparison is exact, so a different choice of function can show in the last bit.
    EXPECT_EQ (table.data()[257], float (std::cos (step * 255)));
    EXPECT_EQ (table.data()[512], 1.0f);
    // The 513 entries are rounded up to 520, a multiple of 8 floats, so whatever follows starts on
    // a 32-byte boundary. The padding itself is left unwritten.
    EXPECT_EQ (end, table.data() + 520);
    EXPECT_EQ (table.data()[513], AlignedFloats::marker);
}

TEST (RfftBitReversal, OrderSevenHoldsTwiceTheReversedResiduesThenZero)
{
    std::vector<std::int32_t> table (48, -1);
    auto* const start = reinterpret_cast<std::int32_t*> ((reinterpret_cast<std::uintptr_t> (table.data()) + 31) & ~std::uintptr_t (31));
    const std::int32_t* const end = rfftBuildBitRevTable (7, start);
    for (std::uint32_t i = 0; i < 32; ++i)
        EXPECT_EQ (start[i], std::int32_t (2 * reversed (i, 5))) << "entry " << i;
    EXPECT_EQ (start[1], 32);
    EXPECT_EQ (start[31], 62);
    EXPECT_EQ (start[32], 0);
    // 32 entries and the closing zero make 33, rounded up to 40 to keep the 32-byte alignment.
    // Order 1 takes no room, so the builder returns the pointer it was given.
    EXPECT_EQ (end, start + 40);
    EXPECT_EQ (rfftBuildBitRevTable (1, start), start);
}

TEST (RfftBitReversal, PairTablesListSwapsInFrontAndSelfReversedIndicesBehind)
{
    std::vector<std::int32_t> table (1040, -1);
    EXPECT_EQ (rfftBuildBitRevPairs (1, table.data()), table.data());
    EXPECT_EQ (table[0], -1);

    rfftBuildBitRevPairs (2, table.data());
    EXPECT_EQ (table[0], 0);
    EXPECT_EQ (table[1], 0);

    // Order 4 covers the 2-bit indices: 1 and 2 swap, giving 4 and 8, and 3 reverses to itself,
    // giving 12. A zero closes each of the two lists; index 0 is left out, as its offset would
    // equal that zero.
    rfftBuildBitRevPairs (4, table.data());
    EXPECT_EQ (std::vector<std::int32_t> (table.begin(), table.begin() + 5), (std::vector<std::int32_t> { 4, 8, 0, 12, 0 }));

    rfftBuildBitRevPairs (12, table.data());
    std::vector<std::int32_t> pairs, selves;
    for (std::uint32_t i = 1; i < 1024; ++i)
    {
        const std::uint32_t r = reversed (i, 10);
        if (i < r)
            pairs.insert (pairs.end(), { std::int32_t (4 * i), std::int32_t (4 * r) });
        else if (i == r)
            selves.insert (selves.begin(), std::int32_t (4 * i));
    }
    // Of the 1024 ten-bit indices, 32 read the same backwards, 31 without index 0. The other 992
    // form 496 swaps of two integers each, so both lists and their closing zeros fill 1025
    // entries.
    ASSERT_EQ (pairs.size(), 992u);
    ASSERT_EQ (selves.size(), 31u);
    EXPECT_EQ (std::vector<std::int32_t> (table.begin(), table.begin() + 992), pairs);
    EXPECT_EQ (table[992], 0);
    EXPECT_EQ (std::vector<std::int32_t> (table.begin() + 993, table.begin() + 1024), selves);
    EXPECT_EQ (table[1024], 0);
}

TEST (RfftBitReversal, TileTablesOfOrderNineteenPutTheGridInFrontOfThePairs)
{
    std::vector<std::int32_t> table (128 + 1025 + 16, -1);
    rfftBuildTileBitRevTable (19, 6, table.data());
    for (std::uint32_t i = 0; i < 128; ++i)
        EXPECT_EQ (table[i], std::int32_t (64 * reversed (i, 7))) << "grid entry " << i;
    std::vector<std::int32_t> pairs (1025);
    rfftBuildBitRevPairs (12, pairs.data());
    EXPECT_EQ (std::vector<std::int32_t> (table.begin() + 128, table.begin() + 128 + 1025), pairs);
}

TEST (RfftSplitTwiddles, OrderFiveQuarterTurnEntryHoldsExactZeroAndMinusOne)
{
    for (const RfftKernelSet* kernels : { &kernAvx::rfftKernels, &kernSse4::rfftKernels })
    {
        SCOPED_TRACE (kernels->name);
        AlignedFloats forward (16), inverse (16);
        EXPECT_EQ (rfftBuildSplitTwiddlesFwd (kernels->shape, 5, rfftSineTable1024, 10, forward.data()), forward.data() + 16);
        rfftBuildSplitTwiddlesInv (kernels->shape, 5, rfftSineTable1024, 10, inverse.data());
        // Floats 12 and 13 are the quarter-turn entry, where the cosine is 0 and −sin is −1. The
        // sign bit is checked apart because −0.0 compares equal to 0.0.
        EXPECT_FALSE (std::signbit (forward.data()[12]));
        EXPECT_EQ (forward.data()[12], 0.0f);
        EXPECT_FALSE (std::signbit (forward.data()[13]));
        EXPECT_EQ (forward.data()[13], 0.0f);
        EXPECT_FALSE (std::signbit (inverse.data()[12]));
        EXPECT_EQ (inverse.data()[12], 0.0f);
        EXPECT_EQ (inverse.data()[13], -1.0f);
        // Entry 0 belongs to bin 2, entry 1 to bin 1.
        expectTwiddle (inverse.data()[0], inverse.data()[1], 2, 32);
        expectTwiddle (inverse.data()[2], inverse.data()[3], 1, 32);
        EXPECT_EQ (forward.data()[2], float (0.5 * double (inverse.data()[2])));
    }
}

TEST (RfftSplitTwiddles, SseThreeStoresBlocksOfFourBinsRealPartsFirst)
{
    AlignedFloats inverse (16);
    rfftBuildSplitTwiddlesInv (kernSse3::rfftKernels.shape, 5, rfftSineTable1024, 10, inverse.data());
    // Bins are swapped in pairs, and each block of 8 floats holds four cosines, then four −sines.
    // Lane 0 of block 1 is bin 4 + 2 = 6, found in floats 8 and 12.
    const int binOfLane[4] = { 2, 1, 4, 3 };
    for (int block = 0; block < 2; ++block)
        for (int lane = 0; lane < 4; ++lane)
            expectTwiddle (inverse.data()[8 * block + lane], inverse.data()[8 * block + 4 + lane], 4 * block + binOfLane[lane], 32);
}

TEST (RfftSplitTwiddles, OrderNineteenTwoLevelTableHasFineThenCoarseEntries)
{
    const RfftLevelShape& shape = kernAvx::rfftKernels.shape;
    const int n = 1 << 19;
    // The 1152 entries are 1024 fine ones followed by 128 coarse ones, two floats each. The sine
    // table of order 19 needs n/4 + 1 floats, rounded up to n/4 + 8.
    AlignedFloats sine (n / 4 + 8), table (2 * 1152 + 8);
    rfftBuildSineTable (19, sine.data());
    EXPECT_EQ (rfftBuildSplitTwiddlesFwd (shape, 19, sine.data(), 19, table.data()), table.data() + 2 * 1152);
    EXPECT_EQ (table.data()[2 * 1152], AlignedFloats::marker);
    expectTwiddle (table.data()[0], table.data()[1], 2, n);
    expectTwiddle (table.data()[2046], table.data()[2047], 1023, n);
    for (int c = 0; c < 128; ++c)
        expectTwiddle (table.data()[2048 + 2 * c], table.data()[2049 + 2 * c], 1024.0 * c, n);
}

TEST (RfftPassTwiddles, AvxOrderSevenHasASpanSixteenAndASpanOneTwentyEightBlock)
{
    AlignedFloats table (256);
    EXPECT_EQ (rfftBuildPassTwiddles (kernAvx::rfftKernels.shape, 7, rfftSineTable1024, 10, table.data()), table.data() + 256);
    const float* t = table.data();
    // Span 16 with radix 4 stores the factors for q = 1 to 3, four cosines before four −sines, 24
    // floats in all. The factor for q = 0 would be 1 and takes no place.
    for (int q = 1; q <= 3; ++q, t += 8)
        for (int j = 0; j < 4; ++j)
            expectTwiddle (t[j], t[4 + j], q * j, 16);
    // Span 128 with radix 8 has 16 columns in two groups of 8 lanes, each with seven factors:
    // 2·7·16 = 224 floats. Lane 7 of group 1 at q = 7 has the angle 7·15/128 of a turn.
    for (int group = 0; group < 2; ++group)
        for (int q = 1; q <= 7; ++q, t += 16)
            for (int j = 0; j < 8; ++j)
                expectTwiddle (t[j], t[8 + j], q * (8 * group + j), 128);
    EXPECT_EQ (t, table.data() + 248);
    for (int i = 248; i < 256; ++i)
        EXPECT_EQ (table.data()[i], AlignedFloats::marker) << "the last 32 bytes stay untouched";
}

TEST (RfftPassTwiddles, PlansFollowEachLevelsRule)
{
    struct Plan
    {
        const RfftKernelSet* kernels;
        int m;
        std::vector<int> radices;
    };
    // In each row the radices multiply to 2^m / 4, so the plan leaves out a factor of 4: for m =
    // 9, 4·8·4 = 128 against 512 points.
    const Plan plans[] = {
        { &kernAvx::rfftKernels, 7, { 4, 8 } },
        { &kernAvx::rfftKernels, 9, { 4, 8, 4 } },
        { &kernAvx::rfftKernels, 11, { 4, 8, 4, 4 } },
        { &kernAvx::rfftKernels, 12, { 4, 4, 4, 4, 4 } },
        { &kernAvx::rfftKernels, 13, { 4, 8, 4, 4, 4 } },
        { &kernAvx::rfftKernels, 17, { 4, 8, 4, 4, 4, 4, 4 } },
        { &kernSse4::rfftKernels, 6, { 4, 4 } },
        { &kernSse4::rfftKernels, 8, { 8, 8 } },
        { &kernSse4::rfftKernels, 9, { 4, 4, 8 } },
        { &kernSse4::rfftKernels, 15, { 4, 4, 8, 8, 8 } },
        { &kernSse3::rfftKernels, 7, { 8, 4 } },
        { &kernSse3::rfftKernels, 12, { 4, 8, 8, 4 } },
        { &kernSse3::rfftKernels, 14, { 8, 8, 8, 8 } },
        { &kernSse3::rfftKernels, 16, { 4, 8, 8, 8, 8 } },
    };
    for (const auto& plan : plans)
    {
        int radices[14];
        const int passes = rfftPassPlan (plan.kernels->shape.passRule, plan.m, radices);
        EXPECT_EQ (std::vector<int> (radices, radices + passes), plan.radices) << plan.kernels->name << " m = " << plan.m;
    }
}

TEST (RfftRecursiveSizes, SseFourRowsOfTheRecursiveRule)
{
    struct Row
    {
        int m, tableBytes, workBytes;
    };
    const Row rows[] = {
        { 18, 1441856, 131072 },
        { 19, 2363968, 262144 },
        { 20, 4232256, 131072 },
        { 28, 1078235200, 131072 },
    };
    for (const auto& row : rows)
    {
        int tables = -1, init = -1, work = -1;
        rfftGetSizeRecursive (kernSse4::rfftKernels.shape, row.m, &tables, &init, &work);
        EXPECT_EQ (tables, row.tableBytes) << "m = " << row.m;
        EXPECT_EQ (init, 0);
        EXPECT_EQ (work, row.workBytes) << "m = " << row.m;
    }
}

TEST (RfftRecursiveTables, AvxOrderTwentyTileSectionsOfTheFirstColumnBlock)
{
    const RfftLevelShape& shape = kernAvx::rfftKernels.shape;
    const RfftSizes sizes = rfftSizesOf (shape, 20);
    std::vector<std::uint8_t> spec (std::size_t (sizes.specBytes)), init (std::size_t (sizes.initBytes));
    auto* const record = reinterpret_cast<RfftSpec*> ((reinterpret_cast<std::uintptr_t> (spec.data()) + 31) & ~std::uintptr_t (31));
    ASSERT_TRUE (rfftBuildTables (shape, record, 20, init.data()));

    EXPECT_EQ (record->workBytes, 262144);
    const float* const tile = record->tileTwiddles[0];
    ASSERT_NE (tile, nullptr);
    EXPECT_EQ (record->tileTwiddles[1], nullptr);
    EXPECT_EQ (reinterpret_cast<const char*> (tile) - reinterpret_cast<const char*> (record->passTwiddles), 8 << 15);
    for (int c = 0; c < 8; ++c)
        expectTwiddle (tile[c], tile[8 + c], c, 1 << 17);
    // The last section starts after 3·64 twiddles: rows p = c and p = 32768 + c, slots 1 and 2.
    const float* const last = tile + 2 * 3 * 64;
    for (int row = 0; row < 2; ++row)
        for (int group = 0; group < 8; ++group)
            for (int c = 0; c < 8; ++c)
            {
                // A group of 32 floats holds eight columns: cosines and −sines of p, then of 2p.
                // Eight groups make a row of 256 floats, so row 1, group 7, column 7 has p = 32768
                // + 63 = 32831.
                const float* const g = last + 256 * row + 32 * group;
                const double p = 32768.0 * row + 8 * group + c;
                expectTwiddle (g[c], g[8 + c], p, 1 << 19);
                expectTwiddle (g[16 + c], g[24 + c], 2 * p, 1 << 19);
            }
    // 512 column blocks of 7·64 twiddles fill all but the last 8·2^15 bytes of the reserved 8·2^18.
    EXPECT_EQ (record->splitTwiddlesFwd, tile + 2 * (1 << 18));
}
} // namespace
