/*
 * Tests the division and square-root entries of each kernel set, both where they may return
 * estimates and where exact or fixed results are required. Seeded random runs bound the error in
 * units of the last place, and special inputs are placed at varying positions of short and long
 * vectors. A zero divisor or a negative radicand is reported through the status while the results
 * are still written. The last test also changes the processor's floating-point control register
 * and has to restore it before it checks anything.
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
using vendril::test::infinity;
using vendril::test::ulpDistance;

constexpr std::uint32_t divisionSeed = 4711;

class Division : public vendril::test::AtEveryKernelSet
{
protected:
    // The NaN expected when a zero or NaN is divided by zero has a fixed bit pattern, and AVX has
    // a different one from the other sets. std::isnan would accept both, so the test compares
    // bits.
    std::uint32_t zeroDivisorNan() const { return isAvx() ? 0x7FBFFFFFu : 0x7FC00000u; }
};

TEST_P (Division, ZeroDivisorsGiveTheirFixedValuesAndTheWarning)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> dividends = { 5.0f, 5.0f, -5.0f, 0.0f, nan, -0.0f };
    // divide takes the divisors first and overwrites the dividends with the quotients. The sign of
    // a zero divisor plays no part: 5 / −0 must give +infinity, where IEEE division gives
    // −infinity. The sign of the dividend does count, as −5 / 0 shows.
    const std::vector<float> divisors = { 0.0f, -0.0f, 0.0f, 0.0f, 0.0f, -0.0f };
    ASSERT_EQ (KernelStatus::zeroDivisor, set().divide (divisors.data(), dividends.data(), 6));
    EXPECT_EQ (bitsOf (infinity), bitsOf (dividends[0]));
    EXPECT_EQ (bitsOf (infinity), bitsOf (dividends[1]));
    EXPECT_EQ (bitsOf (-infinity), bitsOf (dividends[2]));
    EXPECT_EQ (zeroDivisorNan(), bitsOf (dividends[3]));
    EXPECT_EQ (zeroDivisorNan(), bitsOf (dividends[4]));
    EXPECT_EQ (zeroDivisorNan(), bitsOf (dividends[5]));

    std::vector<float> plain = { 5.0f, -6.0f, 7.0f };
    const std::vector<float> nonZero = { 2.0f, 3.0f, -0.5f };
    EXPECT_EQ (KernelStatus::ok, set().divide (nonZero.data(), plain.data(), 3));
}

// A zero anywhere in a long vector warns; the other elements are still written.
TEST_P (Division, AZeroDivisorAnywhereWarnsAndEveryElementIsWritten)
{
    for (const int n : { 1, 7, 8, 9, 31, 100 })
        for (int zeroAt = 0; zeroAt < n; zeroAt += 3)
        {
            std::vector<float> divisors (size_t (n), 4.0f), dividends (size_t (n), 2.0f);
            divisors[size_t (zeroAt)] = 0.0f;
            ASSERT_EQ (KernelStatus::zeroDivisor, set().divide (divisors.data(), dividends.data(), n)) << n << " " << zeroAt;
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (i == zeroAt ? infinity : 0.5f, dividends[size_t (i)]) << n << " " << i;
        }
}

// The neighbours of a zero divisor in its block: exact at the SSE sets, the estimate at AVX
// (the estimate being what the same lanes get without the zero).
TEST_P (Division, NeighboursOfAZeroDivisorAreExactAtSseAndEstimatesAtAvx)
{
    std::mt19937 random (divisionSeed);
    std::uniform_real_distribution<float> values (1.0f, 2.0f);
    // The alignment puts eight floats in one 32-byte block, so the zero in lane 3 shares it with
    // the seven lanes examined.
    alignas (32) float divisors[8], dividends[8], withZero[8], estimates[8];
    int differ = 0;
    for (int round = 0; round < 50; ++round)
    {
        for (int i = 0; i < 8; ++i)
            divisors[i] = values (random), dividends[i] = values (random) * 3.0f;
        // divide overwrites its dividends, so each run gets a copy and the originals remain for
        // the exact quotient.
        std::copy (dividends, dividends + 8, estimates);
        ASSERT_EQ (KernelStatus::ok, set().divide (divisors, estimates, 8));
        const float zeroLaneDivisor = divisors[3];
        divisors[3] = 0.0f;
        std::copy (dividends, dividends + 8, withZero);
        ASSERT_EQ (KernelStatus::zeroDivisor, set().divide (divisors, withZero, 8));
        divisors[3] = zeroLaneDivisor;
        for (int i = 0; i < 8; ++i)
        {
            if (i == 3)
                continue;
            const float exact = dividends[i] / divisors[i];
            // Counts the lanes where the estimate and the exact quotient differ. If they never
            // did, the assertion below could not tell the two paths apart, so at least one
            // difference is demanded over the 350 comparisons.
            differ += bitsOf (exact) != bitsOf (estimates[i]);
            ASSERT_EQ (bitsOf (isAvx() ? estimates[i] : exact), bitsOf (withZero[i])) << "lane " << i;
        }
    }
    EXPECT_GT (differ, 0) << "no estimate differed from its exact quotient: the case shows nothing";
}

TEST_P (Division, QuotientsAreWithinTwoUlp)
{
    SCOPED_TRACE (divisionSeed);
    std::mt19937 random (divisionSeed);
    std::uniform_real_distribution<float> mantissa (1.0f, 2.0f);
    // Exponents within ±60 keep the quotients between 2^−121 and 2^121, clear of overflow and
    // subnormals, so the bound is measured on normal results.
    std::uniform_int_distribution<int> exponent (-60, 60);
    constexpr int n = 1000000;
    std::vector<float> divisors (n), dividends (n);
    for (int i = 0; i < n; ++i)
        divisors[size_t (i)] = std::ldexp (mantissa (random), exponent (random)) * (i % 2 ? 1.0f : -1.0f),
                        dividends[size_t (i)] = std::ldexp (mantissa (random), exponent (random));
    std::vector<float> quotients = dividends;
    ASSERT_EQ (KernelStatus::ok, set().divide (divisors.data(), quotients.data(), n));
    std::int64_t worst = 0;
    for (int i = 0; i < n; ++i)
        worst = std::max (worst, ulpDistance (dividends[size_t (i)] / divisors[size_t (i)], quotients[size_t (i)]));
    EXPECT_LE (worst, 2);
}

// Divisors whose reciprocal estimate is infinite (subnormal) or zero (infinite, beyond 2^126).
TEST_P (Division, DivisorsWithoutAUsableEstimateGiveIeeeQuotients)
{
    // 1e-39 lies below the smallest normal float, about 1.18e-38, and 3e38 lies above 2^126, about
    // 8.5e37. None of these divisors is zero, so the status stays ok.
    const float divisorsOfNote[] = { infinity, -infinity, 1e-39f, -1e-39f, 3e38f, -3e38f, std::numeric_limits<float>::denorm_min() };
    const float dividendsOfNote[] = { 5.0f, -7.25f, 1e-3f, 3e38f };
    for (const int n : { 1, 4, 8, 16, 29 })
        for (const float d : divisorsOfNote)
            for (const float a : dividendsOfNote)
            {
                // The divisor of note sits at n / 2, index 14 of 29, among plain 1 / 2 elements.
                // For n = 1 it is element 0 itself, which is why the neighbour check below needs n
                // > 1.
                std::vector<float> divisors (size_t (n), 2.0f), dividends (size_t (n), 1.0f);
                divisors[size_t (n / 2)] = d, dividends[size_t (n / 2)] = a;
                ASSERT_EQ (KernelStatus::ok, set().divide (divisors.data(), dividends.data(), n));
                EXPECT_EQ (bitsOf (a / d), bitsOf (dividends[size_t (n / 2)])) << a << " / " << d << ", n " << n;
                if (n > 1)
                {
                    EXPECT_EQ (0.5f, dividends[0]);
                }
            }
}

TEST_P (Division, RefusalsCheckPointersBeforeCountsAndWriteNothing)
{
    float a[2] = { 1.0f, 2.0f }, b[2] = { 3.0f, 4.0f };
    // A count of 0 with a null pointer makes both arguments wrong, and the pointer status must
    // win.
    for (const int n : { 0, 2 })
    {
        EXPECT_EQ (KernelStatus::nullPointer, set().divide (nullptr, a, n));
        EXPECT_EQ (KernelStatus::nullPointer, set().divide (b, nullptr, n));
        EXPECT_EQ (KernelStatus::nullPointer, set().div (b, nullptr, a, n));
        EXPECT_EQ (KernelStatus::nullPointer, set().squareRoot (nullptr, n));
    }
    EXPECT_EQ (KernelStatus::badCount, set().divide (b, a, 0));
    EXPECT_EQ (KernelStatus::badCount, set().div (b, a, a, -1));
    EXPECT_EQ (KernelStatus::badCount, set().squareRoot (a, 0));
    EXPECT_EQ (1.0f, a[0]);
}

VENDRIL_INSTANTIATE_AT_EVERY_KERNEL_SET (Division);

//==============================================================================
class SquareRoot : public vendril::test::AtEveryKernelSet
{
};

TEST_P (SquareRoot, NegativesGiveNanAndTheWarningZerosKeepTheirSign)
{
    // −0 compares equal to zero and does not count as negative: its root is −0, as in IEEE
    // arithmetic. The warning comes from −1 alone.
    std::vector<float> v = { 4.0f, -1.0f, 0.0f, -0.0f };
    ASSERT_EQ (KernelStatus::negativeSquareRoot, set().squareRoot (v.data(), 4));
    EXPECT_EQ (2.0f, v[0]);
    EXPECT_TRUE (std::isnan (v[1]));
    EXPECT_EQ (0u, bitsOf (v[2]));
    EXPECT_EQ (0x80000000u, bitsOf (v[3]));

    // A NaN is not negative either, so it passes through without a warning.
    std::vector<float> nans (40, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (KernelStatus::ok, set().squareRoot (nans.data(), 40));
}

// Every path: heads, blocks of 16 and 32, tails; a negative in a body block warns too.
TEST_P (SquareRoot, SpecialInputsAnywhereTakeExactRoots)
{
    // A whole multiple of the smallest subnormal, hence exact and still subnormal. Its root is a
    // normal float and must match std::sqrt to the bit.
    const float subnormal = std::numeric_limits<float>::denorm_min() * 12345.0f;
    for (const int n : { 1, 3, 17, 40, 77 })
        for (int at = 0; at < n; at += 5)
        {
            std::vector<float> v (size_t (n), 9.0f);
            v[size_t (at)] = subnormal;
            ASSERT_EQ (KernelStatus::ok, set().squareRoot (v.data(), n));
            ASSERT_EQ (bitsOf (std::sqrt (subnormal)), bitsOf (v[size_t (at)])) << n << " " << at;
            for (int i = 0; i < n; ++i)
            {
                if (i != at)
                {
                    ASSERT_LE (ulpDistance (3.0f, v[size_t (i)]), 4) << n << " " << i;
                }
            }

            std::vector<float> w (size_t (n), 9.0f);
            w[size_t (at)] = -2.0f;
            ASSERT_EQ (KernelStatus::negativeSquareRoot, set().squareRoot (w.data(), n)) << n << " " << at;
            ASSERT_TRUE (std::isnan (w[size_t (at)]));
        }
}

TEST_P (SquareRoot, EstimatesAreWithinFourUlp)
{
    SCOPED_TRACE (divisionSeed);
    std::mt19937 random (divisionSeed);
    std::uniform_real_distribution<float> mantissa (1.0f, 4.0f);
    std::uniform_int_distribution<int> exponent (-100, 100);
    constexpr int n = 100000;
    std::vector<float> inputs (n);
    for (auto& x : inputs)
        x = std::ldexp (mantissa (random), 2 * exponent (random));
    std::vector<float> roots = inputs;
    // Starting one float into the buffer changes the alignment the entry sees; the comparison
    // below therefore begins at element 1 as well.
    ASSERT_EQ (KernelStatus::ok, set().squareRoot (roots.data() + 1, n - 1));
    std::int64_t worst = 0;
    for (int i = 1; i < n; ++i)
        worst = std::max (worst, ulpDistance (std::sqrt (inputs[size_t (i)]), roots[size_t (i)]));
    EXPECT_LE (worst, 4);
}

// The caller's masks (invalid unmasked: a trap would end the test), rounding upward and its own
// invalid flag, set or clear, survive a call that meets negatives.
TEST_P (SquareRoot, TheCallersControlStateSurvivesNegatives)
{
    const unsigned before = _mm_getcsr();
    constexpr unsigned roundUpward = 0x4000, invalidMask = 0x80, invalidFlag = 0x1, precisionFlag = 0x20;
    for (const unsigned callerFlags : { 0u, invalidFlag })
    {
        // 0x1F80 masks all six exceptions and rounds to nearest. Clearing the invalid mask and
        // adding upward rounding gives 0x5F00, or 0x5F01 when the caller's invalid flag is already
        // set.
        const unsigned caller = (0x1F80 & ~invalidMask) | roundUpward | callerFlags;
        std::vector<float> v (50, -3.0f);
        v[20] = 2.0f;
        _mm_setcsr (caller);
        const int status = set().squareRoot (v.data(), 50);
        const unsigned after = _mm_getcsr();
        // The old state returns before the first EXPECT, so the test framework does not run with
        // upward rounding and invalid operations unmasked.
        _mm_setcsr (before);
        EXPECT_EQ (KernelStatus::negativeSquareRoot, status);
        // The mask 0x3A drops the denormal, overflow, underflow and precision flags, which the
        // call may raise. Rounding mode, exception masks and the invalid and divide-by-zero flags
        // must come back as the caller set them.
        EXPECT_EQ (caller, after & ~(0x3Au | precisionFlag)) << std::hex << after;
    }
}

VENDRIL_INSTANTIATE_AT_EVERY_KERNEL_SET (SquareRoot);
} // namespace
