/*
 * Compares kernels for integers, doubles and complex pairs with hand-computed rows and, over
 * random data, with models in wider arithmetic. Each test runs once per kernel set; where the AVX
 * set has no member, the test checks for null pointers or skips, so the calls after that point
 * reach the other sets. A scale factor sf multiplies the exact result by 2^−sf before it is
 * rounded, halves to even, and saturated. The models round with std::nearbyint, which follows the
 * current rounding mode, so they need round-to-nearest. The array divisions take the divisor
 * before the dividend.
 */
#include "tests/dsp/kernels/support/OtherTypeKernelsAt.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <complex>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

namespace
{
using vendril::test::OtherTypeKernelsAt;

/** The models the kernels are checked against, written from the result rules. */
template <typename T>
T saturatedAbs (T x)
{
    // The minimum has no positive counterpart: −32768 must become 32767. It is singled out because
    // std::abs works in int for 16-bit values, and 32768 converted back to 16 bits would be −32768
    // again.
    return x == std::numeric_limits<T>::min() ? std::numeric_limits<T>::max() : T (std::abs (x));
}

TEST_P (OtherTypeKernelsAt, AbsoluteValuesSaturateAndClearTheSignBitAtEveryLengthAndOffset)
{
    // The AVX set leaves these members null, so they cannot be called; the test pins that and
    // ends.
    if (isAvx())
    {
        EXPECT_EQ (kernels().absF64, nullptr);
        EXPECT_EQ (kernels().absI16, nullptr);
        EXPECT_EQ (kernels().absI32, nullptr);
        EXPECT_EQ (kernels().lookupU8, nullptr);
        return;
    }
    const std::vector<std::int16_t> i16 { -32768, -32767, -1, 0, 32767 };
    std::vector<std::int16_t> i16Out (i16.size());
    kernels().absI16 (i16.data(), i16Out.data(), int (i16.size()));
    EXPECT_EQ (i16Out, (std::vector<std::int16_t> { 32767, 32767, 1, 0, 32767 }));
    const std::vector<std::int32_t> i32 { std::numeric_limits<std::int32_t>::min(), -1, 0, 5 };
    std::vector<std::int32_t> i32Out (i32.size());
    kernels().absI32 (i32.data(), i32Out.data(), int (i32.size()));
    EXPECT_EQ (i32Out, (std::vector<std::int32_t> { 2147483647, 1, 0, 5 }));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each of these inputs has its sign bit set. The results are tested with signbit because −0.0
    // equals 0.0, and with isnan because NaN equals nothing.
    const std::vector<double> f64 { -0.0, -std::numeric_limits<double>::infinity(), -nan, -2.5 };
    std::vector<double> f64Out (f64.size());
    kernels().absF64 (f64.data(), f64Out.data(), int (f64.size()));
    EXPECT_FALSE (std::signbit (f64Out[0]));
    EXPECT_EQ (f64Out[1], std::numeric_limits<double>::infinity());
    EXPECT_TRUE (std::isnan (f64Out[2]) && ! std::signbit (f64Out[2]));
    EXPECT_EQ (f64Out[3], 2.5);

    // n from 1 to 17 at every element offset: exactly n results, the guard elements untouched.
    std::mt19937 random (5);
    for (int offset = 0; offset < 8; ++offset)
        for (int n = 1; n <= 17; ++n)
        {
            // At most 7 + 17 = 24 of the 32 elements are used, so guards remain behind the results
            // at each offset, and in front of them from offset 1 on.
            std::vector<std::int16_t> src (32), dst (32, 7);
            for (auto& v : src)
                v = std::int16_t (random());
            kernels().absI16 (src.data() + offset, dst.data() + offset, n);
            for (int i = 0; i < 32; ++i)
                ASSERT_EQ (dst[std::size_t (i)], i >= offset && i < offset + n ? saturatedAbs (src[std::size_t (i)]) : 7) << "offset " << offset << " n " << n;
        }
}

TEST_P (OtherTypeKernelsAt, ByteLookUpMapsEveryByteInPlaceToo)
{
    if (isAvx())
        GTEST_SKIP() << "the byte look-up has no AVX member";
    std::vector<std::uint8_t> identity (256), inverting (256), bytes (300);
    std::iota (identity.begin(), identity.end(), std::uint8_t (0));
    for (int i = 0; i < 256; ++i)
        inverting[std::size_t (i)] = std::uint8_t (255 - i);
    // 7 is odd, so the first 256 values of i·7 + 3 run through all 256 bytes. Even the shortest
    // run below, 297 elements, therefore looks up each table entry.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = std::uint8_t (i * 7 + 3);
    for (int offset = 0; offset < 4; ++offset)
    {
        std::vector<std::uint8_t> out (bytes.size(), 0);
        kernels().lookupU8 (bytes.data(), out.data() + offset, int (bytes.size()) - offset, identity.data());
        EXPECT_TRUE (std::equal (out.begin() + offset, out.end(), bytes.begin()));
        std::vector<std::uint8_t> inPlace = bytes;
        kernels().lookupU8 (inPlace.data() + offset, inPlace.data() + offset, 1, inverting.data());
        EXPECT_EQ (inPlace[std::size_t (offset)], 255 - bytes[std::size_t (offset)]);
        EXPECT_TRUE (std::equal (inPlace.begin() + offset + 1, inPlace.end(), bytes.begin() + offset + 1)) << "one byte only";
    }
}

TEST_P (OtherTypeKernelsAt, SumsFollowTheirLaneOrderAndIntegerSumsAreExact)
{
    // Separates lane order from running order. Even and odd elements summed apart give 1e16 − 1e16
    // = 0 and 1 + 1 = 2, so 2 in total. Added in sequence, 1e16 + 1 rounds back to 1e16, the next
    // element cancels it, and the result would be 1.
    alignas (16) double block[10] = { 1e16, 1, -1e16, 1, 0, 0, 0, 0, 0, 0 };
    double sum = -1;
    kernels().sumF64 (block, 8, &sum);
    EXPECT_EQ (sum, 2.0) << "(1e16 + −1e16) + (1 + 1)";
    block[1] = 42.5;
    kernels().sumF64 (block + 1, 1, &sum);
    EXPECT_EQ (sum, 42.5);

    // 70000 · 32767 = 2293690000 is above 2^31 − 1, so a signed 32-bit total would wrap. Starting
    // at index 1 also shifts the data off the vector's own alignment.
    std::vector<std::int16_t> full (70001, 32767);
    double exact = 0;
    kernels().sumI16 (full.data() + 1, &exact, 70000);
    EXPECT_EQ (exact, 70000.0 * 32767.0);

    std::vector<std::int16_t> pairs (2 * 1001 + 1);
    for (std::size_t i = 0; i < pairs.size(); ++i)
        pairs[i] = std::int16_t (i % 2 == 0 ? -32768 + int (i) : 32767 - int (i));
    double aligned[2], shifted[2];
    // copy holds the same numbers as pairs from index 1 on, but starts at its own allocation. Both
    // runs must agree before one of them is compared with the plain loop.
    std::vector<std::int16_t> copy (pairs.begin() + 1, pairs.end());
    kernels().sumCI16 (copy.data(), aligned, 1000);
    kernels().sumCI16 (pairs.data() + 1, shifted, 1000);
    EXPECT_EQ (aligned[0], shifted[0]);
    EXPECT_EQ (aligned[1], shifted[1]);
    double re = 0, im = 0;
    for (int i = 0; i < 1000; ++i)
    {
        re += copy[std::size_t (2 * i)];
        im += copy[std::size_t (2 * i + 1)];
    }
    EXPECT_EQ (aligned[0], re);
    EXPECT_EQ (aligned[1], im);
}

TEST_P (OtherTypeKernelsAt, ScaledRoundingRoundsHalvesToEvenAndClamps)
{
    // The expected values for halves hold in round-to-nearest mode, where 2.5 goes to 2 and 3.5 to
    // 4; another mode would make correct kernels fail.
    ASSERT_EQ (std::fegetround(), FE_TONEAREST);
    // The rows give v · 2^−sf, rounded. 5.0 at sf 1 is 2.5 and becomes 2; 3.0 at sf −16 is 196608.
    // NaN gives the minimum, and so does 0.0 at sf −2000, since 2^2000 is infinite in double and 0
    // times infinity is NaN.
    const struct
    {
        double v;
        int sf;
        std::int32_t expected;
    } cases[] = {
        { 2.5, 0, 2 },
        { 3.5, 0, 4 },
        { 1e10, 0, 2147483647 },
        { -1e10, 0, std::numeric_limits<std::int32_t>::min() },
        { 5.0, 1, 2 },
        { 1e300, 1024, 0 },
        { 3.0, -16, 196608 },
        { std::numeric_limits<double>::quiet_NaN(), 0, std::numeric_limits<std::int32_t>::min() },
        { 0.0, -2000, std::numeric_limits<std::int32_t>::min() },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (kernels().roundScaledF64I32 (&c.v, c.sf), c.expected) << c.v << " sf " << c.sf;
        // The complex variant gets the case as its real part; −2.5 fills the imaginary part, whose
        // result is not checked.
        const double pair[2] = { c.v, -2.5 };
        std::int32_t out[2];
        kernels().roundScaledC64CI32 (pair, out, c.sf);
        EXPECT_EQ (out[0], c.expected);
    }
}

// This one instantiation serves the whole suite, the tests further down included, because gtest
// combines tests and parameters when the program starts its run.
INSTANTIATE_TEST_SUITE_P (Sets, OtherTypeKernelsAt, ::testing::ValuesIn (vendril::test::everyKernelSet), vendril::test::kernelSetTestName);
} // namespace

