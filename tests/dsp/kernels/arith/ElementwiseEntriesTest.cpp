/*
 * Checks the element-wise entries of each kernel set against plain scalar expressions, mostly by
 * comparing bit patterns. A table pairs each operation with its expression, and the first suite
 * runs that table crossed with the kernel sets over many lengths, byte offsets and both aliasing
 * choices, inside guarded buffers. The second suite feeds zeros, infinities, NaNs and subnormals
 * to single operations, where the required result may differ from plain arithmetic. The random
 * data restarts from one fixed seed for each test, so the sets see the same values.
 */
#include "dsp/kernels/DspStatus.h"
#include "tests/dsp/kernels/support/AtEveryKernelSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
using vendril::test::bitsOf;
using vendril::test::floatOf;
using vendril::test::GuardedBlock;
using vendril::test::infinity;

constexpr std::uint32_t seed = 20261214;

/** One element-wise entry and the plain expression it must reproduce bit for bit: the entry runs
    on dst with the sources a and b (unused ones ignored), the expression gives each element. */
struct ElementwiseCase
{
    const char* name;
    /** Runs the entry; in place when a is dst. */
    std::function<int (const KernelSet&, const float* a, const float* b, float* dst, int n)> run;
    std::function<float (float d, float a, float b)> expected;
};

constexpr float constant = 0.3719f;
// Lies inside the random range of −4 to 4, so both outcomes of each threshold can occur; the
// replacement of −7.5 lies outside it and cannot be mistaken for a kept element.
constexpr float level = 0.25f;
constexpr float replacement = -7.5f;

// Clears the top bit of the pattern and nothing else, so a NaN keeps its payload: 0xFFA00123
// becomes 0x7FA00123.
float absoluteOf (float x)
{
    return floatOf (bitsOf (x) & 0x7FFFFFFFu);
}

// The entries take the source before the destination, so subtract (a, d) yields d − a. The two
// threshold expressions treat a NaN differently, as both comparisons are false for it:
// ThresholdBelow then writes the replacement, ThresholdAbove keeps the NaN. An element equal to
// the level is kept by both.
const ElementwiseCase elementwiseCases[] = {
    { "Add", [] (const KernelSet& s, const float* a, const float*, float* d, int n) { return s.add (a, d, n); },
      [] (float d, float a, float) { return d + a; } },
    { "Subtract", [] (const KernelSet& s, const float* a, const float*, float* d, int n) { return s.subtract (a, d, n); },
      [] (float d, float a, float) { return d - a; } },
    { "Multiply", [] (const KernelSet& s, const float* a, const float*, float* d, int n) { return s.multiply (a, d, n); },
      [] (float d, float a, float) { return d * a; } },
    { "AddConstant", [] (const KernelSet& s, const float*, const float*, float* d, int n) { return s.addConst (constant, d, n); },
      [] (float d, float, float) { return d + constant; } },
    { "Scale", [] (const KernelSet& s, const float*, const float*, float* d, int n) { return s.scale (constant, d, n); },
      [] (float d, float, float) { return d * constant; } },
    { "MultiplyAdd", [] (const KernelSet& s, const float* a, const float* b, float* d, int n) { return s.addProduct (a, b, d, n); },
      [] (float d, float a, float b) {
          // The volatile store forces the product to be rounded to float before the addition.
          // Without it the compiler could contract the expression into a fused multiply-add, and
          // the expected bits would no longer be those of two roundings.
          const volatile float product = a * b;
          return d + product;
      } },
    { "Absolute", [] (const KernelSet& s, const float*, const float*, float* d, int n) { return s.absolute (d, n); },
      [] (float d, float, float) { return absoluteOf (d); } },
    { "ThresholdBelow", [] (const KernelSet& s, const float*, const float*, float* d, int n) { return s.thresholdLt (d, n, level, replacement); },
      [] (float d, float, float) { return level <= d ? d : replacement; } },
    { "ThresholdAbove", [] (const KernelSet& s, const float*, const float*, float* d, int n) { return s.thresholdGt (d, n, level, replacement); },
      [] (float d, float, float) { return level < d ? replacement : d; } },
};

