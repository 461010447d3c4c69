/*
 * Runs the element-wise entries of a VectorOpTable and compares the floats they leave in dst with
 * values computed one element at a time. A row of the operation table pairs a call on whole arrays
 * with a scalar model, and the Elementwise tests run once per pair of level and row, on disjoint,
 * identical and partly overlapping arrays and on a count of zero. The expected values have to be
 * computed before the call, because an operation overwrites its first input. ElementwiseEdges
 * covers what random data would miss: NaN, infinities, signed zeros, ties and values equal to a
 * threshold.
 */
#include "tests/dsp/vector/support/AtEveryLevel.h"
#include "tests/dsp/vector/support/FloatComparison.h"

#include <cmath>
#include <functional>
#include <limits>

namespace
{
using vendril::test::expectSameFloats;
using vendril::test::infinity;
using vendril::test::notANumber;
using vendril::test::randomFloats;

/** One element-wise operation: how to call it on (dst, src, n), the value it must give for one
    element, and how close the plain level and the processor levels must come to that value (the
    processor levels' divide and square root start from estimates, their e^x and ln are kernel
    polynomials). */
struct ElementwiseOp
{
    // Becomes the end of a googletest name, so it must be unique in the table and hold just
    // letters, digits and underscores.
    const char* name;
    // Rows for one-array operations ignore src and fix their scalar arguments inside the lambda;
    // the model must repeat the same constants.
    std::function<int (const VectorOpTable&, float* dst, const float* src, int n)> call;
    // Takes the value dst held before the call, not the result.
    std::function<float (float dst, float src)> model;
    int ulps;
    int processorUlps;
};

// The table is built on the first call, so test registration can use it whatever the order of
// static initialisation. Cases refer to rows by index.
const std::vector<ElementwiseOp>& elementwiseOps()
{
    // The multiplyAddSquares row passes src as both factors to fit the two-array signature: dst 1
    // and src 2 give 2 · 2 + 1 = 5. The logClamped row uses different values for threshold and
    // floor, so mixing them up would show: 0.3 is below 0.5 and gives ln 0.25, while 0.5 itself is
    // kept and gives ln 0.5.
    static const std::vector<ElementwiseOp> table {
        { "add", [] (auto& t, float* d, const float* s, int n) { return t.add (d, s, n); },
          [] (float d, float s) { return s + d; }, 0, 0 },
        { "subtract", [] (auto& t, float* d, const float* s, int n) { return t.subtract (d, s, n); },
          [] (float d, float s) { return d - s; }, 0, 0 },
        { "multiply", [] (auto& t, float* d, const float* s, int n) { return t.multiply (d, s, n); },
          [] (float d, float s) { return s * d; }, 0, 0 },
        { "divide", [] (auto& t, float* d, const float* s, int n) { return t.divide (d, s, n); },
          [] (float d, float s) { return d / s; }, 0, 2 },
        { "maxElementwise", [] (auto& t, float* d, const float* s, int n) { return t.maxElementwise (d, s, n); },
          [] (float d, float s) { return d > s ? d : s; }, 0, 0 },
        { "multiplyAddSquares", [] (auto& t, float* d, const float* s, int n) { return t.multiplyAdd (d, s, s, n); },
          [] (float d, float s) { return s * s + d; }, 0, 0 },
        { "addScalar", [] (auto& t, float* d, const float*, int n) { return t.addScalar (d, 0.75f, n); },
          [] (float d, float) { return 0.75f + d; }, 0, 0 },
        { "scale", [] (auto& t, float* d, const float*, int n) { return t.scale (d, -1.5f, n); },
          [] (float d, float) { return -1.5f * d; }, 0, 0 },
        { "absolute", [] (auto& t, float* d, const float*, int n) { return t.absolute (d, n); },
          [] (float d, float) { return std::fabs (d); }, 0, 0 },
        { "squareRoot", [] (auto& t, float* d, const float*, int n) { return t.squareRoot (d, n); },
          [] (float d, float) { return std::sqrt (d); }, 0, 4 },
        { "exponential", [] (auto& t, float* d, const float*, int n) { return t.exponential (d, n); },
          [] (float d, float) { return std::exp (d); }, 2, 6 },
        { "logClamped", [] (auto& t, float* d, const float*, int n) { return t.logClamped (d, 0.5f, 0.25f, n); },
          [] (float d, float) { return std::log (d < 0.5f ? 0.25f : d); }, 2, 4 },
        { "thresholdBelow", [] (auto& t, float* d, const float*, int n) { return t.thresholdBelow (d, 0.5f, -9.0f, n); },
          [] (float d, float) { return d < 0.5f ? -9.0f : d; }, 0, 0 },
        { "thresholdAbove", [] (auto& t, float* d, const float*, int n) { return t.thresholdAbove (d, 0.5f, 9.0f, n); },
          [] (float d, float) { return d > 0.5f ? 9.0f : d; }, 0, 0 },
    };
    return table;
}

struct ElementwiseCase
{
    VectorLevelBinding level;
    // Index into elementwiseOps().
    std::size_t op;
};

// googletest finds this by argument-dependent lookup and prints the operation's name in place of
// the raw bytes of the case.
void PrintTo (const ElementwiseCase& c, std::ostream* os)
{
    *os << elementwiseOps()[c.op].name;
}

class Elementwise : public ::testing::TestWithParam<ElementwiseCase>
{
protected:
    void SetUp() override
    {
        // Checked in SetUp because googletest does not run the body of a test that SetUp has
        // skipped.
        VENDRIL_SKIP_LEVEL_UNLESS_SUPPORTED (GetParam().level);
    }
    const VectorOpTable& ops() const { return *GetParam().level.ops; }
    const ElementwiseOp& op() const { return elementwiseOps()[GetParam().op]; }
    bool isPlain() const { return GetParam().level.level == VectorLevel::plain; }
    int ulps() const { return isPlain() ? op().ulps : op().processorUlps; }