namespace
{
/** The rule in long double: min(32767, round(√(re² + im²)·2^−sf)), halves to even. */
std::int16_t magnitudeModel (int re, int im, int sf)
{
    // The casts come before the products: twice 32768² is 2^31, too large for a 32-bit int.
    const long double v = std::sqrt ((long double) re * re + (long double) im * im) * std::ldexp (1.0L, -sf);
    const long double rounded = std::nearbyint (v);
    return std::int16_t (rounded > 32767 ? 32767 : rounded);
}

TEST_P (OtherTypeKernelsAt, ScaledMagnitudesAreExactlyRoundedInBothLayouts)
{
    // The rows sit near rounding and range limits. (3, 4) at sf 1 is 2.5 and gives 2, (7, 0) is
    // 3.5 and gives 4. (23170, 23170) has magnitude 32767.3, just under half of 2^16, so sf 16
    // gives 0, while (32767, 32767) comes to 0.707 and rounds to 1.
    const struct
    {
        std::int16_t re, im;
        int sf;
        std::int16_t expected;
    } edges[] = {
        { 3, 4, 0, 5 },
        { 3, 4, 1, 2 },
        { 3, 4, -1, 10 },
        { 5, 0, 1, 2 },
        { 7, 0, 1, 4 },
        { 1, 1, 0, 1 },
        { 1, 2, 0, 2 },
        { -32768, -32768, 0, 32767 },
        { -32768, -32768, 1, 23170 },
        { 0, 0, -20, 0 },
        { 0, 0, 20, 0 },
        { 32767, 32767, 17, 0 },
        { 1, 0, -16, 32767 },
        { 32767, 32767, 16, 1 },
        { 23170, 23170, 16, 0 },
    };
    for (const auto& e : edges)
    {
        const std::int16_t pair[2] = { e.re, e.im };
        std::int16_t interleaved = -1, split = -1;
        kernels().magnitudeCI16Scaled (pair, &interleaved, 1, e.sf);
        kernels().magnitudeSplitI16Scaled (&e.re, &e.im, &split, 1, e.sf);
        EXPECT_EQ (interleaved, e.expected) << "(" << e.re << ", " << e.im << ") sf " << e.sf;
        EXPECT_EQ (split, e.expected) << "(" << e.re << ", " << e.im << ") sf " << e.sf;
    }

    std::mt19937 random (15);
    for (int sf : { -17, -16, -3, -1, 0, 1, 2, 7, 15, 16, 17 })
        for (int n : { 7, 8, 13, 15, 200 })
        {
            const auto count = static_cast<std::size_t> (n);
            std::vector<std::int16_t> pairs (2 * count + 1), re (count + 1), im (count);
            for (auto& v : pairs)
                v = std::int16_t (random() >> (random() % 16));
            for (int i = 0; i < n; ++i)
            {
                re[std::size_t (i) + 1] = pairs[std::size_t (2 * i)];
                im[std::size_t (i)] = pairs[std::size_t (2 * i + 1)];
            }
            std::vector<std::int16_t> fromPairs (count), fromSplit (count);
            kernels().magnitudeCI16Scaled (pairs.data(), fromPairs.data(), n, sf);
            // A real array 2 bytes off a 4-byte boundary.
            kernels().magnitudeSplitI16Scaled (re.data() + 1, im.data(), fromSplit.data(), n, sf);
            EXPECT_EQ (fromPairs, fromSplit) << "sf " << sf << " n " << n;
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (fromPairs[std::size_t (i)], magnitudeModel (pairs[std::size_t (2 * i)], pairs[std::size_t (2 * i + 1)], sf))
                    << "element " << i << " sf " << sf;
        }
}
} // namespace

