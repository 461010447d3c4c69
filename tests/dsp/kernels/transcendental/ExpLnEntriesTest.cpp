/*
 * Checks the in-place exponential and logarithm of a kernel set for fixed bit patterns, accuracy
 * and memory bounds. Accuracy is measured in units in the last place against the double-precision
 * standard functions, so inputs are kept aside before the kernel overwrites them. Guarded blocks
 * place the same data at different byte offsets, which steers the kernels onto different loops and
 * exposes writes outside the array. The logarithm also returns a warning status, tested together
 * with the results it still has to write.
 */
#include "dsp/kernels/DspStatus.h"
#include "tests/dsp/kernels/support/AtEveryKernelSet.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <cmath>
#include <limits>

namespace
{
using vendril::test::bitsOf;
using vendril::test::floatOf;
using vendril::test::GuardedBlock;
using vendril::test::infinity;
using vendril::test::ulpsFrom;

// A fixed seed, so a failing random input comes up again on the next run.
constexpr std::uint32_t expLnSeed = 2026;

class Exponential : public vendril::test::AtEveryKernelSet
{
protected:
    // The parameter is a copy, so the kernel can overwrite it and it is then returned. The check
    // has to be EXPECT, because a failing ASSERT returns without a value, which this function
    // cannot do.
    float expOf (float x) const
    {
        EXPECT_EQ (KernelStatus::ok, set().exponential (&x, 1));
        return x;
    }
};

struct FixedExp
{
    // Inputs and results are kept as bits so that signed zeros and NaN payloads can be written
    // down and compared exactly.
    std::uint32_t input;
    std::uint32_t expected;
};

TEST_P (Exponential, LimitsInfinitiesAndNansGiveTheirFixedBits)
{
    // The first row pins a cut-off: e^−87.3365021 is still just above 2^−126, the smallest normal
    // float, yet the result is 0. Moving that limit inside a kernel changes this row.
    const FixedExp cases[] = {
        { 0xC2AEAC4A, 0x00000000 }, // −87.3365021: +0
        { 0xFF800000, 0x00000000 }, // −∞
        { 0x7F800000, 0x7F800000 }, // +∞
        { 0x42B17A00, 0x7F800000 }, // 88.7382812: e^x overflows
        { 0x42B1751F, 0x7F800000 }, // 88.73
        { 0x7FC01234, 0x7FC00000 }, // positive quiet NaN: payload dropped
        { 0x7F800001, 0x7F800000 }, // positive signalling NaN
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.expected, bitsOf (expOf (floatOf (c.input)))) << std::hex << c.input;
    // For a negative NaN only being a NaN is required; its sign and payload are left open.
    EXPECT_TRUE (std::isnan (expOf (floatOf (0xFFC00000))));
    EXPECT_NEAR (1.0f, expOf (0.0f), 4e-7f);
    // Just above the cut-off the result, about 1.183e-38, must still be a normal float and not
    // zero or a subnormal.
    const float nearLowest = expOf (-87.33f);
    EXPECT_GE (nearLowest, std::numeric_limits<float>::min());
    EXPECT_LT (nearLowest, 1.19e-38f);
}

// e^x is finite up to 88.7228: the whole range between 87.1 and there keeps its accuracy.
TEST_P (Exponential, StaysWithinFiveUlpUpToTheOverflow)
{
    std::vector<float> x;
    for (float v = -87.3f; v < 88.7f; v += 0.0137f)
        x.push_back (v);
    // Adds points the grid can step over: both sides of 87.1 and the last stretch before the
    // overflow.
    for (const float v : { 87.0999985f, 87.1000061f, 88.0f, 88.5f, 88.72f, 88.7228317f })
        x.push_back (v);
    std::vector<float> e = x;
    ASSERT_EQ (KernelStatus::ok, set().exponential (e.data(), int (e.size())));
    double worst = 0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        // The finite check must come before the maximum: std::max (worst, NaN) returns worst, so a
        // NaN result would otherwise go unnoticed.
        ASSERT_TRUE (std::isfinite (e[i])) << x[i];
        worst = std::max (worst, ulpsFrom (std::exp (double (x[i])), e[i]));
    }
    EXPECT_LE (worst, 5.0);
    // A literal that does not depend on the library's exp; 1e33 is about 6 millionths of the
    // value, far looser than the bound above.
    EXPECT_NEAR (1.6516363e38f, expOf (88.0f), 1e33f);
}

