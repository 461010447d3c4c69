/*
 * Checks the float extremum kernels against one rule: the first of equal extrema wins, and a NaN
 * never hides a number. The fixture's search copies a vector into a guarded block at a chosen byte
 * offset, runs the entry of the current kernel set and returns value and index as a pair, so that
 * a test compares both at once. Random data comes from fixed seeds and the extrema are planted
 * outside its range, so the answer is known beforehand. Further tests cover very long input,
 * refused arguments and the elementwise maximum, which writes into its second operand.
 */
#include "dsp/kernels/DspStatus.h"
#include "tests/dsp/kernels/support/AtEveryKernelSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using vendril::test::bitsOf;
using vendril::test::GuardedBlock;
using vendril::test::infinity;
using vendril::test::notANumber;

constexpr std::uint32_t extremaSeed = 1848;

class Extrema : public vendril::test::AtEveryKernelSet
{
protected:
    /** Value and index of the maximum (minimum) of `v` placed `offset` bytes past a 64-byte boundary. */
    std::pair<float, int> search (const std::vector<float>& v, int offset, bool maximum) const
    {
        GuardedBlock block (int (4 * v.size()), offset);
        block.setFloats (v);
        // An index of −1 can never be a right answer, so an entry that reports ok without writing
        // its results fails in the caller's comparison.
        float value = -1.0f;
        int index = -1;
        const auto entry = maximum ? set().maxWithIndex : set().minWithIndex;
        EXPECT_EQ (KernelStatus::ok, entry (block.floats(), int (v.size()), &value, &index));
        return { value, index };
    }
};

// Values lie in [−limit, limit), so a number planted beyond the limit is the sole extremum. The
// salt is added to the seed: equal salts repeat the same sequence, different ones vary the data.
std::vector<float> randomBelow (int n, float limit, std::uint32_t salt)
{
    std::mt19937 random (extremaSeed + salt);
    std::uniform_real_distribution<float> values (-limit, limit);
    std::vector<float> v (static_cast<size_t> (n));
    for (auto& x : v)
        x = values (random);
    return v;
}

struct Duplicate
{
    int n, first, second;
};

// The extremum placed twice: in the alignment head, the body, the tail and across 2048-blocks the
// first one wins, at every address.
TEST_P (Extrema, TheFirstOccurrenceWinsEverywhere)
{
    // Length, then the two places of the extremum. 2047 and 2049 lie on either side of a 2048
    // boundary, 96 and 99 are both among the last four of 100 elements, and 37, 36, 36 puts a
    // single extremum on the last element.
    const Duplicate cases[] = {
        { 34, 0, 33 },
        { 34, 2, 5 },
        { 40, 9, 38 },
        { 100, 50, 51 },
        { 100, 96, 99 },
        { 2100, 3, 2090 },
        { 5000, 2047, 2049 },
        { 5000, 4100, 4999 },
        { 5000, 1000, 3000 },
        { 37, 36, 36 },
    };
    std::mt19937 random (extremaSeed);
    for (const auto& c : cases)
        for (int round = 0; round < 8; ++round)
        {
            // Rounds 6 and 7: not float-aligned, one of them a whole vector of head at AVX.
            const int offset = round == 6 ? 1 : 4 * int (random() % 8) + (round == 7 ? 1 : 0);
            auto v = randomBelow (c.n, 100.0f, std::uint32_t (round));
            v[size_t (c.first)] = v[size_t (c.second)] = 500.0f;
            EXPECT_EQ (std::make_pair (500.0f, c.first), search (v, offset, true)) << c.n << " " << c.first << " " << offset;
            v[size_t (c.first)] = v[size_t (c.second)] = -500.0f;
            EXPECT_EQ (std::make_pair (-500.0f, c.first), search (v, offset, false)) << c.n << " " << c.first << " " << offset;
        }
}

