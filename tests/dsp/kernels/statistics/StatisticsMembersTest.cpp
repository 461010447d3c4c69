/*
 * Checks the complex sums and standard deviations of a kernel set against results that can be
 * worked out exactly or by hand. The sums compare three kernels with one plain loop over the same
 * random data, moved through four start offsets. The deviations use small tables, then a long
 * array of extreme values. For the AVX set the tests only confirm that certain entries are null
 * and return before anything is called through them.
 */
#include "tests/dsp/kernels/support/OtherTypeKernelsAt.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace
{
class StatisticsMembersAt : public vendril::test::OtherTypeKernelsAt
{
};

/** n complex elements of integer multiples of 2^−10 below 2^10 in magnitude: every sum here,
    in single-precision runs or in double, is exact. */
std::vector<float> exactlySummable (std::mt19937& random, std::size_t floats)
{
    std::vector<float> v (floats);
    // The cast to int comes before the subtraction, since the generator's unsigned result would
    // wrap below zero. Values run from -1000/1024 to 1000/1024.
    for (auto& x : v)
        x = float (int (random() % 2001) - 1000) / 1024.0f;
    return v;
}

TEST_P (StatisticsMembersAt, ComplexSumsKeepRealAndImaginaryPartsApartAfterEveryHead)
{
    if (isAvx())
    {
        EXPECT_EQ (kernels().sumBlockedC32, nullptr);
        EXPECT_EQ (kernels().sumC64, nullptr);
        return;
    }
    std::mt19937 random (31);
    // Float offsets 0 to 3 give alignment heads of 0 to 3 floats, odd ones ending on a real part;
    // 40 000 pairs span several single-precision runs.
    for (const int n : { 1, 2, 3, 5, 8, 13, 40, 1000, 40000 })
        for (int offset = 0; offset < 4; ++offset)
        {
            const auto floats = exactlySummable (random, std::size_t (2 * n + offset));
            long double re = 0, im = 0;
            for (int i = 0; i < n; ++i)
                re += floats[std::size_t (offset + 2 * i)], im += floats[std::size_t (offset + 2 * i + 1)];
            double blocked[2], widened[2], doubles[2];
            kernels().sumBlockedC32 (floats.data() + offset, n, blocked);
            kernels().sumDoubleC32 (floats.data() + offset, n, widened);
            // The copy starts at the offset, so the double kernel gets the same pairs but from the
            // start of its own array; the offset varies the alignment of the two float kernels
            // only.
            const std::vector<double> asDoubles (floats.begin() + offset, floats.end());
            kernels().sumC64 (asDoubles.data(), n, doubles);
            for (const double* sums : { blocked, widened, doubles })
            {
                ASSERT_EQ (sums[0], double (re)) << "n " << n << " offset " << offset;
                ASSERT_EQ (sums[1], double (im)) << "n " << n << " offset " << offset;
            }
        }
}

TEST_P (StatisticsMembersAt, DeviationsOfDoublesAndIntegers)
{
    if (isAvx())
    {
        EXPECT_EQ (kernels().stdDevF64, nullptr);
        EXPECT_EQ (kernels().stdDevI16Scaled, nullptr);
        return;
    }
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    // The divisor is n − 1: 1 and 4 lie 1.5 from their mean 2.5, the squares sum to 4.5, and √(4.5
    // / 1) = 3/√2. An infinity or NaN in the data gives 0. The tolerance scales with the expected
    // value, so rows expecting 0 must match exactly.
    const struct
    {
        std::vector<double> v;
        double expected;
    } rows[] = {
        { { 1.0, 4.0 }, 3.0 / std::sqrt (2.0) },
        { { 0.75, 0.75, 0.75, 0.75, 0.75, 0.75, 0.75 }, 0.0 },
        { { 1.0, inf, 2.0 }, 0.0 },
        { { 1.0, nan }, 0.0 },
        { { 2, 4, 4, 4, 5, 5, 7, 9 }, std::sqrt (32.0 / 7.0) },
    };
    for (const auto& row : rows)
    {
        double deviation = -1;
        kernels().stdDevF64 (row.v.data(), int (row.v.size()), &deviation);
        EXPECT_NEAR (deviation, row.expected, 1e-15 * row.expected) << "first " << row.v[0];
    }

    // 16-bit integers: 1, 2, 3, 4 deviate by √(5/3) = 1.29…; the scale factor multiplies by 2^−sf.
    const std::int16_t counts[] = { 1, 2, 3, 4 };
    // Results round to nearest and saturate: at −4, 1.291 · 16 = 20.66 gives 21; at −31 the
    // product passes the 32-bit maximum and stops there; at 2, 0.32 gives 0.
    const struct
    {
        int sf;
        std::int32_t expected;
    } scaled[] = { { 0, 1 }, { -4, 21 }, { -30, 1386194734 }, { -31, 2147483647 }, { 1, 1 }, { 2, 0 }, { 2000, 0 } };
    for (const auto& row : scaled)
    {
        std::int32_t out = -1;
        kernels().stdDevI16Scaled (counts, 4, &out, row.sf);
        EXPECT_EQ (out, row.expected) << "sf " << row.sf;
    }
    // Extremes: the sums stay exact where 32-bit sums would wrap.
    std::vector<std::int16_t> extremes (100000);
    // The mean is −0.5, so every element lies 32767.5 away from it, and the n / (n − 1) correction
    // gives the expected value below.
    for (std::size_t i = 0; i < extremes.size(); ++i)
        extremes[i] = i % 2 == 0 ? -32768 : 32767;
    std::int32_t out = -1;
    kernels().stdDevI16Scaled (extremes.data(), int (extremes.size()), &out, -8);
    EXPECT_EQ (out, std::int32_t (std::nearbyint (32767.5 * std::sqrt (100000.0 / 99999.0) * 256.0)));
    const std::vector<std::int16_t> constant (1000, -32768);
    kernels().stdDevI16Scaled (constant.data(), 1000, &out, -8);
    EXPECT_EQ (out, 0);
}

VENDRIL_INSTANTIATE_AT_EVERY_KERNEL_SET (StatisticsMembersAt);
} // namespace
