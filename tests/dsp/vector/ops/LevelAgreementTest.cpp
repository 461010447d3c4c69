/*
 * Compares the processor levels with the plain level on random data, over many lengths and
 * alignments. Element-wise, complex and search operations are rows of one table: the plain level
 * computes the expected block, then the level under test runs on guarded copies of the same
 * inputs, and status, inputs and results are checked. Operations that allow it run again with one
 * block serving as every array. Mean, standard deviation and dot product have a table and a test
 * of their own, because their rounding depends on the order of summation and needs a bound that
 * grows with the count.
 */
#include "dsp/kernels/DspStatus.h"
#include "tests/dsp/vector/support/AtEveryLevel.h"
#include "tests/dsp/vector/support/FloatComparison.h"

#include "dsp/vector/ops/PortableVectorOpTable.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace
{
using vendril::test::randomFloats;
using vendril::test::sameBits;
using vendril::test::sameFloat;

/** One operation as the sweep drives it: up to two const inputs a and b of inputLength(n) floats
    and one output block of outputLength(n) floats (which the operation may also read), how close
    a processor level must come to the plain level's result, and whether it may run with every
    array being the output block. */
struct SweepOp
{
    const char* name;
    // 2 for the operations on complex numbers, so n = 5 means 10 floats.
    int inputFactor; // input floats per count
    int outputFactor; // output floats per count (0: a fixed two-float result)
    // The output block needs sensible starting values too, since operations such as add read it.
    // Divide starts at 0.1 to keep its divisors away from zero.
    float low, high; // the inputs' and the output block's starting values
    int ulps;
    // 0 switches this test off, leaving the ulp bound alone.
    float absoluteTolerance; // for results near zero (ln near 1, angles, sine and cosine)
    // False for the two searches, whose result is not an array, and for sinCos, which writes two
    // blocks of n floats from one.
    bool runsInPlace;
    std::function<int (const VectorOpTable&, float* out, const float* a, const float* b, int n)> call;

    std::size_t inputLength (int n) const { return std::size_t (inputFactor * n); }
    // An output factor of 0 stands for the two floats of a search, whatever n is.
    std::size_t outputLength (int n) const { return outputFactor == 0 ? 2 : std::size_t (outputFactor * n); }
};

/** Stores the index of an extreme as a float beside its value. */
int storeExtreme (int status, float* out, int index)
{
    out[1] = float (index);
    return status;
}

const std::vector<SweepOp>& sweepOps()
{
    // clang-format off
    static const std::vector<SweepOp> table {
        { "zeroFloats", 1, 1, -3, 3, 0, 0, true, [] (auto& t, float* o, const float*, const float*, int n) { return t.zeroFloats (o, n); } },
        { "maxWithIndex", 1, 0, -3, 3, 0, 0, false, [] (auto& t, float* o, const float* a, const float*, int n) { int i = -1; return storeExtreme (t.maxWithIndex (a, o, &i, n), o, i); } },
        { "minWithIndex", 1, 0, -3, 3, 0, 0, false, [] (auto& t, float* o, const float* a, const float*, int n) { int i = -1; return storeExtreme (t.minWithIndex (a, o, &i, n), o, i); } },
        { "maxElementwise", 1, 1, -3, 3, 0, 0, true, [] (auto& t, float* o, const float* a, const float*, int n) { return t.maxElementwise (o, a, n); } },
        { "add", 1, 1, -3, 3, 0, 0, true, [] (auto& t, float* o, const float* a, const float*, int n) { return t.add (o, a, n); } },
        { "addScalar", 1, 1, -3, 3, 0, 0, true, [] (auto& t, float* o, const float*, const float*, int n) { return t.addScalar (o, 0.75f, n); } },
        { "subtract", 1, 1, -3, 3, 0, 0, true, [] (auto& t, float* o, const float* a, const float*, int n) { return t.subtract (o, a, n); } },
        { "multiply", 1, 1, -3, 3, 0, 0, true, [] (auto& t, float* o, const float* a, const float*, int n) { return t.multiply (o, a, n); } },
        { "scale", 1, 1, -3, 3, 0, 0, true, [] (auto& t, float* o, const float*, const float*, int n) { return t.scale (o, -1.5f, n); } },
        { "divide", 1, 1, 0.1f, 4, 2, 0, true, [] (auto& t, float* o, const float* a, const float*, int n) { return t.divide (o, a, n); } },
        { "multiplyAdd", 1, 1, -3, 3, 0, 0, true, [] (auto& t, float* o, const float* a, const float* b, int n) { return t.multiplyAdd (o, a, b, n); } },
        { "absolute", 1, 1, -3, 3, 0, 0, true, [] (auto& t, float* o, const float*, const float*, int n) { return t.absolute (o, n); } },
        { "exponential", 1, 1, -10, 10, 6, 0, true, [] (auto& t, float* o, const float*, const float*, int n) { return t.exponential (o, n); } },
        { "squareRoot", 1, 1, 0, 3, 4, 0, true, [] (auto& t, float* o, const float*, const float*, int n) { return t.squareRoot (o, n); } },
        { "logClamped", 1, 1, 0, 3, 4, 1.5e-7f, true, [] (auto& t, float* o, const float*, const float*, int n) { return t.logClamped (o, 0.5f, 0.25f, n); } },
        { "thresholdBelow", 1, 1, -3, 3, 0, 0, true, [] (auto& t, float* o, const float*, const float*, int n) { return t.thresholdBelow (o, 0.5f, -9.0f, n); } },
        { "thresholdAbove", 1, 1, -3, 3, 0, 0, true, [] (auto& t, float* o, const float*, const float*, int n) { return t.thresholdAbove (o, 0.5f, 9.0f, n); } },
        { "addComplex", 2, 2, -3, 3, 0, 0, true, [] (auto& t, float* o, const float* a, const float*, int n) { return t.addComplex (o, a, n); } },
        { "multiplyComplexPacked", 2, 2, -3, 3, 0, 0, true, [] (auto& t, float* o, const float* a, const float*, int n) { return t.multiplyComplexPacked (o, a, n); } },
        { "multiplyAddComplexPacked", 2, 2, -3, 3, 0, 0, true, [] (auto& t, float* o, const float* a, const float* b, int n) { return t.multiplyAddComplexPacked (o, a, b, n); } },
        { "phase", 2, 1, -3, 3, 1, 6e-7f, true, [] (auto& t, float* o, const float* a, const float*, int n) { return t.phase (o, a, n); } },
        { "magnitude", 2, 1, -3, 3, 5, 0, true, [] (auto& t, float* o, const float* a, const float*, int n) { return t.magnitude (o, a, n); } },
        { "wrapPhase", 1, 1, -100, 100, 0, 0, true, [] (auto& t, float* o, const float* a, const float*, int n) { return t.wrapPhase (o, a, n); } },
        { "sinCos", 1, 2, -20, 20, 2, 1.2e-7f, false, [] (auto& t, float* o, const float* a, const float*, int n) { return t.sinCos (o, o + n, a, n); } },
    };
    // clang-format on
    return table;
}

/** Reductions whose processor levels sum in another order: compared within a bound that grows
    with the count instead of in ulps. */
struct SweepReduction
{
    const char* name;
    // Writes a single float to out; mean and stdDev ignore b.
    std::function<int (const VectorOpTable&, float* out, const float* a, const float* b, int n)> call;
};

const std::vector<SweepReduction>& sweepReductions()
{
    static const std::vector<SweepReduction> table {
        { "mean", [] (auto& t, float* o, const float* a, const float*, int n) { return t.mean (a, o, n); } },
        { "stdDev", [] (auto& t, float* o, const float* a, const float*, int n) { return t.stdDev (a, o, n); } },
        { "dotProduct", [] (auto& t, float* o, const float* a, const float* b, int n) { return t.dotProduct (a, b, o, n); } },
    };
    return table;
}

/** Guard floats on both sides of every array, holding a NaN pattern no operation produces. */
constexpr int guard = 16;
constexpr std::uint32_t canaryBits = 0x7FA5A5A5u;

/** A block with guards, whose payload starts `offset` floats past a 32-byte boundary. */
class GuardedBlock
{
public:
    // The offset must be from 0 to 7. The storage holds the payload, two guards, 8 floats of slack
    // and the offset. Reaching the boundary takes at most 7 floats, so at least 16 floats stay in
    // front of the payload and at least 17 behind it.
    GuardedBlock (std::size_t count, int offset)
        : storage (count + std::size_t (2 * guard + 8 + offset)), length (count)
    {
        const auto address = reinterpret_cast<std::uintptr_t> (storage.data() + guard);
        // Counts floats up to the next 32-byte boundary. An address with remainder 20 needs 12
        // bytes, which is 3 floats; with remainder 0 the outer % 32 turns 32 into 0, so an aligned
        // address is not moved.
        const std::size_t toBoundary = ((32 - address % 32) % 32) / sizeof (float);
        start = storage.data() + guard + toBoundary + offset;
        // The payload gets the pattern as well. A block that is not filled therefore starts as
        // NaN, and a result the kernel failed to write cannot pass as a number.
        for (float& f : storage)
            std::memcpy (&f, &canaryBits, 4);
    }

    float* data() { return start; }
    // Copies exactly length floats, so values must hold at least that many.
    void fill (const std::vector<float>& values) { std::memcpy (start, values.data(), length * sizeof (float)); }
    std::vector<float> values() const { return std::vector<float> (start, start + length); }

    /** The first guard float that changed, or -1. */
    std::ptrdiff_t touchedGuard() const
    {
        for (std::size_t i = 0; i < storage.size(); ++i)
        {
            const float* f = storage.data() + i;
            if (f >= start && f < start + length)
                continue;
            // Compared as bits, because a NaN is unequal to itself as a float.
            std::uint32_t bits;
            std::memcpy (&bits, f, 4);
            if (bits != canaryBits)
                return f - start;
        }
        return -1;
    }

private:
    std::vector<float> storage;
    std::size_t length;
    // Points into storage, which must not be resized after construction.
    float* start;
};

/** The lengths of the sweep: every count to 70 (heads, blocks and tails of every width) and one
    long vector. */
std::vector<int> sweepLengths()
{
    std::vector<int> lengths;
    for (int n = 1; n <= 70; ++n)
        lengths.push_back (n);
    lengths.push_back (2048);
    return lengths;
}

struct SweepCase
{
    VectorLevelBinding level;
    // Index into sweepOps().
    std::size_t op;
};

void PrintTo (const SweepCase& c, std::ostream* os)
{
    *os << sweepOps()[c.op].name;
}

class LevelAgreement : public ::testing::TestWithParam<SweepCase>
{
protected:
    void SetUp() override
    {
        VENDRIL_SKIP_LEVEL_UNLESS_SUPPORTED (GetParam().level);
    }

    const VectorOpTable& ops() const { return *GetParam().level.ops; }
    const SweepOp& op() const { return sweepOps()[GetParam().op]; }

    ::testing::AssertionResult close (float actual, float expected) const
    {
        // Near zero an ulp is tiny, so a harmless absolute error can span a huge number of ulps. A
        // phase of 5e-7 against an expected 1e-8 passes here because the difference of 4.9e-7 is
        // within 6e-7. A NaN difference fails this comparison and is left to sameFloat.
        if (op().absoluteTolerance > 0 && std::fabs (actual - expected) <= op().absoluteTolerance)
            return ::testing::AssertionSuccess();
        return sameFloat (actual, expected, op().ulps);
    }

    static constexpr std::uint32_t seed = 4242;
};

TEST_P (LevelAgreement, MatchesThePlainLevelAtEveryLengthAndMisalignment)
{
    SCOPED_TRACE (::testing::Message() << "seed " << seed);
    const VectorOpTable& plain = portableVectorOpTable();
    for (const int n : sweepLengths())
    {
        // The three multipliers 1, 7 and 13 give the two inputs and the output block different
        // seeds at any one length.
        const std::vector<float> a = randomFloats (seed + std::uint32_t (n), op().inputLength (n), op().low, op().high);
        const std::vector<float> b = randomFloats (seed + 7 * std::uint32_t (n), op().inputLength (n), op().low, op().high);
        const std::vector<float> startOut = randomFloats (seed + 13 * std::uint32_t (n), op().outputLength (n), op().low, op().high);

        // The plain level works on a copy, because startOut must stay as it was to fill each
        // guarded output block.
        std::vector<float> expected = startOut;
        op().call (plain, expected.data(), a.data(), b.data(), n);

        // Eight offsets cover every float position within 32 bytes. The 64 combinations over 71
        // lengths make 4544 calls for one operation at one level.
        for (int inputOffset = 0; inputOffset < 8; ++inputOffset)
            for (int outputOffset = 0; outputOffset < 8; ++outputOffset)
            {
                // The second input sits 3 floats further round than the first, so the two never
                // share an alignment: offset 6 pairs with (6 + 3) % 8 = 1. A kernel that checked
                // one input and assumed the other was aligned too would be exposed.
                GuardedBlock in1 (a.size(), inputOffset), in2 (b.size(), (inputOffset + 3) % 8),
                    out (startOut.size(), outputOffset);
                in1.fill (a);
                in2.fill (b);
                out.fill (startOut);
                const int status = op().call (ops(), out.data(), in1.data(), in2.data(), n);

                const std::string where = "n " + std::to_string (n) + ", offsets " + std::to_string (inputOffset)
                                          + "/" + std::to_string (outputOffset);
                // The input ranges avoid zero divisors, negative roots and logarithms of zero, so
                // the processor levels have no reason to return a warning status.
                ASSERT_EQ (status, KernelStatus::ok) << where;
                ASSERT_EQ (out.touchedGuard(), -1) << where;
                ASSERT_EQ (in1.touchedGuard(), -1) << where;
                // A bitwise comparison also notices a changed zero sign, which a float comparison
                // would let through.
                ASSERT_TRUE (sameBits (in1.values(), a)) << where << ": the input changed";
                ASSERT_TRUE (sameBits (in2.values(), b)) << where << ": the input changed";
                const std::vector<float> result = out.values();
                for (std::size_t i = 0; i < result.size(); ++i)
                    ASSERT_TRUE (close (result[i], expected[i])) << where << ", element " << i;
            }
    }
}

TEST_P (LevelAgreement, MatchesThePlainLevelInPlace)
{
    if (! op().runsInPlace)
        GTEST_SKIP() << "the operation has no in-place form";
    SCOPED_TRACE (::testing::Message() << "seed " << seed);
    const VectorOpTable& plain = portableVectorOpTable();
    for (const int n : sweepLengths())
    {
        // The block must hold the longer of input and output. For magnitude with n = 3 that is 6
        // floats: the first three receive results, and the last three must match what the plain
        // level leaves there.
        const std::size_t length = std::max (op().inputLength (n), op().outputLength (n));
        const std::vector<float> start = randomFloats (seed + 3 * std::uint32_t (n), length, op().low, op().high);
        std::vector<float> expected = start;
        // One pointer serves as output and as both inputs, so multiplyAdd, for instance, computes
        // x · x + x.
        op().call (plain, expected.data(), expected.data(), expected.data(), n);

        for (int offset = 0; offset < 8; ++offset)
        {
            GuardedBlock block (length, offset);
            block.fill (start);
            op().call (ops(), block.data(), block.data(), block.data(), n);
            ASSERT_EQ (block.touchedGuard(), -1) << "n " << n << ", offset " << offset;
            const std::vector<float> result = block.values();
            for (std::size_t i = 0; i < length; ++i)
                ASSERT_TRUE (close (result[i], expected[i])) << "n " << n << ", offset " << offset << ", element " << i;
        }
    }
}

class ReductionAgreement : public vendril::test::AtEveryLevel
{
};

// The plain level gives the reference value. At n = 70 and a mean of about 1.5 the bound is 70 ·
// 1.19e-7 · 1.5, roughly 1.3e-5. Taking at least 1 as the magnitude keeps it from shrinking for
// results below 1, which a standard deviation of this data can be.
TEST_P (ReductionAgreement, MatchesThePlainLevelWithinTheSummationOrder)
{
    const std::uint32_t seed = 5150;
    SCOPED_TRACE (::testing::Message() << "seed " << seed);
    const VectorOpTable& plain = portableVectorOpTable();
    for (const auto& reduction : sweepReductions())
        for (const int n : sweepLengths())
        {
            if (n < 2)
                continue; // stdDev needs two values; the refusal is a listed level difference
            const std::vector<float> a = randomFloats (seed + std::uint32_t (n), std::size_t (n), 0.1f, 3.0f);
            const std::vector<float> b = randomFloats (seed + 5 * std::uint32_t (n), std::size_t (n), 0.1f, 3.0f);
            float expected = 0.0f;
            reduction.call (plain, &expected, a.data(), b.data(), n);
            // Either order of a float sum is within n half-ulps of the exact one.
            const float bound = float (n) * std::numeric_limits<float>::epsilon() * std::max (std::fabs (expected), 1.0f);
            for (int offset = 0; offset < 8; ++offset)
            {
                // Offsets o and 7 − o can never be equal, so the two inputs of dotProduct are
                // always aligned differently. The output block is deliberately left unfilled and
                // holds NaN until the kernel writes it.
                GuardedBlock in1 (a.size(), offset), in2 (b.size(), 7 - offset), out (1, offset);
                in1.fill (a);
                in2.fill (b);
                ASSERT_EQ (reduction.call (ops(), out.data(), in1.data(), in2.data(), n), KernelStatus::ok);
                EXPECT_NEAR (out.data()[0], expected, bound) << reduction.name << ", n " << n << ", offset " << offset;
                EXPECT_EQ (out.touchedGuard(), -1);
                EXPECT_TRUE (sameBits (in1.values(), a));
            }
        }
}

VENDRIL_INSTANTIATE_AT_EVERY_LEVEL (ReductionAgreement);

std::vector<SweepCase> everyLevelAndSweepOp()
{
    // The plain level is left out because it is the reference; comparing it with itself would
    // prove nothing.
    std::vector<SweepCase> cases;
    for (const auto& level : builtVectorLevels())
        if (level.level != VectorLevel::plain)
            for (std::size_t op = 0; op < sweepOps().size(); ++op)
                cases.push_back ({ level, op });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Levels, LevelAgreement, ::testing::ValuesIn (everyLevelAndSweepOp()),
                          [] (const auto& testInfo) {
                              return vendril::test::vectorLevelName (testInfo.param.level.level) + "_"
                                     + sweepOps()[testInfo.param.op].name;
                          });
} // namespace
