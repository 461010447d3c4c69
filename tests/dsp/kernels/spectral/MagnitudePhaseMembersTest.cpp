/*
 * Compares the phase and magnitude members reached through kernels() with independent references,
 * once for each kernel set the fixture is instantiated with. Split phases are held bit for bit to
 * what set().phase gives for the same numbers interleaved. Magnitudes are held to std::hypot or
 * std::sqrt in double, and the scaled 32-bit ones to hand-computed rows. Sets for which isAvx()
 * holds leave some of these members null, so the magnitude test checks that and stops before
 * calling through them.
 */
#include "tests/dsp/kernels/support/OtherTypeKernelsAt.h"

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace
{
using vendril::test::bitsOf;

class MagnitudePhaseMembersAt : public vendril::test::OtherTypeKernelsAt
{
};

TEST_P (MagnitudePhaseMembersAt, SplitPhasesAreThoseOfTheInterleavedPairs)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // The first twelve pairs are the edge cases: both signs of zero, infinities, NaN in either
    // part, a subnormal and a very large ratio. Random pairs fill up to 41, and since each n takes
    // a prefix, the special pairs recur at many lengths.
    std::vector<float> re { 1, -1, 0, -0.0f, inf, -inf, nan, 3, 1e-40f, 2e36f, -5, 0.5f }, im { 1, 1, 0, -2, inf, 1, 2, nan, 1, 1, -1e-3f, -7 };
    std::mt19937 random (6);
    std::uniform_real_distribution<float> uniform (-100.0f, 100.0f);
    while (re.size() < 41)
        re.push_back (uniform (random)), im.push_back (uniform (random));
    for (int n = 1; n <= int (re.size()); ++n)
    {
        // The three extra floats hold -9, so a write just past element n - 1 shows up in the check
        // of split[n].
        std::vector<float> pairs (2 * std::size_t (n)), viaPairs (std::size_t (n) + 0), split (std::size_t (n) + 3, -9.0f);
        for (int i = 0; i < n; ++i)
            pairs[std::size_t (2 * i)] = re[std::size_t (i)], pairs[std::size_t (2 * i + 1)] = im[std::size_t (i)];
        ASSERT_EQ (set().phase (pairs.data(), viaPairs.data(), n), 0);
        kernels().phaseSplitF32 (re.data(), im.data(), split.data(), n);
        // Comparing bits lets equal NaNs match and tells -0 from +0, which a float comparison
        // would do the other way round.
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (bitsOf (split[std::size_t (i)]), bitsOf (viaPairs[std::size_t (i)])) << "n " << n << " element " << i;
        ASSERT_EQ (split[std::size_t (n)], -9.0f) << "n " << n;
    }
}

