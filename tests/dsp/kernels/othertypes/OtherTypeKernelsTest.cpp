#include "dsp/kernels/othertypes/OtherTypeKernels.h"
#include "tests/dsp/kernels/AtEveryKernelSet.h"

#include <cfenv>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

namespace
{
using vendril::test::AtEveryKernelSet;

const OtherTypeKernels& kernelsOf (const KernelSet& set)
{
    if (&set == &kernAvx::entryPoints)
        return kernAvx::otherTypeKernels;
    if (&set == &kernSse4::entryPoints)
        return kernSse4::otherTypeKernels;
    if (&set == &kernSse3::entryPoints)
        return kernSse3::otherTypeKernels;
    return kernSse2::otherTypeKernels;
}

class OtherTypeKernelsAt : public AtEveryKernelSet
{
protected:
    const OtherTypeKernels& kernels() const { return kernelsOf (set()); }
};

/** The models the kernels are checked against, written from the result rules. */
template <typename T>
T saturatedAbs (T x)
{
    return x == std::numeric_limits<T>::min() ? std::numeric_limits<T>::max() : T (std::abs (x));
}

TEST_P (OtherTypeKernelsAt, AbsoluteValuesSaturateAndClearTheSignBitAtEveryLengthAndOffset)
{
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
    alignas (16) double block[10] = { 1e16, 1, -1e16, 1, 0, 0, 0, 0, 0, 0 };
    double sum = -1;
    kernels().sumF64 (block, 8, &sum);
    EXPECT_EQ (sum, 2.0) << "(1e16 + −1e16) + (1 + 1)";
    block[1] = 42.5;
    kernels().sumF64 (block + 1, 1, &sum);
    EXPECT_EQ (sum, 42.5);

    std::vector<std::int16_t> full (70001, 32767);
    double exact = 0;
    kernels().sumI16 (full.data() + 1, &exact, 70000);
    EXPECT_EQ (exact, 70000.0 * 32767.0);

    std::vector<std::int16_t> pairs (2 * 1001 + 1);
    for (std::size_t i = 0; i < pairs.size(); ++i)
        pairs[i] = std::int16_t (i % 2 == 0 ? -32768 + int (i) : 32767 - int (i));
    double aligned[2], shifted[2];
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
    ASSERT_EQ (std::fegetround(), FE_TONEAREST);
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
        const double pair[2] = { c.v, -2.5 };
        std::int32_t out[2];
        kernels().roundScaledC64CI32 (pair, out, c.sf);
        EXPECT_EQ (out[0], c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P (Sets, OtherTypeKernelsAt, ::testing::ValuesIn (vendril::test::everyKernelSet), vendril::test::kernelSetTestName);
} // namespace

namespace
{
/** The rule in long double: min(32767, round(√(re² + im²)·2^−sf)), halves to even. */
std::int16_t magnitudeModel (int re, int im, int sf)
{
    const long double v = std::sqrt ((long double) re * re + (long double) im * im) * std::ldexp (1.0L, -sf);
    const long double rounded = std::nearbyint (v);
    return std::int16_t (rounded > 32767 ? 32767 : rounded);
}

TEST_P (OtherTypeKernelsAt, ScaledMagnitudesAreExactlyRoundedInBothLayouts)
{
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
