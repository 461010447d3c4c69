/*
 * Tests how the real FFT reports its buffer sizes and builds its specification record at each
 * kernel level. Reported sizes are checked against fixed numbers and against a separately written
 * rule, then records are built in buffers of exactly those sizes and examined for overruns, table
 * places, scales and refused arguments. Each level is a test parameter, and a level the processor
 * lacks is skipped. The calls go in a fixed order: getSize, then init, then a transform with the
 * record. The last test builds the tables of three levels side by side and compares their values
 * through readers that undo each level's layout.
 */
#include "tests/dsp/vector/support/FloatComparison.h"
#include "tests/dsp/vector/support/RealFftLevels.h"
#include "tests/support/SanitizedBuild.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

namespace
{
using vendril::test::RealFftLevel;
using vendril::test::realFftLevelNamed;
using vendril::test::RealFftRecord;

// Some tests run through this list and others pick from it by an index modulo 4, so its length
// must stay in step with that modulus.
const int everyFlag[] = { RfftFlag::scaleForward, RfftFlag::scaleInverse, RfftFlag::scaleBothBySquareRoot, RfftFlag::noScaling };

class RealFftSetUp : public ::testing::TestWithParam<RealFftLevel>
{
protected:
    void SetUp() override
    {
        // Must come before any kernel call: running an instruction the processor lacks would end
        // the whole test program, not fail one case.
        if (! kernelSetSupported (*level().set))
            GTEST_SKIP() << "the processor lacks the " << level().name << " instruction set";
    }

    const RealFftLevel& level() const { return GetParam(); }
    // A level is recognised by the address of its kernel table, not by its name.
    bool isAvx() const { return level().kernels == &kernAvx::rfftKernels; }
};

//==============================================================================
// The size rule written a second way: the recursion unrolled into a loop, the level's tables as
// ranges of complex orders.
struct SizeRule
{
    // The units differ: smallLast, iterativeLast and twoLevelFrom are real orders compared with k,
    // while tileFrom and leafBelow are complex orders compared with m = k - 1.
    int smallLast, iterativeLast, tileFrom, leafBelow, twoLevelFrom;
    std::vector<std::array<int, 3>> recursion; // from complex order, split bits, tile order

    // The last row that starts at or below m wins, so the rows must be in rising order. Below the
    // first row the result is 0, 0, and zero split bits would keep the loop in sizes() from
    // ending; the first row therefore has to start no higher than leafBelow.
    std::array<int, 2> splitAndTile (int m) const
    {
        std::array<int, 2> found { 0, 0 };
        for (const auto& row : recursion)
            if (row[0] <= m)
                found = { row[1], row[2] };
        return found;
    }

