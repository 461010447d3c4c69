/*
 * Checks the small-order kernels of each level by calling the function pointers in its table
 * directly. A parameterised fixture takes one complex kernel per case, given by level, order and
 * direction, and compares it with a long double DFT, exact answers, in-place and misaligned runs,
 * and the opposite direction. Separate tests cover the direct real kernels and compare the levels
 * with sse2, whose results serve as the reference. Apart from that reference, a level is checked
 * with runs before its kernels are called.
 */
#include "tests/dsp/vector/support/DftOracle.h"
#include "tests/dsp/vector/support/FloatComparison.h"
#include "tests/dsp/vector/support/RealFftLevels.h"

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>

namespace
{
using vendril::test::RealFftLevel;
using vendril::test::realFftLevelNamed;
using vendril::test::runs;
using vendril::test::sameBits;

// About two and a half float epsilons of 1.19e-7, as a bound on relative error.
constexpr double smallOrderAccuracyLimit = 3e-7;

const RfftSmallOrderHalf& halfOf (const RealFftLevel& level, bool inverse)
{
    return inverse ? level.kernels->smallOrders->inverse : level.kernels->smallOrders->forward;
}

/** Σ x[j]·e^(∓2πi·jk/n) in long double, as interleaved doubles. */
std::vector<double> complexDft (const std::vector<float>& x, bool inverse)
{
    const std::size_t n = x.size() / 2;
    std::vector<double> out (x.size());
    for (std::size_t k = 0; k < n; ++k)
    {
        std::complex<long double> sum = 0;
        for (std::size_t j = 0; j < n; ++j)
        {
            // Reducing j * k modulo n leaves the root of unity unchanged and keeps the angle below
            // one turn, where it is more precise. With n = 8, j = 5 and k = 7, 35 becomes 3 and
            // the forward angle is -3π/4.
            const long double angle = (inverse ? 2.0L : -2.0L) * 3.141592653589793238462643383279502884L * (long double) (j * k % n) / (long double) n;
            sum += std::complex<long double> (x[2 * j], x[2 * j + 1]) * std::polar (1.0L, angle);
        }
        out[2 * k] = double (sum.real());
        out[2 * k + 1] = double (sum.imag());
    }
    return out;
}

std::vector<float> conjugated (std::vector<float> x)
{
    for (std::size_t i = 1; i < x.size(); i += 2)
        x[i] = -x[i];
    return x;
}

/** One small complex kernel: a level, a complex order and a direction. */
struct SmallCase
{
    RealFftLevel level;
    int order;
    bool inverse;
};

void PrintTo (const SmallCase& c, std::ostream* os)
{
    *os << c.level.name << " order " << c.order << (c.inverse ? " inverse" : " forward");
}

class SmallComplexKernel : public ::testing::TestWithParam<SmallCase>
{
protected:
    void SetUp() override
    {
        if (! runs (GetParam().level))
            GTEST_SKIP() << "the processor lacks the " << GetParam().level.name << " instruction set";
    }

    int points() const { return 1 << GetParam().order; }
    bool inverse() const { return GetParam().inverse; }
    const RfftSmallOrderHalf& half() const { return halfOf (GetParam().level, inverse()); }

    // The kernel receives no length, so x must hold two floats for each of the points() that the
    // order implies; the output takes its size from x.
    std::vector<float> plain (const std::vector<float>& x) const
    {
        std::vector<float> out (x.size());
        half().complex[GetParam().order](x.data(), out.data());
        return out;
    }

    std::vector<float> scaled (const std::vector<float>& x, float scale) const
    {
        std::vector<float> out (x.size());
        half().complexScaled[GetParam().order](x.data(), out.data(), scale);
        return out;
    }

