/*
 * Checks logarithm kernels for floats, doubles and scaled integers through a parameterised fixture
 * instantiated for the project's kernel sets. The tests feed arrays seeded with zeros, negatives
 * and other special values, then compare the output and the returned status. A status of 2 means
 * that a zero was the first bad element and 4 that a negative was, so element order matters in the
 * inputs. The kernels that need scratch memory share the fixture's work buffer.
 */
#include "dsp/kernels/DspStatus.h"
#include "tests/dsp/kernels/support/OtherTypeKernelsAt.h"

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
using vendril::test::bitsOf;

class LogarithmMembersAt : public vendril::test::OtherTypeKernelsAt
{
protected:
    // The 16-byte alignment also lets the integer test read this buffer back as floats.
    alignas (16) unsigned char work[8 * 1024] = {};
};

using vendril::test::bitsOf64;

TEST_P (LogarithmMembersAt, OutOfPlaceFloatsMatchTheInPlaceLogarithm)
{
    // Sets that report AVX have no out-of-place float kernel, so the null entry is checked and the
    // call skipped.
    if (isAvx())
    {
        EXPECT_EQ (kernels().lnF32OutOfPlace, nullptr);
        return;
    }
    std::mt19937 random (9);
    std::uniform_real_distribution<float> uniform (1e-3f, 1e4f);
    std::vector<float> src (700);
    for (auto& x : src)
        x = uniform (random);
    src[3] = 1.0f;
    // The zero at 300 precedes the negative at 400, so the full run reports the zero. The later
    // run from 301 meets only the negative and reports 4.
    src[300] = 0.0f;
    src[400] = -2.0f;
    // The extra last element holds 5.0f, which shows whether the kernel writes past the requested
    // length.
    std::vector<float> inPlace = src, outOfPlace (src.size() + 1, 5.0f);
    EXPECT_EQ (set().logarithm (inPlace.data(), int (src.size())), KernelStatus::logOfZero);
    EXPECT_EQ (kernels().lnF32OutOfPlace (src.data(), outOfPlace.data(), int (src.size()), work), 2) << "the zero comes first";
    for (std::size_t i = 0; i < src.size(); ++i)
        ASSERT_EQ (bitsOf (outOfPlace[i]), bitsOf (inPlace[i])) << "element " << i;
    EXPECT_EQ (outOfPlace.back(), 5.0f);
    EXPECT_EQ (kernels().lnF32OutOfPlace (src.data() + 301, outOfPlace.data(), 200, work), 4);
}

TEST_P (LogarithmMembersAt, DoublesTakeTheirSpecialResultsFromTheUpperWord)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    const double tiny = std::numeric_limits<double>::denorm_min() * 4; // upper word 0
    const double small = std::ldexp (1.0, -1040); // subnormal, upper word not 0
    const struct
    {
        std::vector<double> src;
        // Only the first special element sets the flag: -0.0 before 0.0 gives 4, as its sign bit
        // makes it count as negative.
        int flags;
    } rows[] = {
        { { 1.0, 2.0, 0.5, 1e300, small }, 0 },
        { { 3.0, 0.0, -1.0 }, 2 },
        { { 3.0, -0.0, 0.0 }, 4 },
        { { tiny, -inf }, 2 },
        { { inf, nan, -nan, 7.0 }, 4 },
    };
    for (const auto& row : rows)
    {
        const int n = int (row.src.size());
        std::vector<double> out (row.src.size());
        std::vector<float> outF (row.src.size());
        EXPECT_EQ (kernels().lnF64 (row.src.data(), out.data(), n), row.flags);
        EXPECT_EQ (kernels().lnF64F32 (row.src.data(), outF.data(), n), row.flags);
        for (int i = 0; i < n; ++i)
        {
            const double x = row.src[std::size_t (i)];
            const std::uint64_t upper = bitsOf64 (x) >> 32;
            // This test must come first, because words with the sign bit set also exceed
            // 0x7FF00000. It covers -0.0, -inf and -nan, while a positive NaN falls through to the
            // infinity branch.
            if (upper >= 0x80000000u)
            {
                EXPECT_EQ (bitsOf64 (out[std::size_t (i)]), 0xFFF8000000000000u) << x;
                EXPECT_EQ (bitsOf (outF[std::size_t (i)]), 0xFFC00000u) << x;
            }
            else if (upper == 0)
            {
                EXPECT_EQ (out[std::size_t (i)], -inf) << x;
                EXPECT_EQ (outF[std::size_t (i)], -std::numeric_limits<float>::infinity()) << x;
            }
            else if (upper >= 0x7FF00000u)
            {
                EXPECT_EQ (out[std::size_t (i)], inf) << x;
                EXPECT_EQ (outF[std::size_t (i)], std::numeric_limits<float>::infinity()) << x;
            }
            else
            {
                // The tolerance is relative, so for x = 1 it is zero and the result must be
                // exactly 0.
                EXPECT_NEAR (out[std::size_t (i)], std::log (x), 1e-15 * std::fabs (std::log (x))) << x;
                EXPECT_EQ (outF[std::size_t (i)], float (out[std::size_t (i)])) << x;
            }
        }
    }
}