    // Odd lengths that leave a tail after the 8-wide steps, on arrays one float past alignment.
    static constexpr int lengths[] = { 1, 7, 8, 37, 1000 };
    // A fixed seed makes a failure repeatable; the tests add small offsets to it to draw different
    // arrays.
    static constexpr std::uint32_t seed = 808;
};

TEST_P (Elementwise, MatchesTheElementModelOnDisjointArrays)
{
    SCOPED_TRACE (::testing::Message() << "seed " << seed);
    for (const int n : lengths)
    {
        SCOPED_TRACE (n);
        // The ranges suit every row: dst lies on both sides of the 0.5 thresholds and is not
        // negative, which keeps squareRoot away from NaN, and src starts at 0.1, which keeps
        // divide away from zero divisors. The extra float makes room for starting at data() + 1.
        std::vector<float> dst = randomFloats (seed, std::size_t (n) + 1, 0.0f, 3.0f);
        const std::vector<float> src = randomFloats (seed + 1, std::size_t (n) + 1, 0.1f, 4.0f);

        std::vector<float> expected (static_cast<std::size_t> (n));
        for (int i = 0; i < n; ++i)
            expected[std::size_t (i)] = op().model (dst[std::size_t (i) + 1], src[std::size_t (i) + 1]);

        op().call (ops(), dst.data() + 1, src.data() + 1, n);
        expectSameFloats (dst.data() + 1, expected, ulps());
    }
}

// The reference is the same level's result on separate arrays, not the model. Two results that
// each lie within the bound of the true value can be twice the bound apart, so squareRoot on a
// processor level is allowed 2 · 4 = 8 ulps here.
TEST_P (Elementwise, GivesTheSameResultsInPlace)
{
    for (const int n : lengths)
    {
        SCOPED_TRACE (n);
        const std::vector<float> original = randomFloats (seed + 2, std::size_t (n), 0.1f, 3.0f);
        std::vector<float> disjoint = original;
        const std::vector<float> copy = original;
        op().call (ops(), disjoint.data(), copy.data(), n);

        std::vector<float> inPlace = original;
        op().call (ops(), inPlace.data(), inPlace.data(), n);
        // Estimates may differ by the kernels' alignment heads, never by more than their bound.
        expectSameFloats (inPlace.data(), disjoint, 2 * ulps());
    }
}

TEST_P (Elementwise, PartlyOverlappingArraysRunInIndexOrder)
{
    if (! isPlain())
        GTEST_SKIP() << "the processor levels read a whole block before writing it";
    // src one element behind dst: element i reads the result just written for element i − 1.
    std::vector<float> buffer = randomFloats (seed + 3, 41, 0.1f, 1.0f);
    // Updated front to back in place, so expected[i - 1] is already a result when element i reads
    // it. With add, { 1, 2, 3 } becomes { 1, 3, 6 }: 2 + 1 = 3, then 3 + 3 = 6.
    std::vector<float> expected = buffer;
    for (std::size_t i = 1; i < expected.size(); ++i)
        expected[i] = op().model (expected[i], expected[i - 1]);

    op().call (ops(), buffer.data() + 1, buffer.data(), 40);
    // The per-element bound is enough although results feed later elements: the rows with a
    // nonzero plain bound, exponential and logClamped, ignore src, so no error is carried along.
    expectSameFloats (buffer.data() + 1, std::vector<float> (expected.begin() + 1, expected.end()), ulps());
}

// Both pointers are valid, so the count alone is on trial. The returned status is not compared.
TEST_P (Elementwise, ZeroCountChangesNothing)
{
    float value = 1.25f;
    const float other = 2.0f;
    op().call (ops(), &value, &other, 0);
    EXPECT_EQ (value, 1.25f);
}

std::vector<ElementwiseCase> everyLevelAndOp()
{
    std::vector<ElementwiseCase> cases;
    for (const auto& level : builtVectorLevels())
        for (std::size_t op = 0; op < elementwiseOps().size(); ++op)
            cases.push_back ({ level, op });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Levels, Elementwise, ::testing::ValuesIn (everyLevelAndOp()),
                          [] (const auto& testInfo) {
                              return vendril::test::vectorLevelName (testInfo.param.level.level) + "_"
                                     + elementwiseOps()[testInfo.param.op].name;
                          });

//==============================================================================
/** Edge values with their exact results, per operation. */
class ElementwiseEdges : public vendril::test::AtEveryLevel
{
};

TEST_P (ElementwiseEdges, IeeeSpecialValues)
{
    // ∞ + (−∞) is NaN, and both −1 + 1 and 0 + (−0) give zero.
    std::vector<float> v { 1.0f, infinity, -1.0f, 0.0f };
    const std::vector<float> addend { 2.0f, -infinity, 1.0f, -0.0f };
    ops().add (v.data(), addend.data(), 4);
    expectSameFloats (v.data(), { 3.0f, notANumber, 0.0f, 0.0f });

    v = { 1.0f, -1.0f, 0.0f };
    const std::vector<float> zeros (3, 0.0f);
    ops().divide (v.data(), zeros.data(), 3);
    expectSameFloats (v.data(), { infinity, -infinity, notANumber });

    v = { 4.0f, -1.0f, 0.0f };
    ops().squareRoot (v.data(), 3);
    expectSameFloats (v.data(), { 2.0f, notANumber, 0.0f });

    // e^100 is about 2.7e43, above the largest float of about 3.4e38, so it becomes infinity.
    // e^−200 lies below the smallest subnormal float and becomes 0.
    v = { 0.0f, 100.0f, -200.0f };
    ops().exponential (v.data(), 3);
    // The processor levels' polynomial is within 5 ulp even at 0.
    expectSameFloats (v.data(), { 1.0f, infinity, 0.0f }, isPlain() ? 0 : 5);
}

TEST_P (ElementwiseEdges, MaxElementwiseTiesAndNaN)
{
    // At the plain level NaN > 5 and 2 > NaN are both false, so src is taken: 5 for the second
    // element, NaN for the third. The fourth pair, 0 and −0, is a tie that shows in the sign
    // alone.
    std::vector<float> dst { 1.0f, notANumber, 2.0f, 0.0f, 3.0f };
    const std::vector<float> src { 1.0f, 5.0f, notANumber, -0.0f, 1.0f };
    ops().maxElementwise (dst.data(), src.data(), 5);
    // The plain level lets src win ties and NaN comparisons; the processor levels keep dst.
    if (isPlain())
        expectSameFloats (dst.data(), { 1.0f, 5.0f, notANumber, -0.0f, 3.0f });
    else
        expectSameFloats (dst.data(), { 1.0f, notANumber, 2.0f, 0.0f, 3.0f });
    // The two zeros compare equal as floats, so the sign bit has to be read to tell which array
    // won.
    EXPECT_EQ (std::signbit (dst[3]), isPlain());
}

TEST_P (ElementwiseEdges, AbsoluteClearsOnlyTheSignBit)
{
    // A NaN with its sign bit set and a recognisable payload. Clearing the top bit turns
    // 0xFFC00123 into 0x7FC00123; a kernel that rebuilt the NaN would lose the low digits.
    std::uint32_t payloadBits = 0xFFC00123u;
    float negativeNaN;
    std::memcpy (&negativeNaN, &payloadBits, 4);
    std::vector<float> v { -0.0f, -3.0f, negativeNaN, -infinity };
    ops().absolute (v.data(), 4);

    EXPECT_FALSE (std::signbit (v[0]));
    EXPECT_EQ (v[1], 3.0f);
    std::uint32_t bits;
    std::memcpy (&bits, &v[2], 4);
    EXPECT_EQ (bits, 0x7FC00123u);
    EXPECT_EQ (v[3], infinity);
}

TEST_P (ElementwiseEdges, ThresholdsAreStrict)
{
    // The second element equals the threshold and must survive both calls, which fixes the
    // comparisons as < and > rather than <= and >=.
    std::vector<float> v { 0.5f, 1.0f, notANumber, 2.0f };
    ops().thresholdBelow (v.data(), 1.0f, 9.0f, 4);
    // Only the plain level's thresholdBelow leaves a NaN; the processor levels replace it.
    expectSameFloats (v.data(), { 9.0f, 1.0f, isPlain() ? notANumber : 9.0f, 2.0f });

    // NaN > 1 is false, so here the NaN stays at every level.
    v = { 0.5f, 1.0f, notANumber, 2.0f };
    ops().thresholdAbove (v.data(), 1.0f, 9.0f, 4);
    expectSameFloats (v.data(), { 0.5f, 1.0f, notANumber, 9.0f });
}

TEST_P (ElementwiseEdges, LogClampedRaisesSmallValuesToTheFloor)
{
    std::vector<float> v { 0.0f, 1.0f };
    ops().logClamped (v.data(), 1e-10f, 1e-10f, 2);
    expectSameFloats (v.data(), { std::log (1e-10f), 0.0f }, 2);

    // With a threshold of −5 neither value is clamped, so the logarithm itself sees 0 and −1 and
    // must give −∞ and NaN.
    v = { 0.0f, -1.0f };
    ops().logClamped (v.data(), -5.0f, 0.0f, 2);
    expectSameFloats (v.data(), { -infinity, notANumber });
}

TEST_P (ElementwiseEdges, ScaleByZeroAndOne)
{
    std::vector<float> v { infinity, notANumber, 2.0f };
    ops().scale (v.data(), 0.0f, 3);
    // The plain level multiplies (∞ · 0 is NaN); the processor levels zero-fill.
    if (isPlain())
        expectSameFloats (v.data(), { notANumber, notANumber, 0.0f });
    else
        expectSameFloats (v.data(), { 0.0f, 0.0f, 0.0f });

    // A factor of one must keep the sign of −0 and the NaN, whether the level multiplies or
    // returns early.
    v = { -0.0f, notANumber, 2.0f };
    ops().scale (v.data(), 1.0f, 3);
    expectSameFloats (v.data(), { -0.0f, notANumber, 2.0f });
    EXPECT_TRUE (std::signbit (v[0]));
}

TEST_P (ElementwiseEdges, ZeroFloatsClearsExactlyN)
{
    // Clearing two floats from the second one on leaves 1 and 4 as witnesses on either side.
    std::vector<float> v { 1.0f, 2.0f, 3.0f, 4.0f };
    ops().zeroFloats (v.data() + 1, 2);
    expectSameFloats (v.data(), { 1.0f, 0.0f, 0.0f, 4.0f });
    ops().zeroFloats (v.data(), 0);
    EXPECT_EQ (v[0], 1.0f);
}

VENDRIL_INSTANTIATE_AT_EVERY_LEVEL (ElementwiseEdges);
} // namespace
