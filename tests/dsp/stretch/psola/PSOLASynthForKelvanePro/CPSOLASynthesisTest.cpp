#include "dsp/stretch/psola/PSOLASynthForKelvanePro/CPSOLASynthesis.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/kernels/MathConstants.h"
#include "dsp/stretch/psola/CPitchMarks.h"
#include "dsp/stretch/psola/PsolaLimits.h"
#include "tests/dsp/stretch/support/PsolaSynthesisDriver.h"
#include "tests/dsp/stretch/support/PsolaTestSignals.h"
#include "tests/dsp/stretch/support/V3TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
using SynthesisIf = PSOLASynthForKelvanePro::CPSOLASynthesisIf;

std::unique_ptr<SynthesisIf> makeSynthesis (CPitchMarks& marks, int length)
{
    SynthesisIf* created = nullptr;
    EXPECT_EQ (createPsolaSynthesis (&created, &marks, length, 1, 0), DspStatus::ok);
    return std::unique_ptr<SynthesisIf> (created);
}

/** Marks every period of a tone up to `through` samples. */
void markPeriods (CPitchMarks& marks, double period, int through)
{
    ASSERT_EQ (marks.reserve (2048), DspStatus::ok);
    for (int k = 0; std::lround (k * period) <= through; ++k)
        marks.addMark (static_cast<int> (std::lround (k * period)), 12.0f, 0.0f, 0.0f, 0.0f);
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
    markPeriods (marks, period, length + 400);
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

TEST (ProResamplingGrainTest, ReadsOnAcrossEachGrainsCrossfadeIntoItsTail)
{
    // Each resampled grain crossfades in over `count` output samples and plays its tail from its
    // mark on. Where count x pitch is no whole number of input samples, a crossfade that started a
    // whole number of samples before the mark read its last sample up to half a sample away from
    // where the tail then went on: a jog in the waveform, heard as a click on a smooth tone. A sine
    // whose period the marks follow comes out a sine, whose second difference peaks at sqrt 2
    // times its RMS; the interpolator's ripple adds a little at the crests, a jog several times
    // that.
    const double period = 200.45;
    const int length = 40000;
    for (const float pitch : { 0.75f, 1.1892f, 1.5f })
    {
        CPitchMarks marks;
        markPeriods (marks, period, length + 400);
        auto synthesis = makeSynthesis (marks, 512);
        synthesis->setPitchFactor (pitch);
        const auto result = psolatest::drive (*synthesis, { v3test::sine (length, 1.0 / period, 1.0) }, 512, 60);
        ASSERT_EQ (result.status, 0);
        const auto& y = result.output[0];
        ASSERT_GT (y.size(), 20000u);

        double sum = 0.0, largest = 0.0;
        const size_t from = 4096, to = y.size() - 4096;
        for (size_t i = from; i < to; ++i)
        {
            const double bend = static_cast<double> (y[i + 1]) - 2.0 * y[i] + y[i - 1];
            sum += bend * bend;
            largest = std::max (largest, std::abs (bend));
        }
        const double rms = std::sqrt (sum / static_cast<double> (to - from));
        EXPECT_LT (largest / rms, 3.0) << "pitch " << pitch;
    }
}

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

TEST (ProResamplingGrainTest, ResampledGrainsKeepTheLevelOfNoiseAndOfATone)
{
    // A shift repeats or skips marks, and each crossfade then joins grains that hold different
    // stretches of the input. A tone whose period the marks follow joins in phase; noise adds up
    // in power there and must keep its level all the same. The noise lies below 4.4 kHz, where
    // the interpolator passes it whole at these shifts; the resampled grain plays at its own gain.
    const double pathGainDb = 20.0 * std::log10 (PsolaLimits::resamplingGrainGain);
    using psolatest::LevelCase;
    const int length = 60000;
    // White noise through a Hann-windowed sinc low-pass at a tenth of the sample rate.
    const std::vector<float> white = v3test::whiteNoise (length + 64, 31);
    std::vector<float> noise (static_cast<size_t> (length));
    for (int i = 0; i < length; ++i)
        for (int k = -32; k <= 32; ++k)
        {
            const double sinc = k == 0 ? 0.2 : std::sin (pi<double> * 0.2 * k) / (pi<double> * k);
            const double hann = 0.5 + 0.5 * std::cos (pi<double> * k / 33.0);
            noise[static_cast<size_t> (i)] += static_cast<float> (sinc * hann * white[static_cast<size_t> (i + 32 + k)]);
        }
    const std::vector<float> tone = psolatest::harmonicTone (length);

    for (const LevelCase& level : { LevelCase { true, 1.0f, 1.5f, "noise up" }, LevelCase { true, 0.5f, 1.5f, "noise x0.5 up" },
                                    LevelCase { true, 2.0f, 1.5f, "noise x2 up" }, LevelCase { true, 1.0f, 0.75f, "noise down" },
                                    LevelCase { true, 0.5f, 0.75f, "noise x0.5 down" }, LevelCase { true, 2.0f, 0.75f, "noise x2 down" },
                                    LevelCase { false, 1.0f, 1.5f, "tone up" }, LevelCase { false, 2.0f, 1.5f, "tone x2 up" },
                                    LevelCase { false, 0.5f, 0.75f, "tone x0.5 down" } })
    {
        const double period = level.noise ? 150.0 : 44100.0 / 220.0;
        CPitchMarks marks;
        markPeriods (marks, period, length + 400);
        auto synthesis = makeSynthesis (marks, 256);
        EXPECT_NEAR (psolatest::levelChangeDb (*synthesis, level.noise ? noise : tone, level), pathGainDb, 0.3) << level.name;
    }
}
} // namespace