namespace
{
TEST_P (OtherTypeKernelsAt, IntegerSquareRootsRoundHalvesToEvenSaturateAndFlagNegatives)
{
    if (isAvx())
    {
        EXPECT_EQ (kernels().sqrtI16Scaled, nullptr);
        EXPECT_EQ (kernels().sqrtU16Scaled, nullptr);
        EXPECT_EQ (kernels().sqrtI32I16Scaled, nullptr);
        EXPECT_EQ (kernels().sqrtI64I16Scaled, nullptr);
        return;
    }
    // Each row feeds one value to up to four source types. The unsigned member stops at 65535, the
    // others at 32767: √32767 · 2^8 = 46340.2 fits the unsigned result and saturates the rest. 49
    // at sf 1 is 3.5 and gives 4, 25 is 2.5 and gives 2.
    const struct
    {
        std::int64_t x;
        int sf;
        std::int64_t i16, u16, i32, i64;
    } cases[] = {
        // value, sf, then the result of each member (−1: the value is outside its source type)
        { 100, 0, 10, 10, 10, 10 },
        { 2, 0, 1, 1, 1, 1 },
        { 3, 0, 2, 2, 2, 2 },
        { 32767, 0, 181, 181, 181, 181 },
        { 36, 1, 3, 3, 3, 3 },
        { 25, 1, 2, 2, 2, 2 },
        { 49, 1, 4, 4, 4, 4 },
        { 2, -1, 3, 3, 3, 3 },
        { 32767, -8, 32767, 46340, 32767, 32767 },
        { 1, -16, 32767, 65535, 32767, 32767 },
        { 0, -16, 0, 0, 0, 0 },
        { 32767, 9, 0, 0, 0, 0 },
        { 65535, 0, -1, 256, 256, 256 },
        { 65535, -8, -1, 65535, 32767, 32767 },
        { 1, -9, 512, 512, 512, 512 },
        { 65535, 12, -1, 0, 0, 0 },
        { 2147483647, 0, -1, -1, 32767, 32767 },
        { std::int64_t (1) << 30, 16, -1, -1, 0, 0 },
        { (std::int64_t (1) << 30) + 1, 16, -1, -1, 1, 1 },
        { std::int64_t (1) << 62, 32, -1, -1, -1, 0 },
        { (std::int64_t (1) << 62) + 1, 32, -1, -1, -1, 1 },
    };
    // Some rows probe the edge of a half: √(2^30) / 2^16 is exactly 0.5 and gives 0, while one
    // more under the root gives 1. 2^62 + 1 does not fit a double, so converting it first would
    // lose that difference.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.x << " sf " << c.sf);
        // Casting a value that the source type cannot hold would test a different number, so such
        // members are passed over.
        if (c.i16 >= 0)
        {
            const auto x = std::int16_t (c.x);
            std::int16_t y = -1;
            EXPECT_EQ (kernels().sqrtI16Scaled (&x, &y, 1, c.sf), 0);
            EXPECT_EQ (y, c.i16);
        }
        if (c.u16 >= 0)
        {
            const auto x = std::uint16_t (c.x);
            std::uint16_t y = 1;
            kernels().sqrtU16Scaled (&x, &y, 1, c.sf);
            EXPECT_EQ (y, c.u16);
        }
        if (c.i32 >= 0)
        {
            const auto x = std::int32_t (c.x);
            std::int16_t y = -1;
            EXPECT_EQ (kernels().sqrtI32I16Scaled (&x, &y, 1, c.sf), 0);
            EXPECT_EQ (y, c.i32);
        }
        std::int16_t y = -1;
        EXPECT_EQ (kernels().sqrtI64I16Scaled (&c.x, &y, 1, c.sf), 0);
        EXPECT_EQ (y, c.i64);
    }

