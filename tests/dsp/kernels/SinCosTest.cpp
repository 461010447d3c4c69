/*
 * Runs one set of sine-and-cosine tests against the portable entry and the entries of four kernel
 * sets, which share one function signature. A parameter carries the entry; the fixture skips it
 * when the processor lacks its set and otherwise forwards the calls of the test body to it.
 * Accuracy is measured against the double-precision standard functions over seeded sweeps. The
 * other tests pin down special values, status codes, argument checks, in-place use and agreement
 * with the portable entry.
 */
#include "dsp/kernels/SinCos.h"
#include "dsp/kernels/DspStatus.h"
#include "dsp/kernels/MathConstants.h"
#include "dsp/kernels/sets/KernelSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
/** Distance of a float result from a double reference, in units of the last place of the
    reference rounded to float. */
double ulpError (float result, double reference)
{
    // The error is taken against the unrounded double, so even a correctly rounded result can
    // score up to 0.5. The unit is the gap to the next float above the magnitude: for a reference
    // of 1.0 it is 2^−23, so a result of 1 − 2^−24 scores 0.5. For a zero reference the gap is the
    // smallest subnormal, so a result of 1e-30 already scores a huge error.
    const float rounded = static_cast<float> (reference);
    const float magnitude = std::fabs (rounded);
    const double ulp = std::nextafter (magnitude, std::numeric_limits<float>::infinity()) - magnitude;
    return std::fabs (static_cast<double> (result) - reference) / ulp;
}

// Returns 212801 values: 100000 pairs of one exponent-based and one uniform draw, then 12801
// multiples of π/2. The argument largest bounds only the exponent-based draws; the multiples go
// slightly past 10000, as 6400 · π/2 is about 10053.
std::vector<float> sweepInputs (std::uint32_t seed, float largest)
{
    std::mt19937 random (seed);
    // Drawing the exponent instead of the value gives each power of two the same weight; a uniform
    // draw up to 1e30 would almost never land on small values. For 10000 the exponent runs from
    // −20 to about 13.3.
    std::uniform_real_distribution<double> exponent (-20.0, std::log2 (static_cast<double> (largest)));
    std::uniform_real_distribution<float> uniform (-10000.0f, 10000.0f);
    std::vector<float> inputs;
    for (int i = 0; i < 100000; ++i)
    {
        const float magnitude = static_cast<float> (std::exp2 (exponent (random)));
        inputs.push_back ((i & 1) != 0 ? magnitude : -magnitude);
        inputs.push_back (uniform (random));
    }
    // Near the multiples of π/2, where the reduction cancels most.
    for (int k = -6400; k <= 6400; ++k)
        inputs.push_back (static_cast<float> (k * halfPi<double>));
    return inputs;
}

/** One sine-and-cosine entry: the portable one or a kernel set's, with the set it needs. */
struct SinCosEntry
{
    const char* name;
    int (*run) (const float* in, float* sinOut, float* cosOut, int n) noexcept;
    // Null for the portable entry, which needs no instruction set and so is not skipped.
    const KernelSet* set;
    /** Only the AVX entry tests the count before the pointers. */
    bool countFirst;
};

