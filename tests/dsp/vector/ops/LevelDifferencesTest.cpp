/*
 * Records, case by case, where the processor levels behave differently from the plain level, so
 * that a change in either one fails a test. A table row holds an input, a call and the exact
 * contents expected afterwards from both kinds of level; in some rows the contents agree and the
 * status alone differs. The test copies the input, runs the call at the level under test and
 * compares status, length, values and signs. A separate test clears blocks of zeroFloats on both
 * sides of a size limit.
 */
#include "dsp/kernels/DspStatus.h"
#include "dsp/kernels/MathConstants.h"
#include "tests/dsp/vector/support/AtEveryLevel.h"
#include "tests/dsp/vector/support/FloatComparison.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace
{
using vendril::test::infinity;
using vendril::test::notANumber;
using vendril::test::sameFloat;

/** One case where the processor levels differ from the plain level: the operation runs on a
    copy of `input` (and may append results such as an index); both levels' results are exact,
    signs of zeros included. */
struct LevelDifference
{
    const char* name;
    // Copied for each run. It may also hold a second operand or the result slot behind the data,
    // so that one vector carries everything a call touches.
    std::vector<float> input;
    std::function<int (const VectorOpTable&, std::vector<float>&)> run;
    // The whole vector after the run, including inputs that must stay unchanged and results that
    // were appended.
    std::vector<float> plain;
    std::vector<float> processor;
    // The plain level has no such field because it must return ok in every row.
    int processorStatus;
};

/** Runs a search with index and appends its value and index. */
int withIndex (std::vector<float>& v, int (*VectorOpTable::*search) (const float*, float*, int*, int), const VectorOpTable& t)
{
    float value = 0.0f;
    int index = -1;
    // The search has to finish before anything is appended: push_back may move the data, and the
    // count must be that of the original input.
    const int status = (t.*search) (v.data(), &value, &index, int (v.size()));
    v.push_back (value);
    v.push_back (float (index));
    return status;
}

const std::vector<LevelDifference>& levelDifferences()
{
    // In maxHasNoFloor the plain level reports −1e37 at index 0, a value not in the input, because
    // both inputs lie below it; the processor levels find −2e37 at index 1. The divide row keeps
    // dividends in the first four floats and divisors in the last four, so it computes 1/0, −1/0,
    // 2/1 and 0/0. In the refused rows, 7 marks the result slot: the plain level overwrites it
    // with NaN, while the processor levels must leave it alone.
    static const std::vector<LevelDifference> table {
        { "maxTakesTheFirstOfEqualMaxima", { 5.0f, 5.0f, 5.0f }, [] (auto& t, auto& v) { return withIndex (v, &VectorOpTable::maxWithIndex, t); }, { 5.0f, 5.0f, 5.0f, 5.0f, 2.0f }, { 5.0f, 5.0f, 5.0f, 5.0f, 0.0f }, KernelStatus::ok },
        { "maxHasNoFloor", { -3e37f, -2e37f }, [] (auto& t, auto& v) { return withIndex (v, &VectorOpTable::maxWithIndex, t); }, { -3e37f, -2e37f, -1e37f, 0.0f }, { -3e37f, -2e37f, -2e37f, 1.0f }, KernelStatus::ok },
        { "minHasNoCeiling", { 3e37f, 2e37f }, [] (auto& t, auto& v) { return withIndex (v, &VectorOpTable::minWithIndex, t); }, { 3e37f, 2e37f, 1e37f, 0.0f }, { 3e37f, 2e37f, 2e37f, 1.0f }, KernelStatus::ok },
        { "scaleByZeroWritesPositiveZeros", { infinity, notANumber, 2.0f, -1.0f }, [] (auto& t, auto& v) { return t.scale (v.data(), 0.0f, 4); }, { notANumber, notANumber, 0.0f, -0.0f }, { 0.0f, 0.0f, 0.0f, 0.0f }, KernelStatus::ok },
        { "addScalarOfZeroLeavesNegativeZero", { -0.0f, 1.0f }, [] (auto& t, auto& v) { return t.addScalar (v.data(), 0.0f, 2); }, { 0.0f, 1.0f }, { -0.0f, 1.0f }, KernelStatus::ok },
        { "thresholdBelowReplacesNaN", { notANumber, 2.0f }, [] (auto& t, auto& v) { return t.thresholdBelow (v.data(), 1.0f, -4.0f, 2); }, { notANumber, 2.0f }, { -4.0f, 2.0f }, KernelStatus::ok },
        { "logClampedRaisesNaNToTheFloor", { notANumber, 1.0f }, [] (auto& t, auto& v) { return t.logClamped (v.data(), 0.5f, 1.0f, 2); }, { notANumber, 0.0f }, { 0.0f, 0.0f }, KernelStatus::ok },
        { "logClampedOfZeroWarns", { 0.0f, 1.0f }, [] (auto& t, auto& v) { return t.logClamped (v.data(), 1e-20f, 0.0f, 2); }, { -infinity, 0.0f }, { -infinity, 0.0f }, KernelStatus::logOfZero },
        { "divideByZeroWarns", { 1.0f, -1.0f, 2.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f }, [] (auto& t, auto& v) { return t.divide (v.data(), v.data() + 4, 4); }, { infinity, -infinity, 2.0f, notANumber, 0.0f, 0.0f, 1.0f, 0.0f }, { infinity, -infinity, 2.0f, notANumber, 0.0f, 0.0f, 1.0f, 0.0f }, KernelStatus::zeroDivisor },
        { "squareRootOfNegativeWarns", { 4.0f, -1.0f }, [] (auto& t, auto& v) { return t.squareRoot (v.data(), 2); }, { 2.0f, notANumber }, { 2.0f, notANumber }, KernelStatus::negativeSquareRoot },
        { "phaseHasNoRuleForTheImaginaryAxis", { 1.0f, 1.0f, 0.0f, -1.0f }, [] (auto& t, auto& v) {
             std::vector<float> out (2);
             const int status = t.phase (out.data(), v.data(), 2);
             // Results go to a separate vector and are appended, so the four inputs are checked
             // for changes as well. The levels differ in the last value, where the plain level
             // gives +π/2 and the processor levels −π/2.
             v.insert (v.end(), out.begin(), out.end());
             return status; }, { 1.0f, 1.0f, 0.0f, -1.0f, pi<float>, halfPi<float> }, { 1.0f, 1.0f, 0.0f, -1.0f, pi<float>, -halfPi<float> }, KernelStatus::ok },
        { "stdDevOfOneValueIsRefused", { 3.0f, 7.0f }, [] (auto& t, auto& v) { return t.stdDev (v.data(), v.data() + 1, 1); }, { 3.0f, notANumber }, { 3.0f, 7.0f }, KernelStatus::badCount },
        { "meanOfNothingIsRefused", { 7.0f }, [] (auto& t, auto& v) { return t.mean (nullptr, v.data(), 0); }, { notANumber }, { 7.0f }, KernelStatus::nullPointer },
        { "meanOfAnEmptyArrayIsRefused", { 7.0f, 1.0f }, [] (auto& t, auto& v) { return t.mean (v.data() + 1, v.data(), 0); }, { notANumber, 1.0f }, { 7.0f, 1.0f }, KernelStatus::badCount },
    };
    return table;
}

struct DifferenceCase
{
    VectorLevelBinding level;
    // Index into levelDifferences().
    std::size_t difference;
};

void PrintTo (const DifferenceCase& c, std::ostream* os)
{
    *os << levelDifferences()[c.difference].name;
}

class LevelDifferences : public ::testing::TestWithParam<DifferenceCase>
{
protected:
    void SetUp() override
    {
        VENDRIL_SKIP_LEVEL_UNLESS_SUPPORTED (GetParam().level);
    }
};

TEST_P (LevelDifferences, GiveTheLevelsOwnResultAndStatus)
{
    const LevelDifference& d = levelDifferences()[GetParam().difference];
    const bool plain = GetParam().level.level == VectorLevel::plain;
    std::vector<float> v = d.input;
    const int status = d.run (*GetParam().level.ops, v);

    EXPECT_EQ (status, plain ? KernelStatus::ok : d.processorStatus);
    const std::vector<float>& expected = plain ? d.plain : d.processor;
    // Must stop the test on a mismatch, since the loop indexes both vectors by the same i.
    ASSERT_EQ (v.size(), expected.size());
    for (std::size_t i = 0; i < v.size(); ++i)
    {
        EXPECT_TRUE (sameFloat (v[i], expected[i])) << "element " << i;
        // Zeros of either sign compare equal, so the sign is checked separately; the sign of a NaN
        // is left open.
        if (! std::isnan (expected[i]))
        {
            EXPECT_EQ (std::signbit (v[i]), std::signbit (expected[i])) << "element " << i;
        }
    }
}

std::vector<DifferenceCase> everyLevelAndDifference()
{
    // Unlike a comparison against a reference, this includes the plain level, which has expected
    // results of its own in every row.
    std::vector<DifferenceCase> cases;
    for (const auto& level : builtVectorLevels())
        for (std::size_t d = 0; d < levelDifferences().size(); ++d)
            cases.push_back ({ level, d });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Levels, LevelDifferences, ::testing::ValuesIn (everyLevelAndDifference()),
                          [] (const auto& testInfo) {
                              return vendril::test::vectorLevelName (testInfo.param.level.level) + "_"
                                     + levelDifferences()[testInfo.param.difference].name;
                          });

//==============================================================================
class LargeZeroFill : public vendril::test::AtEveryLevel
{
};

TEST_P (LargeZeroFill, ClearsExactlyTheBlockAroundTheStreamingThreshold)
{
    // 524,288 floats are exactly 2 MB, the most the AVX level clears with ordinary stores.
    for (const int n : { 524288, 524289 })
    {
        // One float of 1 on either side of the cleared range shows a write that runs past an end.
        // Starting at the second float also keeps the block off the start of the allocation.
        std::vector<float> v (std::size_t (n) + 2, 1.0f);
        ASSERT_EQ (ops().zeroFloats (v.data() + 1, n), 0) << n;
        EXPECT_EQ (v.front(), 1.0f);
        EXPECT_EQ (v.back(), 1.0f);
        // Counting the zeros proves that no float inside was missed: the count must equal n
        // exactly.
        EXPECT_EQ (std::count (v.begin() + 1, v.end() - 1, 0.0f), n);
    }
}

VENDRIL_INSTANTIATE_AT_EVERY_LEVEL (LargeZeroFill);
} // namespace