    std::array<long long, 3> sizes (int k) const
    {
        // The smallest orders have no tables, so one fixed size serves them and both other buffers
        // are empty.
        if (k <= 4)
            return { 168, 0, 0 };
        const long long n = 1LL << k, count = n / 2;
        const int m = k - 1;
        // Bytes of one split table; forward and inverse each have their own, hence the 2 * split
        // below. A single-level table takes 2n bytes, a two-level one 8 * (1024 + n / 4096). At
        // order 20 that is 10240 bytes in place of 2 MiB.
        const long long split = k >= twoLevelFrom ? 8 * (1024 + n / 4096) : 2 * n;
        // Up to order 10 no init buffer is needed. Order 11 is the first that asks for one: 2048 +
        // 64 = 2112 bytes.
        const long long init = k <= 10 ? 0 : n + 64;
        // Only the split tables are stored here. Order 5 gives 2 * 64 + 192 = 320 bytes.
        if (k <= smallLast)
            return { 2 * split + 192, init, 0 };
        // For order 8, count is 128: 1152 + 64 + 1024 + 192 = 2432 bytes of specification and 1024
        // + 32 = 1056 bytes of work.
        if (k <= iterativeLast)
            return { 9 * count + 64 + 2 * split + 192, init, 8 * count + 32 };
        long long tables = 0, work = 0;
        // Each step adds the pass table of the current order and takes off its split bits, until
        // what is left fits a leaf. AVX at order 29 starts at m = 28, goes to 20 and then to 16,
        // which is below 19. Tables add up over the steps, but the work buffer is shared, so only
        // its largest use counts: here the leaf's 8 << 16 = 524288 bytes, reported as 524320 with
        // the 32 added at the end.
        for (int order = m;;)
        {
            const auto [bits, tile] = splitAndTile (order);
            tables += 8LL << (order - 1);
            work = std::max (work, 8LL << tile);
            order -= bits;
            if (order < leafBelow)
            {
                tables += (8LL << order) + 32;
                work = std::max (work, 8LL << order);
                break;
            }
        }
        // The permutation table depends on the full order m, not on the order left after the loop.
        // Below tileFrom it takes count + 32 bytes; from there on it has a fixed part of 4128
        // bytes and a part that grows with m, 512 bytes at m = 19.
        if (m < tileFrom)
        {
            tables += count + 32;
        }
        else
        {
            tables += (4LL << (m - 12)) + 4128;
            work = std::max (work, 65536LL);
        }
        return { tables + 2 * split + 192, init, work + 32 };
    }
};

// Rules for the AVX, SSE4 and, as the remaining case, SSE3 levels. iterativeLast and leafBelow are
// the same number at each level although one is a real and one a complex order: the first
// recursive real order is iterativeLast + 1, whose m equals leafBelow, so at least one split takes
// place.
SizeRule sizeRuleOf (const RealFftLevel& level)
{
    if (level.kernels == &kernAvx::rfftKernels)
        return { 7, 19, 19, 19, 19, { { 19, 4, 10 }, { 23, 8, 14 } } };
    if (level.kernels == &kernSse4::rfftKernels)
        return { 6, 18, 19, 18, 21, { { 18, 4, 10 }, { 20, 8, 14 } } };
    return { 6, 17, 20, 17, 19, { { 17, 4, 9 }, { 18, 4, 10 }, { 21, 6, 13 }, { 22, 8, 15 } } };
}

// Fixed numbers guard against an error made alike in the library and in the rule above. The sample
// orders lie on both sides of the changes of method: for AVX, 7 is the last small order, 19 the
// last iterative one and 20 the first recursive one.
TEST_P (RealFftSetUp, SizesOfTheSampleOrders)
{
    struct Row
    {
        // Each array gives bytes of specification, init buffer and work buffer, in the order in
        // which getSize delivers them.
        int k;
        std::array<int, 3> avx, sse4, sse3;
    };
    const Row rows[] = {
        { 4, { 168, 0, 0 }, { 168, 0, 0 }, { 168, 0, 0 } },
        { 5, { 320, 0, 0 }, { 320, 0, 0 }, { 320, 0, 0 } },
        { 7, { 704, 0, 0 }, { 1344, 0, 544 }, { 1344, 0, 544 } },
        { 8, { 2432, 0, 1056 }, { 2432, 0, 1056 }, { 2432, 0, 1056 } },
        { 11, { 17664, 2112, 8224 }, { 17664, 2112, 8224 }, { 17664, 2112, 8224 } },
        { 18, { 2228480, 262208, 1048608 }, { 2228480, 262208, 1048608 }, { 1769728, 262208, 65568 } },
        { 19, { 2377984, 524352, 2097184 }, { 3539200, 524352, 131104 }, { 1460480, 524352, 131104 } },
        { 20, { 2384640, 1048640, 262176 }, { 6558464, 1048640, 262176 }, { 2904320, 1048640, 262176 } },
        { 24, { 33911040, 16777280, 262176 }, { 33911040, 16777280, 262176 }, { 33911040, 16777280, 262176 } },
        { 29, { 1080840448, 536870976, 524320 }, { 1080348928, 536870976, 131104 }, { 1080840448, 536870976, 524320 } },
    };
    for (const auto& row : rows)
    {
        const auto& expected = isAvx() ? row.avx : level().kernels == &kernSse4::rfftKernels ? row.sse4
                                                                                             : row.sse3;
        for (int flag : everyFlag)
        {
            std::array<int, 3> sizes {};
            // The sizes must not depend on the flag, nor on the hint: 7 is passed here, 1 in the
            // next test.
            EXPECT_EQ (level().getSize (row.k, flag, 7, &sizes[0], &sizes[1], &sizes[2]), 0);
            EXPECT_EQ (sizes, expected) << "order " << row.k << ", flag " << flag;
        }
    }
}

TEST_P (RealFftSetUp, SizesOfEveryOrderFollowTheRule)
{
    const SizeRule rule = sizeRuleOf (level());
    for (int k = 0; k <= 29; ++k)
    {
        std::array<int, 3> sizes {};
        ASSERT_EQ (level().getSize (k, RfftFlag::noScaling, 1, &sizes[0], &sizes[1], &sizes[2]), 0);
        const auto expected = rule.sizes (k);
        // The rule counts in 64 bits so that its own sums cannot overflow; the reported ints are
        // widened for the comparison.
        EXPECT_EQ ((std::array<long long, 3> { sizes[0], sizes[1], sizes[2] }), expected) << "order " << k;
    }
}

// The cases fix which error wins when several apply. Orders 31 and -1 are refused before anything
// else. Order 30 passes that first test, so a null output or a bad flag is reported ahead of it,
// and only with valid outputs and flag is the order itself refused.
TEST_P (RealFftSetUp, GetSizeTestsOrderThenOutputsThenFlag)
{
    struct Case
    {
        int k, flag;
        bool outputs;
        int status;
    };
    const Case cases[] = {
        { 31, 8, false, KernelStatus::badFftOrder },
        { -1, 8, true, KernelStatus::badFftOrder },
        { 5, 8, false, KernelStatus::nullPointer },
        { 30, 3, false, KernelStatus::nullPointer },
        { 30, 3, true, KernelStatus::badFftFlag },
        { 30, 8, true, KernelStatus::badFftOrder },
        { 5, 0, true, KernelStatus::badFftFlag },
        { 5, 16, true, KernelStatus::badFftFlag },
        { 5, -8, true, KernelStatus::badFftFlag },
    };
    for (const auto& c : cases)
    {
        // The -1 marks show that a refused call leaves the outputs alone, also the two valid ones
        // when only the first pointer is null.
        int spec = -1, init = -1, work = -1;
        EXPECT_EQ (level().getSize (c.k, c.flag, 1, c.outputs ? &spec : nullptr, &init, &work), c.status) << c.k << ", " << c.flag;
        EXPECT_EQ (spec, -1);
        EXPECT_EQ (init, -1);
        EXPECT_EQ (work, -1);
    }
}

//==============================================================================
TEST_P (RealFftSetUp, InitSetsTheScaleOfEachFlag)
{
    // One order for each way the tables are set up: 5 has only split tables, 9 adds iterative
    // tables without an init buffer, and 12 needs the init buffer as well.
    for (int k : { 5, 9, 12 })
    {
        const float n = float (1 << k);
        for (int flag : everyFlag)
        {
            SCOPED_TRACE (::testing::Message() << "order " << k << ", flag " << flag);
            RealFftRecord record (level(), k, flag);
            ASSERT_EQ (record.status, 0);
            const RfftSpec& spec = *record.spec;
            // The record is placed on a 32-byte boundary inside the caller's memory, so the
            // pointer init delivers can differ from the memory passed in.
            EXPECT_EQ (reinterpret_cast<std::uintptr_t> (&spec) % 32, 0u);
            EXPECT_EQ (spec.tag, 6);
            EXPECT_EQ (spec.order, k);
            EXPECT_EQ (spec.hint, 1);
            EXPECT_EQ (spec.reserved0, 0);
            EXPECT_EQ (spec.forwardScaled, flag == 1 || flag == 4 ? 1 : 0);
            EXPECT_EQ (spec.inverseScaled, flag == 2 || flag == 4 ? 1 : 0);
            // With n a power of two, 1 / n is exact in float and can be compared with ==. The
            // reciprocal square root is inexact for odd orders, such as 1 / sqrt (32) at order 5,
            // and gets a tolerance.
            if (flag == RfftFlag::noScaling)
                EXPECT_EQ (spec.scale, 0.0f);
            else if (flag == RfftFlag::scaleBothBySquareRoot)
                EXPECT_TRUE (vendril::test::sameFloat (spec.scale, float (1.0 / std::sqrt (double (n))), 4));
            else
                EXPECT_EQ (spec.scale, 1.0f / n);
        }
    }
}

TEST_P (RealFftSetUp, RefusedInitDeliversNoRecord)
{
    std::vector<std::uint8_t> memory (4096, 0xEE), init (4096);
    auto* const start = RealFftRecord::shifted (memory, 0);
    // A marker address that is only compared and not dereferenced: it shows whether init has
    // stored a pointer.
    RfftSpec* const untouched = reinterpret_cast<RfftSpec*> (0x10);
    RfftSpec* spec = untouched;

    // The null init buffer is no cause of refusal at order 8, which needs none; the null place for
    // the result is.
    EXPECT_EQ (level().init (nullptr, 8, 8, 1, start, nullptr), KernelStatus::nullPointer);
    EXPECT_EQ (level().init (&spec, 30, 8, 1, start, init.data()), KernelStatus::badFftOrder);
    EXPECT_EQ (level().init (&spec, -1, 8, 1, start, init.data()), KernelStatus::badFftOrder);
    EXPECT_EQ (level().init (&spec, 8, 8, 1, nullptr, init.data()), KernelStatus::nullPointer);
    // The refusals so far come before the first write, so the caller's memory still has its fill
    // byte.
    EXPECT_EQ (start[0], 0xEE) << "nothing is written before the record is zeroed";

    // The flag is tested only after the record has been zeroed and its order and hint stored. What
    // remains is a half-filled record with tag 0, and the caller's pointer is not set.
    EXPECT_EQ (level().init (&spec, 8, 3, 5, start, nullptr), KernelStatus::badFftFlag);
    EXPECT_EQ (spec, untouched);
    const auto* const refused = reinterpret_cast<const RfftSpec*> (start);
    EXPECT_EQ (refused->tag, 0);
    EXPECT_EQ (refused->order, 8);
    EXPECT_EQ (refused->hint, 5);
    EXPECT_EQ (refused->bitRevTable, nullptr);
    std::vector<float> data (256, 1.0f);
    // The tag is written only by a completed init, so both transforms can recognise such a record
    // and return before touching the data.
    EXPECT_EQ (level().forward (data.data(), data.data(), refused, nullptr), KernelStatus::fftSpecNotInitialised);
    EXPECT_EQ (level().inverse (data.data(), data.data(), refused, nullptr), KernelStatus::fftSpecNotInitialised);
    EXPECT_EQ (data, std::vector<float> (256, 1.0f));

    std::vector<std::uint8_t> large (20000);
    // Order 11 is the first to need an init buffer, so null is refused there, while order 10
    // accepts it. The 20000 bytes cover the 17664 that order 11 reports.
    EXPECT_EQ (level().init (&spec, 11, 8, 1, large.data(), nullptr), KernelStatus::nullPointer);
    EXPECT_EQ (spec, untouched);
    EXPECT_EQ (level().init (&spec, 10, 8, 1, large.data(), nullptr), 0);
    EXPECT_NE (spec, untouched);
}

TEST_P (RealFftSetUp, TablesOfTheSmallestOrdersSitWhereTheRuleSays)
{
    for (int k = 0; k <= 4; ++k)
    {
        RealFftRecord record (level(), k);
        ASSERT_EQ (record.status, 0);
        EXPECT_EQ (record.spec->workBytes, 0);
        EXPECT_EQ (record.spec->bitRevTable, nullptr);
        EXPECT_EQ (record.spec->splitTwiddlesFwd, nullptr);
    }

    RealFftRecord five (level(), 5);
    const auto* const base = reinterpret_cast<const char*> (five.spec);
    // Order 5 has two split tables of 2n = 64 bytes, so the inverse table starts 64 bytes after
    // the forward one, at 160 + 64 = 224.
    EXPECT_EQ (reinterpret_cast<const char*> (five.spec->splitTwiddlesFwd) - base, 160);
    EXPECT_EQ (reinterpret_cast<const char*> (five.spec->splitTwiddlesInv) - base, 224);
    EXPECT_EQ (five.spec->passTwiddles, nullptr);

    RealFftRecord seven (level(), 7);
    EXPECT_EQ (seven.sizes.specBytes, isAvx() ? 704 : 1344);
    // The record keeps the work size without the 32 extra bytes that getSize reports: 512 against
    // 544. AVX still treats order 7 as a small order and has neither work buffer nor pass tables.
    EXPECT_EQ (seven.spec->workBytes, isAvx() ? 0 : 512);
    EXPECT_EQ (seven.spec->bitRevTable == nullptr, isAvx());
    EXPECT_EQ (seven.spec->passTwiddles == nullptr, isAvx());
    if (! isAvx())
    {
        EXPECT_EQ (reinterpret_cast<const char*> (seven.spec->bitRevTable) - reinterpret_cast<const char*> (seven.spec), 136);
        EXPECT_EQ (seven.spec->bitRevTable[16], 0);
    }
}

/** A heap block that starts `misalignment` bytes past a 32-byte boundary and ends exactly `bytes`
    later, so that AddressSanitizer reports any write past it. */
class ExactBlock
{
public:
    ExactBlock (int bytes, int misalignment) : offset (misalignment)
    {
        // At least one byte is requested, so an init size of 0 still gives a block of its own. The
        // shift is added to the allocation, which puts its end exactly `bytes` after the shifted
        // start.
        if (posix_memalign (&raw, 32, std::size_t (misalignment + std::max (bytes, 1))) != 0)
            raw = nullptr;
    }
    // Frees the address that was allocated, not the shifted one that data() hands out.
    ~ExactBlock() { std::free (raw); }
    // The block owns its memory; a copy would free it a second time.
    ExactBlock (const ExactBlock&) = delete;
    ExactBlock& operator= (const ExactBlock&) = delete;

