/*
 * Exercises the parametric equaliser from creation to cascaded processing: status codes, parameter
 * limits, designed responses, block processing and allocation. A test holds its equaliser in an
 * EqHandle, sets type and parameters, then asks for the magnitude or runs audio through it in
 * blocks, with the filter memory carrying over from block to block until a reset. Responses are
 * checked against analytic values and against the gain measured on a sine. Cascades are checked
 * bit for bit against single stages run in turn, and against a double-precision recursion that
 * adds the same noise table. Exact comparisons depend on both sides getting the same block
 * lengths, because the noise restarts with each call.
 */
#include "dsp/stretch/eq/CParametricEq.h"
#include "dsp/kernels/MathConstants.h"
#include "tests/dsp/stretch/support/SineFit.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace hParamEQ;

namespace
{
// Nyquist is 22050 Hz, a number the high-pass and high-shelf anchors write out, so a new rate
// means new anchor cases.
constexpr float parametricEqRate = 44100.0f;

// Owns one equaliser for the length of a scope: created in the constructor, destroyed in the
// destructor. Raw pointers taken from it are valid only while the handle lives.
struct EqHandle
{
    explicit EqHandle (int channels = 1)
    {
        // EXPECT rather than ASSERT, because the fatal macros return from the function and cannot
        // be used in a constructor. After a failure the test therefore goes on with whatever
        // pointer the factory left.
        EXPECT_EQ (createParametricEq (&eq, parametricEqRate, channels), eqOk);
    }
    // The status is dropped on purpose: if creation failed and eq is null, destroyParametricEq
    // just answers eqBadArgument, as the factory test checks.
    ~EqHandle() { destroyParametricEq (&eq); }
    CParametricEq* operator->() const { return eq; }

