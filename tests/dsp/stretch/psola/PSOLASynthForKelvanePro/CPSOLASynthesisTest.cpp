#include "dsp/stretch/psola/PSOLASynthForKelvanePro/CPSOLASynthesis.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/psola/CPitchMarks.h"
#include "tests/dsp/stretch/support/PsolaSynthesisDriver.h"
#include "tests/dsp/stretch/support/PsolaTestSignals.h"
#include "tests/dsp/stretch/support/V3TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
using SynthesisIf = PSOLASynthForKelvanePro::CPSOLASynthesisIf;

std::unique_ptr<SynthesisIf> makeSynthesis (CPitchMarks& marks, int length)
{
    SynthesisIf* created = nullptr;
    EXPECT_EQ (createPsolaSynthesis (&created, &marks, length, 1, 0), DspStatus::ok);
    return std::unique_ptr<SynthesisIf> (created);
}

class ProResamplingGrainTest : public ::testing::TestWithParam<float>
{
};

TEST_P (ProResamplingGrainTest, ShiftsThePitchAndKeepsTheDuration)
{
    const float pitch = GetParam();
    const double period = 200.45;
    const int length = 60000;
    CPitchMarks marks;
    ASSERT_EQ (marks.reserve (2048), DspStatus::ok);
    for (int k = 0; std::lround (k * period) <= length + 400; ++k)
        marks.addMark (static_cast<int> (std::lround (k * period)), 12.0f, 0.0f, 0.0f, 0.0f);
    auto synthesis = makeSynthesis (marks, 512);
    synthesis->setPitchFactor (pitch);

    const auto result = psolatest::drive (*synthesis, { v3test::sine (length, 1.0 / period, 1.0) }, 512, 1000);
    ASSERT_EQ (result.status, 0);
    const auto& y = result.output[0];
    ASSERT_GT (y.size(), 40000u);
    EXPECT_NEAR (synthesis->getReadPosition() / static_cast<double> (y.size()), 1.0, 0.02);

    const double f0 = psolatest::risingCrossingFrequency (y, 2048, y.size());
    EXPECT_LT (std::fabs (psolatest::centsBetween (f0, pitch / period)), 5.0) << "f0 " << f0 * 44100.0 << " Hz";
}

INSTANTIATE_TEST_SUITE_P (Pitches, ProResamplingGrainTest, ::testing::Values (0.75f, 1.5f, 2.0f));

TEST (ProResamplingGrainTest, GrainResamplingOffUsesPlainGrains)
{
    // Plain grains keep the waveform of each period; resampled grains at pitch 2 compress it, so
    // the two outputs differ.
    const double period = 200.45;
    const psolatest::Channels input { v3test::sine (20000, 1.0 / period, 1.0) };
    CPitchMarks marks;
    for (int k = 0; k * period <= 20400; ++k)
        marks.addMark (static_cast<int> (std::lround (k * period)), 12.0f, 0.0f, 0.0f, 0.0f);

    auto resampled = makeSynthesis (marks, 256);
    auto plain = makeSynthesis (marks, 256);
    resampled->setPitchFactor (2.0f);
    plain->setPitchFactor (2.0f);
    plain->setGrainResamplingOff (true);
    const auto a = psolatest::drive (*resampled, input, 256, 20);
    const auto b = psolatest::drive (*plain, input, 256, 20);
    ASSERT_EQ (a.blocks, 20);
    ASSERT_EQ (b.blocks, 20);
    EXPECT_LT (v3test::snrDb (a.output[0], b.output[0], 1024, a.output[0].size()), 20.0);
}
} // namespace