struct ElementwiseParam
{
    const KernelSet* set;
    const ElementwiseCase* op;
};

void PrintTo (const ElementwiseParam& p, std::ostream* os)
{
    *os << p.set->name << " " << p.op->name;
}

class ElementwiseEntries : public ::testing::TestWithParam<ElementwiseParam>
{
protected:
    void SetUp() override
    {
        if (! kernelSetSupported (set()))
            GTEST_SKIP() << "the processor lacks the " << set().name << " instruction set";
    }

    const KernelSet& set() const { return *GetParam().set; }
    const ElementwiseCase& op() const { return *GetParam().op; }
};

// Advances the caller's generator, so the values of a case depend on the cases run before it;
// changing the lengths or the loop order changes all later data.
std::vector<float> randomFloats (std::mt19937& random, int n)
{
    std::uniform_real_distribution<float> values (-4.0f, 4.0f);
    std::vector<float> v (static_cast<std::size_t> (n));
    for (auto& x : v)
        x = values (random);
    return v;
}

/** Every length of the scalar paths and heads (1 to 40), around the 8- and 16-blocks (255 to 257),
    the multiply-add prefetch switch (2730, 2731) and a long run, at every destination byte offset
    from a 64-byte boundary, out of place and in place. */
TEST_P (ElementwiseEntries, MatchThePlainExpressionBitForBit)
{
    SCOPED_TRACE (seed);
    std::mt19937 random (seed);
    std::vector<int> lengths;
    for (int n = 1; n <= 40; ++n)
        lengths.push_back (n);
    for (const int n : { 255, 256, 257, 2730, 2731, 4096 })
        lengths.push_back (n);

    for (const int n : lengths)
        for (int offset = 0; offset < 16; ++offset)
            for (const bool inPlace : { false, true })
            {
                const std::vector<float> d0 = randomFloats (random, n), a0 = randomFloats (random, n), b0 = randomFloats (random, n);
                // Sizes and offsets are in bytes, so floats may lie off their natural alignment.
                // As 7 and 16 share no factor, offset · 7 mod 16 takes each value from 0 to 15
                // once: offset 1 puts a at 7, offset 3 puts it at 5. The alignment of a relative
                // to dst thus varies, while b stays at 3.
                GuardedBlock dst (n * 4, offset), a (n * 4, (offset * 7) % 16), b (n * 4, 3);
                dst.setFloats (d0), a.setFloats (inPlace ? d0 : a0), b.setFloats (b0);
                // In place, dst is both source and destination and the block a goes unused. The
                // expectation below then takes d0 for both operands, so Add must give twice the
                // old value.
                const float* source = inPlace ? dst.floats() : a.floats();
                ASSERT_EQ (KernelStatus::ok, op().run (set(), source, b.floats(), dst.floats(), n));

                const std::vector<float> result = dst.getFloats (n);
                for (int i = 0; i < n; ++i)
                {
                    const float expected = op().expected (d0[size_t (i)], inPlace ? d0[size_t (i)] : a0[size_t (i)], b0[size_t (i)]);
                    ASSERT_EQ (bitsOf (expected), bitsOf (result[size_t (i)]))
                        << "n " << n << ", offset " << offset << (inPlace ? ", in place" : "") << ", element " << i;
                }
                // Catches a store outside the n · 4 bytes of the block, which the comparison of
                // elements cannot see.
                ASSERT_TRUE (dst.canariesIntact()) << "n " << n << ", offset " << offset;
            }
}