TEST_P (Extrema, EqualInfiniteAndLastElementCases)
{
    for (const int n : { 3, 33, 34, 100, 3000 })
    {
        EXPECT_EQ (std::make_pair (5.0f, 0), search (std::vector<float> (size_t (n), 5.0f), 0, true)) << n;
        // Nothing here is strictly above −∞, so a search that starts from −∞ and waits for
        // something greater would never set its index; 0 is still required.
        EXPECT_EQ (std::make_pair (-infinity, 0), search (std::vector<float> (size_t (n), -infinity), 4, true)) << n;
        EXPECT_EQ (std::make_pair (infinity, 0), search (std::vector<float> (size_t (n), infinity), 8, false)) << n;
        auto v = randomBelow (n, 10.0f, 9);
        v.back() = 20.0f;
        EXPECT_EQ (std::make_pair (20.0f, n - 1), search (v, 12, true)) << n;
        v.back() = -20.0f;
        EXPECT_EQ (std::make_pair (-20.0f, n - 1), search (v, 12, false)) << n;
    }
    // No floor or ceiling: values beyond ±1e37 are found.
    EXPECT_EQ (std::make_pair (-2e38f, 1), search ({ -3e38f, -2e38f, -3e38f }, 0, true));
}

// A NaN at element 0, inside a block (2045 is in the last step of the first 2048-block at every
// address) or in the tail is never the result and hides nothing; only a vector of NaNs gives
// element 0.
TEST_P (Extrema, NansNeverWinAndHideNothing)
{
    for (const int n : { 20, 40, 100, 3000, 5000 })
        for (const int nanAt : { 0, 1, n / 2, n - 1, n > 2045 ? 2045 : 1 })
            for (const int offset : { 0, 4, 8, 12 })
            {
                auto v = randomBelow (n, 10.0f, 3);
                // The peak must not share its place with the NaN, which is written after it. For n
                // = 20 it is at 6, but with the NaN at 10 it moves to 11, directly behind the NaN,
                // where a spoilt comparison would lose it.
                const int peak = nanAt == n / 2 ? n / 2 + 1 : n / 3;
                v[size_t (peak)] = 50.0f;
                v[size_t (nanAt)] = notANumber;
                EXPECT_EQ (std::make_pair (50.0f, peak), search (v, offset, true)) << n << " " << nanAt << " " << offset;
                v[size_t (peak)] = -50.0f;
                EXPECT_EQ (std::make_pair (-50.0f, peak), search (v, offset, false)) << n << " " << nanAt << " " << offset;
                float value = 0.0f;
                ASSERT_EQ (KernelStatus::ok, set().minValue (v.data(), n, &value));
                EXPECT_EQ (-50.0f, value) << n << " " << nanAt;
            }
    for (const int n : { 5, 50, 3000 })
    {
        const auto [value, index] = search (std::vector<float> (size_t (n), notANumber), 0, true);
        // A NaN is unequal to itself, so comparing pairs would fail even on the right answer.
        EXPECT_TRUE (std::isnan (value));
        EXPECT_EQ (0, index);
    }
    // NaNs and the infinity of the searched side only: its first occurrence.
    for (const int n : { 40, 3000 })
    {
        std::vector<float> v (size_t (n), notANumber);
        v[17] = v[30] = -infinity;
        EXPECT_EQ (std::make_pair (-infinity, 17), search (v, 4, true)) << n;
        v[17] = v[30] = infinity;
        EXPECT_EQ (std::make_pair (infinity, 17), search (v, 4, false)) << n;
    }
}

// Float lane indices are exact below 2^24 only: beyond that the index is still the exact first one.
TEST_P (Extrema, IndicesBeyondTwoToTheTwentyFourAreExact)
{
    const int n = (1 << 24) + 40;
    std::vector<float> v (static_cast<size_t> (n), 0.0f);
    // The first peak is at 16777217, which a float can't hold: it rounds to 16777216. An index
    // carried in a float lane would therefore be off by one here.
    v[(1 << 24) + 1] = v[(1 << 24) + 30] = 1.0f;
    float value = 0.0f;
    int index = 0;
    ASSERT_EQ (KernelStatus::ok, set().maxWithIndex (v.data(), n, &value, &index));
    EXPECT_EQ (1.0f, value);
    EXPECT_EQ ((1 << 24) + 1, index);
}

