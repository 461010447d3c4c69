/*
 * Tests extrema of doubles and 16-bit integers, an elementwise float minimum, a bounded integer
 * search and the division of a constant by a vector. For the extrema, values drawn from a small
 * pool go through a table of function pointers, and each result is compared with a plain scalar
 * model. Some members are null in the AVX set, so the tests confirm the null there and then skip
 * the calls that would go through it. The integer search runs up against an unreadable page, so
 * that an overrun stops the test instead of passing unnoticed.
 */
#include "tests/dsp/kernels/support/OtherTypeKernelsAt.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

namespace
{
using vendril::test::bitsOf;

class ExtremumMembersAt : public vendril::test::OtherTypeKernelsAt
{
};

/** The first index of the extremum, from the rule: NaNs are skipped, a later element wins only
    when strictly beyond; no non-NaN element gives index 0. */
template <bool isMax, typename T>
int modelIndex (const std::vector<T>& v, int first, int n)
{
    // −1 means that no number has been seen yet, so the first non-NaN element is taken without a
    // comparison, even when it is an infinity.
    int best = -1;
    for (int i = 0; i < n; ++i)
    {
        const T x = v[std::size_t (first + i)];
        if (x != x)
            continue;
        // Indices count from `first`, not from the start of the vector. For nan, 2, nan, 7, 7, −1
        // the maximum goes to index 1, then 3; the second 7 is not strictly greater, so 3 stays.
        if (best < 0 || (isMax ? x > v[std::size_t (first + best)] : x < v[std::size_t (first + best)]))
            best = i;
    }
    return best < 0 ? 0 : best;
}

/** Runs every extremum member of one element type at every length 1…70 and start offset 0…7 on
    values drawn from a small set, so that ties, NaNs and infinities occur in every loop part. */
template <typename T>
struct ExtremumCase
{
    const char* name;
    bool isMax;
    // Set for members that are null in the AVX set; such a case must be skipped before its pointer
    // is called.
    bool sseOnly;
    // Gives members with different parameter lists one signature. The lambdas in the tables
    // capture nothing, so they convert to plain function pointers, and those for value-only
    // members ignore the last argument.
    void (*call) (const OtherTypeKernels&, const T*, int, T*, int*);
};

// The pool must not be empty, since its size is the divisor. A pool much smaller than the count
// makes repeated extrema common.
template <typename T>
std::vector<T> drawnValues (std::mt19937& random, std::size_t count, const std::vector<T>& pool)
{
    std::vector<T> values (count);
    for (auto& v : values)
        v = pool[random() % pool.size()];
    return values;
}

template <typename T>
void checkExtremumCases (const OtherTypeKernels& kernels, bool avx, const std::vector<ExtremumCase<T>>& cases, const std::vector<T>& pool)
{
    std::mt19937 random (17);
    for (const auto& c : cases)
    {
        if (avx && c.sseOnly)
            continue;
        // The offset counts elements, not bytes. Elements before the start come from the same
        // pool, so a kernel that reads too early can pick up a wrong but plausible extremum.
        for (int offset = 0; offset < 8; ++offset)
            for (int n = 1; n <= 70; ++n)
            {
                const auto v = drawnValues (random, std::size_t (offset + n), pool);
                T value {};
                int index = -1;
                c.call (kernels, v.data() + offset, n, &value, &index);
                const int expected = c.isMax ? modelIndex<true> (v, offset, n) : modelIndex<false> (v, offset, n);
                const T expectedValue = v[std::size_t (offset + expected)];
                // When all n elements are NaN the model gives index 0 and the expected value is
                // itself a NaN, which == would reject; the second half accepts a NaN only where
                // one is expected. For integers that half is always false.
                ASSERT_TRUE (value == expectedValue || (value != value && expectedValue != expectedValue))
                    << c.name << " offset " << offset << " n " << n;
                // Value-only members never touch the index, so it is still −1 and there is nothing
                // to compare.
                if (index >= 0)
                {
                    ASSERT_EQ (index, expected) << c.name << " offset " << offset << " n " << n;
                }
            }
    }
}

TEST_P (ExtremumMembersAt, ExtremaOfDoublesAndIntegersTakeTheFirstOccurrenceAndSkipNaNs)
{
    if (isAvx())
    {
        EXPECT_EQ (kernels().maxIndxF64, nullptr);
        EXPECT_EQ (kernels().minIndxF64, nullptr);
    }
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    checkExtremumCases<double> (kernels(), isAvx(),
                                { { "maxF64", true, false, [] (const OtherTypeKernels& k, const double* v, int n, double* value, int*) { k.maxF64 (v, n, value); } },
                                  { "minF64", false, false, [] (const OtherTypeKernels& k, const double* v, int n, double* value, int*) { k.minF64 (v, n, value); } },
                                  { "maxIndxF64", true, true, [] (const OtherTypeKernels& k, const double* v, int n, double* value, int* index) { k.maxIndxF64 (v, n, value, index); } },
                                  { "minIndxF64", false, true, [] (const OtherTypeKernels& k, const double* v, int n, double* value, int* index) { k.minIndxF64 (v, n, value, index); } } },
                                { -inf, -2.5, -1, 0, 0.5, 1, 3, inf, nan, 1e300, -1e300 });
    // The pool holds both ends of the 16-bit range: 32767 − (−32768) = 65535 doesn't fit in 16
    // bits, so ordering by a wrapped difference would go wrong.
    checkExtremumCases<std::int16_t> (
        kernels(), isAvx(),
        { { "maxI16", true, false, [] (const OtherTypeKernels& k, const std::int16_t* v, int n, std::int16_t* value, int*) { k.maxI16 (v, n, value); } },
          { "minI16", false, false, [] (const OtherTypeKernels& k, const std::int16_t* v, int n, std::int16_t* value, int*) { k.minI16 (v, n, value); } } },
        { -32768, -32767, -1, 0, 1, 100, 32766, 32767 });

    // The edge rows: all −∞ (minimum: all +∞), equal values and leading NaNs.
    const struct
    {
        std::vector<double> v;
        double max, min;
        int maxIndex, minIndex;
    } edges[] = {
        { { -inf, -inf, -inf }, -inf, -inf, 0, 0 },
        { { inf, inf, inf, inf, inf }, inf, inf, 0, 0 },
        { { 5, 5, 5 }, 5, 5, 0, 0 },
        { { nan, 2, nan, 7, 7, -1 }, 7, -1, 3, 5 },
        { { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 }, 12, 1, 11, 0 },
    };
    for (const auto& e : edges)
    {
        double max = 0, min = 0;
        kernels().maxF64 (e.v.data(), int (e.v.size()), &max);
        kernels().minF64 (e.v.data(), int (e.v.size()), &min);
        EXPECT_EQ (max, e.max);
        EXPECT_EQ (min, e.min);
        // The AVX set has the value members only, so the index columns of the table are checked
        // just for the other sets.
        if (isAvx())
            continue;
        int maxIndex = -1, minIndex = -1;
        kernels().maxIndxF64 (e.v.data(), int (e.v.size()), &max, &maxIndex);
        kernels().minIndxF64 (e.v.data(), int (e.v.size()), &min, &minIndex);
        EXPECT_EQ (maxIndex, e.maxIndex);
        EXPECT_EQ (minIndex, e.minIndex);
    }
}

TEST_P (ExtremumMembersAt, ElementwiseMinimumKeepsTheDestinationOnTiesAndNaNs)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> src { 1, 2, nan, 3, -0.0f, -5, 7 }, dst { 2, 2, 1, nan, 0.0f, -4, 6 };
    // The destination is also the second operand, so it starts as a copy of dst and `dst` itself
    // stays unchanged.
    std::vector<float> out = dst;
    kernels().minEveryF32 (src.data(), out.data(), int (out.size()));
    // The source wins only where strictly smaller: 1 < 2 and −5 < −4. The tie at 2, a NaN on
    // either side and −0 against +0 leave the destination's bits.
    const std::vector<float> expected { 1, 2, 1, nan, 0.0f, -5, 6 };
    for (std::size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ (bitsOf (out[i]), bitsOf (expected[i])) << "element " << i;
}

/** A block of `bound` 16-bit integers that ends on the last byte before a page that may not be
    read: a search that goes past its bound faults. */
class BlockBeforeGuardPage
{
public:
    explicit BlockBeforeGuardPage (int bound) : page (std::size_t (sysconf (_SC_PAGESIZE)))
    {
        memory = mmap (nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            throw std::runtime_error ("no memory for the guarded block");
        mprotect (static_cast<std::uint8_t*> (memory) + page, page, PROT_NONE);
        // The block is placed backwards from the protected page: for a bound of 40 it starts 80
        // bytes before it. The block must fit into the one readable page, so 2 · bound may not
        // exceed the page size; 2048 elements fill a page of 4096 bytes exactly.
        block = reinterpret_cast<std::int16_t*> (static_cast<std::uint8_t*> (memory) + page) - bound;
    }
    ~BlockBeforeGuardPage() { munmap (memory, 2 * page); }
    // The object owns the mapping, and a copy would unmap the same two pages a second time.
    BlockBeforeGuardPage (const BlockBeforeGuardPage&) = delete;
    BlockBeforeGuardPage& operator= (const BlockBeforeGuardPage&) = delete;

    std::int16_t* block = nullptr;

private:
    std::size_t page;
    void* memory = nullptr;
};

TEST_P (ExtremumMembersAt, BlockSearchOfIntegersStaysWithinItsBound)
{
    if (isAvx())
    {
        EXPECT_EQ (kernels().findFirstI16, nullptr);
        EXPECT_EQ (kernels().maxBlockI16, nullptr);
        return;
    }
    // Bounds that end in whole groups of 16 and in a part of one; every block ends at the guard.
    for (const int bound : { 16, 40, 48, 2048 })
    {
        BlockBeforeGuardPage guarded (bound);
        std::int16_t* block = guarded.block;
        // The filler runs from −20 to 29, so neither 31000 nor −31000 occurs until it is planted.
        // An absent value is reported as the bound itself.
        for (int i = 0; i < bound; ++i)
            block[i] = std::int16_t (i % 50 - 20);
        EXPECT_EQ (kernels().findFirstI16 (block, bound, 31000), bound) << "an absent value, bound " << bound;
        block[bound - 1] = 31000;
        EXPECT_EQ (kernels().findFirstI16 (block, bound, 31000), bound - 1) << "bound " << bound;
        EXPECT_EQ (kernels().findFirstI16 (block, bound - 1, 31000), bound - 1) << "the last element lies beyond the bound";
        // Steps of 7 move the hit through different places in the groups of 16. The second copy 9
        // further on may share the group (0 and 9) or fall into the next (7 and 16), and the
        // earlier one must win.
        for (int position = 0; position < bound; position += 7)
        {
            block[position] = -31000;
            if (position + 9 < bound)
                block[position + 9] = -31000;
            EXPECT_EQ (kernels().findFirstI16 (block, bound, -31000), position) << "bound " << bound;
            // Both copies have to go before the next round, or the search would stop at the old
            // position.
            block[position] = 1;
            if (position + 9 < bound)
                block[position + 9] = 1;
        }
    }

    // Block extrema of multiples of 16 (aligned), sign-extended.
    alignas (16) std::int16_t block[64];
    std::mt19937 random (3);
    for (int n = 16; n <= 64; n += 16)
    {
        for (int i = 0; i < n; ++i)
            block[i] = std::int16_t (random());
        // No 16-bit value is lower, so the minimum is known without the model. It must come back
        // as −32768, not as 32768, which the same bits give without sign extension.
        block[random() % unsigned (n)] = -32768;
        const std::vector<std::int16_t> copy (block, block + n);
        EXPECT_EQ (kernels().maxBlockI16 (block, n), copy[std::size_t (modelIndex<true> (copy, 0, n))]);
        EXPECT_EQ (kernels().minBlockI16 (block, n), -32768);
    }
}

TEST_P (ExtremumMembersAt, ConstantOverVectorDividesWithinTwoUlpAndReportsZeroElements)
{
    if (isAvx())
    {
        EXPECT_EQ (kernels().constDivF32, nullptr);
        return;
    }
    // Random divisors at every length and offset: within 2 ulp, nothing past n written.
    std::mt19937 random (8);
    std::uniform_real_distribution<float> magnitude (1e-3f, 1e3f);
    const float dividend = 3.7f;
    for (int offset = 0; offset < 4; ++offset)
        for (int n = 1; n <= 21; ++n)
        {
            // The −7 in front of the offset and in the four places behind the end shows any write
            // outside the n results.
            std::vector<float> src (std::size_t (offset + n)), dst (std::size_t (offset + n + 4), -7.0f);
            for (auto& s : src)
                s = random() % 2 ? magnitude (random) : -magnitude (random);
            ASSERT_EQ (kernels().constDivF32 (src.data() + offset, &dividend, dst.data() + offset, n), 0);
            // The reference quotient is formed in double, so its own rounding is negligible next
            // to the 2 ulp allowed.
            for (int i = 0; i < n; ++i)
                ASSERT_LE (vendril::test::ulpsFrom (double (dividend) / src[std::size_t (offset + i)], dst[std::size_t (offset + i)]), 2.0)
                    << "offset " << offset << " n " << n << " element " << i;
            for (int i = 0; i < offset; ++i)
                ASSERT_EQ (dst[std::size_t (i)], -7.0f);
            for (int i = offset + n; i < offset + n + 4; ++i)
                ASSERT_EQ (dst[std::size_t (i)], -7.0f);
        }

    // Zero elements of either sign: ∞ with the dividend's sign, the NaN pattern for a zero or NaN dividend, the flag set;
    // their group's other lanes divide exactly, and a NaN element there gives the pattern too.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float dividend;
        std::vector<float> src;
        // Bit patterns, because a NaN can't be matched with ==. The sign of a zero divisor is
        // ignored: 3 / −0 has to give +∞, where ordinary float division gives −∞.
        std::vector<std::uint32_t> expected;
    } rows[] = {
        { 3.0f, { 0.0f, -0.0f, 4.0f, 3.0f }, { bitsOf (inf), bitsOf (inf), bitsOf (0.75f), bitsOf (1.0f) } },
        { -3.0f, { 2.0f, 0.0f }, { bitsOf (-1.5f), bitsOf (-inf) } },
        { 0.0f, { 0.0f, 5.0f }, { 0x7FC00000u, bitsOf (0.0f) } },
        { nan, { 0.0f }, { 0x7FC00000u } },
        { 1.0f, { nan, 0.0f, 3.0f }, { 0x7FC00000u, bitsOf (inf), bitsOf (1.0f / 3.0f) } },
    };
    for (const auto& row : rows)
    {
        std::vector<float> out (row.src.size());
        // Each row has at least one zero divisor, so the result must be non-zero; the random
        // divisors above have magnitudes from 0.001 up and must return 0.
        EXPECT_NE (kernels().constDivF32 (row.src.data(), &row.dividend, out.data(), int (out.size())), 0);
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ (bitsOf (out[i]), row.expected[i]) << "dividend " << row.dividend << " element " << i;
    }
}

VENDRIL_INSTANTIATE_AT_EVERY_KERNEL_SET (ExtremumMembersAt);
} // namespace