TEST_P (Exponential, WritesExactlyNAndClearsTheExceptionFlags)
{
    // Offset 0 is aligned for vectors, 4 only for floats, and 1 not even for floats. The small
    // lengths cover arrays shorter than one vector of four and those that leave a remainder of one
    // to three.
    for (const int n : { 1, 2, 3, 5, 6, 7 })
        for (const int offset : { 0, 4, 1 })
        {
            GuardedBlock block (4 * n, offset);
            std::vector<float> x (static_cast<size_t> (n));
            for (int i = 0; i < n; ++i)
                x[size_t (i)] = 0.5f * float (i) - 1.0f;
            block.setFloats (x);
            ASSERT_EQ (KernelStatus::ok, set().exponential (block.floats(), n));
            const auto e = block.getFloats (n);
            for (int i = 0; i < n; ++i)
                EXPECT_LE (ulpsFrom (std::exp (double (x[size_t (i)])), e[size_t (i)]), 5.0) << n << " " << i;
            EXPECT_TRUE (block.canariesIntact()) << n << " " << offset;
        }
    // Exception flags stay set until something clears them, so three are raised beforehand to show
    // that the kernel clears them.
    const unsigned saved = _mm_getcsr();
    _mm_setcsr (saved | 0x0D); // invalid, divide-by-zero, overflow
    float one = 0.0f;
    set().exponential (&one, 1);
    // The state is read before the old one is restored, and restored before the check, so later
    // tests do not inherit the raised flags. The mask 0x1F leaves out the inexact flag, which
    // ordinary rounding sets.
    const unsigned after = _mm_getcsr();
    _mm_setcsr (saved);
    EXPECT_EQ (0u, after & 0x1Fu);
}

class Logarithm : public vendril::test::AtEveryKernelSet
{
};

struct FixedLn
{
    std::uint32_t input;
    std::uint32_t expected;
    int status;
};

TEST_P (Logarithm, SpecialInputsGiveTheirBitsAndWarnings)
{
    // Minus zero counts as negative, not as zero: it gives a NaN and the negative warning. The
    // result is compared as well as the status, because a warning does not excuse the kernel from
    // writing its output.
    const FixedLn cases[] = {
        { 0x3F800000, 0x00000000, KernelStatus::ok }, // ln 1
        { 0x40000000, 0x3F317218, KernelStatus::ok }, // ln 2
        { 0x00000000, 0xFF800000, KernelStatus::logOfZero }, // +0
        { 0x80000000, 0xFFC00000, KernelStatus::logOfNegative }, // −0
        { 0xBF800000, 0xFFC00000, KernelStatus::logOfNegative }, // −1
        { 0x7F800000, 0x7F800000, KernelStatus::ok }, // +∞
        { 0x7FC04321, 0x7FC04321, KernelStatus::ok }, // quiet NaN passes
    };
    for (const auto& c : cases)
    {
        float x = floatOf (c.input);
        EXPECT_EQ (c.status, set().logarithm (&x, 1)) << std::hex << c.input;
        EXPECT_EQ (c.expected, bitsOf (x)) << std::hex << c.input;
    }
}

TEST_P (Logarithm, SubnormalsAreNormalisedFirst)
{
    // Runs from the smallest subnormal, 2^−149, to the largest, 0x007FFFFF.
    std::vector<float> x = { floatOf (1), floatOf (2), floatOf (3), 1e-40f, 5e-39f, floatOf (0x007FFFFF) };
    std::vector<float> l = x;
    ASSERT_EQ (KernelStatus::ok, set().logarithm (l.data(), int (l.size())));
    for (size_t i = 0; i < x.size(); ++i)
        EXPECT_LE (ulpsFrom (std::log (double (x[i])), l[i]), 3.0) << x[i];
}

// Single steps (an array that is not float-aligned) and the block path of aligned arrays both stay
// within 3 ulp, and within 7e-8 of the logarithm near 1. Every 61st float from 1/4 to 4 reaches the
// worst reductions of the mantissa; random exponents cover the rest of the range, and the ends of
// the normal range, each side of a mantissa of √2, are there too.
TEST_P (Logarithm, StaysWithinItsBoundOnBothPaths)
{
    const float smallest = std::numeric_limits<float>::min(), largest = std::numeric_limits<float>::max();
    // 1.4 and 1.5 lie on either side of √2 = 1.414, as do the hexadecimal mantissas 1.375 and
    // 1.4375 at the top exponent.
    std::vector<float> x = { smallest, 1.4f * smallest, 1.5f * smallest, 2.0f * smallest, 0x1.6p127f, 0x1.7p127f, largest };
    // Positive floats are ordered like their bit patterns, so adding to the bits walks upwards
    // through them. Four powers of two hold 4 · 2^23 floats, which at every 61st makes about 550
    // 000 inputs.
    for (std::uint32_t bits = bitsOf (0.25f); bits < bitsOf (4.0f); bits += 61)
        x.push_back (floatOf (bits));
    std::mt19937 random (expLnSeed);
    std::uniform_real_distribution<float> exponent (-120.0f, 120.0f);
    for (int i = 0; i < 20000; ++i)
        x.push_back (std::exp2 (exponent (random)));
    const int n = int (x.size());
    for (const int offset : { 1, 0 })
    {
        GuardedBlock block (4 * n, offset);
        block.setFloats (x);
        ASSERT_EQ (KernelStatus::ok, set().logarithm (block.floats(), n));
        const auto l = block.getFloats (n);
        for (size_t i = 0; i < x.size(); ++i)
        {
            const double exact = std::log (double (x[i]));
            // Close to 1 the logarithm approaches 0 and its unit in the last place shrinks with
            // it, so a bound in those units would become far too strict; an absolute bound takes
            // over there.
            if (std::fabs (exact) > 1e-3)
                ASSERT_LE (ulpsFrom (exact, l[i]), 3.0) << x[i] << " offset " << offset;
            else
                ASSERT_NEAR (exact, l[i], 7e-8) << x[i] << " offset " << offset;
        }
    }
}