    // Public because processCascade takes an array of raw pointers, which the arrow operator alone
    // cannot supply.
    CParametricEq* eq = nullptr;
};

// ---- Parameter ranges ------------------------------------------------------------------------

struct RangeCase
{
    int index;
    float value;
    int expected;
};

class ParametricEqRanges : public ::testing::TestWithParam<RangeCase>
{
};

// Reads the parameter before and after the attempt. An accepted value must come back exactly,
// neither rounded nor clamped, and a refused one must leave the old value: 9.99 Hz is refused and
// the frequency still reads the default 1000. The indices 3 and -1 are read as well, so
// getParameter has to give the same ordinary number for them both times.
TEST_P (ParametricEqRanges, AcceptsInclusiveLimitsAndRefusesOutsideWithoutStoring)
{
    EqHandle eq;
    const auto& c = GetParam();
    const float before = eq->getParameter (c.index);
    EXPECT_EQ (eq->setParameter (c.index, c.value), c.expected);
    EXPECT_EQ (eq->getParameter (c.index), c.expected == eqOk ? c.value : before);
}

// Each limit is tried exactly, then most are tried slightly outside. NAN needs its own case
// because it compares false with both limits: a check written as value < low || value > high would
// let it through.
INSTANTIATE_TEST_SUITE_P (Limits, ParametricEqRanges,
                          ::testing::Values (RangeCase { frequencyHzParameter, 10.0f, eqOk },
                                             RangeCase { frequencyHzParameter, 20000.0f, eqOk },
                                             RangeCase { qParameter, 0.1f, eqOk },
                                             RangeCase { qParameter, 24.0f, eqOk },
                                             RangeCase { gainDbParameter, -24.0f, eqOk },
                                             RangeCase { gainDbParameter, 24.0f, eqOk },
                                             RangeCase { frequencyHzParameter, 9.99f, eqBadArgument },
                                             RangeCase { frequencyHzParameter, 20001.0f, eqBadArgument },
                                             RangeCase { qParameter, 0.09f, eqBadArgument },
                                             RangeCase { gainDbParameter, 24.1f, eqBadArgument },
                                             RangeCase { gainDbParameter, -24.1f, eqBadArgument },
                                             RangeCase { frequencyHzParameter, NAN, eqBadArgument },
                                             RangeCase { 3, 1.0f, eqBadArgument },
                                             RangeCase { -1, 1.0f, eqBadArgument }));

// ---- Creation and defaults ---------------------------------------------------------------------

TEST (ParametricEqFactory, RefusesBadArgumentsAndNullsThePointer)
{
    // A non-null dummy that is not dereferenced. With a pointer that started as null, the check
    // after the call could not tell whether the factory had written to it.
    CParametricEq* eq = reinterpret_cast<CParametricEq*> (0x1);
    EXPECT_EQ (createParametricEq (&eq, parametricEqRate, 0), eqBadArgument);
    EXPECT_EQ (eq, nullptr);
    // Set again because the refusal above has already nulled the pointer.
    eq = reinterpret_cast<CParametricEq*> (0x1);
    EXPECT_EQ (createParametricEq (&eq, 0.0f, 2), eqBadArgument);
    EXPECT_EQ (eq, nullptr);
    EXPECT_EQ (createParametricEq (&eq, NAN, 2), eqBadArgument);
    EXPECT_EQ (createParametricEq (nullptr, parametricEqRate, 2), eqBadArgument);

    // eq is still null from the refused creations, so destroying a null equaliser and passing a
    // null address are both reported as errors.
    EXPECT_EQ (destroyParametricEq (&eq), eqBadArgument);
    EXPECT_EQ (destroyParametricEq (nullptr), eqBadArgument);
    ASSERT_EQ (createParametricEq (&eq, parametricEqRate, 2), eqOk);
    ASSERT_NE (eq, nullptr);
    EXPECT_EQ (destroyParametricEq (&eq), eqOk);
    EXPECT_EQ (eq, nullptr);
}

TEST (ParametricEqFactory, OutOfMemoryIsReportedNotThrown)
{
    CParametricEq* eq = reinterpret_cast<CParametricEq*> (0x1);
    // Starts as eqOk so that a throw, which would skip the assignment, also fails the status check
    // below.
    int status = eqOk;
    {
        // The inner scope limits the failing allocations to the one creation call, so that the
        // later checks can allocate for their messages.
        vendril::test::ScopedFailingAllocations failing;
        EXPECT_NO_THROW (status = createParametricEq (&eq, parametricEqRate, 2));
    }
    EXPECT_EQ (status, eqOutOfMemory);
    EXPECT_EQ (eq, nullptr);
}

TEST (ParametricEqDefaults, FreshEqIsALowPassAt1kHzWithQ1)
{
    EqHandle eq;
    EXPECT_EQ (eq->getFilterType(), lowPass);
    EXPECT_EQ (eq->getParameter (frequencyHzParameter), 1000.0f);
    EXPECT_EQ (eq->getParameter (qParameter), 1.0f);
    EXPECT_EQ (eq->getParameter (gainDbParameter), 0.0f);
    EXPECT_EQ (eq->hasDenormalNoise(), 1);
    EXPECT_EQ (eq->isBypassed(), 0);

    EXPECT_NEAR (eq->getMagnitudeDb (0.0f), 0.0f, 1e-3f);
    EXPECT_NEAR (eq->getMagnitudeDb (1000.0f), 0.0f, 0.01f); // |H| = Q at the cutoff
    // A second-order low-pass falls 40 dB per decade, so ten times the cutoff lies near -40 dB;
    // the limit leaves about 5 dB of room.
    EXPECT_LT (eq->getMagnitudeDb (10000.0f), -35.0f);
}

// ---- The designed filters against their analytic responses ---------------------------------------

struct AnchorCase
{
    // Becomes part of the test's name through the lambda at the end of the suite, so it must be
    // unique and hold only letters, digits and underscores.
    const char* name;
    int type;
    float q;
    // Set for every type, also for those whose response has no gain; their cases pass 0.
    float gainDb;
    float frequencyHz;
    float expectedDb;
    float toleranceDb;
};

class ParametricEqAnchors : public ::testing::TestWithParam<AnchorCase>
{
};

// The corner is fixed at 1000 Hz, so a case's frequencyHz reads directly as below, at or above it.
// The setters are asserted: a refused Q or gain would otherwise compare the response of a default
// setting with the case's expectation.
TEST_P (ParametricEqAnchors, GainAtCharacteristicFrequencies)
{
    const auto& c = GetParam();
    EqHandle eq;
    eq->setFilterType (c.type);
    ASSERT_EQ (eq->setParameter (frequencyHzParameter, 1000.0f), eqOk);
    ASSERT_EQ (eq->setParameter (qParameter, c.q), eqOk);
    ASSERT_EQ (eq->setParameter (gainDbParameter, c.gainDb), eqOk);
    EXPECT_NEAR (eq->getMagnitudeDb (c.frequencyHz), c.expectedDb, c.toleranceDb);
}

// At the cutoff |H| = Q, so Q = 0.7071 gives 20 log10 (0.7071) = -3.01 dB. Second-order shelves
// pass half their gain in dB at the corner, 4.5 of 9. The band-pass peaks at 0 dB whatever its Q.
// A notch's centre is ideally minus infinity, so -80 with a tolerance of 40 takes whatever
// rounding leaves between -120 and -40 dB, but the query must stay finite. All-passes are flat, so
// their frequencies are arbitrary.
INSTANTIATE_TEST_SUITE_P (
    Types, ParametricEqAnchors,
    ::testing::Values (
        AnchorCase { "onePoleLowPassDc", onePoleLowPass, 1.0f, 0.0f, 0.0f, 0.0f, 0.01f },
        AnchorCase { "lowPassDc", lowPass, 0.7071f, 0.0f, 0.0f, 0.0f, 0.01f },
        AnchorCase { "lowPassCutoff", lowPass, 0.7071f, 0.0f, 1000.0f, -3.01f, 0.02f },
        AnchorCase { "onePoleHighPassNyquist", onePoleHighPass, 1.0f, 0.0f, 22050.0f, 0.0f, 0.01f },
        AnchorCase { "highPassNyquist", highPass, 0.7071f, 0.0f, 22050.0f, 0.0f, 0.01f },
        AnchorCase { "highPassCutoff", highPass, 0.7071f, 0.0f, 1000.0f, -3.01f, 0.02f },
        AnchorCase { "bandPassCentre", bandPass, 2.0f, 0.0f, 1000.0f, 0.0f, 0.01f },
        // The first-order shelves place their pole and zero by matching (e^-w), so their shelf gain
        // reaches the set gain only for corner frequencies far below the sample rate.
        AnchorCase { "firstOrderLowShelfBoostDc", firstOrderLowShelf, 1.0f, 12.0f, 0.0f, 12.0f, 0.5f },
        AnchorCase { "firstOrderLowShelfCutDc", firstOrderLowShelf, 1.0f, -12.0f, 0.0f, -12.0f, 0.5f },
        AnchorCase { "firstOrderLowShelfTop", firstOrderLowShelf, 1.0f, 12.0f, 20000.0f, 0.0f, 1.0f },
        AnchorCase { "lowShelfDc", lowShelf, 0.7071f, 9.0f, 0.0f, 9.0f, 0.01f },
        AnchorCase { "lowShelfMidpoint", lowShelf, 0.7071f, 9.0f, 1000.0f, 4.5f, 0.05f },
        AnchorCase { "firstOrderHighShelfDc", firstOrderHighShelf, 1.0f, 12.0f, 0.0f, 0.0f, 0.01f },
        AnchorCase { "highShelfNyquist", highShelf, 0.7071f, -9.0f, 22050.0f, -9.0f, 0.01f },
        AnchorCase { "highShelfMidpoint", highShelf, 0.7071f, -9.0f, 1000.0f, -4.5f, 0.05f },
        AnchorCase { "peakingCentre", peaking, 3.0f, 6.0f, 1000.0f, 6.0f, 0.01f },
        AnchorCase { "peakingFarAway", peaking, 3.0f, 6.0f, 15000.0f, 0.0f, 0.05f },
        AnchorCase { "notchCentre", notch, 1.0f, 0.0f, 1000.0f, -80.0f, 40.0f },
        AnchorCase { "notchDc", notch, 1.0f, 0.0f, 0.0f, 0.0f, 0.01f },
        AnchorCase { "firstOrderAllPass", firstOrderAllPass, 1.0f, 0.0f, 3000.0f, 0.0f, 0.01f },
        AnchorCase { "allPass", allPass, 1.0f, 0.0f, 700.0f, 0.0f, 0.01f }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// ---- The magnitude query against what the filter does to a sine ---------------------------------

class ParametricEqMagnitude : public ::testing::TestWithParam<int>
{
};

// Ties the analytic query to the audio path: the same settings are asked for their gain and then
// run on a sine. Only amplitudes are compared, so the filter's phase shift does not matter.
TEST_P (ParametricEqMagnitude, QueryMatchesTheMeasuredSineGainWithinOneHundredthDb)
{
    const int type = GetParam();
    // The frequencies lie on both sides of the 1000 Hz corner but not on it: there a notch leaves
    // almost nothing to measure, and a tolerance of 0.01 dB would have no meaning.
    for (const float f : { 60.0f, 440.0f, 1700.0f, 5000.0f, 12000.0f })
    {
        EqHandle eq;
        eq->setFilterType (type);
        eq->setParameter (frequencyHzParameter, 1000.0f);
        eq->setParameter (qParameter, 0.8f);
        eq->setParameter (gainDbParameter, 7.5f);
        eq->setDenormalNoise (false);

        // Kept in double because w is multiplied by up to 44099; float rounding would shift the
        // phase noticeably towards the end of the second.
        const double w = twoPi<double> * f / parametricEqRate;
        std::vector<float> signal (44100);
        for (size_t n = 0; n < signal.size(); ++n)
            signal[n] = static_cast<float> (0.5 * std::sin (w * n));
        // process takes an array of channel pointers, so the address of this one pointer serves as
        // a mono array; passing it twice filters in place.
        float* channel = signal.data();
        ASSERT_EQ (eq->process (&channel, &channel, static_cast<int> (signal.size())), eqOk);

        // Dividing by 0.5, the amplitude of the input sine, turns the fitted amplitude into a
        // gain.
        const double measuredDb = 20.0 * std::log10 (stretchtest::fitSine (signal, 8820, w).amplitude / 0.5);
        EXPECT_NEAR (eq->getMagnitudeDb (f), measuredDb, 0.01) << "type " << type << " at " << f << " Hz";
    }
}

// Range leaves out its end, so the types 0 to numFilterTypes - 1 run and a type added before that
// enumerator is covered without a change here. The cast makes the generator yield int, the
// fixture's parameter type.
INSTANTIATE_TEST_SUITE_P (AllTypes, ParametricEqMagnitude, ::testing::Range (0, int (numFilterTypes)));

TEST (ParametricEqDesign, UnknownTypesKeepThePreviousCoefficients)
{
    // Both values must lie outside 0 to numFilterTypes - 1; if the list of types grows past 13,
    // the first one has to move up.
    for (const int unknown : { 13, -1 })
    {
        EqHandle eq;
        eq->setFilterType (highPass);
        // A 1 kHz high-pass is well down at 300 Hz, so falling back to a flat or low-pass response
        // would show up here.
        const float before = eq->getMagnitudeDb (300.0f);
        eq->setFilterType (unknown);
        // Changing a parameter must not bring a new design either while the type is unknown. The
        // type itself is stored and reported as given, although the coefficients stay with the
        // high-pass.
        eq->setParameter (frequencyHzParameter, 5000.0f);
        EXPECT_EQ (eq->getFilterType(), unknown);
        EXPECT_EQ (eq->getMagnitudeDb (300.0f), before) << unknown;
    }
}

// A magnitude says nothing about sign, so a shelf that inverts the signal would pass the anchors.
// The step response shows it: the first sample has the sign of b0 and the last has settled on the
// signed DC gain.
TEST (ParametricEqDesign, FirstOrderLowShelfKeepsPolarity)
{
    EqHandle eq;
    eq->setFilterType (firstOrderLowShelf);
    eq->setParameter (gainDbParameter, 6.0f);
    std::vector<float> step (4000, 1.0f);
    float* channel = step.data();
    eq->process (&channel, &channel, static_cast<int> (step.size()));
    EXPECT_GT (step.front(), 0.0f);
    EXPECT_NEAR (step.back(), std::pow (10.0f, eq->getMagnitudeDb (0.0f) / 20.0f), 1e-3f);
    // 6 dB would be a factor of 2, but the matched first-order shelf falls somewhat short of its
    // set gain; 1.5 still proves a clear boost.
    EXPECT_GT (step.back(), 1.5f);
}

// ---- Processing ----------------------------------------------------------------------------------

TEST (ParametricEqProcess, RefusesNullBuffersAndEmptyBlocks)
{
    EqHandle eq;
    float sample = 1.0f;
    float* channel = &sample;
    // The array itself is valid and only its entry is null, so process has to look at each channel
    // pointer too.
    float* missing[1] = { nullptr };
    EXPECT_EQ (eq->process (nullptr, &channel, 1), eqBadArgument);
    EXPECT_EQ (eq->process (&channel, nullptr, 1), eqBadArgument);
    EXPECT_EQ (eq->process (&channel, &channel, 0), eqBadArgument);
    EXPECT_EQ (eq->process (missing, &channel, 1), eqBadArgument);
    // Every call above was refused, so the sample that all of them could reach must be untouched.
    EXPECT_EQ (sample, 1.0f);
}

TEST (ParametricEqProcess, BypassLeavesInPlaceBuffersUntouchedAndCopiesOtherwise)
{
    EqHandle eq (2);
    eq->setBypass (true);
    // Values that expose arithmetic on a bypassed signal: NAN, a negative zero that adding +0
    // would turn positive, and 1e-30, which noise of about 1e-20 would swamp. They are also why
    // memcmp is used below: NAN does not equal itself, and -0.0f equals 0.0f.
    std::vector<float> left { 1.0f, -2.0f, NAN, 3.5f }, right { 0.25f, 0.0f, -0.0f, 1e-30f };
    const auto leftBefore = left, rightBefore = right;
    float* in[2] = { left.data(), right.data() };
    ASSERT_EQ (eq->process (in, in, 4), eqOk);
    EXPECT_EQ (0, std::memcmp (left.data(), leftBefore.data(), sizeof (float) * 4));
    EXPECT_EQ (0, std::memcmp (right.data(), rightBefore.data(), sizeof (float) * 4));

    // Filled with 9 so that a sample the bypass fails to copy stands out.
    std::vector<float> outLeft (4, 9.0f), outRight (4, 9.0f);
    float* out[2] = { outLeft.data(), outRight.data() };
    ASSERT_EQ (eq->process (in, out, 4), eqOk);
    EXPECT_EQ (0, std::memcmp (outLeft.data(), leftBefore.data(), sizeof (float) * 4));
    EXPECT_EQ (0, std::memcmp (outRight.data(), rightBefore.data(), sizeof (float) * 4));
}

// Runs a sine on the left and an impulse on the right through two stereo equalisers, and the sine
// alone through a mono one. If the channels shared memory, the impulse would leak into the left
// and break the match with mono.
TEST (ParametricEqProcess, InPlaceEqualsOutOfPlaceAndChannelsKeepTheirOwnMemory)
{
    EqHandle inPlace (2), outOfPlace (2), mono;
    std::vector<float> a (300), b (300);
    for (size_t n = 0; n < a.size(); ++n)
    {
        a[n] = std::sin (0.05f * n);
        b[n] = n == 0 ? 1.0f : 0.0f;
    }
    std::vector<float> aOut (300), bOut (300), aMono = a;
    float* ins[2] = { a.data(), b.data() };
    float* outs[2] = { aOut.data(), bOut.data() };
    float* monoChannel = aMono.data();
    for (int block = 0; block < 3; ++block) // three blocks of 100: the memory carries over
    {
        float* inBlock[2] = { ins[0] + 100 * block, ins[1] + 100 * block };
        float* outBlock[2] = { outs[0] + 100 * block, outs[1] + 100 * block };
        float* monoBlock = monoChannel + 100 * block;
        // Has to come before the in-place call, which overwrites inBlock, the input of both.
        outOfPlace->process (inBlock, outBlock, 100);
        inPlace->process (inBlock, inBlock, 100);
        mono->process (&monoBlock, &monoBlock, 100);
    }
    // Exact equality holds with the noise on because all three equalisers get the same calls of
    // 100 frames.
    EXPECT_EQ (a, aOut);
    EXPECT_EQ (b, bOut);
    EXPECT_EQ (a, aMono);
}

// Entries of this size disappear when added to ordinary audio, since floats near 1 are about 1e-7
// apart, yet they lie far above the smallest normal float, about 1.2e-38, and so keep a decaying
// filter out of the denormals.
TEST (ParametricEqNoise, TableEntriesLieBetweenMinusTwoE20AndZero)
{
    EqHandle eq;
    const auto& table = eq.eq->getNoiseTable();
    const auto [lowest, highest] = std::minmax_element (table.begin(), table.end());
    EXPECT_GE (*lowest, -2.0e-20f);
    EXPECT_LE (*highest, 0.0f);
    EXPECT_LT (*lowest, -1.5e-20f); // the table spans its range rather than collapsing to one value
    EXPECT_GT (*highest, -0.5e-20f);
}

TEST (ParametricEqNoise, SilenceBecomesTinyNoiseWithTheNoiseOnAndStaysZeroWithout)
{
    for (const bool noise : { true, false })
    {
        EqHandle eq;
        eq->setDenormalNoise (noise);
        EXPECT_EQ (eq->hasDenormalNoise(), noise ? 1 : 0);
        std::vector<float> silence (2048, 0.0f);
        float* channel = silence.data();
        eq->process (&channel, &channel, static_cast<int> (silence.size()));
        // Compares by magnitude because the noise is zero or negative: a plain maximum would pick
        // the sample closest to zero instead of the loudest.
        const float peak = std::abs (*std::max_element (silence.begin(), silence.end(),
                                                        [] (float x, float y) { return std::abs (x) < std::abs (y); }));
        if (noise)
        {
            EXPECT_GT (peak, 1e-22f);
            EXPECT_LT (peak, 1e-19f);
        }
        else
        {
            EXPECT_EQ (peak, 0.0f);
        }
    }
}

// The impulse response after a reset must repeat the first one exactly. After 64 frames the
// default 1 kHz low-pass with Q 1 still rings at roughly 1 % of its start, so memory left in place
// would change the second run.
TEST (ParametricEqProcess, ResetClearsTheFilterMemory)
{
    EqHandle eq;
    eq->setDenormalNoise (false);
    std::vector<float> impulse (64, 0.0f);
    impulse[0] = 1.0f;
    auto first = impulse;
    float* channel = first.data();
    eq->process (&channel, &channel, 64);
    eq->reset();
    auto second = impulse;
    channel = second.data();
    eq->process (&channel, &channel, 64);
    EXPECT_EQ (first, second);
}

// ---- Cascades ----------------------------------------------------------------------------------

struct CascadeCase
{
    const char* name;
    int stages;
    int channels;
    // Frames per block; the test runs three such blocks through the same stages.
    int frames;
    int bypassed; // a stage index, or -1
    int noiseOff; // a stage index, or -1
};

/** Two sets of the same stages, each with its own type, frequency, Q and gain: one is run stage
    after stage with process, the other as one cascade. */
class ParametricEqCascade : public ::testing::TestWithParam<CascadeCase>
{
protected:
    void SetUp() override
    {
        const auto& c = GetParam();
        // One loop fills both sets, so that stage k has the same settings in each; any difference
        // in the audio then comes from the way the stages are run.
        for (auto* set : { &reference, &cascade })
            for (int k = 0; k < c.stages; ++k)
            {
                // Held by pointer so that a growing vector moves the owners and not the handles,
                // whose destructor destroys the equaliser.
                set->push_back (std::make_unique<EqHandle> (c.channels));
                CParametricEq* eq = set->back()->eq;
                eq->setFilterType (k % numFilterTypes);
                eq->setParameter (frequencyHzParameter, 150.0f + 1700.0f * static_cast<float> (k));
                eq->setParameter (qParameter, 0.3f + 0.4f * static_cast<float> (k));
                eq->setParameter (gainDbParameter, 6.0f - 2.0f * static_cast<float> (k));
                eq->setBypass (k == c.bypassed);
                eq->setDenormalNoise (k != c.noiseOff);
            }
    }

    // Collects the plain array that processCascade expects. The pointers are borrowed and must not
    // outlive the set.
    static std::vector<CParametricEq*> pointers (const std::vector<std::unique_ptr<EqHandle>>& set)
    {
        std::vector<CParametricEq*> result;
        for (const auto& handle : set)
            result.push_back (handle->eq);
        return result;
    }

    std::vector<std::unique_ptr<EqHandle>> reference, cascade;
};

TEST_P (ParametricEqCascade, GivesBitIdenticalAudioToProcessingStageAfterStage)
{
    const auto& c = GetParam();
    // A fixed seed, so that a failure can be repeated with the same samples.
    std::minstd_rand random (7);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
    auto stages = pointers (cascade);

    // Three blocks, so that the memory carries over; before the third the first stage is retuned.
    for (int block = 0; block < 3; ++block)
    {
        // Retunes while the memory is in use. A cascade that held on to coefficients from an
        // earlier call would part from the reference in this block.
        if (block == 2)
            for (auto* set : { &reference, &cascade })
                set->front()->eq->setParameter (frequencyHzParameter, 3333.0f);

        std::vector<std::vector<float>> expected (static_cast<size_t> (c.channels));
        // frames / 2 rounds down, so the case with one frame has no random sample at all: its
        // input is 0 and its output is the noise alone.
        for (auto& channel : expected)
            for (int n = 0; n < c.frames; ++n)
                channel.push_back (n < c.frames / 2 ? sample (random) : 0.0f); // a silent half shows the noise
        auto actual = expected;

        // Taken only after the channels are filled, since push_back may move their storage.
        std::vector<float*> expectedPointers, actualPointers;
        for (int ch = 0; ch < c.channels; ++ch)
        {
            expectedPointers.push_back (expected[static_cast<size_t> (ch)].data());
            actualPointers.push_back (actual[static_cast<size_t> (ch)].data());
        }

        for (const auto& stage : reference)
            ASSERT_EQ (stage->eq->process (expectedPointers.data(), expectedPointers.data(), c.frames), eqOk);
        ASSERT_EQ (CParametricEq::processCascade (stages.data(), c.stages, actualPointers.data(), c.frames), eqOk);

        // Compares bits rather than values, so a zero of the wrong sign counts as a difference
        // too.
        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_EQ (0, std::memcmp (expected[static_cast<size_t> (ch)].data(), actual[static_cast<size_t> (ch)].data(),
                                       sizeof (float) * static_cast<size_t> (c.frames)))
                << "block " << block << ", channel " << ch;
    }
}

// The shapes aim at the edges of a loop that works on several stages, channels or frames at once:
// odd counts that leave one over, 3 frames for 6 stages, more stages than fit one pass, and a
// bypassed or noiseless stage that breaks up a run of equal ones. With the only stage bypassed,
// the audio must come out bit for bit as it went in.
INSTANTIATE_TEST_SUITE_P (Shapes, ParametricEqCascade,
                          ::testing::Values (CascadeCase { "SixStereoStagesOfOneSubBlock", 6, 2, 64, -1, -1 },
                                             CascadeCase { "OneStageOneFrame", 1, 2, 1, -1, -1 },
                                             CascadeCase { "OddChannelAndNoiseTableWrap", 6, 3, 1100, -1, -1 },
                                             CascadeCase { "MonoWithOneStageWithoutNoise", 4, 1, 200, -1, 2 },
                                             CascadeCase { "BypassedStageInTheMiddle", 5, 2, 130, 2, -1 },
                                             CascadeCase { "EveryStageBypassed", 1, 2, 50, 0, -1 },
                                             CascadeCase { "LongerThanOnePass", 13, 4, 300, 9, 11 },
                                             CascadeCase { "FewerFramesThanStages", 6, 2, 3, -1, -1 },
                                             CascadeCase { "EightStagesOverThreeNoiseTables", 8, 2, 1100, -1, -1 },
                                             CascadeCase { "SecondStageWithoutNoise", 6, 2, 100, -1, 1 },
                                             CascadeCase { "OddLastStageWithoutNoise", 5, 2, 100, -1, 4 }),
                          [] (const auto& shape) { return std::string (shape.param.name); });

struct ReferenceCase
{
    const char* name;
    int type;
    float frequencyHz;
    float q;
    int stages;
    int callFrames; // frames per processCascade call
};

/** The cascade of the player's steepest slope against the same coefficients run in double
    precision, noise included: what is left is float rounding, far below the response. A frame
    out of place or a section's memory mixed up costs the whole response. */
class ParametricEqCascadeReference : public ::testing::TestWithParam<ReferenceCase>
{
};

TEST_P (ParametricEqCascadeReference, ImpulseResponseMatchesDoublePrecisionUpToFloatRounding)
{
    const auto& c = GetParam();
    constexpr int frames = 2048;
    std::vector<std::unique_ptr<EqHandle>> handles;
    std::vector<CParametricEq*> stages;
    BiquadCoefficients coefficients;
    // The gain of 0 dB matches the default of the fresh stages, as the loop below sets only type,
    // frequency and Q.
    ASSERT_TRUE (designParametricEq (c.type, parametricEqRate, c.frequencyHz, c.q, 0.0f, coefficients));
    for (int k = 0; k < c.stages; ++k)
    {
        handles.push_back (std::make_unique<EqHandle> (2));
        CParametricEq* eq = handles.back()->eq;
        eq->setFilterType (c.type);
        ASSERT_EQ (eq->setParameter (frequencyHzParameter, c.frequencyHz), eqOk);
        ASSERT_EQ (eq->setParameter (qParameter, c.q), eqOk);
        stages.push_back (eq);
    }

    // An impulse on the left, the same at -6 dB a few frames later on the right.
    std::vector<float> left (frames, 0.0f), right (frames, 0.0f);
    left[0] = 1.0f;
    right[5] = 0.5f;
    // Copied now because the cascade works in place and overwrites left and right.
    std::vector<std::vector<double>> expected { std::vector<double> (left.begin(), left.end()), std::vector<double> (right.begin(), right.end()) };

    // The last call may be shorter: with 333 frames per call, six calls cover 1998 and the seventh
    // takes the remaining 50.
    for (int done = 0; done < frames; done += c.callFrames)
    {
        const int n = std::min (c.callFrames, frames - done);
        float* channels[2] = { left.data() + done, right.data() + done };
        ASSERT_EQ (CParametricEq::processCascade (stages.data(), c.stages, channels, n), eqOk);
    }

    const auto& noise = CParametricEq::getNoiseTable();
    for (auto& channel : expected)
        for (int k = 0; k < c.stages; ++k)
        {
            // Zero for each channel and stage, as in the freshly created equalisers.
            double s1 = 0.0, s2 = 0.0;
            for (int n = 0; n < frames; ++n)
            {
                // The noise starts from the table's first entry in each call, for every stage.
                // With calls of 64 frames, n = 130 belongs to the call starting at 128 and takes
                // entry 2.
                const int callStart = n - n % c.callFrames;
                const double x = channel[static_cast<size_t> (n)] + noise[static_cast<size_t> ((n - callStart) % CParametricEq::noiseTableSize)];
                // Transposed direct form II, with d1 and d2 holding the negated feedback
                // coefficients, so they are added. The order matters: y needs the old s1, and s1
                // the old s2, before each is overwritten.
                const double y = coefficients.b0 * x + s1;
                s1 = coefficients.b1 * x + coefficients.d1 * y + s2;
                s2 = coefficients.b2 * x + coefficients.d2 * y;
                // Written back in place, so the output of this stage is the input of the next.
                channel[static_cast<size_t> (n)] = y;
            }
        }

    // Each section's float rounding, a few ulps per frame, stays in its memory for about
    // 1 / (1 - r) frames, r the radius of its poles (r^2 = a2 = -d2), and adds up over the stages.
    const double poleRadius = std::sqrt (std::max (0.0, -static_cast<double> (coefficients.d2)));
    // Example: six stages with r = 0.995 give 6 * 3 * 1.19e-7 / 0.005, about 4.3e-4 of the peak.
    const double tolerance = c.stages * 3.0 * std::numeric_limits<float>::epsilon() / (1.0 - poleRadius);
    // Keeps the comparison strict: poles very close to the unit circle would widen the tolerance
    // until real errors fit into it.
    ASSERT_LT (tolerance, 1e-3);

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto& actual = ch == 0 ? left : right;
        const auto& reference = expected[static_cast<size_t> (ch)];
        double peak = 0.0, worst = 0.0;
        for (int n = 0; n < frames; ++n)
        {
            peak = std::max (peak, std::abs (reference[static_cast<size_t> (n)]));
            worst = std::max (worst, std::abs (actual[static_cast<size_t> (n)] - reference[static_cast<size_t> (n)]));
        }
        // The error is judged relative to the peak, which means little if the response is nearly
        // silent.
        EXPECT_GT (peak, 1e-4) << "channel " << ch;
        EXPECT_LT (worst, tolerance * peak) << "channel " << ch << ": peak " << peak;
    }
}

// The call lengths cover one call for all 2048 frames, lengths that divide it evenly (64, 512) and
// lengths that leave a shorter last call (100, 333).
INSTANTIATE_TEST_SUITE_P (SteepestSlope, ParametricEqCascadeReference,
                          ::testing::Values (ReferenceCase { "BandAt5kHzInOneCall", bandPass, 5000.0f, 0.5f, 6, 2048 },
                                             ReferenceCase { "BandAt5kHzInRampSteps", bandPass, 5000.0f, 0.5f, 6, 64 },
                                             ReferenceCase { "NarrowBandAt200Hz", bandPass, 200.0f, 3.0f, 6, 512 },
                                             ReferenceCase { "LowAt1kHzOddCount", lowPass, 1000.0f, 0.7f, 5, 100 },
                                             ReferenceCase { "HighAt300Hz", highPass, 300.0f, 1.5f, 6, 333 },
                                             ReferenceCase { "NotchAt8kHz", notch, 8000.0f, 2.0f, 6, 64 }),
                          [] (const auto& referenceCase) { return std::string (referenceCase.param.name); });

TEST (ParametricEqCascadeArguments, RefusesBadArgumentsAndChangesNothing)
{
    EqHandle stereo (2), otherStereo (2), mono (1);
    std::vector<float> left (8, 0.5f), right (8, -0.5f);
    float* channels[2] = { left.data(), right.data() };
    // The first channel is valid, so the check on left below also shows that nothing is filtered
    // before the null is found.
    float* withNull[2] = { left.data(), nullptr };
    // Stages of different channel counts cannot share one set of buffers, so the cascade refuses
    // them.
    CParametricEq* mixed[2] = { stereo.eq, mono.eq };
    CParametricEq* withNullStage[2] = { stereo.eq, nullptr };
    CParametricEq* pair[2] = { stereo.eq, otherStereo.eq };

    EXPECT_EQ (CParametricEq::processCascade (nullptr, 1, channels, 8), eqBadArgument);
    EXPECT_EQ (CParametricEq::processCascade (pair, 2, nullptr, 8), eqBadArgument);
    EXPECT_EQ (CParametricEq::processCascade (pair, 2, withNull, 8), eqBadArgument);
    EXPECT_EQ (CParametricEq::processCascade (pair, 2, channels, 0), eqBadArgument);
    EXPECT_EQ (CParametricEq::processCascade (mixed, 2, channels, 8), eqBadArgument);
    EXPECT_EQ (CParametricEq::processCascade (withNullStage, 2, channels, 8), eqBadArgument);
    // No stages is a valid, empty cascade that passes the audio unchanged, whereas 0 frames is an
    // error.
    EXPECT_EQ (CParametricEq::processCascade (pair, 0, channels, 8), eqOk);
    EXPECT_EQ (left, std::vector<float> (8, 0.5f));
    EXPECT_EQ (right, std::vector<float> (8, -0.5f));

    // The refused calls left the filter memory alone: a fresh stage gives the same block.
    EqHandle fresh (2);
    std::vector<float> freshLeft = left, freshRight = right;
    float* freshChannels[2] = { freshLeft.data(), freshRight.data() };
    fresh->process (freshChannels, freshChannels, 8);
    stereo->process (channels, channels, 8);
    EXPECT_EQ (left, freshLeft);
    EXPECT_EQ (right, freshRight);
}

TEST (ParametricEqProcess, ProcessAndParameterChangesDoNotAllocate)
{
    EqHandle eq (2), second (2);
    std::vector<float> left (512, 0.1f), right (512, -0.1f);
    float* channels[2] = { left.data(), right.data() };
    // Runs once before counting starts, so that work done only on a first call is not charged to
    // the loop.
    eq->process (channels, channels, 512);

    vendril::test::ScopedAllocationCount count;
    for (int block = 0; block < 8; ++block)
    {
        eq->setParameter (frequencyHzParameter, 200.0f + 100.0f * block);
        eq->setParameter (qParameter, 0.5f + 0.1f * block);
        eq->setFilterType (block % numFilterTypes);
        eq->process (channels, channels, 512);
        // A plain array on the stack: a vector here would add the test's own allocations to the
        // count.
        CParametricEq* cascade[2] = { eq.eq, second.eq };
        CParametricEq::processCascade (cascade, 2, channels, 512);
    }
    EXPECT_EQ (count.count(), 0u);
}
} // namespace