    // A negative element makes the return value nonzero and yields 0 at its own place. Which
    // nonzero value is returned is left open.
    const std::int16_t mixed[] = { 9, -5, 16 };
    std::int16_t roots[3];
    EXPECT_NE (kernels().sqrtI16Scaled (mixed, roots, 3, 0), 0);
    EXPECT_EQ (roots[1], 0);
    const std::int64_t minusOne = -1;
    std::int16_t root = 7;
    EXPECT_NE (kernels().sqrtI64I16Scaled (&minusOne, &root, 1, 0), 0);
    EXPECT_EQ (root, 0);

    // Every signed 16-bit value at several scale factors against the rule in long double.
    std::vector<std::int16_t> all (65536), out (65536);
    for (int i = 0; i < 65536; ++i)
        all[std::size_t (i)] = std::int16_t (i - 32768);
    for (int sf : { -9, -3, -1, 0, 1, 2, 5, 8 })
    {
        // The return value is ignored, as the first 32768 inputs are negative. The loop below
        // starts at index 32768, which holds 0, and so covers the inputs 0 to 32767.
        kernels().sqrtI16Scaled (all.data(), out.data(), 65536, sf);
        for (int i = 32768; i < 65536; ++i)
        {
            const long double root16 = std::nearbyint (std::sqrt ((long double) (i - 32768)) * std::ldexp (1.0L, -sf));
            ASSERT_EQ (out[std::size_t (i)], std::int16_t (root16 > 32767 ? 32767 : root16)) << (i - 32768) << " sf " << sf;
        }
    }
}
} // namespace

namespace
{
TEST_P (OtherTypeKernelsAt, ComplexSquareRootsArePrincipalRoots)
{
    if (isAvx())
    {
        EXPECT_EQ (kernels().sqrtC64, nullptr);
        EXPECT_EQ (kernels().sqrtCI16, nullptr);
        return;
    }
    // The edge rows, then a random run long enough for the groups of four and the last pair.
    std::vector<double> z { 3, 4, 3, -4, -4, 0, -4, -0.0, 4, -0.0, 0, 0, -3, 4 };
    // A negative zero imaginary part counts as zero: (−4, −0.0) gives (0, 2), where std::sqrt
    // gives (0, −2). These rows are therefore checked against fixed values and not against the
    // model below.
    const std::vector<double> expected { 2, 1, 2, -1, 0, 2, 0, 2, 2, 0, 0, 0, 1, 2 };
    std::mt19937 random (8);
    std::uniform_real_distribution<double> uniform (-1e3, 1e3);
    for (int i = 0; i < 2 * 23; ++i)
        z.push_back (uniform (random));
    std::vector<double> roots (z.size());
    kernels().sqrtC64 (z.data(), roots.data(), int (z.size() / 2));
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (roots[i], expected[i]) << "float " << i;
        EXPECT_EQ (std::signbit (roots[i]), std::signbit (expected[i])) << "float " << i;
    }
    for (std::size_t i = expected.size(); i < z.size(); i += 2)
    {
        const std::complex<long double> model = std::sqrt (std::complex<long double> (z[i], z[i + 1]));
        EXPECT_NEAR (roots[i], double (model.real()), 1e-12 * std::abs (model));
        EXPECT_NEAR (roots[i + 1], double (model.imag()), 1e-12 * std::abs (model));
    }

    const std::int16_t pairs[] = { 3, 4, -3, -4, 4, 0, -4, 0, -32768, -32768 };
    // For −32768 − 32768i the modulus is 46340.95, so the parts are √((46340.95 − 32768)/2) = 82.4
    // and −√((46340.95 + 32768)/2) = −198.9, rounded to 82 and −199. The sign of the imaginary
    // part follows the input.
    const std::int16_t pairRoots[] = { 2, 1, 1, -2, 2, 0, 0, 2, 82, -199 };
    std::int16_t out[10];
    kernels().sqrtCI16 (pairs, out, 5);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (out[i], pairRoots[i]) << "part " << i;
}

