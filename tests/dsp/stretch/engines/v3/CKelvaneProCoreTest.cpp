/*
 * Checks a stretch core that wraps an inner core with its own vocoder: which factors it accepts,
 * where the crossover lies, and its priming, latency, input bound and step counts. Most tests use
 * a stereo core at 44.1 kHz with a minimum factor of 0.1; the formulas are also checked at 96 kHz
 * on cores of their own. Values are read in a fixed order, because the input bound depends on the
 * hops in force and the step count on the frames already run.
 */
#include "dsp/stretch/engines/v3/CKelvaneProCore.h"
#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/engines/v3/CKelvaneEffV3Core.h"
#include "dsp/stretch/resample/CFastResample.h"
#include "tests/dsp/stretch/support/V3CoreTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Added to the expected latencies whole, after the division by the pitch.
constexpr int resamplerDelay = CFastResample::delayFrames;

class ProCore : public ::testing::Test
{
protected:
    explicit ProCore (float sampleRate = 44100.0f) : core (2, sampleRate, 0.1f) { EXPECT_EQ (core.init(), 0); }

    // With false as the third argument the pitch is kept as given, which lets the tests compare it
    // with their input. The value written back to the stretch is lost with the copy.
    int set (float stretch, float pitch = 1.0f) { return core.setFactors (&stretch, &pitch, false, false); }

    // Read from the inner vocoder itself, so the tests see whether a new crossover frequency
    // really reached it.
    int crossoverBin() const { return core.getInnerCore().getVocoder().getCrossoverBin(); }

    CKelvaneProCore core;
};

// Everything a refused factor change must leave as it was.
struct CoreState
{
    explicit CoreState (CKelvaneProCore& c)
        : timeFactor (c.getTimeFactor()), pitchFactor (c.getPitchFactor()), analysisHop (c.getAnalysisHop()),
          frameStep (c.getFrameStep()), outputHop (c.getOutputHop()), steps (c.getStepCount (0)), latency (c.getLatency()),
          crossover (c.getInnerCore().getVocoder().getCrossoverBin())
    {
    }

    // The floats are compared exactly on purpose: after a refusal they must be the very same
    // values, not ones worked out again.
    bool operator== (const CoreState& o) const
    {
        return timeFactor == o.timeFactor && pitchFactor == o.pitchFactor && analysisHop == o.analysisHop
               && frameStep == o.frameStep && outputHop == o.outputHop && steps == o.steps && latency == o.latency
               && crossover == o.crossover;
    }

    // The step count here is that of the next frame alone, as it is asked for zero output frames.
    float timeFactor, pitchFactor;
    int analysisHop, frameStep, outputHop, steps, latency, crossover;
};

// The limit applies to stretch times pitch, so a case can pass or fail through either of them.
struct MinFactorCase
{
    float stretch;
    float pitch;
    int expected;
};

class ProCoreMinFactor : public ProCore, public ::testing::WithParamInterface<MinFactorCase>
{
};

struct CrossoverCase
{
    float stretch;
    float hertz;
};

class ProCoreCrossover : public ProCore, public ::testing::WithParamInterface<CrossoverCase>
{
};

struct FormulaCase
{
    float sampleRate;
    float stretch;
    float pitch;
    int primeFrames;
    int latency;
    int maxFramesNeeded;
};

class ProCoreFormulas : public ::testing::TestWithParam<FormulaCase>
{
};

struct StepCase
{
    float stretch;
    float pitch;
    int outputFrames;
};

class ProCoreStepCount : public ProCore, public ::testing::WithParamInterface<StepCase>
{
};

TEST_P (ProCoreMinFactor, IsTheSmallestProductAccepted)
{
    // Factors away from 1, so that a refusal which fell back to neutral values would show up in
    // the comparison.
    ASSERT_EQ (set (1.3f, 0.9f), DspStatus::ok);
    const CoreState before (core);
    const auto& c = GetParam();
    // 0.5 x 0.2 lands on the minimum of 0.1 and is accepted, 0.5 x 0.1998 = 0.0999 is refused.
    // Zero, negative, NaN and infinite factors are refused as well.
    EXPECT_EQ (set (c.stretch, c.pitch), c.expected);
    if (c.expected != DspStatus::ok)
        EXPECT_TRUE (CoreState (core) == before);
    else
        EXPECT_FLOAT_EQ (core.getPitchFactor(), c.pitch);
}

INSTANTIATE_TEST_SUITE_P (Products, ProCoreMinFactor,
                          ::testing::Values (MinFactorCase { 0.5f, 0.2f, DspStatus::ok }, MinFactorCase { 0.1f, 1.0f, DspStatus::ok },
                                             MinFactorCase { 0.5f, 0.1998f, DspStatus::badArgument },
                                             MinFactorCase { 0.0999f, 1.0f, DspStatus::badArgument },
                                             MinFactorCase { 0.0f, 1.0f, DspStatus::badArgument },
                                             MinFactorCase { 1.0f, -1.0f, DspStatus::badArgument },
                                             MinFactorCase { NAN, 1.0f, DspStatus::badArgument },
                                             MinFactorCase { 1.0f, INFINITY, DspStatus::badArgument }));

