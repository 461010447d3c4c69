/*
 * Checks real transforms of 2^order floats through each level's forward and inverse entry
 * functions, and the iterative complex transforms through their function pointers. The tests build
 * a RealFftRecord for a level and an order; it supplies the spec, with its twiddles and
 * bit-reversal table, and the work buffer passed to the calls. Results are compared with
 * DftOracle, with exact answers for simple inputs, or with another run: in place, scaled,
 * conjugated or on a second level. Neither direction scales unless the record carries a scaling
 * flag, so a round trip multiplies the input by the size.
 */
#include "tests/dsp/vector/support/AtEveryLevel.h"
#include "tests/dsp/vector/support/DftOracle.h"
#include "tests/dsp/vector/support/FloatComparison.h"
#include "tests/dsp/vector/support/RealFftLevels.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace
{
using vendril::test::DftOracle;
using vendril::test::RealFftLevel;
using vendril::test::realFftLevelNamed;
using vendril::test::RealFftRecord;
using vendril::test::relativeRmsError;
using vendril::test::runs;

constexpr double accuracyLimit = 3e-7;

/** The largest order of the normal run; 25 … 29 run in the large-order tests. */
constexpr int largestTestedOrder = 24;

/** The inputs the identities are checked on. */
enum class Signal
{
    random,
    wideRange,
    subnormal,
    impulse,
    alternating
};

const Signal everySignal[] = { Signal::random, Signal::wideRange, Signal::subnormal, Signal::impulse, Signal::alternating };

// The seed matters to the three random signals; impulse and alternating ignore it. n must be at
// least 1, because the impulse writes x[0].
std::vector<float> signalOf (Signal signal, int n, std::uint32_t seed)
{
    std::mt19937 random (seed);
    std::vector<float> x (std::size_t (n), 0.0f);
    switch (signal)
    {
        case Signal::random: return vendril::test::randomFloats (seed, std::size_t (n), -1.0f, 1.0f);
        case Signal::wideRange:
        {
            // Magnitudes spread over 1e-30 … 1e30 with random signs.
            std::uniform_real_distribution<float> exponent (-30.0f, 30.0f);
            // The exponent is uniform, so tiny and huge magnitudes are equally common; a further
            // draw picks the sign. An exponent of 3 gives 1000 or -1000.
            for (auto& v : x)
                v = std::pow (10.0f, exponent (random)) * (random() % 2 == 0 ? 1.0f : -1.0f);
            return x;
        }
        case Signal::subnormal:
        {
            // denorm_min is 2^-149, so the largest magnitude is 2^22 * 2^-149 = 2^-127, half the
            // smallest normal float. The samples are therefore subnormal or zero.
            std::uniform_int_distribution<int> mantissa (-(1 << 22), 1 << 22);
            for (auto& v : x)
                v = float (mantissa (random)) * std::numeric_limits<float>::denorm_min();
            return x;
        }
        case Signal::impulse: x[0] = 1.0f; return x;
        case Signal::alternating:
            for (std::size_t j = 0; j < x.size(); ++j)
                x[j] = j % 2 == 0 ? 1.0f : -1.0f;
            return x;
    }
    return x;
}

struct OrderCase
{
    RealFftLevel level;
    int order;
};

void PrintTo (const OrderCase& c, std::ostream* os)
{
    *os << c.level.name << " order " << c.order;
}

/** Each level at every order it runs. */
class RealFftTransform : public ::testing::TestWithParam<OrderCase>
{
protected:
    // GTEST_SKIP returns from SetUp and keeps the test body from running, so no kernel is called
    // on a processor without its instructions. The emulation check is reached only when the level
    // can run.
    void SetUp() override
    {
        if (! runs (level()))
            GTEST_SKIP() << "the processor lacks the " << level().name << " instruction set";
        VENDRIL_SKIP_FFT_ORDER_UNDER_EMULATION (order());
    }

    const RealFftLevel& level() const { return GetParam().level; }
    int order() const { return GetParam().order; }
    int size() const { return 1 << order(); }
    // Depends on the order alone, so different levels transform the same samples at one order;
    // order 10 uses 4310.
    std::uint32_t seed() const { return 4300u + std::uint32_t (order()); }
};

TEST_P (RealFftTransform, ForwardAndInverseMatchTheOracle)
{
    SCOPED_TRACE (::testing::Message() << "seed " << seed());
    RealFftRecord record (level(), order());
    ASSERT_EQ (record.status, 0);
    for (Signal signal : { Signal::random, Signal::wideRange })
    {
        const std::vector<float> samples = signalOf (signal, size(), seed());
        std::vector<float> spectrum (samples.size()), back (samples.size());
        ASSERT_EQ (level().forward (samples.data(), spectrum.data(), record.spec, record.work()), 0);
        EXPECT_LE (relativeRmsError (spectrum.data(), DftOracle::forward (samples)), accuracyLimit);

        ASSERT_EQ (level().inverse (spectrum.data(), back.data(), record.spec, record.work()), 0);
        // The oracle inverts the computed spectrum, so this measures the inverse alone; errors of
        // the forward step enter through the round trip below.
        EXPECT_LE (relativeRmsError (back.data(), DftOracle::inverse (spectrum)), accuracyLimit);

        std::vector<double> scaled (samples.begin(), samples.end());
        // Forward and inverse together multiply by the size: at order 3 a sample of 0.5 returns as
        // 4. In double the product is exact.
        for (auto& v : scaled)
            v *= size();
        EXPECT_LE (relativeRmsError (back.data(), scaled), accuracyLimit);
    }
}

// An ordinary out-of-place run in each direction gives the expected values; the loop then repeats
// it in place, without a work buffer and with shifted pointers.
TEST_P (RealFftTransform, PlacementOfBuffersNeverChangesABit)
{
    RealFftRecord record (level(), order());
    const int n = size();
    const std::vector<float> samples = signalOf (Signal::random, n, seed());
    std::vector<float> spectrum (samples.size());
    ASSERT_EQ (level().forward (samples.data(), spectrum.data(), record.spec, record.work()), 0);
    std::vector<float> back (samples.size());
    ASSERT_EQ (level().inverse (spectrum.data(), back.data(), record.spec, record.work()), 0);

    for (bool forward : { true, false })
    {
        SCOPED_TRACE (forward ? "forward" : "inverse");
        const std::vector<float>& input = forward ? samples : spectrum;
        const std::vector<float>& expected = forward ? spectrum : back;
        const auto run = [&] (const float* src, float* dst, std::uint8_t* work) {
            return forward ? level().forward (src, dst, record.spec, work) : level().inverse (src, dst, record.spec, work);
        };

        std::vector<float> inPlace = input;
        ASSERT_EQ (run (inPlace.data(), inPlace.data(), record.work()), 0);
        EXPECT_EQ (inPlace, expected) << "in place";

        // A null work pointer is allowed: the call must succeed and give the same values.
        std::vector<float> noWork (samples.size());
        ASSERT_EQ (run (input.data(), noWork.data(), nullptr), 0);
        EXPECT_EQ (noWork, expected) << "without a caller's work buffer";

        // A destination and a caller's work buffer off every vector boundary, the source too.
        std::vector<float> shiftedInput (std::size_t (n) + 1), shiftedOutput (std::size_t (n) + 1);
        std::copy (input.begin(), input.end(), shiftedInput.begin() + 1);
        std::vector<std::uint8_t> work (std::size_t (record.sizes.workBytes) + 64);
        std::uint8_t* const oddWork = RealFftRecord::shifted (work, 1);
        ASSERT_EQ (run (shiftedInput.data() + 1, shiftedOutput.data() + 1, oddWork), 0);
        EXPECT_EQ (std::vector<float> (shiftedOutput.begin() + 1, shiftedOutput.end()), expected) << "misaligned";
        EXPECT_EQ (std::vector<float> (shiftedInput.begin() + 1, shiftedInput.end()), input) << "the source is only read";
    }
}

/** The orders of a level's iterative complex transform. */
class RealFftIterativeTransform : public RealFftTransform
{
};

// The spectrum is packed into as many floats as the input: bins 0 and N/2 are real and take the
// first two places, then real and imaginary parts follow in turn. At order 3 the expected floats
// are 1 1 1 0 1 0 1 0.
TEST_P (RealFftTransform, AnImpulseGivesExactOnes)
{
    RealFftRecord record (level(), order());
    const std::vector<float> impulse = signalOf (Signal::impulse, size(), 0);
    std::vector<float> spectrum (impulse.size());
    ASSERT_EQ (level().forward (impulse.data(), spectrum.data(), record.spec, record.work()), 0);
    for (int i = 0; i < size(); ++i)
        ASSERT_EQ (spectrum[std::size_t (i)], i < 2 || i % 2 == 0 ? 1.0f : 0.0f) << "float " << i;
}

TEST_P (RealFftTransform, AConstantGivesNTimesItsValueInDcAlone)
{
    RealFftRecord record (level(), order());
    // -0.3125 is -5/16, so the sums are exact in float. At order 4 the first float must be -5 and
    // the rest zero.
    const float v = -0.3125f;
    const std::vector<float> constant (std::size_t (size()), v);
    std::vector<float> spectrum (constant.size());
    ASSERT_EQ (level().forward (constant.data(), spectrum.data(), record.spec, record.work()), 0);
    EXPECT_EQ (spectrum[0], float (size()) * v);
    for (int i = 1; i < size(); ++i)
        ASSERT_EQ (spectrum[std::size_t (i)], 0.0f) << "float " << i;
}

TEST_P (RealFftIterativeTransform, AnImpulseGivesExactOnesInEveryComplexBin)
{
    RealFftRecord record (level(), order());
    const std::vector<float> impulse = signalOf (Signal::impulse, size(), 0);
    // The complex transforms alone: an impulse gives (1, +0) in every bin, both directions.
    const std::uint64_t count = std::uint64_t (size() / 2);
    for (auto transform : { level().kernels->complexForward, level().kernels->complexInverse })
    {
        std::vector<float> bins (impulse.size());
        // The tables come straight from the record, so count must be half the size for which the
        // record was built.
        transform (impulse.data(), bins.data(), count, record.spec->passTwiddles, record.spec->bitRevTable,
                   reinterpret_cast<float*> (record.work()));
        for (std::size_t i = 0; i < bins.size(); ++i)
        {
            ASSERT_EQ (bins[i], i % 2 == 0 ? 1.0f : 0.0f) << "float " << i;
            // ASSERT_EQ accepts -0 as 0, so the sign bit needs its own check.
            ASSERT_FALSE (std::signbit (bins[i])) << "float " << i;
        }
    }
}

TEST_P (RealFftIterativeTransform, InverseIsTheConjugateOfTheForwardOfTheConjugate)
{
    RealFftRecord record (level(), order());
    const std::uint64_t count = std::uint64_t (size() / 2);
    auto* const work = reinterpret_cast<float*> (record.work());
    for (Signal signal : everySignal)
    {
        SCOPED_TRACE (int (signal));
        const std::vector<float> x = signalOf (signal, size(), seed());
        std::vector<float> conjugate = x;
        // Conjugating the input here and the forward result below flips the sign of the exponent,
        // which is the one difference between the two directions.
        for (std::size_t i = 1; i < conjugate.size(); i += 2)
            conjugate[i] = -conjugate[i];
        std::vector<float> inverse (x.size()), forward (x.size());
        level().kernels->complexInverse (x.data(), inverse.data(), count, record.spec->passTwiddles, record.spec->bitRevTable, work);
        level().kernels->complexForward (conjugate.data(), forward.data(), count, record.spec->passTwiddles, record.spec->bitRevTable, work);
        for (std::size_t i = 1; i < forward.size(); i += 2)
            forward[i] = -forward[i];
        // Equal as floats: negating a zero part flips only the sign of a zero result.
        EXPECT_EQ (inverse, forward);
    }
}

TEST_P (RealFftTransform, ScaledRecordsScaleTheUnscaledResultExactly)
{
    RealFftRecord plain (level(), order()), forwardScaled (level(), order(), RfftFlag::scaleForward),
        inverseScaled (level(), order(), RfftFlag::scaleInverse);
    const std::vector<float> samples = signalOf (Signal::random, size(), seed());
    // The size is a power of two, so its reciprocal is an exact float, 1/1024 at order 10, and
    // multiplying by it does not round. The checks for equality rest on this.
    const float reciprocal = 1.0f / float (size());
    std::vector<float> spectrum (samples.size()), scaled (samples.size());
    ASSERT_EQ (level().forward (samples.data(), spectrum.data(), plain.spec, plain.work()), 0);
    ASSERT_EQ (level().forward (samples.data(), scaled.data(), forwardScaled.spec, forwardScaled.work()), 0);
    for (std::size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ (scaled[i], spectrum[i] * reciprocal) << "float " << i;

    std::vector<float> back (samples.size()), backScaled (samples.size());
    ASSERT_EQ (level().inverse (spectrum.data(), back.data(), plain.spec, plain.work()), 0);
    // Starts from the same unscaled spectrum as the reference, so the two runs differ only in the
    // scaling of the inverse.
    ASSERT_EQ (level().inverse (spectrum.data(), backScaled.data(), inverseScaled.spec, inverseScaled.work()), 0);
    for (std::size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ (backScaled[i], back[i] * reciprocal) << "float " << i;
}

// Both bounds are inclusive. With iterativeOnly they come from the level itself; otherwise the
// orders run from 0 to 24, which makes 25 cases per level.
std::vector<OrderCase> ordersOfEveryLevel (bool iterativeOnly)
{
    std::vector<OrderCase> cases;
    for (const auto& level : vendril::test::everyRealFftLevel())
        for (int k = iterativeOnly ? level.firstIterativeOrder() : 0; k <= (iterativeOnly ? level.lastIterativeOrder() : largestTestedOrder); ++k)
            cases.push_back ({ level, k });
    return cases;
}

std::string orderCaseName (const ::testing::TestParamInfo<OrderCase>& caseInfo)
{
    return std::string (caseInfo.param.level.name) + "_order" + std::to_string (caseInfo.param.order);
}

INSTANTIATE_TEST_SUITE_P (Orders, RealFftTransform, ::testing::ValuesIn (ordersOfEveryLevel (false)), orderCaseName);
// The derived fixture inherits SetUp and the helpers but not the tests: GoogleTest runs a TEST_P
// for the fixture it names, so this suite needs its own list of cases.
INSTANTIATE_TEST_SUITE_P (Orders, RealFftIterativeTransform, ::testing::ValuesIn (ordersOfEveryLevel (true)), orderCaseName);

//==============================================================================
TEST (RealFftEntries, RefuseNullPointersAndWriteNothing)
{
    for (const auto& level : vendril::test::everyRealFftLevel())
    {
        if (! runs (level))
            continue;
        SCOPED_TRACE (level.name);
        RealFftRecord record (level, 9);
        std::vector<float> data (512, 1.0f);
        // The three calls leave out the spec, the source and the destination in turn. The work
        // pointer is null too, which is no error by itself.
        EXPECT_EQ (level.forward (data.data(), data.data(), nullptr, nullptr), KernelStatus::nullPointer);
        EXPECT_EQ (level.forward (nullptr, data.data(), record.spec, nullptr), KernelStatus::nullPointer);
        EXPECT_EQ (level.inverse (data.data(), nullptr, record.spec, nullptr), KernelStatus::nullPointer);
        // The buffer must still hold its ones, so an entry has to check its pointers before it
        // writes anything.
        EXPECT_EQ (data, std::vector<float> (512, 1.0f));
    }
}

/** Levels that run the same plan give the same bits: whole real transforms, and complex
    transforms of the orders whose plans two levels share. */
TEST (RealFftLevelsWithOnePlan, AgreeBitForBit)
{
    struct Pair
    {
        const char* a;
        const char* b;
        int k;
        // True compares the entry functions for real transforms, false the complex kernels alone.
        // k is the real order in both cases, so a complex run at order 7 has 64 points.
        bool whole;
    };
    // Each row states that both levels follow the same plan at that order; changing the plan of
    // one level can break its rows.
    const Pair pairs[] = {
        { "sse4", "sse3", 7, false },
        { "avx", "sse4", 8, false },
        { "avx", "sse3", 9, false },
        { "avx", "sse3", 10, false },
        { "avx", "sse4", 11, false },
        { "sse4", "sse3", 12, false },
        { "avx", "sse4", 8, true },
        { "avx", "sse4", 11, true },
        { "avx", "sse3", 9, true },
        { "avx", "sse3", 10, true },
        { "sse4", "sse3", 12, true },
        { "sse3", "sse2", 16, true },
    };
    for (const auto& pair : pairs)
    {
        const RealFftLevel& a = realFftLevelNamed (pair.a);
        const RealFftLevel& b = realFftLevelNamed (pair.b);
        if (! runs (a) || ! runs (b))
            continue;
        RealFftRecord recordA (a, pair.k), recordB (b, pair.k);
        const int n = 1 << pair.k;
        for (Signal signal : everySignal)
            for (bool forward : { true, false })
            {
                SCOPED_TRACE (::testing::Message() << pair.a << "/" << pair.b << " order " << pair.k << (pair.whole ? " real" : " complex")
                                                   << " signal " << int (signal) << (forward ? " forward" : " inverse"));
                const std::vector<float> x = signalOf (signal, n, 77u + std::uint32_t (pair.k));
                std::vector<float> outA (x.size()), outB (x.size());
                const auto run = [&] (const RealFftLevel& level, RealFftRecord& record, float* out) {
                    if (pair.whole)
                        return forward ? level.forward (x.data(), out, record.spec, record.work()) : level.inverse (x.data(), out, record.spec, record.work());
                    auto transform = forward ? level.kernels->complexForward : level.kernels->complexInverse;
                    transform (x.data(), out, std::uint64_t (n / 2), record.spec->passTwiddles, record.spec->bitRevTable, reinterpret_cast<float*> (record.work()));
                    // No status is taken from the complex kernels, so 0 stands in for success and
                    // one assertion serves both branches.
                    return 0;
                };
                ASSERT_EQ (run (a, recordA, outA.data()), 0);
                ASSERT_EQ (run (b, recordB, outB.data()), 0);
                // memcmp is stricter than comparing floats: it tells +0 from -0, so the signs of
                // zeros must agree as well.
                EXPECT_EQ (0, std::memcmp (outA.data(), outB.data(), outA.size() * sizeof (float)));
            }
    }
}
} // namespace