TEST_P (OtherTypeKernelsAt, ScaledComplexRootsAgreeInBothFormulasAndSaturate)
{
    if (isAvx())
    {
        EXPECT_EQ (kernels().sqrtCI16Scaled, nullptr);
        EXPECT_EQ (kernels().sqrtCI16ScaledStable, nullptr);
        return;
    }
    // Saturation acts on each part alone: at sf −8 the root (198.9, 82.4) becomes (50913, 21089),
    // and just the real part stops at 32767. For (32767, −1) the imaginary part is about
    // −1/(2·181) = −0.00276, which sf −30 still carries past −32768. A formula that subtracts
    // 32767 from the modulus has few digits left there.
    const struct
    {
        std::int16_t re, im;
        int sf;
        std::int16_t rootRe, rootIm;
    } cases[] = {
        { 3, 4, 0, 2, 1 },
        { 3, 4, -1, 4, 2 },
        { 3, 4, 1, 1, 0 },
        { 32767, 32767, -8, 32767, 21089 },
        { 0, -1, -16, 32767, -32768 },
        { 32767, -1, -30, 32767, -32768 },
        { 0, 0, -20, 0, 0 },
    };
    // In these rows both formulas must give the same rounded values; in the random run each may
    // differ from the model by one unit.
    for (const auto& c : cases)
        for (auto member : { kernels().sqrtCI16Scaled, kernels().sqrtCI16ScaledStable })
        {
            const std::int16_t z[2] = { c.re, c.im };
            std::int16_t root[2];
            member (z, root, 1, c.sf);
            EXPECT_EQ (root[0], c.rootRe) << "(" << c.re << ", " << c.im << ") sf " << c.sf;
            EXPECT_EQ (root[1], c.rootIm) << "(" << c.re << ", " << c.im << ") sf " << c.sf;
        }

    std::mt19937 random (9);
    std::vector<std::int16_t> z (2 * 500);
    for (auto& v : z)
        v = std::int16_t (random());
    for (int sf : { -8, -3, 0, 2, 5 })
    {
        std::vector<std::int16_t> direct (z.size()), stable (z.size());
        kernels().sqrtCI16Scaled (z.data(), direct.data(), 500, sf);
        kernels().sqrtCI16ScaledStable (z.data(), stable.data(), 500, sf);
        for (std::size_t i = 0; i < z.size(); i += 2)
        {
            const std::complex<long double> model = std::sqrt (std::complex<long double> (z[i], z[i + 1] < 0 ? z[i + 1] : std::abs (z[i + 1])))
                                                    * std::ldexp (1.0L, -sf);
            for (const auto* result : { &direct, &stable })
            {
                // A principal root has no negative real part, so the real model is limited from
                // above alone and the imaginary one on both sides.
                EXPECT_NEAR ((*result)[i], std::min (32767.0L, model.real()), 1.0L) << "element " << i / 2 << " sf " << sf;
                EXPECT_NEAR ((*result)[i + 1], std::clamp (model.imag(), -32768.0L, 32767.0L), 1.0L) << "element " << i / 2 << " sf " << sf;
            }
        }
    }
}
} // namespace

