/*
 * Checks the dot product and the in-place packed product of each kernel set. The dot product is
 * compared with a double sum within a rounding bound, because its order of summation may differ
 * between sets. The packed product must equal plainPackedProduct bit for bit, since each of its
 * elements depends on a few operations only. Inputs come from a fixed seed, and GuardedBlock
 * places them at chosen byte offsets.
 */
#include "dsp/kernels/DspStatus.h"
#include "tests/dsp/kernels/support/AtEveryKernelSet.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using vendril::test::bitsOf;
using vendril::test::GuardedBlock;

constexpr std::uint32_t seed = 1453;

// The salt gives each operand its own sequence, while the fixed seed makes a failure repeatable.
std::vector<float> randomValues (int n, std::uint32_t salt)
{
    std::mt19937 random (seed + salt);
    std::uniform_real_distribution<float> values (-2.0f, 2.0f);
    std::vector<float> v (static_cast<size_t> (n));
    for (auto& x : v)
        x = values (random);
    return v;
}

class Products : public vendril::test::AtEveryKernelSet
{
};

// Every pair of addresses modulo 16, float-aligned or not, through the short pair loop (n ≤ 15),
// the vector steps and a last single product: within n·2^−24 of the double sum of magnitudes.
TEST_P (Products, DotProductAtEveryPairOfAddresses)
{
    for (const int n : { 1, 15, 16, 17, 100 })
    {
        const auto a = randomValues (n, 1), b = randomValues (n, 2);
        double exact = 0, magnitudes = 0;
        for (int i = 0; i < n; ++i)
        {
            // The product of two floats needs at most 48 significant bits, so it is exact in
            // double and only the summing rounds.
            const double p = double (a[size_t (i)]) * b[size_t (i)];
            exact += p, magnitudes += std::fabs (p);
        }
        for (int offsetA = 0; offsetA < 16; ++offsetA)
            for (int offsetB = 0; offsetB < 16; ++offsetB)
            {
                GuardedBlock blockA (4 * n, offsetA), blockB (4 * n, offsetB);
                blockA.setFloats (a);
                blockB.setFloats (b);
                float out = 0;
                ASSERT_EQ (KernelStatus::ok, set().dotProduct (blockA.floats(), blockB.floats(), n, &out));
                // The bound grows with the sum of magnitudes, not with the result, which may
                // cancel to nearly 0. For n = 100 and magnitudes near 100 it is about 0.0006.
                ASSERT_NEAR (exact, out, n * std::ldexp (magnitudes, -24) + 1e-12) << n << " " << offsetA << " " << offsetB;
            }
    }
    float out = 3.0f;
    const float one = 1.0f;
    EXPECT_EQ (KernelStatus::nullPointer, set().dotProduct (&one, &one, 1, nullptr));
    EXPECT_EQ (KernelStatus::badCount, set().dotProduct (&one, &one, 0, &out));
    EXPECT_EQ (3.0f, out);
}

/** The packed product as the plain operation computes it: reals first, then the pairs. */
std::vector<float> plainPackedProduct (const std::vector<float>& src, std::vector<float> dst)
{
    // An even length starts with two separate reals, an odd one with a single real. Length 6 has
    // pairs at 2 and 4, length 5 at 1 and 3; lengths 1 and 2 have no pairs.
    const size_t m = dst.size();
    dst[0] *= src[0];
    size_t first = 1;
    if (m % 2 == 0)
        dst[1] *= src[1], first = 2;
    for (size_t k = first; k + 1 < m; k += 2)
    {
        // Copied first because dst[k] is overwritten while its old value is still needed for dst[k
        // + 1].
        const float dr = dst[k], di = dst[k + 1], sr = src[k], si = src[k + 1];
        dst[k] = dr * sr - di * si;
        dst[k + 1] = dr * si + di * sr;
    }
    return dst;
}

TEST_P (Products, PackedComplexProductMatchesThePlainOneBitForBit)
{
    // Lengths of both parities exercise both packed layouts, and offset 1 leaves the destination
    // misaligned even for a float.
    for (int m = 1; m <= 21; ++m)
        for (const int offset : { 0, 4, 8, 1 })
        {
            const auto src = randomValues (m, 3), dst = randomValues (m, 4);
            GuardedBlock block (4 * m, offset);
            block.setFloats (dst);
            ASSERT_EQ (KernelStatus::ok, set().multiplyPacked (src.data(), block.floats(), m));
            EXPECT_TRUE (block.canariesIntact());
            const auto expected = plainPackedProduct (src, dst);
            const auto actual = block.getFloats (m);
            for (int i = 0; i < m; ++i)
                ASSERT_EQ (bitsOf (expected[size_t (i)]), bitsOf (actual[size_t (i)])) << m << " " << offset << " " << i;
        }
}

TEST_P (Products, ASourceEqualToTheDestinationSquares)
{
    // Length 12 is even, so 2 and 3 are squared as reals; then i² = −1, (1 + 2i)² = −3 + 4i and (3
    // − i)² = 8 − 6i. Storing a real part before reading the whole pair would spoil the result.
    std::vector<float> v = { 2.0f, 3.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 2.0f, 0.0f, 1.0f, 3.0f, -1.0f };
    ASSERT_EQ (KernelStatus::ok, set().multiplyPacked (v.data(), v.data(), int (v.size())));
    const std::vector<float> squared = { 4.0f, 9.0f, -1.0f, 0.0f, -1.0f, 0.0f, -3.0f, 4.0f, -1.0f, 0.0f, 8.0f, -6.0f };
    EXPECT_EQ (squared, v);
}

VENDRIL_INSTANTIATE_AT_EVERY_KERNEL_SET (Products);
} // namespace