TEST_P (ElementwiseEntries, RefusalsCheckPointersBeforeCountsAndWriteNothing)
{
    float data[4] = { 1.0f, 2.0f, 3.0f, 4.0f };
    const float source[4] = { 5.0f, 6.0f, 7.0f, 8.0f };
    // With counts of 0 and −1 both arguments are wrong, and the pointer status has to win.
    for (const int n : { 0, -1, 4 })
        EXPECT_EQ (KernelStatus::nullPointer, op().run (set(), source, source, nullptr, n)) << n;
    for (const int n : { 0, -1, INT32_MIN })
        EXPECT_EQ (KernelStatus::badCount, op().run (set(), source, source, data, n)) << n;
    EXPECT_EQ (1.0f, data[0]);
    EXPECT_EQ (4.0f, data[3]);
}

std::vector<ElementwiseParam> everySetAndOperation()
{
    std::vector<ElementwiseParam> params;
    // The parameters keep the address of a table element, so the inner loop must bind by
    // reference; the address of a copy would dangle after each pass.
    for (const KernelSet* set : vendril::test::everyKernelSet)
        for (const ElementwiseCase& c : elementwiseCases)
            params.push_back ({ set, &c });
    return params;
}

INSTANTIATE_TEST_SUITE_P (Sets, ElementwiseEntries, ::testing::ValuesIn (everySetAndOperation()),
                          [] (const auto& param) { return std::string (param.param.set->name) + param.param.op->name; });

//==============================================================================
class ElementwiseSpecialValues : public vendril::test::AtEveryKernelSet
{
};

// Signed zeros, infinities, quiet and signalling NaNs, subnormals of both signs and two ordinary
// values. Arithmetic can alter several of them, which exposes an entry that computes where the
// bits should stay.
const std::uint32_t hostileBits[] = { 0x00000000u, 0x80000000u, 0x7F800000u, 0xFF800000u, 0x7FC00001u, 0xFFA00123u,
                                      0x7F812345u, 0x00000001u, 0x80400000u, 0x3F800000u, 0xC2F60000u };

// Repeats the eleven patterns in order, so 37 elements hold three full rounds and four more.
// Eleven shares no factor with vector widths of 4 and 8, so a pattern lands in a different lane
// from one round to the next.
std::vector<float> hostileFloats (int n)
{
    std::vector<float> v (static_cast<std::size_t> (n));
    for (int i = 0; i < n; ++i)
        v[size_t (i)] = floatOf (hostileBits[size_t (i) % std::size (hostileBits)]);
    return v;
}

TEST_P (ElementwiseSpecialValues, ScaleByZeroWritesPositiveZeroOverEverything)
{
    // Plain multiplication would give NaN for infinities and NaNs, and −0 for operands of opposite
    // sign. The entry has to write +0 for a zero factor of either sign.
    for (const float zero : { 0.0f, -0.0f })
    {
        GuardedBlock block (37 * 4, 4);
        block.setFloats (hostileFloats (37));
        ASSERT_EQ (KernelStatus::ok, set().scale (zero, block.floats(), 37));
        for (const float x : block.getFloats (37))
            ASSERT_EQ (0u, bitsOf (x));
    }
}

TEST_P (ElementwiseSpecialValues, ScaleByOneAndAddingZeroKeepEveryBit)
{
    const std::vector<float> values = hostileFloats (37);
    // Plain arithmetic would not pass: −0 + 0 gives +0, and a signalling NaN comes out quiet from
    // an addition or a multiplication by one. These calls must leave the data as it is.
    const std::function<int (float*)> calls[] = {
        [this] (float* v) { return set().scale (1.0f, v, 37); },
        [this] (float* v) { return set().addConst (0.0f, v, 37); },
        [this] (float* v) { return set().addConst (-0.0f, v, 37); },
    };
    for (const auto& call : calls)
    {
        GuardedBlock block (37 * 4, 8);
        block.setFloats (values);
        ASSERT_EQ (KernelStatus::ok, call (block.floats()));
        const std::vector<float> after = block.getFloats (37);
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ (bitsOf (values[i]), bitsOf (after[i])) << i;
    }
}