namespace
{
TEST_P (OtherTypeKernelsAt, ComplexValueThresholdsReplaceByMagnitude)
{
    const float levelF = 1.0f, zeroF[2] = { 0.0f, 0.0f };
    const float nanF = std::numeric_limits<float>::quiet_NaN();
    // The moduli are 0.707, 1, 1.414 and NaN against level 1. The comparison is strict, so (1, 0)
    // stays in both directions.
    const std::vector<float> c32 { 0.5f, 0.5f, 1.0f, 0.0f, 1.0f, 1.0f, nanF, 0.0f };
    std::vector<float> gt (c32.size()), lt (c32.size());
    kernels().thresholdGtValC32 (c32.data(), gt.data(), 4, &levelF, zeroF);
    // The first three elements are compared as a vector; the NaN element gets its own check, since
    // a NaN that is kept would not equal itself.
    EXPECT_EQ (std::vector<float> (gt.begin(), gt.begin() + 6), (std::vector<float> { 0.5f, 0.5f, 1.0f, 0.0f, 0.0f, 0.0f }));
    EXPECT_EQ (gt[6], 0.0f) << "a NaN magnitude is replaced";
    const float value[2] = { 9.0f, -9.0f };
    kernels().thresholdLtValC32 (c32.data(), lt.data(), 4, &levelF, value);
    EXPECT_EQ (std::vector<float> (lt.begin(), lt.begin() + 6), (std::vector<float> { 9.0f, -9.0f, 1.0f, 0.0f, 1.0f, 1.0f }));
    EXPECT_TRUE (std::isnan (lt[6])) << "a NaN magnitude is kept";

    // Doubles, out of place and in place, against the rule.
    std::mt19937 random (3);
    std::uniform_real_distribution<double> uniform (-2.0, 2.0);
    std::vector<double> c64 (2 * 37);
    for (auto& v : c64)
        v = uniform (random);
    const double level = 1.5, replacement[2] = { 7.0, 8.0 };
    for (bool greater : { false, true })
    {
        std::vector<double> out (c64.size()), inPlace = c64;
        (greater ? kernels().thresholdGtValC64 : kernels().thresholdLtValC64) (c64.data(), out.data(), 37, &level, replacement);
        (greater ? kernels().thresholdGtValC64InPlace : kernels().thresholdLtValC64InPlace) (inPlace.data(), 37, &level, replacement);
        EXPECT_EQ (out, inPlace);
        for (std::size_t i = 0; i < c64.size(); i += 2)
        {
            const double m = c64[i] * c64[i] + c64[i + 1] * c64[i + 1];
            const bool replaced = greater ? m > level * level : m < level * level;
            EXPECT_EQ (out[i], replaced ? 7.0 : c64[i]);
            EXPECT_EQ (out[i + 1], replaced ? 8.0 : c64[i + 1]);
        }
    }

    // 16-bit parts against the exact rule, the wrapping pair included.
    std::vector<std::int16_t> ci16 { 2, 2, 3, 0, -32768, -32768, 4, -1 };
    for (int i = 0; i < 200; ++i)
        ci16.push_back (std::int16_t (random() >> (random() % 17)));
    const std::int16_t marker[2] = { 1234, -1234 };
    for (int level16 : { 3, 0, 32767, 200 })
        for (bool greater : { false, true })
        {
            std::vector<std::int16_t> out (ci16.size());
            (greater ? kernels().thresholdGtValCI16 : kernels().thresholdLtValCI16) (ci16.data(), out.data(), int (ci16.size() / 2), level16, marker);
            for (std::size_t i = 0; i < ci16.size(); i += 2)
            {
                const std::int64_t m = std::int64_t (ci16[i]) * ci16[i] + std::int64_t (ci16[i + 1]) * ci16[i + 1];
                const std::int64_t l2 = std::int64_t (level16) * level16;
                const bool replaced = greater ? m > l2 : m < l2;
                ASSERT_EQ (out[i], replaced ? 1234 : ci16[i]) << "element " << i / 2 << " level " << level16 << (greater ? " gt" : " lt");
                ASSERT_EQ (out[i + 1], replaced ? -1234 : ci16[i + 1]) << "element " << i / 2;
            }
        }
}

TEST_P (OtherTypeKernelsAt, ClippingScalesCrossingElementsToTheLevel)
{
    // The last argument picks the direction: 1 shrinks elements above the level, 0 enlarges those
    // below it. At level 5, (6, 8) with modulus 10 is halved to (3, 4); at level 10, (3, 4) is
    // doubled to (6, 8). (0, 0) has no direction to keep and becomes (10, 0).
    const std::int16_t above[] = { 6, 8, 3, 4 }, below[] = { 3, 4, 0, 0, 30, 40 };
    std::int16_t clipped[6];
    kernels().thresholdCI16 (5, above, clipped, 2, 1);
    EXPECT_EQ (std::vector<std::int16_t> (clipped, clipped + 4), (std::vector<std::int16_t> { 3, 4, 3, 4 }));
    kernels().thresholdCI16 (10, below, clipped, 3, 0);
    EXPECT_EQ (std::vector<std::int16_t> (clipped, clipped + 6), (std::vector<std::int16_t> { 6, 8, 10, 0, 30, 40 }));

    const double level = 2.0;
    const std::vector<double> c64 { 0, 0, 1, 0, 3, 0, -1, 1 };
    std::vector<double> c64Out (c64.size());
    kernels().thresholdC64 (&level, c64.data(), c64Out.data(), 4, 0);
    EXPECT_EQ (c64Out, (std::vector<double> { 2, 0, 2, 0, 3, 0, -std::sqrt (2.0), std::sqrt (2.0) }));

    // Single precision: crossing elements end at the level, the others within rounding of where
    // they were, in place and out of place alike.
    std::mt19937 random (4);
    std::uniform_real_distribution<float> uniform (-3.0f, 3.0f);
    std::vector<float> c32 (2 * 27);
    for (auto& v : c32)
        v = uniform (random);
    // A zero element is placed in front, since random numbers would hardly produce one and a plain
    // scaling by level over modulus would divide by zero.
    c32[0] = c32[1] = 0.0f;
    const float levelF = 2.0f;
    for (int dir : { 1, 0 })
    {
        std::vector<float> out (c32.size()), inPlace = c32;
        kernels().thresholdC32 (&levelF, c32.data(), out.data(), 27, dir);
        kernels().thresholdC32InPlace (&levelF, inPlace.data(), 27, dir);
        EXPECT_EQ (out, inPlace);
        for (std::size_t i = 0; i < c32.size(); i += 2)
        {
            const float m = c32[i] * c32[i] + c32[i + 1] * c32[i + 1];
            const bool crossing = dir == 1 ? m > 4.0f : m < 4.0f;
            const double magnitude = std::hypot (double (out[i]), double (out[i + 1]));
            if (crossing)
                EXPECT_NEAR (magnitude, 2.0, 2e-6) << "element " << i / 2 << " dir " << dir;
            else
                EXPECT_NEAR (magnitude, std::hypot (double (c32[i]), double (c32[i + 1])), 1e-5) << "element " << i / 2 << " dir " << dir;
        }
        if (dir == 0)
        {
            EXPECT_NEAR (out[0], 2.0f, 1e-6f) << "a zero element becomes (level, 0)";
        }
    }
}
} // namespace