TEST_P (ProCoreCrossover, FollowsTheStretch)
{
    ASSERT_EQ (set (GetParam().stretch), DspStatus::ok);
    EXPECT_FLOAT_EQ (core.getCrossoverFrequency(), GetParam().hertz);
    // The vocoder takes the side input from the bin of that frequency in its 4096-point frame.
    EXPECT_EQ (crossoverBin(), static_cast<int> (4096.0f * GetParam().hertz / 44100.0f));
}

INSTANTIATE_TEST_SUITE_P (At44k1, ProCoreCrossover,
                          ::testing::Values (CrossoverCase { 1.5f, 1500.0f }, CrossoverCase { 2.0f, 1500.0f },
                                             CrossoverCase { 0.5f, 1500.0f }, CrossoverCase { 3.0f, 12000.0f },
                                             CrossoverCase { 4.0f, 22050.0f }));

TEST_P (ProCoreFormulas, PrimeLatencyAndFrameBound)
{
    const auto& c = GetParam();
    // The frame size follows the sample rate, so each case builds its own core instead of using
    // the fixture's.
    CKelvaneProCore core (1, c.sampleRate, 0.1f);
    ASSERT_EQ (core.init(), 0);
    // The bound is taken with the hops of a fresh core (frame size / 8), as the engine sizes its buffers.
    EXPECT_EQ (core.getMaxFramesNeeded(), c.maxFramesNeeded);
    float stretch = c.stretch, pitch = c.pitch;
    ASSERT_EQ (core.setFactors (&stretch, &pitch, false, false), DspStatus::ok);
    // At 44.1 kHz this is 512 + 2048 = 2560. At a time factor of 3 the inner hop of 256 is shorter
    // than the split hop of 512, which adds 512 and gives 3072.
    EXPECT_EQ (core.getPrimeFrames(), c.primeFrames);
    EXPECT_EQ (core.getLatency(), c.latency);
}

// prime = split FFT / 2 + frame / 2, one split hop more when the inner analysis hop is shorter
// than the split hop; latency = frame / 2 / pitch + the resampler's delay; bound = l ((prime + output hop) / (l x 0.1)
// + 1) with l the input hop, taken with a fresh core's hops.
INSTANTIATE_TEST_SUITE_P (TwoRates, ProCoreFormulas,
                          ::testing::Values (FormulaCase { 44100.0f, 1.0f, 1.0f, 2560, 2048 + resamplerDelay, 31232 },
                                             FormulaCase { 44100.0f, 3.0f, 1.0f, 3072, 2048 + resamplerDelay, 31232 },
                                             // Ha 256: 2048 / 1.5 + the delay
                                             FormulaCase { 44100.0f, 2.0f, 1.5f, 3072, 1365 + resamplerDelay, 31232 },
                                             FormulaCase { 96000.0f, 1.0f, 1.0f, 5120, 4096 + resamplerDelay, 62464 },
                                             FormulaCase { 96000.0f, 3.0f, 1.0f, 6144, 4096 + resamplerDelay, 62464 }));

TEST_P (ProCoreStepCount, MatchesTheSubStepsOfARun)
{
    const auto& c = GetParam();
    ASSERT_EQ (set (c.stretch, c.pitch), DspStatus::ok);
    // Predicted before the runner touches the core, as running frames changes where the core
    // stands in its cycle.
    const int predicted = core.getStepCount (c.outputFrames);
    v3test::CoreFrameRunner runner (core);
    int steps = 0, produced = 0;
    // Runs until the requested output is there. The cap on the frames makes a core that delivers
    // nothing fail the test instead of hanging it.
    for (int frame = 0; frame < 10000 && produced < c.outputFrames; ++frame)
    {
        // Read before runFrame: the count belongs to the frame about to run, and with repeated
        // frames, as at a stretch of 8, it can differ from one frame to the next.
        steps += core.getStepCount (0);
        produced += runner.runFrame (0.1f);
    }
    EXPECT_EQ (predicted, steps);
}

INSTANTIATE_TEST_SUITE_P (Factors, ProCoreStepCount,
                          ::testing::Values (StepCase { 1.0f, 1.0f, 5000 }, StepCase { 1.5f, 1.0f, 7000 },
                                             StepCase { 3.0f, 1.0f, 9000 }, StepCase { 8.0f, 1.0f, 20000 },
                                             StepCase { 0.5f, 1.0f, 3000 }, StepCase { 1.25f, 2.0f, 4000 }));

// Both static checks must give the same answer for every pair of rate and factor, on either side
// of the lower and upper limits.
TEST (ProCoreMinimumFactor, FollowsTheInnerVocoder)
{
    for (const float rate : { 8000.0f, 44100.0f, 96000.0f, 384000.0f })
        for (const float minFactor : { 0.001f, 0.0039f, 0.004f, 0.1f, 6.0f, 6.1f })
            EXPECT_EQ (CKelvaneProCore::acceptsMinFactor (rate, minFactor), CKelvaneEffV3Core::acceptsMinFactor (rate, minFactor))
                << rate << " Hz, " << minFactor;
    // Agreement alone would also hold if both checks were wrong in the same way, so the lower
    // limit at 44.1 kHz is pinned by value too.
    EXPECT_FALSE (CKelvaneProCore::acceptsMinFactor (44100.0f, 0.0039f));
    EXPECT_TRUE (CKelvaneProCore::acceptsMinFactor (44100.0f, 0.004f));
}
} // namespace