TEST_P (LogarithmMembersAt, IntegerLogarithmsScaleSaturateAndFlag)
{
    float factor = 0;
    const struct
    {
        int sf;
        std::uint32_t bits;
    } factors[] = { { 0, 0x3F800000u }, { 1, 0x3F000000u }, { -3, 0x41000000u }, { 126, 0x00800000u }, { -127, 0x7F000000u } };
    for (const auto& f : factors)
    {
        kernels().scaleFactorF32 (f.sf, &factor);
        EXPECT_EQ (bitsOf (factor), f.bits) << "sf " << f.sf;
    }

    // ln 1000 = 6.9077…; times 100 and rounded, times 2^3 = 55.26 → 55.
    const std::int32_t ints[] = { 1000, 1, 0, -5, 2147483647, 3 };
    std::int32_t out[6];
    const float hundred = 100.0f;
    EXPECT_EQ (kernels().lnI32Scaled (ints, out, 6, &hundred, work), 2);
    // Zero and negative inputs both give the smallest integer. The largest input gives 21.4876 *
    // 100 = 2148.76, rounded to 2149.
    EXPECT_EQ (std::vector<std::int32_t> (out, out + 6), (std::vector<std::int32_t> { 691, 0, -2147483647 - 1, -2147483647 - 1, 2149, 110 }));
    // The kernel leaves its constants in the work buffer: the factor in the leading floats, then
    // factor * ln 2 = 69.3147.
    const float* constants = reinterpret_cast<const float*> (work);
    EXPECT_EQ (constants[0], 100.0f);
    EXPECT_EQ (constants[3], 100.0f);
    EXPECT_NEAR (constants[4], 69.3147f, 1e-4f);
    const float huge = 1e12f;
    std::int32_t limited[6];
    kernels().lnI32Scaled (ints, limited, 6, &huge, work);
    // Saturation stops at 2^31 - 128, the largest float below 2^31.
    EXPECT_EQ (limited[0], 2147483520);
    std::vector<std::int32_t> data (ints, ints + 6);
    EXPECT_EQ (kernels().lnI32ScaledInPlace (data.data(), 6, &hundred, work), 2);
    EXPECT_EQ (data, std::vector<std::int32_t> (out, out + 6));

    std::int16_t shorts[6];
    // The slice is -5, 2147483647, 3, so the negative comes first and the status is 4.
    EXPECT_EQ (kernels().lnI32I16Scaled (ints + 3, shorts, 3, -3, work), 4);
    EXPECT_EQ (std::vector<std::int16_t> (shorts, shorts + 3), (std::vector<std::int16_t> { -32768, 172, 9 }));
    // Saturation alone raises no status.
    EXPECT_EQ (kernels().lnI32I16Scaled (ints, shorts, 1, -20, work), 0);
    EXPECT_EQ (shorts[0], 32767) << "saturated";
    std::int16_t small[] = { 1000, 0, 7, -1 };
    std::int16_t smallOut[4];
    EXPECT_EQ (kernels().lnI16Scaled (small, smallOut, 4, -3, work), 2);
    EXPECT_EQ (std::vector<std::int16_t> (smallOut, smallOut + 4), (std::vector<std::int16_t> { 55, -32768, 16, -32768 }));
    EXPECT_EQ (kernels().lnI16ScaledInPlace (small, 4, -3, work), 2);
    EXPECT_EQ (std::vector<std::int16_t> (small, small + 4), std::vector<std::int16_t> (smallOut, smallOut + 4));

    // Conversion in the caller's rounding mode: ln 3 · 2 = 2.197… rounds up to 3 under FE_UPWARD.
    const std::int16_t three = 3;
    std::int16_t rounded = 0;
    std::fesetround (FE_UPWARD);
    kernels().lnI16Scaled (&three, &rounded, 1, -1, work);
    // Nearest rounding is restored before the check so that later code does not inherit the upward
    // mode.
    std::fesetround (FE_TONEAREST);
    EXPECT_EQ (rounded, 3);
}

VENDRIL_INSTANTIATE_AT_EVERY_KERNEL_SET (LogarithmMembersAt);
} // namespace
