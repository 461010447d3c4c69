/*
 * Checks the portable real FFT on tables lent by the caller: a forward and inverse round trip,
 * reuse of the tables by a second call of the same size, and their rebuilding when the size
 * changes. The first call gets zeroed tables and fills them, so the later calls in a test depend
 * on what it left there.
 */
#include "dsp/vector/fft/PortableRealFft.h"
#include "tests/dsp/vector/support/FloatComparison.h"

#include <gtest/gtest.h>

namespace
{
using vendril::test::expectSameFloats;

/** The caller-owned tables of one transform size, as an FFT object lends them. */
struct Tables
{
    explicit Tables (int n)
        : area (static_cast<std::size_t> (realFftBitReversalInts (n)), 0),
          twiddles (static_cast<std::size_t> (realFftTwiddleFloats (n)), 0.0f)
    {
    }

    std::vector<int> area;
    std::vector<float> twiddles;
};

TEST (PortableRealFft, InverseYieldsHalfTheSizeTimesTheSamples)
{
    const std::vector<float> x { 1.0f, -2.0f, 0.5f, 3.0f, 0.0f, 1.0f, -1.0f, 2.0f };
    Tables tables (8);
    std::vector<float> a = x;
    realFft (8, 1, a.data(), tables.area.data(), tables.twiddles.data());
    realFft (8, -1, a.data(), tables.area.data(), tables.twiddles.data());
    std::vector<float> expected = x;
    // The forward and inverse pair is unscaled and multiplies by n / 2: with n = 8 the sample -2
    // comes back as -8.
    for (auto& v : expected)
        v *= 4.0f;
    expectSameFloats (a.data(), expected, 4);
}

TEST (PortableRealFft, BuildsItsTablesOnTheFirstCallOnly)
{
    const int n = 64;
    Tables tables (n);
    std::vector<float> a (n, 0.0f);
    a[3] = 1.0f;
    realFft (n, 1, a.data(), tables.area.data(), tables.twiddles.data());
    // The first integer records the size the tables were built for, as n / 4: 16 here.
    EXPECT_EQ (tables.area[0], n / 4);
    const std::vector<float> built = tables.twiddles;

    realFft (n, -1, a.data(), tables.area.data(), tables.twiddles.data());
    EXPECT_EQ (tables.twiddles, built);
    // The unused end of the table stays as it was lent.
    EXPECT_EQ (tables.twiddles.back(), 0.0f);
}

TEST (PortableRealFft, TablesOfAnotherSizeAreRebuilt)
{
    Tables tables (64);
    std::vector<float> big (64, 1.0f), small { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    realFft (64, 1, big.data(), tables.area.data(), tables.twiddles.data());
    realFft (8, 1, small.data(), tables.area.data(), tables.twiddles.data());
    // An impulse at sample 0 gives 1 in every bin. The first pair holds the real bins 0 and n / 2,
    // hence 1, 1, and then three pairs 1, 0.
    expectSameFloats (small.data(), { 1, 1, 1, 0, 1, 0, 1, 0 }, 2);
}
} // namespace