struct FlagCase
{
    // Positions of the zeros and of the −1 elements; the remaining elements are 2.0.
    std::vector<int> zeros, negatives;
    int size;
    int status;
};

// The first zero or negative element in address order decides, across chunks of 256 too.
TEST_P (Logarithm, TheFirstSpecialElementDecidesAndAllAreWritten)
{
    // Index 280 lies in the second chunk of 256. With −1 at 10 and a zero at 280 the negative
    // warning must survive the later chunk, and a lone zero at 280 must still be reported.
    const FlagCase cases[] = {
        { { 1 }, { 0 }, 2, KernelStatus::logOfNegative },
        { { 0 }, { 1 }, 2, KernelStatus::logOfZero },
        { { 280 }, { 10 }, 300, KernelStatus::logOfNegative },
        { { 280 }, {}, 300, KernelStatus::logOfZero },
        { { 10 }, { 280 }, 300, KernelStatus::logOfZero },
    };
    for (const auto& c : cases)
    {
        std::vector<float> v (size_t (c.size), 2.0f);
        for (const int z : c.zeros)
            v[size_t (z)] = 0.0f;
        for (const int m : c.negatives)
            v[size_t (m)] = -1.0f;
        EXPECT_EQ (c.status, set().logarithm (v.data(), c.size)) << c.size;
        for (int i = 0; i < c.size; ++i)
        {
            // Only ln 2, −∞ and the NaN are accepted, so an element left at its input 2, 0 or −1
            // fails. This catches a kernel that stops at the first special element.
            const std::uint32_t bits = bitsOf (v[size_t (i)]);
            EXPECT_TRUE (bits == 0x3F317218u || bits == 0xFF800000u || bits == 0xFFC00000u) << i;
        }
    }
}

// Aligned arrays of 32 and more take the block path, the others single steps: both write exactly
// n results, the same bits, and report the same warning.
TEST_P (Logarithm, EveryLoopShapeWritesExactlyNWithTheSameResults)
{
    std::mt19937 random (expLnSeed);
    std::uniform_real_distribution<float> values (0.01f, 100.0f);
    // 31 is just too short for the block path, 32 is the shortest that takes it, and 256 fills
    // exactly one chunk.
    for (const int n : { 31, 32, 256 })
    {
        std::vector<float> x (static_cast<size_t> (n));
        for (auto& v : x)
            v = values (random);
        x[size_t (n / 2)] = 0.0f;
        std::vector<float> reference;
        // Offset 1 comes first so that the single-step results become the reference for the
        // aligned run at 0 and for 4, 8 and 12, which are aligned for floats but not for vectors.
        for (const int offset : { 1, 0, 4, 8, 12 })
        {
            GuardedBlock block (4 * n, offset);
            block.setFloats (x);
            ASSERT_EQ (KernelStatus::logOfZero, set().logarithm (block.floats(), n)) << n << " " << offset;
            EXPECT_TRUE (block.canariesIntact()) << n << " " << offset;
            const auto l = block.getFloats (n);
            if (reference.empty())
                reference = l;
            for (int i = 0; i < n; ++i)
            {
                // The zero is there to provoke the warning; its −∞ is pinned by the special inputs
                // above.
                if (i == n / 2)
                    continue;
                ASSERT_EQ (bitsOf (reference[size_t (i)]), bitsOf (l[size_t (i)])) << n << " " << offset << " " << i;
            }
        }
    }
}

VENDRIL_INSTANTIATE_AT_EVERY_KERNEL_SET (Exponential);
VENDRIL_INSTANTIATE_AT_EVERY_KERNEL_SET (Logarithm);
} // namespace