const SinCosEntry sinCosEntries[] = {
    { "portable", kernSinCosF32Checked, nullptr, false },
    { "avx", kernAvx::entryPoints.sinCos, &kernAvx::entryPoints, true },
    { "sse4", kernSse4::entryPoints.sinCos, &kernSse4::entryPoints, false },
    { "sse3", kernSse3::entryPoints.sinCos, &kernSse3::entryPoints, false },
    { "sse2", kernSse2::entryPoints.sinCos, &kernSse2::entryPoints, false },
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of SinCosEntry.
void PrintTo (const SinCosEntry& e, std::ostream* os)
{
    *os << e.name;
}

std::string entryName (const ::testing::TestParamInfo<SinCosEntry>& info)
{
    return info.param.name;
}

struct AccuracyCase
{
    SinCosEntry entry;
    float largest;
};

void PrintTo (const AccuracyCase& c, std::ostream* os)
{
    *os << c.entry.name << " up to " << c.largest;
}

// This overload and the next let one fixture template serve both parameter types.
const SinCosEntry& entryOf (const SinCosEntry& entry)
{
    return entry;
}

const SinCosEntry& entryOf (const AccuracyCase& c)
{
    return c.entry;
}

/** A fixture whose cases run the entry of their parameter; a set the processor lacks is skipped. */
template <typename Param>
class EntryFixture : public ::testing::TestWithParam<Param>
{
protected:
    const SinCosEntry& entry() const { return entryOf (this->GetParam()); }

    void SetUp() override
    {
        // The null test has to come first, since the portable entry has no set to dereference. A
        // skip in SetUp keeps the test body from running, so the missing instructions are not
        // executed.
        if (entry().set != nullptr && ! kernelSetSupported (*entry().set))
            GTEST_SKIP() << "the processor lacks the " << entry().name << " instruction set";
    }

    // Hides the global function of the same name, so a plain call in a test body reaches the entry
    // under test. The portable function needs the :: prefix there.
    int kernSinCosF32Checked (const float* in, float* sinOut, float* cosOut, int n) const
    {
        return entry().run (in, sinOut, cosOut, n);
    }
};

class SinCos : public EntryFixture<SinCosEntry>
{
};

class SinCosAccuracy : public EntryFixture<AccuracyCase>
{
};

TEST_P (SinCosAccuracy, WithinTwoUlpOfDoubleReference)
{
    const std::uint32_t seed = 20240611;
    SCOPED_TRACE (::testing::Message() << "seed " << seed);
    const std::vector<float> in = sweepInputs (seed, GetParam().largest);
    std::vector<float> sines (in.size()), cosines (in.size());

    ASSERT_EQ (kernSinCosF32Checked (in.data(), sines.data(), cosines.data(), static_cast<int> (in.size())),
               KernelStatus::ok);

    double worstSine = 0.0, worstCosine = 0.0;
    float worstSineInput = 0.0f, worstCosineInput = 0.0f;
    for (std::size_t i = 0; i < in.size(); ++i)
    {
        const double sineError = ulpError (sines[i], std::sin (static_cast<double> (in[i])));
        const double cosineError = ulpError (cosines[i], std::cos (static_cast<double> (in[i])));
        if (sineError > worstSine)
            worstSine = sineError, worstSineInput = in[i];
        if (cosineError > worstCosine)
            worstCosine = cosineError, worstCosineInput = in[i];
    }
    EXPECT_LE (worstSine, 2.0) << "at " << worstSineInput;
    EXPECT_LE (worstCosine, 2.0) << "at " << worstCosineInput;
}

std::vector<AccuracyCase> accuracyCases()
{
    std::vector<AccuracyCase> cases;
    for (const auto& entry : sinCosEntries)
        for (const float largest : { 10000.0f, 1e30f })
            cases.push_back ({ entry, largest });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (UpToMagnitude, SinCosAccuracy, ::testing::ValuesIn (accuracyCases()),
                          [] (const auto& testInfo) {
                              return std::string (testInfo.param.entry.name)
                                     + (testInfo.param.largest > 1e5f ? "_huge" : "_fastPath");
                          });

//==============================================================================
TEST_P (SinCos, KnownValuesAcrossBothPaths)
{
    // The float values of π/2 and π are not exact, so the cosine at halfPi is about −4.4e-8, not
    // 0, and is judged by its error alone. At pi the cosine differs from −1 by about 4e-15, far
    // below float precision, which is why c[2] can be compared exactly below.
    const float in[] = { 0.0f, halfPi<float>, pi<float>, 10000.0f, 1e6f, 1e30f };
    float s[6], c[6];
    ASSERT_EQ (kernSinCosF32Checked (in, s, c, 6), KernelStatus::ok);
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (in[i]);
        EXPECT_LE (ulpError (s[i], std::sin (static_cast<double> (in[i]))), 1.0);
        EXPECT_LE (ulpError (c[i], std::cos (static_cast<double> (in[i]))), 1.0);
    }
    EXPECT_EQ (s[0], 0.0f);
    EXPECT_EQ (c[0], 1.0f);
    EXPECT_EQ (c[2], -1.0f);
}

TEST_P (SinCos, InfinityGivesNaNAndItsStatusWhileOthersAreWritten)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float in[] = { 1.0f, inf, 2.0f, -inf };
    float s[4], c[4];
    EXPECT_EQ (kernSinCosF32Checked (in, s, c, 4), KernelStatus::infiniteSinCosInput);
    EXPECT_TRUE (std::isnan (s[1]) && std::isnan (c[1]));
    EXPECT_TRUE (std::isnan (s[3]) && std::isnan (c[3]));
    EXPECT_FLOAT_EQ (s[0], std::sin (1.0f));
    EXPECT_FLOAT_EQ (c[2], std::cos (2.0f));
}

TEST_P (SinCos, NaNGivesNaNWithoutStatus)
{
    const float in[] = { std::numeric_limits<float>::quiet_NaN() };
    float s, c;
    // A NaN is passed on as data and, unlike an infinity, leaves the status at ok.
    EXPECT_EQ (kernSinCosF32Checked (in, &s, &c, 1), KernelStatus::ok);
    EXPECT_TRUE (std::isnan (s) && std::isnan (c));
}

