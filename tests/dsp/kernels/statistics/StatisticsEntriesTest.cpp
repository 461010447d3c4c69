/*
 * Checks the mean and standard deviation of each kernel set, in both variants that the hint
 * argument selects. Expected values come from the one-pass formula in double, using the sum s and
 * the sum of squares q, with n − 1 as divisor. The fixture's helpers wrap successful calls on
 * whole vectors; tests of addresses and refusals call the entries directly because they need their
 * own pointers or statuses.
 */
#include "dsp/kernels/DspStatus.h"
#include "tests/dsp/kernels/support/AtEveryKernelSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using vendril::test::GuardedBlock;
using vendril::test::ulpsFrom;

constexpr std::uint32_t statisticsSeed = 1066;
// The one hint value that selects the blocked variant; the tests expect 0, 2 and −1 to behave
// alike.
constexpr int blockedHint = 1;

class Statistics : public vendril::test::AtEveryKernelSet
{
protected:
    // Uses EXPECT because GoogleTest's ASSERT macros need a function returning void. The initial
    // −1 can't pass for a deviation if the entry writes nothing.
    float mean (const std::vector<float>& v, int hint = blockedHint) const
    {
        float out = -1.0f;
        EXPECT_EQ (KernelStatus::ok, set().mean (v.data(), int (v.size()), &out, hint));
        return out;
    }

    float stdDev (const std::vector<float>& v, int hint = blockedHint) const
    {
        float out = -1.0f;
        EXPECT_EQ (KernelStatus::ok, set().stdDev (v.data(), int (v.size()), &out, hint));
        return out;
    }
};

std::vector<float> randomValues (int n, float low, float high, std::uint32_t salt)
{
    std::mt19937 random (statisticsSeed + salt);
    std::uniform_real_distribution<float> values (low, high);
    std::vector<float> v (static_cast<size_t> (n));
    for (auto& x : v)
        x = values (random);
    return v;
}

TEST_P (Statistics, SmallAndConstantVectors)
{
    for (const int hint : { blockedHint, 0 })
    {
        EXPECT_EQ (0.3f, mean ({ 0.3f }, hint));
        // For two values the sample deviation is |a − b| / √2, here 3.75 / √2 ≈ 2.65.
        EXPECT_LE (ulpsFrom (std::fabs (2.5 - -1.25) / std::sqrt (2.0), stdDev ({ 2.5f, -1.25f }, hint)), 1.0);
        // Constants whose sums are exact give exactly 0; others leave a rounding residue of the
        // one-pass formula, never a NaN.
        for (const int n : { 2, 3, 17, 1000, 20000 })
        {
            EXPECT_EQ (0.0f, stdDev (std::vector<float> (size_t (n), 3.0f), hint)) << n;
            EXPECT_EQ (0.0f, stdDev (std::vector<float> (size_t (n), -0.75f), hint)) << n;
            const float residue = stdDev (std::vector<float> (size_t (n), 0.1f), hint);
            EXPECT_TRUE (residue >= 0.0f && residue < 1e-3f) << n << " " << residue;
        }
        // An infinity or a NaN gives 0: the one-pass numerator is not above 0.
        EXPECT_EQ (0.0f, stdDev ({ 1.0f, std::numeric_limits<float>::infinity(), 2.0f }, hint));
        EXPECT_EQ (0.0f, stdDev ({ 1.0f, std::numeric_limits<float>::quiet_NaN(), 2.0f }, hint));
    }
}

// Squares of 4096.5 in single precision lose their quarter: only hint 1 sums them so.
TEST_P (Statistics, OnlyHintOneSelectsTheBlockedVariant)
{
    // The values cycle through 4096, 4096.5 and 4097. Squares such as 16781312.25 lie above 2^24,
    // where floats are 2 apart. The true deviation is only about 0.41, so n·q and s² nearly cancel
    // and the lost digits show in the result.
    std::vector<float> v (1000);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = 4096.0f + 0.5f * float (i % 3);
    const float wide = stdDev (v, 0);
    for (const int hint : { 2, -1 })
    {
        EXPECT_EQ (wide, stdDev (v, hint)) << hint;
        EXPECT_EQ (mean (v, 0), mean (v, hint)) << hint;
    }
    // Proves that the hint has an effect; without it, the equalities above would also hold for an
    // entry that ignored its hint.
    EXPECT_NE (wide, stdDev (v, blockedHint));
    double s = 0, q = 0;
    for (const float x : v)
        s += x, q += double (x) * x;
    const double n = double (v.size());
    EXPECT_LE (ulpsFrom (std::sqrt ((n * q - s * s) / ((n - 1) * n)), wide), 2.0);
}

// Both variants at every address, float-aligned or not, across the blocks of every set: within
// n·2^−24 of the double results, relative to the sums of magnitudes.
TEST_P (Statistics, EveryAddressAndLengthStaysWithinTolerance)
{
    // Starts at 2 because the deviation divides by n − 1; the odd lengths leave a remainder after
    // the vector steps.
    for (const int n : { 2, 7, 33, 1025, 8200, 40000 })
    {
        const auto v = randomValues (n, -1.0f, 1.0f, std::uint32_t (n));
        double s = 0, q = 0, magnitudes = 0;
        for (const float x : v)
            s += x, q += double (x) * x, magnitudes += std::fabs (x);
        // For n = 40000 this is about 0.0024. The deviation is allowed four times that, relative
        // to its own size, and the small constants keep the bounds above zero.
        const double tolerance = double (n) * std::ldexp (1.0, -24);
        const double deviation = std::sqrt ((n * q - s * s) / ((n - 1.0) * n));
        for (const int offset : { 0, 4, 8, 12, 16, 20, 28, 1, 2, 3 })
            for (const int hint : { blockedHint, 0 })
            {
                // A fresh block for every combination, with the offset in bytes, so 1, 2 and 3
                // give addresses not aligned for a float.
                GuardedBlock block (4 * n, offset);
                block.setFloats (v);
                float m = 0, d = 0;
                ASSERT_EQ (KernelStatus::ok, set().mean (block.floats(), n, &m, hint));
                ASSERT_EQ (KernelStatus::ok, set().stdDev (block.floats(), n, &d, hint));
                EXPECT_NEAR (s / n, m, tolerance * magnitudes / n + 1e-9) << n << " " << offset << " " << hint;
                EXPECT_NEAR (deviation, d, tolerance * deviation * 4 + 1e-7) << n << " " << offset << " " << hint;
            }
    }
}

TEST_P (Statistics, RefusalsLeaveTheOutputAlone)
{
    const float v[] = { 1.0f, 2.0f };
    float out = 42.0f;
    // One value is too few for a deviation, while the mean refuses only an empty count here.
    EXPECT_EQ (KernelStatus::badCount, set().stdDev (v, 1, &out, blockedHint));
    EXPECT_EQ (KernelStatus::badCount, set().mean (v, 0, &out, blockedHint));
    // Both calls also carry a refused count, so they fix the order of the checks: a null pointer
    // is reported first.
    EXPECT_EQ (KernelStatus::nullPointer, set().stdDev (v, 1, nullptr, blockedHint));
    EXPECT_EQ (KernelStatus::nullPointer, set().mean (nullptr, 0, &out, blockedHint));
    EXPECT_EQ (42.0f, out);
}

VENDRIL_INSTANTIATE_AT_EVERY_KERNEL_SET (Statistics);
} // namespace