namespace
{
TEST_P (OtherTypeKernelsAt, IntegerDivisionsRoundSaturateAndReportZeroDivisors)
{
    if (isAvx())
    {
        EXPECT_EQ (kernels().divI32Scaled, nullptr);
        EXPECT_EQ (kernels().divI16Scaled, nullptr);
        return;
    }
    // Every zero-divisor value and saturation row, then a quotient that is a half.
    const std::int32_t d32[] = { 0, 0, 0, 3, 1, 4, -2 }, n32[] = { 0, 5, -5, 7, 2147483647, 10, 2147483647 };
    std::int32_t q32[7];
    EXPECT_NE (kernels().divI32Scaled (d32, n32, q32, 7, 0), 0);
    // A zero divisor gives 0 for 0/0 and otherwise the limit with the sign of the dividend. 10/4 =
    // 2.5 goes to 2, and 2147483647 / −2 = −1073741823.5 to the even −1073741824.
    EXPECT_EQ (std::vector<std::int32_t> (q32, q32 + 7), (std::vector<std::int32_t> { 0, 2147483647, -2147483647 - 1, 2, 2147483647, 2, -1073741824 }));
    // Starting at index 3 leaves out the zero divisors, so the status is 0. sf −1 doubles before
    // rounding: 7/3 becomes 4.67 and then 5, not twice the rounded 2.
    EXPECT_EQ (kernels().divI32Scaled (d32 + 3, n32 + 3, q32, 4, -1), 0);
    EXPECT_EQ (std::vector<std::int32_t> (q32, q32 + 4), (std::vector<std::int32_t> { 5, 2147483647, 5, -2147483647 }));

    const std::int16_t d16[] = { 0, 0, 0, 3, 1, 4, -1 }, n16[] = { 0, 9, -9, 7, 32767, 10, -32768 };
    std::int16_t q16[7];
    EXPECT_NE (kernels().divI16Scaled (d16, n16, q16, 7, 0), 0);
    // −32768 / −1 = 32768 is one too large for the type and saturates to 32767.
    EXPECT_EQ (std::vector<std::int16_t> (q16, q16 + 7), (std::vector<std::int16_t> { 0, 32767, -32768, 2, 32767, 2, 32767 }));
    const std::int32_t n32For16[] = { 0, 70000, -70000, 7, 65534, 10, -70000 };
    EXPECT_NE (kernels().divI32I16Scaled (d16, n32For16, q16, 7, 0), 0);
    EXPECT_EQ (std::vector<std::int16_t> (q16, q16 + 7), (std::vector<std::int16_t> { 0, 32767, -32768, 2, 32767, 2, 32767 }));

    const std::uint8_t d8[] = { 0, 0, 2, 1, 4 }, n8[] = { 0, 9, 5, 200, 10 };
    std::uint8_t q8[5];
    EXPECT_NE (kernels().divU8Scaled (d8, n8, q8, 5, -1), 0);
    // The factor 2 of sf −1 is applied before rounding: 5/2 gives 5, and 200/1 gives 400, which
    // stops at 255.
    EXPECT_EQ (std::vector<std::uint8_t> (q8, q8 + 5), (std::vector<std::uint8_t> { 0, 255, 5, 255, 5 }));
    const std::uint8_t src8[] = { 5, 200, 0 };
    kernels().divConstU8Scaled (src8, 2, q8, 3, 0);
    EXPECT_EQ (std::vector<std::uint8_t> (q8, q8 + 3), (std::vector<std::uint8_t> { 2, 100, 0 }));

    const std::uint16_t src16[] = { 0, 3, 65535, 2 };
    std::uint16_t u16[4];
    // Here the array holds the divisors and 9 is the dividend: 9/0 saturates to 65535, 9/65535
    // rounds to 0, and 9/2 = 4.5 goes to 4.
    EXPECT_NE (kernels().constDivU16 (src16, 9, u16, 4), 0);
    EXPECT_EQ (std::vector<std::uint16_t> (u16, u16 + 4), (std::vector<std::uint16_t> { 65535, 3, 0, 4 }));
    const std::int16_t srcConst[] = { 7, -7, 32767 };
    // Dividing by 2 at sf −1 cancels out, so the odd values come back unchanged; rounding the
    // quotient before scaling would turn 7 into 8.
    kernels().divConstI16Scaled (srcConst, 2, q16, 3, -1);
    EXPECT_EQ (std::vector<std::int16_t> (q16, q16 + 3), (std::vector<std::int16_t> { 7, -7, 32767 }));

    // (1 + 2i)/(3 − 4i) = (−5 + 10i)/25: at sf = −4, (−3.2, 6.4) → (−3, 6); a zero divisor gives (0, 0).
    const std::int16_t divisors[] = { 3, -4, 0, 0 }, dividends[] = { 1, 2, 5, 5 };
    std::int16_t quotients[4] = { 9, 9, 9, 9 };
    EXPECT_NE (kernels().divCI16Scaled (divisors, dividends, quotients, 2, -4), 0);
    EXPECT_EQ (std::vector<std::int16_t> (quotients, quotients + 4), (std::vector<std::int16_t> { -3, 6, 0, 0 }));
    // The constant packs the real part into the low 16 bits and the imaginary part into the high
    // ones. −4 is 0xFFFC as uint16_t, so the word is 0xFFFC0003.
    const std::int32_t constant = std::int32_t (std::uint32_t (std::uint16_t (-4)) << 16 | 3u);
    kernels().divConstCI16Scaled (dividends, constant, quotients, 1, -4);
    EXPECT_EQ (quotients[0], -3);
    EXPECT_EQ (quotients[1], 6);

    // The 16-bit division against the rule; the reciprocal estimate stays within one unit of it.
    std::mt19937 random (12);
    std::vector<std::int16_t> divisor (4000), dividend (4000), quotient (4000);
    for (std::size_t i = 0; i < divisor.size(); ++i)
    {
        // Shifting by 16 to 31 leaves between 16 and 1 random bits, so divisors of widely
        // different sizes occur: negative ones at full width, zeros chiefly at small widths.
        divisor[i] = std::int16_t (random() >> (16 + random() % 16));
        dividend[i] = std::int16_t (random());
    }
    for (int sf : { -4, 0, 3 })
    {
        kernels().divI16Scaled (divisor.data(), dividend.data(), quotient.data(), 4000, sf);
        for (std::size_t i = 0; i < divisor.size(); ++i)
        {
            if (divisor[i] == 0)
                continue;
            const long double exact = std::ldexp ((long double) dividend[i] / divisor[i], -sf);
            const long double model = std::clamp (std::nearbyint (exact), -32768.0L, 32767.0L);
            // The SSE4 set may be off by one unit; the other sets have to match the rounded and
            // clamped quotient exactly.
            ASSERT_NEAR (quotient[i], model, &set() == &kernSse4::entryPoints ? 1.0L : 0.0L)
                << dividend[i] << " / " << divisor[i] << " sf " << sf;
        }
    }
}
} // namespace