TEST_P (SinCos, NegativeZeroKeepsItsSign)
{
    const float in[] = { -0.0f, std::numeric_limits<float>::denorm_min() };
    float s[2], c[2];
    ASSERT_EQ (kernSinCosF32Checked (in, s, c, 2), KernelStatus::ok);
    EXPECT_EQ (s[0], 0.0f);
    // −0 equals 0 in a float comparison, so only the sign bit tells whether the sign was kept.
    EXPECT_TRUE (std::signbit (s[0]));
    EXPECT_EQ (c[0], 1.0f);
    // For the smallest subnormal the sine rounds to the input itself, so a flush to zero on the
    // way would show here.
    EXPECT_EQ (s[1], in[1]);
    EXPECT_EQ (c[1], 1.0f);
}

TEST_P (SinCos, ErrorsWriteNothing)
{
    const float in[] = { 1.0f };
    float s = 7.0f, c = 7.0f;
    EXPECT_EQ (kernSinCosF32Checked (nullptr, &s, &c, 1), KernelStatus::nullPointer);
    EXPECT_EQ (kernSinCosF32Checked (in, nullptr, &c, 1), KernelStatus::nullPointer);
    EXPECT_EQ (kernSinCosF32Checked (in, &s, nullptr, 1), KernelStatus::nullPointer);
    // The pointers and the count are both wrong here, so the status reveals which check runs
    // first.
    EXPECT_EQ (kernSinCosF32Checked (nullptr, nullptr, nullptr, 0),
               GetParam().countFirst ? KernelStatus::badCount : KernelStatus::nullPointer);
    EXPECT_EQ (kernSinCosF32Checked (in, &s, &c, 0), KernelStatus::badCount);
    EXPECT_EQ (s, 7.0f);
    EXPECT_EQ (c, 7.0f);
}

TEST_P (SinCos, InPlaceOverTheInputGivesTheSameResults)
{
    std::vector<float> in { -3.0f, 0.5f, 12.25f, 20000.0f, 1e20f };
    std::vector<float> s (in.size()), c (in.size());
    ASSERT_EQ (kernSinCosF32Checked (in.data(), s.data(), c.data(), 5), KernelStatus::ok);

    std::vector<float> inPlace = in, cosines (in.size());
    // The sines overwrite the input, so the entry must have read its inputs before storing over
    // them; a cosine taken from overwritten values would differ from the run with separate
    // buffers.
    ASSERT_EQ (kernSinCosF32Checked (inPlace.data(), inPlace.data(), cosines.data(), 5), KernelStatus::ok);
    EXPECT_EQ (inPlace, s);
    EXPECT_EQ (cosines, c);
}
TEST_P (SinCos, AGroupWithOneLargeLaneStaysAccurate)
{
    // Groups of eight from index 0: the large lane sends the whole second group to the accurate
    // path; every position of it is tried.
    for (int large = 8; large < 16; ++large)
    {
        // Nineteen elements make two full groups of eight and a tail of three, so the first group
        // and the tail are checked beside the one with the large lane.
        std::vector<float> in (19);
        for (std::size_t i = 0; i < in.size(); ++i)
            in[i] = 0.37f * float (i) - 3.0f;
        in[std::size_t (large)] = 123456.78f;
        std::vector<float> s (in.size()), c (in.size());
        ASSERT_EQ (kernSinCosF32Checked (in.data(), s.data(), c.data(), int (in.size())), KernelStatus::ok);
        for (std::size_t i = 0; i < in.size(); ++i)
        {
            EXPECT_LE (ulpError (s[i], std::sin (double (in[i]))), 2.0) << "large lane " << large << ", element " << i;
            EXPECT_LE (ulpError (c[i], std::cos (double (in[i]))), 2.0) << "large lane " << large << ", element " << i;
        }
    }
}

TEST_P (SinCos, TheSseFastPathIsThePortableOneBitForBit)
{
    if (GetParam().countFirst)
        GTEST_SKIP() << "the AVX entry reduces by π, not π/2";
    const std::vector<float> in = sweepInputs (77, 10000.0f);
    const int n = int (in.size());
    std::vector<float> s (in.size()), c (in.size()), portableS (in.size()), portableC (in.size());
    ASSERT_EQ (kernSinCosF32Checked (in.data(), s.data(), c.data(), n), KernelStatus::ok);
    // The :: prefix reaches the portable function past the fixture's member. For the portable
    // parameter both calls run the same code.
    ASSERT_EQ (::kernSinCosF32Checked (in.data(), portableS.data(), portableC.data(), n), KernelStatus::ok);
    EXPECT_EQ (s, portableS);
    EXPECT_EQ (c, portableC);
}

INSTANTIATE_TEST_SUITE_P (Entries, SinCos, ::testing::ValuesIn (sinCosEntries), entryName);
} // namespace