TEST_P (ElementwiseSpecialValues, AbsoluteClearsOnlyTheSignBit)
{
    for (const int n : { 3, 37 })
    {
        const std::vector<float> values = hostileFloats (n);
        GuardedBlock block (n * 4, 12);
        block.setFloats (values);
        ASSERT_EQ (KernelStatus::ok, set().absolute (block.floats(), n));
        const std::vector<float> after = block.getFloats (n);
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ (bitsOf (values[i]) & 0x7FFFFFFFu, bitsOf (after[i])) << i;
    }
}

// (1 + 2^−12)² = 1 + 2^−11 + 2^−24 rounds to 1 + 2^−11, so d + fl(a·b) is 0 for d = −(1 + 2^−11);
// a fused multiply-add would give 2^−24.
TEST_P (ElementwiseSpecialValues, MultiplyAddRoundsTheProductBeforeTheSum)
{
    const float a = 1.0f + std::ldexp (1.0f, -12), d = -(1.0f + std::ldexp (1.0f, -11));
    for (const int n : { 1, 9, 40, 3000 })
    {
        std::vector<float> as (size_t (n), a), dst (size_t (n), d);
        ASSERT_EQ (KernelStatus::ok, set().addProduct (as.data(), as.data(), dst.data(), n));
        for (const float x : dst)
            ASSERT_EQ (0u, bitsOf (x)) << "n " << n;
    }
}

TEST_P (ElementwiseSpecialValues, ThresholdsFollowTheirComparisons)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> below = { 0.5f, 0.4999999f, nan, -infinity, infinity };
    // 0.5 equals the level and stays, while 0.4999999 lies just below it and is replaced. The NaN
    // is replaced too, because it fails the test level <= d that keeps an element.
    ASSERT_EQ (KernelStatus::ok, set().thresholdLt (below.data(), 5, 0.5f, -1.0f));
    EXPECT_EQ ((std::vector<float> { 0.5f, -1.0f, -1.0f, -1.0f, infinity }), below);

    std::vector<float> above = { 0.5f, 0.5000001f, nan, infinity };
    ASSERT_EQ (KernelStatus::ok, set().thresholdGt (above.data(), 4, 0.5f, 9.0f));
    // Checked one by one, since a NaN does not equal itself and a comparison of whole vectors
    // would fail.
    EXPECT_EQ (0.5f, above[0]);
    EXPECT_EQ (9.0f, above[1]);
    EXPECT_TRUE (std::isnan (above[2]));
    EXPECT_EQ (9.0f, above[3]);
}

// Elements not above the level keep their bits, NaN payloads and −0 included, in heads, blocks
// and tails alike.
TEST_P (ElementwiseSpecialValues, ThresholdAboveLeavesOtherElementsUntouched)
{
    for (const int n : { 5, 40, 67 })
        for (const int offset : { 0, 4, 8, 12 })
        {
            std::vector<float> values (static_cast<std::size_t> (n));
            // The NaN payload grows with i, so an element stored in the wrong place shows as well.
            // Only the 2.0 at each third index lies above the level of 1 and becomes 5.
            for (int i = 0; i < n; ++i)
                values[size_t (i)] = i % 3 == 0 ? floatOf (0x7FC0BEEFu + std::uint32_t (i)) : i % 3 == 1 ? -0.0f
                                                                                                         : 2.0f;
            GuardedBlock block (n * 4, offset);
            block.setFloats (values);
            ASSERT_EQ (KernelStatus::ok, set().thresholdGt (block.floats(), n, 1.0f, 5.0f));
            const std::vector<float> after = block.getFloats (n);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (i % 3 == 2 ? bitsOf (5.0f) : bitsOf (values[size_t (i)]), bitsOf (after[size_t (i)])) << i;
        }
}

VENDRIL_INSTANTIATE_AT_EVERY_KERNEL_SET (ElementwiseSpecialValues);
} // namespace
