/*
 * Exercises the vector table's reductions (extreme search with index, mean, standard deviation,
 * dot product) at each level the build provides. ExtremeWithIndex crosses a hand-written case
 * table with the levels, while Reductions compares results with closed values or with references
 * accumulated in double. The plain level and the processor levels answer differently on ties,
 * out-of-range values and degenerate counts, so such expectations are split by level. Both
 * fixtures skip in SetUp when the processor lacks the level, before a test body calls into its
 * table.
 */
#include "tests/dsp/vector/support/AtEveryLevel.h"
#include "tests/dsp/vector/support/FloatComparison.h"

#include <cmath>
#include <limits>

namespace
{
using vendril::test::notANumber;
using vendril::test::randomFloats;

//==============================================================================
struct ExtremeCase
{
    const char* name;
    std::vector<float> values;
    bool searchMaximum;
    // Plain and processor expectations are separate columns because a tie or a value beyond the
    // search's start changes the answer between them.
    float plainValue;
    int plainIndex;
    float simdValue;
    int simdIndex;
};

struct ExtremeAtLevel
{
    VectorLevelBinding level;
    ExtremeCase extreme;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ExtremeAtLevel; without it a failure would dump the parameter's bytes.
void PrintTo (const ExtremeAtLevel& c, std::ostream* os)
{
    *os << c.extreme.name;
}

class ExtremeWithIndex : public ::testing::TestWithParam<ExtremeAtLevel>
{
protected:
    void SetUp() override { VENDRIL_SKIP_LEVEL_UNLESS_SUPPORTED (GetParam().level); }
};

TEST_P (ExtremeWithIndex, FindsValueAndIndex)
{
    const auto& c = GetParam().extreme;
    const VectorOpTable& ops = *GetParam().level.ops;
    const bool plain = GetParam().level.level == VectorLevel::plain;

    // No case expects 123 as a value or an index, so an operation that leaves either output
    // unwritten fails.
    float value = 123.0f;
    int index = 123;
    const int n = static_cast<int> (c.values.size());
    if (c.searchMaximum)
        ops.maxWithIndex (c.values.data(), &value, &index, n);
    else
        ops.minWithIndex (c.values.data(), &value, &index, n);

    EXPECT_EQ (value, plain ? c.plainValue : c.simdValue);
    EXPECT_EQ (index, plain ? c.plainIndex : c.simdIndex);
}

// The minimum search has a single tie rule: minTie expects index 1, the first of the two equal
// values, in both columns.
const std::vector<ExtremeCase> extremeCases {
    // Ties: the plain maximum keeps the last index, the processor levels the first.
    { "maxTie", { 1.0f, 3.0f, 3.0f, 2.0f }, true, 3.0f, 2, 3.0f, 1 },
    { "maxAllEqual", { 5.0f, 5.0f, 5.0f }, true, 5.0f, 2, 5.0f, 0 },
    // The plain search starts at −1e37 and cannot find anything below it.
    { "maxBelowStart", { -1e38f, -2e38f }, true, -1e37f, 0, -1e38f, 0 },
    { "maxSkipsNaN", { notANumber, 2.0f, notANumber, 1.0f }, true, 2.0f, 1, 2.0f, 1 },
    { "minTie", { 2.0f, 1.0f, 1.0f, 5.0f }, false, 1.0f, 1, 1.0f, 1 },
    { "minAboveStart", { 2e37f, 3e37f }, false, 1e37f, 0, 2e37f, 0 },
};

// Builds the full cross product, so five levels and the six cases above would give 30 parameters.
std::vector<ExtremeAtLevel> extremeCasesAtEveryLevel()
{
    std::vector<ExtremeAtLevel> cases;
    for (const auto& level : builtVectorLevels())
        for (const auto& c : extremeCases)
            cases.push_back ({ level, c });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Levels, ExtremeWithIndex, ::testing::ValuesIn (extremeCasesAtEveryLevel()),
                          [] (const auto& testInfo) {
                              // The level prefix keeps names unique across the cross product, as
                              // in "sse2_maxTie"; GoogleTest accepts only letters, digits and
                              // underscores here.
                              return vendril::test::vectorLevelName (testInfo.param.level.level) + "_"
                                     + testInfo.param.extreme.name;
                          });

//==============================================================================
class Reductions : public vendril::test::AtEveryLevel
{
};

TEST_P (Reductions, EmptySearchReportsTheStart)
{
    if (! isPlain())
        GTEST_SKIP() << "the processor levels refuse an empty search";
    // Both presets differ from the expected results, which shows that the empty search writes its
    // outputs.
    float value = 0.0f;
    int index = 9;
    ops().maxWithIndex (nullptr, &value, &index, 0);
    EXPECT_EQ (value, -1e37f);
    EXPECT_EQ (index, 0);
}

TEST_P (Reductions, LargestOfRandomDataMatchesALinearSearch)
{
    const std::uint32_t seed = 4711;
    SCOPED_TRACE (::testing::Message() << "seed " << seed);
    for (const int n : { 1, 5, 33, 34, 100, 5000 })
    {
        const std::vector<float> v = randomFloats (seed + std::uint32_t (n), std::size_t (n), -1e3f, 1e3f);
        // max_element returns the first of equal maxima while the plain search keeps the last, so
        // the index check relies on the seeded data having a unique maximum.
        const auto largest = std::max_element (v.begin(), v.end());
        float value;
        int index;
        ops().maxWithIndex (v.data(), &value, &index, n);
        EXPECT_EQ (value, *largest) << n;
        EXPECT_EQ (index, largest - v.begin()) << n;

        const auto smallest = std::min_element (v.begin(), v.end());
        ops().minWithIndex (v.data(), &value, &index, n);
        EXPECT_EQ (value, *smallest) << n;
        EXPECT_EQ (index, smallest - v.begin()) << n;
    }
}

TEST_P (Reductions, MeanStandardDeviationAndDotProduct)
{
    const std::vector<float> v { 1.0f, 2.0f, 3.0f, 4.0f };
    const std::vector<float> w { 0.5f, -1.0f, 2.0f, 0.25f };
    float out = 0.0f;

    ops().mean (v.data(), &out, 4);
    EXPECT_EQ (out, 2.5f);
    ops().stdDev (v.data(), &out, 4);
    // The mean is 2.5 and the squared deviations are 2.25 + 0.25 + 0.25 + 2.25 = 5, divided by n −
    // 1 = 3.
    EXPECT_FLOAT_EQ (out, std::sqrt (5.0f / 3.0f));
    ops().dotProduct (v.data(), w.data(), &out, 4);
    // The products and their partial sums are exact in binary, so the total of 5.5 does not depend
    // on summation order and can be compared exactly.
    EXPECT_EQ (out, 0.5f - 2.0f + 6.0f + 1.0f);
}

TEST_P (Reductions, AccumulateAccuratelyOverLongVectors)
{
    const std::uint32_t seed = 99;
    SCOPED_TRACE (::testing::Message() << "seed " << seed);
    const std::vector<float> v = randomFloats (seed, 20000, 0.0f, 1.0f);
    double sum = 0.0, squares = 0.0;
    for (float x : v)
        sum += x;
    const double mean = sum / double (v.size());
    for (float x : v)
        squares += (x - mean) * (x - mean);

    float out = 0.0f;
    ops().mean (v.data(), &out, int (v.size()));
    EXPECT_NEAR (out, mean, 1e-4 * mean);
    ops().stdDev (v.data(), &out, int (v.size()));
    EXPECT_NEAR (out, std::sqrt (squares / double (v.size() - 1)), 1e-4);
    ops().dotProduct (v.data(), v.data(), &out, int (v.size()));
    double dot = 0.0;
    // Widening one factor first makes the product double, so the reference carries no float
    // rounding.
    for (float x : v)
        dot += double (x) * x;
    EXPECT_NEAR (out, dot, 1e-4 * dot);
}

TEST_P (Reductions, DegenerateCountsAtThePlainLevel)
{
    if (! isPlain())
        GTEST_SKIP() << "the processor levels refuse these counts and leave the output";
    float out = 0.0f;
    ops().mean (nullptr, &out, 0);
    EXPECT_TRUE (std::isnan (out));
    const float one = 3.0f;
    ops().stdDev (&one, &out, 1);
    EXPECT_TRUE (std::isnan (out));
}

VENDRIL_INSTANTIATE_AT_EVERY_LEVEL (Reductions);
} // namespace