namespace
{
using vendril::test::bitsOf64;

TEST_P (OtherTypeKernelsAt, FloatingDivisionsAndRootsOfOtherTypes)
{
    if (isAvx())
    {
        EXPECT_EQ (kernels().divF64, nullptr);
        EXPECT_EQ (kernels().sqrtC32, nullptr);
        return;
    }
    // Doubles: blocks of eight within 4 ulp of the quotient and on a multiple of 4 ulp; the block
    // with a zero divisor and the tail divide exactly.
    std::mt19937 random (21);
    std::uniform_real_distribution<double> uniform (0.5, 4.0);
    std::vector<double> divisor (19), dividend (19), quotient (19);
    for (std::size_t i = 0; i < divisor.size(); ++i)
    {
        divisor[i] = uniform (random) * (i % 3 == 0 ? -1.0 : 1.0);
        dividend[i] = uniform (random);
    }
    // 19 elements are two blocks of eight and a tail of three. The zeros go into the second block,
    // elements 8 to 15, so the first keeps the approximate division while the second must be
    // exact: element 9 gives infinity and element 10, which is 0/0, gives NaN.
    divisor[9] = 0.0;
    dividend[10] = 0.0;
    divisor[10] = 0.0;
    kernels().divF64 (divisor.data(), dividend.data(), quotient.data(), 19);
    for (std::size_t i = 0; i < 8; ++i)
    {
        const double exact = dividend[i] / divisor[i];
        EXPECT_EQ (bitsOf64 (quotient[i]) % 4, 0u) << "element " << i;
        // For two numbers of the same sign, the difference of the bit patterns is their distance
        // in units of the last place.
        EXPECT_LE (std::abs (std::int64_t (bitsOf64 (quotient[i]) - bitsOf64 (exact))), 4) << "element " << i;
    }
    EXPECT_EQ (quotient[9], std::numeric_limits<double>::infinity());
    EXPECT_TRUE (std::isnan (quotient[10]));
    for (std::size_t i : { 8u, 11u, 16u, 17u, 18u })
        EXPECT_EQ (quotient[i], dividend[i] / divisor[i]) << "element " << i;

    // Complex quotients: (1 + 2i)/(3 − 4i) = −0.2 + 0.4i; a zero modulus gives NaN.
    const double c64Divisor[] = { 3, -4, 0, 0, 1, 1 }, c64Dividend[] = { 1, 2, 1, 1, 2, 0 };
    double c64[6];
    kernels().divC64 (c64Divisor, c64Dividend, c64, 3);
    EXPECT_NEAR (c64[0], -0.2, 1e-15);
    EXPECT_NEAR (c64[1], 0.4, 1e-15);
    EXPECT_TRUE (std::isnan (c64[2]) && std::isnan (c64[3]));
    EXPECT_NEAR (c64[4], 1.0, 1e-15);
    EXPECT_NEAR (c64[5], -1.0, 1e-15);
    const float c32Divisor[] = { 3, -4, 0, 0 }, c32Dividend[] = { 1, 2, 1, 1 };
    float c32[4];
    kernels().divC32 (c32Divisor, c32Dividend, c32, 2);
    EXPECT_NEAR (c32[0], -0.2f, 1e-6f);
    EXPECT_NEAR (c32[1], 0.4f, 1e-6f);
    EXPECT_TRUE (std::isnan (c32[2]) && std::isnan (c32[3]));

    const double roots[] = { 4.0, 2.0, -1.0 };
    double rooted[3];
    // A count of two leaves out the −1, so the status is 0; with all three elements it must be
    // nonzero.
    EXPECT_EQ (kernels().sqrtF64 (roots, rooted, 2), 0);
    EXPECT_EQ (rooted[0], 2.0);
    EXPECT_EQ (rooted[1], std::sqrt (2.0));
    EXPECT_NE (kernels().sqrtF64 (roots, rooted, 3), 0);

    const float complexRoots[] = { 3, 4, 3, -4, -4, 0, -4, -0.0f, 0, 0, -3, 4 };
    const float expected[] = { 2, 1, 2, -1, 0, 2, 0, 2, 0, 0, 1, 2 };
    float principal[12];
    kernels().sqrtC32 (complexRoots, principal, 6);
    // The tolerance lets −0.0 pass for 0, so, unlike in the test of the double version, the sign
    // of a zero part is not checked.
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR (principal[i], expected[i], 1e-6f) << "float " << i;
}
} // namespace
