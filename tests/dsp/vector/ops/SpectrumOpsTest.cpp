/*
 * Checks the table's spectrum operations on packed real spectra, where slot 0 is the DC value,
 * slot 1 the Nyquist value and the rest are real and imaginary pairs. Each test reaches the level
 * under test through the fixture's ops(). Expected results are worked by hand, computed with
 * std::complex, or, for phase wrapping, taken bit for bit from the portable table. Where the plain
 * level follows a stricter or different rule, isPlain() selects the check.
 */
#include "dsp/kernels/DspStatus.h"
#include "dsp/kernels/MathConstants.h"
#include "dsp/vector/ops/PortableVectorOpTable.h"
#include "tests/dsp/vector/support/AtEveryLevel.h"
#include "tests/dsp/vector/support/FloatComparison.h"

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>

namespace
{
using vendril::test::expectSameFloats;
using vendril::test::infinity;
using vendril::test::randomFloats;

// Adds nothing to the base; the separate type gives these tests their own suite name along with
// the inherited level skip and table access.
class SpectrumOps : public vendril::test::AtEveryLevel
{
};

TEST_P (SpectrumOps, EverySlotIsBound)
{
    const VectorOpTable& t = ops();
    EXPECT_TRUE (t.filled);
    // The casts bring differently typed function pointers into one array. The list is kept by
    // hand, so a new table entry is checked only once it is added here.
    const void* slots[] = {
        (void*) t.allocFloats,
        (void*) t.freeFloats,
        (void*) t.zeroFloats,
        (void*) t.maxWithIndex,
        (void*) t.minWithIndex,
        (void*) t.mean,
        (void*) t.stdDev,
        (void*) t.maxElementwise,
        (void*) t.add,
        (void*) t.addScalar,
        (void*) t.subtract,
        (void*) t.multiply,
        (void*) t.scale,
        (void*) t.divide,
        (void*) t.multiplyAdd,
        (void*) t.absolute,
        (void*) t.exponential,
        (void*) t.squareRoot,
        (void*) t.logClamped,
        (void*) t.dotProduct,
        (void*) t.thresholdBelow,
        (void*) t.thresholdAbove,
        (void*) t.packSplitComplex,
        (void*) t.unpackToSplitComplex,
        (void*) t.addComplex,
        (void*) t.multiplyComplexPacked,
        (void*) t.noOperation,
        (void*) t.phase,
        (void*) t.multiplyAddComplexPacked,
        (void*) t.magnitude,
        (void*) t.conjugatePacked,
        (void*) t.wrapPhase,
        (void*) t.sinCos,
        (void*) t.createFft,
        (void*) t.destroyFft,
        (void*) t.createCrossCorrelation,
        (void*) t.destroyCrossCorrelation,
    };
    // The number in a failure message is the position in the list above, counted from zero.
    for (std::size_t i = 0; i < std::size (slots); ++i)
        EXPECT_NE (slots[i], nullptr) << "slot " << i;
    t.noOperation();
}

TEST_P (SpectrumOps, PhaseOfBins)
{
    // Read as pairs: DC 5 with Nyquist 7, then bins (0, −1), (0, 0), (−1, 0), (1, 1) and (0, 2).
    // One phase comes out per pair, so twelve floats give six results.
    const std::vector<float> spectrum { 5.0f, 7.0f, 0.0f, -1.0f, 0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 2.0f };
    const std::vector<float> before = spectrum;
    std::vector<float> out (6);
    ops().phase (out.data(), spectrum.data(), 6);

    // Pair zero is not treated as a complex number: it yields exactly +π here although both of its
    // values are positive.
    EXPECT_EQ (out[0], pi<float>);
    // A bin on the negative imaginary axis: the plain level's rule gives +π/2.
    if (isPlain())
    {
        EXPECT_EQ (out[1], halfPi<float>);
    }
    EXPECT_EQ (out[2], 0.0f);
    EXPECT_FLOAT_EQ (out[3], pi<float>);
    EXPECT_FLOAT_EQ (out[4], pi<float> / 4);
    EXPECT_FLOAT_EQ (out[5], pi<float> / 2);
    // With separate buffers the source spectrum has to remain untouched.
    EXPECT_EQ (spectrum, before);
}

TEST_P (SpectrumOps, PhaseInPlaceOverwritesTheNyquistWithBinOne)
{
    // Three phases replace the first three floats. Slot 1 held the Nyquist value 7 and ends as the
    // phase of bin 1, π/4, while slot 2 held bin 1's real part and ends as the phase of bin 2.
    // Each pair therefore has to be read before results land on it.
    std::vector<float> spectrum { 5.0f, 7.0f, 1.0f, 1.0f, -1.0f, 0.0f };
    ops().phase (spectrum.data(), spectrum.data(), 3);
    EXPECT_EQ (spectrum[0], pi<float>);
    EXPECT_FLOAT_EQ (spectrum[1], pi<float> / 4);
    EXPECT_FLOAT_EQ (spectrum[2], pi<float>);
}

TEST_P (SpectrumOps, MagnitudeDropsTheNyquist)
{
    // Slot 0 gives |−3| = 3, not the 5 that pairing it with the Nyquist value 4 would give. Bin 1
    // gives √(9 + 16) = 5 and bin 2 gives |−2| = 2.
    const std::vector<float> spectrum { -3.0f, 4.0f, 3.0f, 4.0f, 0.0f, -2.0f };
    std::vector<float> out (3);
    // The processor levels' magnitudes are within 4 ulp.
    const int ulps = isPlain() ? 0 : 4;
    ops().magnitude (out.data(), spectrum.data(), 3);
    expectSameFloats (out.data(), { 3.0f, 5.0f, 2.0f }, ulps);

    std::vector<float> inPlace = spectrum;
    ops().magnitude (inPlace.data(), inPlace.data(), 3);
    expectSameFloats (inPlace.data(), { 3.0f, 5.0f, 2.0f }, ulps);
}

TEST_P (SpectrumOps, WrapPhaseKnownValues)
{
    // Whole turns are removed: 1.5π − 2π = −π/2, −1.5π + 2π = π/2, and 2π becomes 0, while 1 is
    // already in range and stays.
    const std::vector<float> in { 1.5f * pi<float>, -1.5f * pi<float>, 0.0f, 2.0f * pi<float>, 1.0f };
    std::vector<float> out (in.size());
    ops().wrapPhase (out.data(), in.data(), int (in.size()));
    EXPECT_NEAR (out[0], -pi<float> / 2, 1e-6);
    EXPECT_NEAR (out[1], pi<float> / 2, 1e-6);
    EXPECT_NEAR (out[2], 0.0f, 1e-6);
    EXPECT_NEAR (out[3], 0.0f, 1e-6);
    EXPECT_NEAR (out[4], 1.0f, 1e-6);

    // The float π itself lands on the boundary and stays +π at every level.
    float boundary = pi<float>;
    ops().wrapPhase (&boundary, &boundary, 1);
    EXPECT_EQ (boundary, pi<float>);
}

TEST_P (SpectrumOps, WrapPhaseIsThePlainLevelsBitForBit)
{
    const std::uint32_t seed = 1618;
    SCOPED_TRACE (::testing::Message() << "seed " << seed);
    std::vector<float> in = randomFloats (seed, 1000000, -1e5f, 1e5f);
    // Adds odd multiples of π, which sit at the interval's edge, both signed zeros, and magnitudes
    // far beyond the random range.
    in.insert (in.end(), { pi<float>, -pi<float>, 3.0f * pi<float>, -3.0f * pi<float>, 0.0f, -0.0f, 1e30f, -1e30f });
    std::vector<float> out (in.size()), plain (in.size());
    ASSERT_EQ (ops().wrapPhase (out.data(), in.data(), int (in.size())), 0);
    portableVectorOpTable().wrapPhase (plain.data(), in.data(), int (in.size()));
    // Comparing bytes also tells −0 from +0, which == would not. The assertion stops at the first
    // mismatch instead of reporting up to a million.
    for (std::size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ (std::memcmp (&out[i], &plain[i], sizeof (float)), 0) << in[i] << " -> " << out[i] << ", plain " << plain[i];
}

TEST_P (SpectrumOps, WrapPhaseLandsInTheHalfOpenIntervalAndKeepsTheAngle)
{
    const std::uint32_t seed = 2718;
    SCOPED_TRACE (::testing::Message() << "seed " << seed);
    for (const float range : { 10.0f, 1000.0f, 1e5f })
    {
        const std::vector<float> in = randomFloats (seed, 200000, -range, range);
        std::vector<float> out (in.size());
        ops().wrapPhase (out.data(), in.data(), int (in.size()));

        // The angle can only be as exact as the input's own last place.
        const double tolerance = 4.0 * range * std::numeric_limits<float>::epsilon() + 1e-6;
        for (std::size_t i = 0; i < in.size(); ++i)
        {
            // The interval is open at −π and closed at +π, so each angle has one representative.
            const bool inside = out[i] > -pi<float> && out[i] <= pi<float>;
            ASSERT_TRUE (inside) << in[i] << " -> " << out[i];
            const double turns = (double (in[i]) - out[i]) / (twoPi<double>);
            // Input minus output must be a whole number of turns. std::remainder measures the
            // signed distance to the nearest multiple of 2π, so a difference slightly below a full
            // turn counts as a small error rather than almost 2π.
            ASSERT_NEAR (std::remainder (double (in[i]) - out[i], twoPi<double>), 0.0, tolerance)
                << in[i] << " -> " << out[i] << " after " << turns << " turns";
        }
    }
}

TEST_P (SpectrumOps, PackAndUnpackRoundTrip)
{
    for (const int n : { 4, 8, 32 })
    {
        SCOPED_TRACE (n);
        // DC and Nyquist have no imaginary part, so n = 8 takes five real and three imaginary
        // values, eight floats in all. That is why im[0] belongs to bin 1.
        const std::vector<float> re = randomFloats (1, std::size_t (n / 2 + 1), -1.0f, 1.0f);
        const std::vector<float> im = randomFloats (2, std::size_t (n / 2 - 1), -1.0f, 1.0f);
        std::vector<float> packed (static_cast<std::size_t> (n));
        ops().packSplitComplex (packed.data(), re.data(), im.data(), n);
        EXPECT_EQ (packed[0], re[0]);
        EXPECT_EQ (packed[1], re[std::size_t (n / 2)]);
        EXPECT_EQ (packed[2], re[1]);
        EXPECT_EQ (packed[3], im[0]);

        std::vector<float> re2 (re.size()), im2 (im.size());
        ops().unpackToSplitComplex (re2.data(), im2.data(), packed.data(), n);
        EXPECT_EQ (re2, re);
        EXPECT_EQ (im2, im);
    }

    // With n = 2 only DC and Nyquist exist, so the imaginary pointer may be null; the third 9
    // shows that nothing is written past two floats.
    std::vector<float> small { 9.0f, 9.0f, 9.0f };
    const float re[] = { 1.0f, 2.0f };
    ops().packSplitComplex (small.data(), re, nullptr, 2);
    expectSameFloats (small.data(), { 1.0f, 2.0f, 9.0f });
}

TEST_P (SpectrumOps, ConjugateNegatesOnlyBinImaginaryParts)
{
    // Slots 0 and 1 are real values and keep their signs; from slot 3 on, every second float is
    // negated, so 4 becomes −4 and −6 becomes 6.
    std::vector<float> spectrum { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, -6.0f, 7.0f, 0.0f };
    ops().conjugatePacked (spectrum.data(), 8);
    expectSameFloats (spectrum.data(), { 1.0f, 2.0f, 3.0f, -4.0f, 5.0f, 6.0f, 7.0f, -0.0f });

    // A two-float spectrum has no complex bins and must come back unchanged.
    std::vector<float> tiny { 1.0f, 2.0f };
    ops().conjugatePacked (tiny.data(), 2);
    expectSameFloats (tiny.data(), { 1.0f, 2.0f });
}

TEST_P (SpectrumOps, PackedProductsTreatPairZeroAsTwoRealValues)
{
    const int pairs = 8;
    const std::vector<float> a = randomFloats (11, 2 * pairs, -2.0f, 2.0f);
    const std::vector<float> b = randomFloats (12, 2 * pairs, -2.0f, 2.0f);
    const std::vector<float> acc = randomFloats (13, 2 * pairs, -2.0f, 2.0f);

    std::vector<float> product (2 * pairs), sum (2 * pairs);
    for (int k = 0; k < pairs; ++k)
    {
        const std::size_t re = std::size_t (2 * k), im = re + 1;
        // DC and Nyquist multiply independently: (2, 3) and (4, 5) give (8, 15), where a complex
        // product would give (−7, 22).
        if (k == 0)
        {
            product[0] = a[0] * b[0];
            product[1] = a[1] * b[1];
        }
        else
        {
            const auto p = std::complex<float> (a[re], a[im]) * std::complex<float> (b[re], b[im]);
            product[re] = p.real();
            product[im] = p.imag();
        }
        sum[re] = acc[re] + product[re];
        sum[im] = acc[im] + product[im];
    }

    // dst is both the first factor and the result, so it starts as a copy of a.
    std::vector<float> dst = a;
    ops().multiplyComplexPacked (dst.data(), b.data(), pairs);
    expectSameFloats (dst.data(), product, 2);

    // Here dst is the accumulator, and the products of a and b are added to what it already holds.
    dst = acc;
    ops().multiplyAddComplexPacked (dst.data(), a.data(), b.data(), pairs);
    expectSameFloats (dst.data(), sum, 2);

    dst = a;
    ops().addComplex (dst.data(), b.data(), pairs);
    // Complex addition is the same as adding float by float, so pair zero needs no special rule
    // and the results can be compared exactly.
    for (std::size_t i = 0; i < dst.size(); ++i)
        EXPECT_EQ (dst[i], a[i] + b[i]);
}

TEST_P (SpectrumOps, SinCosThroughTheTable)
{
    // The infinity sits between finite inputs to show that it sets the status and gives NaN in its
    // own slot while its neighbours are still computed.
    const std::vector<float> in { 0.0f, 1.0f, infinity, 2.0f, 1e6f };
    std::vector<float> s (in.size()), c (in.size());
    const int status = ops().sinCos (s.data(), c.data(), in.data(), int (in.size()));
    EXPECT_EQ (status, KernelStatus::infiniteSinCosInput);
    EXPECT_FLOAT_EQ (s[1], std::sin (1.0f));
    EXPECT_FLOAT_EQ (c[3], std::cos (2.0f));
    EXPECT_TRUE (std::isnan (s[2]) && std::isnan (c[2]));
    // 1e6 is exact in float, so the double sine of the same number is a valid reference, even
    // after some 159,000 turns.
    EXPECT_FLOAT_EQ (s[4], float (std::sin (1e6)));
}

VENDRIL_INSTANTIATE_AT_EVERY_LEVEL (SpectrumOps);
} // namespace
