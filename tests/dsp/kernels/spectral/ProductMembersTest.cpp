/*
 * Checks the out-of-place complex product and the family of dot products, each against a sum
 * computed in plain C++. The table dotCases gives every dot member one common signature: callDot
 * and callDotFactor convert int operands to the member's element types, call it through a member
 * pointer and return a complex long double. One loop can then compare all of them with the same
 * exact sum. The dot members are called only where holdsSse3Members() is true, and a second dot
 * test covers extreme inputs, limits and rounding.
 */
#include "tests/dsp/kernels/support/OtherTypeKernelsAt.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace
{
using K = OtherTypeKernels;
using vendril::test::bitsOf;

class ProductMembersAt : public vendril::test::OtherTypeKernelsAt
{
protected:
    // Identifies the set by the address of its entry table, not by a processor feature. The dot
    // tests must ask this before any call, because the sets it turns down are expected to hold
    // null members.
    bool holdsSse3Members() const { return &set() == &kernSse3::entryPoints || &set() == &kernSse2::entryPoints; }
};

TEST_P (ProductMembersAt, OutOfPlaceComplexProductRoundsEachProductBeforeItsSum)
{
    std::mt19937 random (12);
    std::uniform_real_distribution<float> uniform (-10.0f, 10.0f);
    // One offset moves a by whole pairs (8 bytes) and dst by single floats (4 bytes) while b stays
    // put, so the operands meet at different relative alignments. Counts 1 to 19 bring in the
    // leftover pairs after any vector steps.
    for (int offset = 0; offset < 4; ++offset)
        for (int m = 1; m <= 19; ++m)
        {
            // dst has at least four spare floats, so the guard read at offset + 2m lies inside the
            // vector even at offset 0.
            std::vector<float> a (std::size_t (2 * (m + offset))), b (a.size()), dst (a.size() + 4, -3.0f);
            for (std::size_t i = 0; i < a.size(); ++i)
                a[i] = uniform (random), b[i] = uniform (random);
            kernels().mulC32OutOfPlace (a.data() + 2 * offset, b.data(), dst.data() + offset, m);
            for (int k = 0; k < m; ++k)
            {
                const float ar = a[std::size_t (2 * (offset + k))], ai = a[std::size_t (2 * (offset + k) + 1)];
                const float br = b[std::size_t (2 * k)], bi = b[std::size_t (2 * k + 1)];
                // All four products are rounded to float before they are combined. A fused
                // multiply-add in the member would skip one of those roundings and could differ in
                // the last bit, which the bit comparison would catch.
                const float re = ar * br, reCross = ai * bi, im = ai * br, imCross = ar * bi;
                ASSERT_EQ (bitsOf (dst[std::size_t (offset + 2 * k)]), bitsOf (re - reCross)) << "offset " << offset << " pair " << k;
                ASSERT_EQ (bitsOf (dst[std::size_t (offset + 2 * k + 1)]), bitsOf (im + imCross)) << "offset " << offset << " pair " << k;
            }
            for (int i = 0; i < offset; ++i)
                ASSERT_EQ (dst[std::size_t (i)], -3.0f);
            ASSERT_EQ (dst[std::size_t (offset + 2 * m)], -3.0f);
        }

    // The destination may be either operand: (1 + 2i)(3 + 4i) = −5 + 10i.
    float x[2] = { 1, 2 }, y[2] = { 3, 4 };
    kernels().mulC32OutOfPlace (x, y, x, 1);
    EXPECT_EQ (x[0], -5.0f);
    EXPECT_EQ (x[1], 10.0f);
    // Here x already holds the first result: (−5 + 10i)(3 + 4i) = −15 − 40 + (−20 + 30)i = −55 +
    // 10i. An implementation that stored the real part before reading both inputs would get the
    // imaginary part wrong.
    kernels().mulC32OutOfPlace (x, y, y, 1);
    EXPECT_EQ (y[0], -55.0f);
    EXPECT_EQ (y[1], 10.0f);
}

/** One dot-product member on integer-valued operands, whose sums every result type holds
    exactly: the result against the complex long-double sum. */
struct DotCase
{
    const char* name;
    // Tell the test whether an operand needs n or 2n ints, and whether to read it as reals or as
    // pairs.
    bool complexA, complexB;
    /** Calls the member on a and b (as many elements as the member reads) and returns (re, im). */
    std::complex<long double> (*run) (const K&, const std::vector<int>& a, const std::vector<int>& b, int n);
};

// Converts element by element; the test values are small enough that no element type used here
// changes them.
template <typename T>
std::vector<T> as (const std::vector<int>& v)
{
    return std::vector<T> (v.begin(), v.end());
}

/** Calls the member `field` on a and b converted to A and B; Out is its result type, `parts` 1
    for a real result and 2 for a complex one. */
template <typename A, typename B, typename Out, int parts, auto field>
std::complex<long double> callDot (const K& k, const std::vector<int>& a, const std::vector<int>& b, int n)
{
    // The vectors made by as() are temporaries that live until the end of the full call
    // expression, so the pointers passed to the member stay valid while it runs.
    Out out[2] = {};
    (k.*field) (as<A> (a).data(), as<B> (b).data(), n, out);
    // A real result gets an imaginary part of 0, which is also what the exact sum of two real
    // operands has.
    return parts == 2 ? std::complex<long double> ((long double) out[0], (long double) out[1]) : std::complex<long double> ((long double) out[0]);
}

/** The same for the members that scale their sums, with a factor of 1. */
template <typename A, int parts, auto field>
std::complex<long double> callDotFactor (const K& k, const std::vector<int>& a, const std::vector<int>& b, int n)
{
    // The member takes its factor by address; 1.0 leaves the sum as it is, so the result can be
    // compared exactly.
    const double one = 1.0;
    std::int32_t out[2] = {};
    (k.*field) (as<A> (a).data(), as<std::int32_t> (b).data(), n, out, &one);
    return parts == 2 ? std::complex<long double> (out[0], out[1]) : std::complex<long double> (out[0]);
}

using I16 = std::int16_t;
using I32 = std::int32_t;
using I64 = std::int64_t;

// The flags must agree with the operand layout the member reads, since the test sizes its arrays
// by them: a wrong flag would make the member read past the end. Parts is 2 as soon as either
// operand is complex.
const DotCase dotCases[] = {
    { "F32ToF64", false, false, callDot<float, float, double, 1, &K::dotF32ToF64> },
    { "F32C32ToC64", false, true, callDot<float, float, double, 2, &K::dotF32C32ToC64> },
    { "C32ToC64", true, true, callDot<float, float, double, 2, &K::dotC32ToC64> },
    { "F32C32", false, true, callDot<float, float, float, 2, &K::dotF32C32> },
    { "C32", true, true, callDot<float, float, float, 2, &K::dotC32> },
    { "F64", false, false, callDot<double, double, double, 1, &K::dotF64> },
    { "F64C64", false, true, callDot<double, double, double, 2, &K::dotF64C64> },
    { "C64", true, true, callDot<double, double, double, 2, &K::dotC64> },
    { "I32Factor", false, false, callDotFactor<I32, 1, &K::dotI32Factor> },
    { "I32CI32Factor", false, true, callDotFactor<I32, 2, &K::dotI32CI32Factor> },
    { "CI32Factor", true, true, callDotFactor<I32, 2, &K::dotCI32Factor> },
    { "I16I32Factor", false, false, callDotFactor<I16, 1, &K::dotI16I32Factor> },
    { "I16ToI64", false, false, callDot<I16, I16, I64, 1, &K::dotI16ToI64> },
    { "I16ToI64Unaligned", false, false, callDot<I16, I16, I64, 1, &K::dotI16ToI64Unaligned> },
    { "I16CI16ToCI64", false, true, callDot<I16, I16, I64, 2, &K::dotI16CI16ToCI64> },
    { "CI16ToCI64", true, true, callDot<I16, I16, I64, 2, &K::dotCI16ToCI64> },
};

TEST_P (ProductMembersAt, DotProductsOfEveryTypeGiveTheExactSum)
{
    // The table's members may be null in these sets, so the return has to come before the loop
    // that calls them.
    if (! holdsSse3Members())
    {
        EXPECT_EQ (kernels().dotF32ToF64, nullptr);
        EXPECT_EQ (kernels().dotCI16ToCI64, nullptr);
        return;
    }
    std::mt19937 random (40);
    // Elements lie in −8 to 8, so a complex term adds at most 128 to either part and 70 of them at
    // most 8960. Float and 32-bit results hold that exactly in any order of summation, which is
    // why the comparison needs no tolerance.
    for (const auto& c : dotCases)
        for (int n = 1; n <= 70; ++n)
        {
            std::vector<int> a (std::size_t (c.complexA ? 2 * n : n)), b (std::size_t (c.complexB ? 2 * n : n));
            for (auto& v : a)
                v = int (random() % 17) - 8;
            for (auto& v : b)
                v = int (random() % 17) - 8;
            std::complex<long double> exact;
            for (int i = 0; i < n; ++i)
            {
                const std::complex<long double> x = c.complexA ? std::complex<long double> (a[std::size_t (2 * i)], a[std::size_t (2 * i + 1)])
                                                               : std::complex<long double> (a[std::size_t (i)]);
                const std::complex<long double> y = c.complexB ? std::complex<long double> (b[std::size_t (2 * i)], b[std::size_t (2 * i + 1)])
                                                               : std::complex<long double> (b[std::size_t (i)]);
                exact += x * y;
            }
            ASSERT_EQ (c.run (kernels(), a, b, n), exact) << c.name << " n " << n;
        }
}

TEST_P (ProductMembersAt, IntegerDotProductsHoldTheExtremesAndLimitTheScaledSums)
{
    if (! holdsSse3Members())
        return;
    // 70 000 products (−32768)·(−32768) fit no 32-bit partial sum of a pair; the 64-bit sum is exact.
    const std::vector<std::int16_t> lowest (140000, -32768);
    std::int64_t sum = 0, pair[2] = {};
    // Starting one element in puts a two bytes away from b's alignment; both I16ToI64 members get
    // the same addresses and must agree.
    kernels().dotI16ToI64 (lowest.data() + 1, lowest.data(), 70000, &sum);
    EXPECT_EQ (sum, std::int64_t (70000) << 30);
    kernels().dotI16ToI64Unaligned (lowest.data() + 1, lowest.data(), 70000, &sum);
    EXPECT_EQ (sum, std::int64_t (70000) << 30);
    // The 140000 shorts are 70000 complex numbers here. Each square (−32768 − 32768i)² has real
    // part 2^30 − 2^30 = 0 and imaginary part 2 · 2^30.
    kernels().dotCI16ToCI64 (lowest.data(), lowest.data(), 70000, pair);
    EXPECT_EQ (pair[0], 0);
    EXPECT_EQ (pair[1], std::int64_t (140000) << 30);

    // The scaled sums: limited above and below, a NaN to the lower limit, halves to even.
    const std::int32_t a[] = { 3, 5 }, b[] = { 1, 1 };
    // Every call below sums to 8 before scaling: 8 · 0.3125 = 2.5 goes to 2, 8 · 0.4375 = 3.5 goes
    // to 4, and ±8e9 passes the 32-bit limits.
    const struct
    {
        double factor;
        std::int32_t expected;
    } rows[] = {
        { 0.3125, 2 },
        { 0.4375, 4 },
        { 1e9, 2147483647 },
        { -1e9, std::numeric_limits<std::int32_t>::min() },
        { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<std::int32_t>::min() },
    };
    for (const auto& row : rows)
    {
        std::int32_t out = 0, outs[2] = {};
        kernels().dotI32Factor (a, b, 2, &out, &row.factor);
        EXPECT_EQ (out, row.expected) << "factor " << row.factor;
        // 8 · (1 + 1i) puts the sum 8 in both parts, so scaling and limiting are checked for each.
        const std::int32_t eight[] = { 8 }, ones[] = { 1, 1 };
        kernels().dotI32CI32Factor (eight, ones, 1, outs, &row.factor);
        EXPECT_EQ (outs[0], row.expected) << "factor " << row.factor;
        EXPECT_EQ (outs[1], row.expected) << "factor " << row.factor;
        const std::int16_t shortA[] = { 3, 5 };
        kernels().dotI16I32Factor (shortA, b, 2, &out, &row.factor);
        EXPECT_EQ (out, row.expected) << "factor " << row.factor;
        // Only the real sum is 8; the imaginary sum is 0, so outs[1] isn't compared with the row.
        const std::int32_t complexA[] = { 8, 0 }, complexB[] = { 1, 0 };
        kernels().dotCI32Factor (complexA, complexB, 1, outs, &row.factor);
        EXPECT_EQ (outs[0], row.expected) << "factor " << row.factor;
    }
}

VENDRIL_INSTANTIATE_AT_EVERY_KERNEL_SET (ProductMembersAt);
} // namespace