    std::vector<float> randomInput (std::uint32_t seed) const { return vendril::test::randomFloats (seed, std::size_t (2 * points()), -1.0f, 1.0f); }
};

// Bounds the plain kernel's error against the oracle, then ties the scaled kernel to it bit for
// bit, so the accuracy result carries over to the scaled one.
TEST_P (SmallComplexKernel, MatchesTheDftAndScalesAtItsScalePoint)
{
    for (std::uint32_t seed : { 11u, 12u, 13u })
    {
        SCOPED_TRACE (::testing::Message() << "seed " << seed);
        const std::vector<float> x = randomInput (seed);
        const std::vector<float> result = plain (x);
        EXPECT_LE (vendril::test::relativeRmsError (result.data(), complexDft (x, inverse())), smallOrderAccuracyLimit);
        EXPECT_TRUE (sameBits (scaled (x, 1.0f), result)) << "scale 1";
        // A power of two scales every rounding exactly, wherever the kernel applies it.
        std::vector<float> quarter = result;
        for (auto& v : quarter)
            v *= 0.25f;
        EXPECT_TRUE (sameBits (scaled (x, 0.25f), quarter)) << "scale 1/4";
    }
}

// The first three inputs have results that floats hold exactly, so bins are compared for equality.
// The comparison treats +0 and -0 as equal, so a zero bin may have either sign.
TEST_P (SmallComplexKernel, ExactInputsGiveExactBins)
{
    const int n = points();
    std::vector<float> impulse (std::size_t (2 * n), 0.0f);
    impulse[0] = 1.0f;
    const std::vector<float> ones = plain (impulse);
    for (int k = 0; k < n; ++k)
    {
        ASSERT_EQ (ones[std::size_t (2 * k)], 1.0f) << "bin " << k;
        ASSERT_EQ (ones[std::size_t (2 * k + 1)], 0.0f) << "bin " << k;
    }

    // Bin 0 collects n times the constant and the other bins cancel. For n = 8 the result is 6 -
    // 12i followed by zeros.
    std::vector<float> constant (std::size_t (2 * n));
    for (int j = 0; j < n; ++j)
    {
        constant[std::size_t (2 * j)] = 0.75f;
        constant[std::size_t (2 * j + 1)] = -1.5f;
    }
    const std::vector<float> dc = plain (constant);
    EXPECT_EQ (dc[0], 0.75f * float (n));
    EXPECT_EQ (dc[1], -1.5f * float (n));
    for (std::size_t i = 2; i < dc.size(); ++i)
        ASSERT_EQ (dc[i], 0.0f) << "float " << i;
    // A single point has no bin 1, so indices 2 and 3 used below would lie outside its two floats.
    if (n < 2)
        return;

    // The signs (-1)^j are the wave of bin n/2, where the terms add up to n. For n = 8, bin 4 is 8
    // and the others are 0.
    std::vector<float> alternating (std::size_t (2 * n), 0.0f);
    for (int j = 0; j < n; ++j)
        alternating[std::size_t (2 * j)] = j % 2 == 0 ? 1.0f : -1.0f;
    const std::vector<float> nyquist = plain (alternating);
    for (int k = 0; k < n; ++k)
    {
        ASSERT_EQ (nyquist[std::size_t (2 * k)], k == n / 2 ? float (n) : 0.0f) << "bin " << k;
        ASSERT_EQ (nyquist[std::size_t (2 * k + 1)], 0.0f) << "bin " << k;
    }

    // An impulse at 1 gives the kernel's own twiddle in bin 1: the nearest floats to cos and sin.
    std::vector<float> second (std::size_t (2 * n), 0.0f);
    second[2] = 1.0f;
    const std::vector<float> turn = plain (second);
    const double angle = 2.0 * 3.14159265358979323846 / n;
    // The values for n = 2 and n = 4 are written out because std::cos and std::sin of a rounded
    // angle miss zero slightly: cos(π/2) in double gives about 6e-17.
    const float c = n == 2 ? -1.0f : n == 4 ? 0.0f
                                            : float (std::cos (angle));
    const float s = n == 2 ? 0.0f : n == 4 ? 1.0f
                                           : float (std::sin (angle));
    EXPECT_EQ (turn[2], c);
    EXPECT_EQ (turn[3], inverse() ? s : -s);
}

TEST_P (SmallComplexKernel, InPlaceAndMisalignedGiveTheSameBits)
{
    const std::vector<float> x = randomInput (21);
    // 0.375 is not a power of two, so scaling may round; the scaled runs are compared with a
    // scaled out-of-place run, not with the plain result times 0.375.
    const std::vector<float> expected = plain (x), expectedScaled = scaled (x, 0.375f);
    for (bool withScale : { false, true })
    {
        SCOPED_TRACE (withScale ? "scaled" : "plain");
        std::vector<float> inPlace = x;
        if (withScale)
            half().complexScaled[GetParam().order](inPlace.data(), inPlace.data(), 0.375f);
        else
            half().complex[GetParam().order](inPlace.data(), inPlace.data());
        EXPECT_TRUE (sameBits (inPlace, withScale ? expectedScaled : expected)) << "in place";

        std::vector<float> source (x.size() + 1), destination (x.size() + 3);
        std::copy (x.begin(), x.end(), source.begin() + 1);
        if (withScale)
            half().complexScaled[GetParam().order](source.data() + 1, destination.data() + 3, 0.375f);
        else
            half().complex[GetParam().order](source.data() + 1, destination.data() + 3);
        EXPECT_TRUE (sameBits (std::vector<float> (destination.begin() + 3, destination.end()), withScale ? expectedScaled : expected)) << "misaligned";
    }
}

/** The inverse kernel is the conjugate of the forward kernel of the conjugate, up to zero signs. */
TEST_P (SmallComplexKernel, IsTheConjugateMirrorOfTheOtherDirection)
{
    const RfftSmallOrderHalf& other = halfOf (GetParam().level, ! inverse());
    const int m = GetParam().order;
    // 0.3 makes the products round. Rounding to nearest treats both signs alike, so conjugating
    // before or after the kernel still gives equal values.
    for (float scale : { 1.0f, 0.3f })
    {
        const std::vector<float> x = randomInput (31);
        std::vector<float> mirrored (x.size()), direct (x.size());
        const std::vector<float> conj = conjugated (x);
        other.complexScaled[m](conj.data(), mirrored.data(), scale);
        half().complexScaled[m](x.data(), direct.data(), scale);
        EXPECT_EQ (conjugated (mirrored), direct) << "scale " << scale;
    }
}

// The number of orders comes from each level's own table. Levels that the processor cannot run are
// listed too and appear as skipped tests.
std::vector<SmallCase> everySmallComplexKernel()
{
    std::vector<SmallCase> cases;
    for (const auto& level : vendril::test::everyRealFftLevel())
        for (int m = 0; m < level.kernels->smallOrders->complexOrders; ++m)
            for (bool inverse : { false, true })
                cases.push_back ({ level, m, inverse });
    return cases;
}

// GoogleTest wants unique names of letters, digits and underscores, such as sse2_order3_inverse.
INSTANTIATE_TEST_SUITE_P (Kernels, SmallComplexKernel, ::testing::ValuesIn (everySmallComplexKernel()), [] (const auto& caseInfo) {
    return std::string (caseInfo.param.level.name) + "_order" + std::to_string (caseInfo.param.order) + (caseInfo.param.inverse ? "_inverse" : "_forward");
});

//==============================================================================
/** The direct kernels straight from the table, order 5 (which no entry selects) included. */
TEST (SmallDirectKernels, MatchTheOracleInPlaceAndAtEveryLevelBitForBit)
{
    const RealFftLevel& reference = realFftLevelNamed ("sse2");
    for (int k = 0; k < rfftDirectOrders; ++k)
        for (bool inverse : { false, true })
        {
            SCOPED_TRACE (::testing::Message() << "order " << k << (inverse ? " inverse" : " forward"));
            const std::vector<float> x = vendril::test::randomFloats (40u + std::uint32_t (k), std::size_t (1) << k, -1.0f, 1.0f);
            std::vector<float> y (x.size()), yScaled (x.size());
            halfOf (reference, inverse).direct[k](x.data(), y.data());
            halfOf (reference, inverse).directScaled[k](x.data(), yScaled.data(), 0.125f);
            const std::vector<double> expected = inverse ? vendril::test::DftOracle::inverse (x) : vendril::test::DftOracle::forward (x);
            EXPECT_LE (vendril::test::relativeRmsError (y.data(), expected), smallOrderAccuracyLimit);
            // 0.125 is a power of two, so the product is exact and equality can be demanded.
            for (std::size_t i = 0; i < y.size(); ++i)
                ASSERT_EQ (yScaled[i], y[i] * 0.125f) << "float " << i;

            for (const auto& level : vendril::test::everyRealFftLevel())
            {
                if (! runs (level))
                    continue;
                SCOPED_TRACE (level.name);
                // The level runs in place while y came from separate buffers, so one comparison
                // covers both the level and the shared buffer.
                std::vector<float> inPlace = x, inPlaceScaled = x;
                halfOf (level, inverse).direct[k](inPlace.data(), inPlace.data());
                halfOf (level, inverse).directScaled[k](inPlaceScaled.data(), inPlaceScaled.data(), 0.125f);
                EXPECT_TRUE (sameBits (inPlace, y));
                EXPECT_TRUE (sameBits (inPlaceScaled, yScaled));
            }
        }
}

TEST (SmallDirectKernels, OrdersZeroAndOneAreTheirOwnInverse)
{
    for (const auto& level : vendril::test::everyRealFftLevel())
    {
        SCOPED_TRACE (level.name);
        const RfftSmallOrderTable& table = *level.kernels->smallOrders;
        // Function pointers are compared: both directions must share one kernel, since one or two
        // points need only the factors 1 and -1, which conjugation leaves alone. No kernel is
        // called yet, so this comes before the processor check.
        EXPECT_EQ (table.forward.direct[0], table.inverse.direct[0]);
        EXPECT_EQ (table.forward.direct[1], table.inverse.direct[1]);
        EXPECT_EQ (table.forward.complex[1], table.inverse.complex[1]);
        if (! runs (level))
            continue;
        // out starts as a NaN with other bits than the input, so a kernel that writes nothing
        // fails the check.
        const float payload = std::numeric_limits<float>::quiet_NaN();
        float nan;
        // A quiet NaN with extra mantissa bits. NaN is unequal to itself, so the copy can be
        // confirmed only through its bytes.
        std::uint32_t bits = 0x7fc12345u;
        std::memcpy (&nan, &bits, sizeof nan);
        float out = payload;
        table.forward.direct[0](&nan, &out);
        EXPECT_EQ (0, std::memcmp (&out, &nan, sizeof out)) << "order 0 copies the bits";

        // Order 1 gives sum and difference: 3 - 5 = -2 and 3 + 5 = 8. The second pass gives -2 + 8
        // = 6 and -2 - 8 = -10, twice the input, as no pass divides by the size.
        const float pair[2] = { 3.0f, -5.0f };
        float once[2], twice[2];
        table.forward.direct[1](pair, once);
        table.forward.direct[1](once, twice);
        EXPECT_EQ (once[0], -2.0f);
        EXPECT_EQ (once[1], 8.0f);
        EXPECT_EQ (twice[0], 6.0f);
        EXPECT_EQ (twice[1], -10.0f);
    }
}

/** Small complex kernels across levels: orders 0 … 3 and every SSE pair bit for bit, plain orders 4
    and 5 up to the sign of zeros, scaled orders 4 and 5 of the eight-lane level, which
    scale at another point, within rounding. */
TEST (SmallComplexKernels, AgreeAcrossLevelsAsTheirRulesAllow)
{
    const RealFftLevel& sse2 = realFftLevelNamed ("sse2");
    for (int m = 0; m < 6; ++m)
        for (bool inverse : { false, true })
        {
            const std::vector<float> x = vendril::test::randomFloats (50u + std::uint32_t (m), std::size_t (2) << m, -1.0f, 1.0f);
            std::vector<float> plain (x.size()), scaled (x.size());
            halfOf (sse2, inverse).complex[m](x.data(), plain.data());
            halfOf (sse2, inverse).complexScaled[m](x.data(), scaled.data(), 0.3f);
            for (const auto& level : vendril::test::everyRealFftLevel())
            {
                if (! runs (level))
                    continue;
                SCOPED_TRACE (::testing::Message() << level.name << " order " << m << (inverse ? " inverse" : " forward"));
                std::vector<float> levelPlain (x.size()), levelScaled (x.size());
                halfOf (level, inverse).complex[m](x.data(), levelPlain.data());
                halfOf (level, inverse).complexScaled[m](x.data(), levelScaled.data(), 0.3f);
                // A table of seven complex orders marks an eight-lane level here, so a change to
                // that count also changes which rule below applies.
                const bool eightLanes = level.kernels->smallOrders->complexOrders == 7;
                if (m <= 3 || ! eightLanes)
                {
                    EXPECT_TRUE (sameBits (levelPlain, plain));
                    EXPECT_TRUE (sameBits (levelScaled, scaled));
                }
                else
                {
                    EXPECT_EQ (levelPlain, plain);
                    EXPECT_LE (vendril::test::relativeRmsError (levelScaled.data(), std::vector<double> (scaled.begin(), scaled.end())), smallOrderAccuracyLimit);
                }
            }
        }
}
} // namespace
