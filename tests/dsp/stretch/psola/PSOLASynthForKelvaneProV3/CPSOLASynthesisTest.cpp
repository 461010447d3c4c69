/*
 * Runs the V3 synthesis over marks laid every 100 samples, checking when process accepts input and
 * how the mark index follows the read position. The fixture builds marks and synthesis anew for
 * each test. Grain resampling is on after creation, so a test has to switch it off before process
 * returns ok.
 */
#include "dsp/stretch/psola/PSOLASynthForKelvaneProV3/CPSOLASynthesis.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/psola/CPitchMarks.h"
#include "tests/dsp/stretch/support/PsolaSynthesisDriver.h"
#include "tests/dsp/stretch/support/PsolaTestSignals.h"
#include "tests/dsp/stretch/support/V3TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using SynthesisIf = PSOLASynthForKelvaneProV3::CPSOLASynthesisIf;

class V3SynthesisTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int k = 0; k <= 100; ++k)
            marks.addMark (k * 100, 12.0f, 0.0f, 0.0f, 0.0f);
        SynthesisIf* created = nullptr;
        ASSERT_EQ (createPsolaSynthesisV3 (&created, &marks, 256, 1, 0), DspStatus::ok);
        synthesis.reset (created);
    }

    // Declared before synthesis so that it is destroyed after it: the synthesis was created with
    // its address.
    CPitchMarks marks;
    std::unique_ptr<SynthesisIf> synthesis;
};

TEST_F (V3SynthesisTest, RefusesToRunWithGrainResamplingOn)
{
    std::vector<float> in (256, 0.1f), out (256);
    float* ins[] = { in.data() };
    float* outs[] = { out.data() };
    EXPECT_EQ (synthesis->process (ins, 256, outs), DspStatus::badArgument);
    synthesis->setGrainResamplingOff (true);
    EXPECT_EQ (synthesis->process (ins, 256, outs), DspStatus::ok);
}

TEST_F (V3SynthesisTest, AReadPositionMovedBackRestartsTheMarkSearch)
{
    synthesis->setGrainResamplingOff (true);
    const auto result = psolatest::drive (*synthesis, { v3test::whiteNoise (9000, 2) }, 256, 8);
    ASSERT_EQ (result.blocks, 8);
    // The index has to be well above 0 here, or the 0 expected after the move back would not show
    // a restart.
    ASSERT_GT (synthesis->getCurrentMarkIndex(), 10);

    const double base = synthesis->getReadPosition();
    synthesis->setReadPosition (base + 10.0);
    // A small step forward keeps the index, so the search goes on from there.
    EXPECT_GT (synthesis->getCurrentMarkIndex(), 10);
    EXPECT_DOUBLE_EQ (synthesis->getReadPosition(), base + 10.0);

    synthesis->setReadPosition (base - 500.0);
    EXPECT_EQ (synthesis->getCurrentMarkIndex(), 0);
    EXPECT_DOUBLE_EQ (synthesis->getReadPosition(), base - 500.0);
}
} // namespace