TEST_P (Extrema, ValueAloneAndRefusals)
{
    for (const int offset : { 0, 1, 2, 4 })
    {
        auto v = randomBelow (77, 5.0f, 4);
        v[70] = 9.0f, v[3] = -9.0f;
        GuardedBlock block (4 * 77, offset);
        block.setFloats (v);
        float value = 0.0f;
        // A null index is accepted and the value is still delivered, whereas a null value pointer
        // is refused below.
        ASSERT_EQ (KernelStatus::ok, set().maxWithIndex (block.floats(), 77, &value, nullptr));
        EXPECT_EQ (9.0f, value) << offset;
        ASSERT_EQ (KernelStatus::ok, set().maxValue (block.floats(), 77, &value));
        EXPECT_EQ (9.0f, value) << offset;
        ASSERT_EQ (KernelStatus::ok, set().minValue (block.floats(), 77, &value));
        EXPECT_EQ (-9.0f, value) << offset;
    }
    float value = 7.0f, v = 1.0f;
    int index = 7;
    // Pointer and count are both bad here, and the pointer is reported, so it has to be tested
    // first. A refused call leaves its outputs alone, which the two sevens show at the end.
    EXPECT_EQ (KernelStatus::nullPointer, set().maxWithIndex (nullptr, 0, &value, &index));
    EXPECT_EQ (KernelStatus::nullPointer, set().minWithIndex (&v, 1, nullptr, &index));
    EXPECT_EQ (KernelStatus::badCount, set().maxWithIndex (&v, 0, &value, &index));
    EXPECT_EQ (KernelStatus::badCount, set().maxValue (&v, -1, &value));
    EXPECT_EQ (7.0f, value);
    EXPECT_EQ (7, index);
}

// Ties (−0 against +0 too) and NaNs on either side keep the destination's bits.
TEST_P (Extrema, ElementwiseMaximumKeepsTheDestinationOnTiesAndNans)
{
    for (const int n : { 1, 5, 16, 17, 33, 100 })
        for (const int offset : { 0, 4, 1 })
        {
            auto src = randomBelow (n, 10.0f, 5);
            auto dst = randomBelow (n, 10.0f, 6);
            // The four patterns overlap and later loops overwrite earlier ones. Element 16, for
            // example, starts as a tie and ends with a NaN on both sides; it is present from n =
            // 17 on.
            for (int i = 0; i < n; i += 4)
                src[size_t (i)] = dst[size_t (i)];
            for (int i = 1; i < n; i += 5)
                src[size_t (i)] = notANumber;
            for (int i = 2; i < n; i += 7)
                dst[size_t (i)] = notANumber;
            for (int i = 3; i < n; i += 9)
                src[size_t (i)] = 0.0f, dst[size_t (i)] = -0.0f;
            GuardedBlock block (4 * n, offset);
            block.setFloats (dst);
            ASSERT_EQ (KernelStatus::ok, set().maxEvery (src.data(), block.floats(), n));
            EXPECT_TRUE (block.canariesIntact());
            const auto out = block.getFloats (n);
            for (int i = 0; i < n; ++i)
            {
                // A comparison with a NaN is false and so is 0 > −0, so both fall to the
                // destination. Bits are compared because == would accept the wrong zero and reject
                // a matching NaN.
                const float expected = src[size_t (i)] > dst[size_t (i)] ? src[size_t (i)] : dst[size_t (i)];
                ASSERT_EQ (bitsOf (expected), bitsOf (out[size_t (i)])) << n << " " << offset << " " << i;
            }
        }
}

VENDRIL_INSTANTIATE_AT_EVERY_KERNEL_SET (Extrema);
} // namespace
