/*
 * Holds the magnitude and phase entries of the kernel set under test to error bounds, fixed bit
 * patterns and exact write lengths. Input is interleaved pairs, real part first, and n pairs give
 * n results. Each fixture wraps its entry in a helper that sizes the output from the pairs and
 * expects an ok status, so most tests just hand over pairs and judge the floats returned. Tests
 * that need a chosen destination call set() themselves.
 */
#include "dsp/kernels/DspStatus.h"
#include "tests/dsp/kernels/support/AtEveryKernelSet.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <cmath>
#include <limits>
#include <utility>

namespace
{
using vendril::test::bitsOf;
using vendril::test::floatOf;
using vendril::test::GuardedBlock;
using vendril::test::infinity;
using vendril::test::notANumber;
using vendril::test::ulpsFrom;

constexpr std::uint32_t magnitudePhaseSeed = 1789;

// The generator starts afresh from the seed plus salt, so equal arguments give equal pairs on each
// call. The result holds 2n floats: pair k is at 2k and 2k + 1.
std::vector<float> randomPairs (int n, std::uint32_t salt)
{
    std::mt19937 random (magnitudePhaseSeed + salt);
    std::uniform_real_distribution<float> values (-100.0f, 100.0f);
    std::vector<float> pairs (static_cast<size_t> (2 * n));
    for (auto& v : pairs)
        v = values (random);
    return pairs;
}

/** The exact way: the rounded root of the rounded sum of rounded squares. */
float exactMagnitude (float re, float im)
{
    return std::sqrt (re * re + im * im);
}

class Magnitude : public vendril::test::AtEveryKernelSet
{
protected:
    std::vector<float> magnitudes (const std::vector<float>& pairs) const
    {
        // No magnitude is negative, so an element the entry leaves unwritten stands out as −1.
        std::vector<float> out (pairs.size() / 2, -1.0f);
        EXPECT_EQ (KernelStatus::ok, set().magnitude (pairs.data(), out.data(), int (out.size())));
        return out;
    }
};

TEST_P (Magnitude, OrdinaryValuesAreWithinFourUlp)
{
    EXPECT_LE (ulpsFrom (5.0, magnitudes ({ 3.0f, 4.0f })[0]), 4.0);
    const auto pairs = randomPairs (1001, 0);
    const auto m = magnitudes (pairs);
    for (size_t k = 0; k < m.size(); ++k)
        ASSERT_LE (ulpsFrom (std::hypot (double (pairs[2 * k]), double (pairs[2 * k + 1])), m[k]), 4.0) << k;
}

// A zero or a tiny sum sends its whole group of eight the exact way; an overflowing sum too, so
// it gives +∞ wherever it stands, never the estimate's NaN.
TEST_P (Magnitude, ZeroTinyAndOverflowingSumsTakeTheExactWayForTheirGroup)
{
    // These leave the normal float range once squared: 1e-20 gives the subnormal 1e-40, while 1e20
    // gives 1e40 and −3e19 gives 9e38, both beyond the largest float of about 3.4e38.
    const std::pair<float, float> odd[] = { { 0.0f, 0.0f }, { 1e-20f, 0.0f }, { 1e20f, 0.0f }, { 0.0f, -3e19f } };
    for (const auto& [re, im] : odd)
        for (int at = 0; at < 8; ++at)
        {
            // The aligned destination needs no single elements first, so results 0 to 7 are one
            // group. The odd pair visits each of its eight places, and its ordinary neighbours
            // must match the exact way bit for bit too.
            alignas (16) float out[16];
            auto pairs = randomPairs (16, 1);
            pairs[size_t (2 * at)] = re, pairs[size_t (2 * at + 1)] = im;
            ASSERT_EQ (KernelStatus::ok, set().magnitude (pairs.data(), out, 16));
            for (int k = 0; k < 8; ++k)
                ASSERT_EQ (bitsOf (exactMagnitude (pairs[size_t (2 * k)], pairs[size_t (2 * k + 1)])), bitsOf (out[k])) << re << " at " << at << " lane " << k;
        }
    EXPECT_EQ (0.0f, magnitudes ({ 0.0f, 0.0f })[0]);
    EXPECT_EQ (infinity, magnitudes ({ 1e20f, 0.0f })[0]);
    EXPECT_TRUE (std::isnan (magnitudes ({ notANumber, 1.0f })[0]));
}

// Tails of 1 to 7 after 0 to 3 single elements (destination offsets), and in place.
TEST_P (Magnitude, EveryTailAndHeadWritesExactlyNAndInPlaceAgrees)
{
    // Up to 23 = 2 · 8 + 7 elements, so each tail length also follows one and two whole groups.
    // Offset 2 is not a whole number of floats, so no count of single elements can align that
    // destination.
    for (int n = 1; n <= 23; ++n)
        for (const int offset : { 0, 4, 8, 12, 2 })
        {
            const auto pairs = randomPairs (n, 2);
            const auto separate = magnitudes (pairs);
            GuardedBlock out (4 * n, offset);
            ASSERT_EQ (KernelStatus::ok, set().magnitude (pairs.data(), out.floats(), n));
            EXPECT_TRUE (out.canariesIntact()) << n << " " << offset;
            EXPECT_EQ (separate, out.getFloats (n)) << n << " " << offset;

            // The block holds the 2n input floats and the first n are overwritten. Results 2 and 3
            // land on pair 1, for example, so a pair must be read before the results that cover it
            // are stored.
            GuardedBlock inPlace (8 * n, offset);
            inPlace.setFloats (pairs);
            ASSERT_EQ (KernelStatus::ok, set().magnitude (inPlace.floats(), inPlace.floats(), n));
            EXPECT_EQ (separate, inPlace.getFloats (n)) << n << " " << offset;
        }
}

class Phase : public vendril::test::AtEveryKernelSet
{
protected:
    std::vector<float> phases (const std::vector<float>& pairs) const
    {
        // −9 lies outside −π to π, so an unwritten element cannot pass for a phase.
        std::vector<float> out (pairs.size() / 2, -9.0f);
        EXPECT_EQ (KernelStatus::ok, set().phase (pairs.data(), out.data(), int (out.size())));
        return out;
    }
};

struct FixedPhase
{
    float re, im;
    // Kept as bits because a float comparison would take −0 and +0 as equal.
    std::uint32_t expected;
};

TEST_P (Phase, QuadrantsAndSpecialValuesGiveTheirBits)
{
    const float pi = floatOf (0x40490FDB);
    // Two rows differ from std::atan2: a pair of negative zeros gives +0 instead of −π, and (+∞,
    // −5) gives +0 instead of −0. Code that swaps in the library function would fail here.
    const FixedPhase cases[] = {
        { -1.0f, 0.0f, 0x40490FDB },
        { -1.0f, -0.0f, 0xC0490FDB },
        { 1.0f, -0.0f, 0x80000000 },
        { 0.0f, 1.0f, 0x3FC90FDB },
        { 0.0f, -2.0f, 0xBFC90FDB },
        { 0.0f, 0.0f, 0x00000000 },
        { -0.0f, -0.0f, 0x00000000 },
        { infinity, -5.0f, 0x00000000 },
        { -infinity, -5.0f, 0xC0490FDB },
        { infinity, -infinity, 0xBF490FDB },
        { -infinity, infinity, 0x4016CBE4 },
        { 3.0f, -infinity, 0xBFC90FDB },
        { -0.0f, infinity, 0x3FC90FDB },
        { infinity, 2.0f, 0x00000000 },
        { -infinity, 0.0f, 0x40490FDB },
    };
    std::vector<float> pairs;
    for (const auto& c : cases)
        pairs.push_back (c.re), pairs.push_back (c.im);
    const auto p = phases (pairs);
    for (size_t k = 0; k < std::size (cases); ++k)
        EXPECT_EQ (cases[k].expected, bitsOf (p[k])) << cases[k].re << ", " << cases[k].im;

    const auto q = phases ({ 1.0f, 1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, -1.0f });
    EXPECT_NEAR (pi / 4, q[0], 4e-7f);
    EXPECT_NEAR (3 * pi / 4, q[1], 4e-7f);
    EXPECT_NEAR (-3 * pi / 4, q[2], 4e-7f);
    EXPECT_NEAR (-pi / 4, q[3], 4e-7f);

    // A NaN in either part comes back with its payload kept and its sign bit cleared: 0xFFC01234
    // becomes 0x7FC01234. The third pair shows that it also wins over an infinite real part.
    const auto nans = phases ({ floatOf (0xFFC01234), 1.0f, 0.0f, floatOf (0xFFC05678), infinity, floatOf (0xFFC00009) });
    EXPECT_EQ (0x7FC01234u, bitsOf (nans[0]));
    EXPECT_EQ (0x7FC05678u, bitsOf (nans[1]));
    EXPECT_EQ (0x7FC00009u, bitsOf (nans[2]));
}

TEST_P (Phase, AGridStaysWithinFourE7Radians)
{
    // Neither step lands on zero (−10 + 58 · 0.173 is about 0.034), so the grid stays off the axes
    // and away from the jump between −π and π.
    std::vector<float> pairs;
    for (float re = -10.0f; re <= 10.0f; re += 0.173f)
        for (float im = -10.0f; im <= 10.0f; im += 0.191f)
            pairs.push_back (re), pairs.push_back (im);
    const auto p = phases (pairs);
    for (size_t k = 0; k < p.size(); ++k)
        ASSERT_NEAR (std::atan2 (double (pairs[2 * k + 1]), double (pairs[2 * k])), p[k], 4e-7) << pairs[2 * k] << ", " << pairs[2 * k + 1];
}

// Subnormal real parts and overflowing ratios, alone and among ordinary pairs: never a NaN. A
// huge real part divides its group exactly, where the estimate of its reciprocal would be 0.
TEST_P (Phase, TinyRealPartsAndHugeRatiosStayAccurate)
{
    // 1e-39 is subnormal; 1e30 / 1e-10 = 1e40 and −1 / −1e-39 = 1e39 overflow a float. The
    // reciprocal of 3e38, about 3.3e-39, is itself below the normal range.
    const std::pair<float, float> hard[] = { { 1e-39f, 0.0f }, { 1e-39f, 1e-3f }, { 1e-10f, 1e30f }, { -1e-39f, -1.0f }, { 1e-20f, 1e30f }, { 3e38f, 1.0f }, { 2e36f, -3.0f } };
    for (const auto& [re, im] : hard)
        for (int at = 0; at < 4; ++at)
        {
            auto pairs = randomPairs (8, 3);
            pairs[size_t (2 * at)] = re, pairs[size_t (2 * at + 1)] = im;
            const auto p = phases (pairs);
            for (size_t k = 0; k < p.size(); ++k)
            {
                const double exact = std::atan2 (double (pairs[2 * k + 1]), double (pairs[2 * k]));
                ASSERT_NEAR (exact, p[k], 4e-7) << re << ", " << im << " at " << at << " pair " << k;
                // The absolute bound would let 0 pass for a phase as small as 1 / 3e38, so tiny
                // phases get a relative bound as well. Where the exact phase is 0 that bound is 0
                // too, and the result must be exactly 0.
                if (std::fabs (exact) < 1e-30)
                {
                    ASSERT_NEAR (exact, p[k], std::fabs (exact) * 1e-6) << re << ", " << im;
                }
            }
        }
}

// Exact division is a choice of the group of four that needs it: the next group keeps the bits it
// has without its neighbour.
TEST_P (Phase, OnlyTheGroupOfAHugeRealPartDividesExactly)
{
    auto pairs = randomPairs (8, 5);
    const std::vector<float> secondGroup (pairs.begin() + 8, pairs.end());
    // This is the real part of pair 1, in the first group. Pairs 4 to 7 are untouched, so their
    // results must equal those of the same four pairs run alone.
    pairs[2] = 3e38f;
    const auto p = phases (pairs);
    const auto alone = phases (secondGroup);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ (bitsOf (alone[k]), bitsOf (p[4 + k])) << k;
}

TEST_P (Phase, TailsAndInPlaceWriteExactlyNAndClearTheFlags)
{
    // With groups of four, 1 to 3 are tails alone, 5 and 7 are a group plus a tail of 1 or 3, and
    // 12 is whole groups only.
    for (const int n : { 1, 2, 3, 5, 7, 12 })
        for (const int offset : { 0, 4, 1 })
        {
            const auto pairs = randomPairs (n, 4);
            const auto separate = phases (pairs);
            GuardedBlock out (4 * n, offset);
            ASSERT_EQ (KernelStatus::ok, set().phase (pairs.data(), out.floats(), n));
            EXPECT_TRUE (out.canariesIntact()) << n << " " << offset;
            EXPECT_EQ (separate, out.getFloats (n)) << n;

            GuardedBlock inPlace (8 * n, offset);
            inPlace.setFloats (pairs);
            ASSERT_EQ (KernelStatus::ok, set().phase (inPlace.floats(), inPlace.floats(), n));
            EXPECT_EQ (separate, inPlace.getFloats (n)) << n;
        }
    // These flags are sticky, so raising them beforehand shows that the entry clears them, not
    // merely that it raises none. The register is read straight after the call and restored before
    // the checks, so a failure cannot leave it changed for later tests.
    const unsigned saved = _mm_getcsr();
    _mm_setcsr (saved | 0x11); // invalid and underflow
    const auto p = phases ({ notANumber, 1.0f, 1e-30f, 1e-30f });
    const unsigned after = _mm_getcsr();
    _mm_setcsr (saved);
    EXPECT_EQ (0u, after & 0x11u);
    EXPECT_TRUE (std::isnan (p[0]));
}

VENDRIL_INSTANTIATE_AT_EVERY_KERNEL_SET (Magnitude);
VENDRIL_INSTANTIATE_AT_EVERY_KERNEL_SET (Phase);
} // namespace