TEST_P (MagnitudePhaseMembersAt, MagnitudesOfSplitDoubleAndIntegerElements)
{
    if (isAvx())
    {
        EXPECT_EQ (kernels().magnitudeSplitF32, nullptr);
        EXPECT_EQ (kernels().magnitudeCI32Scaled, nullptr);
        return;
    }
    // Estimates within 1e-6 relative; zeros exactly 0; exact roots where the rule says so.
    std::mt19937 random (2);
    std::uniform_real_distribution<float> uniform (-1e3f, 1e3f);
    std::vector<float> re (37), im (37), out (37);
    std::vector<double> pairs (74), outD (37), reD (37), imD (37);
    std::vector<std::int16_t> shorts (74);
    for (std::size_t i = 0; i < re.size(); ++i)
    {
        re[i] = uniform (random), im[i] = uniform (random);
        // Real parts reach about 1e103, whose squares (1e206) fit a double but no float, so a
        // double member that worked in single precision would fail.
        pairs[2 * i] = reD[i] = re[i] * 1e100;
        pairs[2 * i + 1] = imD[i] = im[i];
        shorts[2 * i] = std::int16_t (random()), shorts[2 * i + 1] = std::int16_t (random());
    }
    // Zeroed only after the double arrays were filled, so element 5 is zero for the float and
    // short members but keeps its random value in pairs, reD and imD.
    re[5] = im[5] = 0.0f;
    shorts[10] = shorts[11] = 0;
    // 2 · 32768² = 2^31, one more than a signed 32-bit sum can hold; the expected root is
    // 46340.95.
    shorts[12] = shorts[13] = -32768;
    kernels().magnitudeSplitF32 (re.data(), im.data(), out.data(), 37);
    for (std::size_t i = 0; i < re.size(); ++i)
        EXPECT_NEAR (out[i], std::hypot (double (re[i]), double (im[i])), 1e-6 * std::hypot (double (re[i]), double (im[i]))) << "element " << i;
    EXPECT_EQ (bitsOf (out[5]), 0u);
    kernels().magnitudeCI16F32 (shorts.data(), out.data(), 37);
    for (std::size_t i = 0; i < re.size(); ++i)
    {
        const double exact = std::sqrt (double (shorts[2 * i]) * shorts[2 * i] + double (shorts[2 * i + 1]) * shorts[2 * i + 1]);
        EXPECT_NEAR (out[i], exact, 1e-6 * exact) << "element " << i;
    }
    EXPECT_EQ (bitsOf (out[5]), 0u);
    EXPECT_NEAR (out[6], 46340.95f, 0.05f) << "(−32768, −32768): the wrapped sum counts as 2^31";
    kernels().magnitudeC64 (pairs.data(), outD.data(), 37);
    for (std::size_t i = 0; i < re.size(); ++i)
        EXPECT_EQ (outD[i], std::sqrt (pairs[2 * i] * pairs[2 * i] + pairs[2 * i + 1] * pairs[2 * i + 1])) << "element " << i;
    std::vector<double> splitD (37);
    kernels().magnitudeSplitF64 (reD.data(), imD.data(), splitD.data(), 37);
    EXPECT_EQ (splitD, outD);

    // 32-bit pairs: scaled, limited and rounded to nearest even under another rounding mode.
    const std::int32_t ints[] = { 3, 4, 5, 12, 2147483647, 2147483647, 0, 0, 6, 8 };
    // Each result is the magnitude times 2^-sf. The pair (5, 12) has magnitude 13, so sf 1 gives
    // 6.5, which goes to the even 6, and sf -2 gives 52. The pair of maxima has magnitude about
    // 3037000498.56: limited at sf 0, but 1518500249 at sf 1.
    const struct
    {
        int sf;
        std::int32_t expected[5];
    } rows[] = {
        { 0, { 5, 13, 2147483647, 0, 10 } },
        { 1, { 2, 6, 1518500249, 0, 5 } },
        { 2, { 1, 3, 759250125, 0, 2 } },
        { -2, { 20, 52, 2147483647, 0, 40 } },
    };
    // The expected values don't change with the mode: rounding 2.5 upward would give 3 instead of
    // 2, and truncating 759250124.64 would lose the final 5.
    for (const int mode : { FE_TONEAREST, FE_UPWARD, FE_TOWARDZERO })
        for (const auto& row : rows)
        {
            std::fesetround (mode);
            std::int32_t scaled[5];
            kernels().magnitudeCI32Scaled (ints, scaled, 5, row.sf);
            // Read before the mode is reset, or the check would only see FE_TONEAREST; the reset
            // then keeps the test's own arithmetic and the next row free of the tested mode.
            const int after = std::fegetround();
            std::fesetround (FE_TONEAREST);
            EXPECT_EQ (after, mode) << "the caller's rounding comes back";
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ (scaled[i], row.expected[i]) << "sf " << row.sf << " element " << i << " mode " << mode;
        }
}

VENDRIL_INSTANTIATE_AT_EVERY_KERNEL_SET (MagnitudePhaseMembersAt);
} // namespace