    std::uint8_t* data() const { return static_cast<std::uint8_t*> (raw) + offset; }

private:
    void* raw = nullptr;
    int offset;
};

// Orders above 16 build tables of up to 16 M points twice per misalignment: under AddressSanitizer
// one misalignment each (two thirds of this test's 326 s there); the release build takes three.
#if defined(VENDRIL_ADDRESS_SANITIZER)
constexpr int largeOrderMisalignments = 1;
#else
constexpr int largeOrderMisalignments = 3;
#endif

/** Every order from `firstOrder` to `lastOrder` in a specification and an init buffer of exactly
    the reported size, both starting at each misalignment: nothing is written past them (a guard
    behind them stays intact, and blocks that end there keep AddressSanitizer quiet) and no table
    lies outside. */
void expectInitStaysInsideBuffersOfTheReportedSize (const RealFftLevel& level, int firstOrder, int lastOrder)
{
    // The buffers start out filled with this byte, so a write past the reported size shows as a
    // changed byte unless it happens to store the same value.
    constexpr std::uint8_t guard = 0xA7;
    constexpr int guardBytes = 64;
    for (int k = firstOrder; k <= lastOrder; ++k)
    {
        const int misalignments = k <= 16 ? 32 : largeOrderMisalignments;
        for (int i = 0; i < misalignments; ++i)
        {
            // Up to order 16 each of the 32 misalignments is tried. Above it the formula picks
            // spread-out odd and even ones: 5, 18 and 31 for i = 0, 1 and 2.
            const int misalignment = k <= 16 ? i : (i * 13 + 5) % 32;
            // The flag moves on with the misalignment and the order, so the flags get covered
            // without another loop.
            const int flag = everyFlag[(i + k) % 4];
            SCOPED_TRACE (::testing::Message() << "order " << k << ", misalignment " << misalignment << ", flag " << flag);
            int specBytes = 0, initBytes = 0, workBytes = 0;
            ASSERT_EQ (level.getSize (k, flag, 1, &specBytes, &initBytes, &workBytes), 0);

            std::vector<std::uint8_t> specStorage (std::size_t (specBytes + 64 + guardBytes), guard);
            std::vector<std::uint8_t> initStorage (std::size_t (initBytes + 64 + guardBytes), guard);
            std::uint8_t* const spec = RealFftRecord::shifted (specStorage, misalignment);
            std::uint8_t* const init = RealFftRecord::shifted (initStorage, misalignment);
            RfftSpec* record = nullptr;
            // A null init buffer is passed whenever the reported size is 0, so init must not touch
            // it then.
            ASSERT_EQ (level.init (&record, k, flag, 1, spec, initBytes > 0 ? init : nullptr), 0);

            EXPECT_TRUE (std::all_of (spec + specBytes, spec + specBytes + guardBytes, [] (auto b) { return b == guard; }));
            EXPECT_TRUE (std::all_of (init + initBytes, init + initBytes + guardBytes, [] (auto b) { return b == guard; }));
            for (const void* table : { (const void*) record->bitRevTable, (const void*) record->passTwiddles, (const void*) record->splitTwiddlesFwd,
                                       (const void*) record->splitTwiddlesInv, (const void*) record->tileTwiddles[0], (const void*) record->tileTwiddles[1] })
            {
                // Which tables exist depends on order and level; an absent one is null and has no
                // place to check.
                if (table != nullptr)
                {
                    EXPECT_TRUE (table > (const void*) record && table < (const void*) (spec + specBytes));
                }
            }
            // The stored work size must leave 32 bytes of the reported one for aligning the
            // buffer: 512 + 32 = 544 at order 7 for SSE. When no work buffer is reported, max
            // makes the bound 32, which allows only a stored size of 0.
            EXPECT_LE (record->workBytes + 32, std::max (workBytes, 32));

            // The second run has no guard bytes: the blocks end at the reported size, so the
            // sanitizer also sees reads and single writes that the guard could miss.
            const ExactBlock exactSpec (specBytes, misalignment), exactInit (initBytes, misalignment);
            ASSERT_NE (exactSpec.data(), nullptr);
            EXPECT_EQ (level.init (&record, k, flag, 1, exactSpec.data(), initBytes > 0 ? exactInit.data() : nullptr), 0);
        }
    }
}

TEST_P (RealFftSetUp, InitStaysInsideBuffersOfTheReportedSize)
{
    expectInitStaysInsideBuffersOfTheReportedSize (level(), 0, 16);
}

// The large orders build the same tables as the smaller ones, only longer: the runs on emulated
// processors, which check each level's instructions, leave this case out (it took 12 of their 27 s).
TEST_P (RealFftSetUp, InitStaysInsideBuffersOfTheReportedSizeAtLargeOrders)
{
    expectInitStaysInsideBuffersOfTheReportedSize (level(), 17, 24);
}

// The init buffer is scratch for init alone: the record may not keep a pointer into it. Order 12
// is used because orders up to 10 have no init buffer and would prove nothing.
TEST_P (RealFftSetUp, FreeingTheInitBufferAfterInitChangesNothing)
{
    const int k = 12, n = 1 << k;
    RealFftRecord record (level(), k);
    ASSERT_EQ (record.status, 0);
    const std::vector<float> samples = vendril::test::randomFloats (43, n, -1.0f, 1.0f);
    std::vector<float> before (n), after (n);
    ASSERT_EQ (level().forward (samples.data(), before.data(), record.spec, record.work()), 0);
    // Overwriting the buffer stands in for freeing it; a table still read from there would change
    // the second spectrum.
    std::memset (record.initBuffer(), 0xFF, std::size_t (record.sizes.initBytes));
    ASSERT_EQ (level().forward (samples.data(), after.data(), record.spec, record.work()), 0);
    EXPECT_EQ (before, after);
}

VENDRIL_INSTANTIATE_REAL_FFT_LEVELS (RealFftSetUp);

//==============================================================================
/** The (cos, −sin) of each split-table bin, in natural order whatever the level's layout. */
std::vector<std::pair<float, float>> splitBins (const RealFftLevel& level, const float* table, int k)
{
    // A single-level table has n / 4 bins. Of a two-level table only the first 1024 pairs are
    // read, not the n / 4096 that follow.
    const int bins = level.shape().twoLevelSplit (k) ? 1024 : 1 << (k - 2);
    std::vector<std::pair<float, float>> natural;
    for (int t = 1; t <= bins; ++t)
    {
        // Both layouts swap neighbouring bins, which index ^ 1 undoes. In swappedPairs, bin 1
        // (index 0) is the pair at floats 2 and 3. Otherwise four cosines are followed by four
        // sines: bin 6 (index 5) has its cosine at 8 + 0 = 8 and its sine at 12.
        const int index = t - 1;
        if (level.shape().splitLayout == RfftLevelShape::SplitLayout::swappedPairs)
            natural.emplace_back (table[2 * (index ^ 1)], table[2 * (index ^ 1) + 1]);
        else
            natural.emplace_back (table[8 * (index / 4) + ((index % 4) ^ 1)], table[8 * (index / 4) + 4 + ((index % 4) ^ 1)]);
    }
    return natural;
}

/** The pass twiddles of a record by (span, q·j), read through the level's plan. */
std::map<std::pair<long, long>, std::pair<float, float>> passTwiddlesByAngle (const RealFftLevel& level, const RfftSpec& spec)
{
    std::map<std::pair<long, long>, std::pair<float, float>> byAngle;
    const int m = spec.order - 1;
    int radices[14];
    // The plan must be the one init used for this level and complex order, because the table has
    // no marks of its own: a different list of radices would read the factors at wrong places.
    const int passes = rfftPassPlan (level.shape().passRule, m, radices);
    const float* t = spec.passTwiddles;
    long span = 4;
    for (int p = 0; p < passes; ++p)
    {
        // The span grows by the radix of each pass from a start of 4. A first radix of 8 would
        // give span 32 and legs of length 4.
        span *= radices[p];
        // When a leg is shorter than the level's vector group, the factors are stored in groups of
        // the leg's length, so the step has to shrink with it.
        const int length = int (span / radices[p]), group = std::min (level.shape().group, length);
        for (int j0 = 0; j0 < length; j0 += group)
            for (int q = 1; q < radices[p]; ++q, t += 2 * group)
                for (int j = 0; j < group; ++j)
                    byAngle[{ span, long (q) * (j0 + j) }] = { t[j], t[group + j] };
    }
    return byAngle;
}

// -0 compares equal to 0, so the sign bit is needed to tell them apart.
bool isNegativeZero (float x)
{
    return x == 0.0f && std::signbit (x);
}

TEST (RealFftTables, HoldTheSameValuesAtEveryLevelAndNoNegativeZero)
{
    const RealFftLevel& avx = realFftLevelNamed ("avx");
    if (! kernelSetSupported (*avx.set))
        GTEST_SKIP() << "the processor lacks AVX";
    for (int k = 5; k <= 21; ++k)
    {
        SCOPED_TRACE (::testing::Message() << "order " << k);
        std::vector<RealFftRecord> records;
        // The order of the names is relied on below, where the indices a and b are turned back
        // into level names.
        for (const char* name : { "avx", "sse4", "sse3" })
            records.emplace_back (realFftLevelNamed (name), k);
        for (std::size_t a = 0; a < records.size(); ++a)
        {
            const RealFftLevel& level = realFftLevelNamed (a == 0 ? "avx" : a == 1 ? "sse4"
                                                                                   : "sse3");
            const RfftSpec& spec = *records[a].spec;
            const auto* region = reinterpret_cast<const float*> (reinterpret_cast<const char*> (&spec) + rfftSpecBytes);
            // Scans the area behind the record header as floats, up to the reported size less 192
            // bytes.
            const auto floats = std::size_t (records[a].sizes.specBytes - 192) / 4;
            EXPECT_EQ (std::count_if (region, region + floats, isNegativeZero), 0) << level.name;

            // Compares each level with those before it, so the three levels give three pairs and
            // none twice.
            for (std::size_t b = 0; b < a; ++b)
            {
                const RealFftLevel& other = realFftLevelNamed (b == 0 ? "avx" : "sse4");
                // The levels change to two-level split tables at different orders: at order 19 AVX
                // and SSE3 have them and SSE4 does not, so there only AVX and SSE3 can be
                // compared.
                if (level.shape().twoLevelSplit (k) == other.shape().twoLevelSplit (k))
                {
                    EXPECT_EQ (splitBins (level, spec.splitTwiddlesFwd, k), splitBins (other, records[b].spec->splitTwiddlesFwd, k));
                    EXPECT_EQ (splitBins (level, spec.splitTwiddlesInv, k), splitBins (other, records[b].spec->splitTwiddlesInv, k));
                }
                if (level.shape().hasIterativeTables (k) && other.shape().hasIterativeTables (k))
                {
                    const auto mine = passTwiddlesByAngle (level, spec), theirs = passTwiddlesByAngle (other, *records[b].spec);
                    // Levels may split an order into different radices, so only angles found in
                    // both tables are compared. The count makes sure that some were, since a
                    // comparison of nothing would pass.
                    int shared = 0;
                    for (const auto& [angle, value] : mine)
                        if (const auto found = theirs.find (angle); found != theirs.end())
                        {
                            ++shared;
                            EXPECT_EQ (value, found->second) << level.name << "/" << other.name << " span " << angle.first;
                        }
                    EXPECT_GT (shared, 0);
                }
            }
        }
    }
}
} // namespace
