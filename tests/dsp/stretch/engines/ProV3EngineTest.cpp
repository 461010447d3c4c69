/*
 * Runs the ProV3 engine from end to end and compares whole signals. With both factors at 1 the
 * output must equal the input without any shift in time, and with one silent channel nothing may
 * leak into it, whatever the factors. Both tests build the engine through one helper and feed it
 * blocks of the size it was created for.
 */
#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/engines/CKelvaneProV3If.h"
#include "dsp/stretch/engines/V3EngineFactory.h"
#include "tests/dsp/stretch/common/V3TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
constexpr int blockFrames = 1024;

v3test::EnginePtr makePro (int channels, float stretch = 1.0f, float pitch = 1.0f)
{
    return v3test::makeEngine (v3EngineProV3, channels, blockFrames, stretch, pitch);
}

class ProV3Identity : public ::testing::TestWithParam<int>
{
};
} // namespace

TEST_P (ProV3Identity, ReproducesTheInputAlignedToTheSample)
{
    const int channels = GetParam();
    v3test::Channels input;
    // Each channel gets noise from its own seed, so swapped or mixed channels would fail the
    // comparison.
    for (int c = 0; c < channels; ++c)
        input.push_back (v3test::whiteNoise (44100, 21 + static_cast<std::uint32_t> (c)));
    auto engine = makePro (channels);
    const auto run = v3test::runEngine (*engine, input, blockFrames);
    ASSERT_EQ (run.status, 0);
    for (int c = 0; c < channels; ++c)
    {
        const auto& output = run.output[static_cast<size_t> (c)];
        // At 80 dB the error is about a ten-thousandth of the signal's amplitude.
        EXPECT_GE (v3test::snrDb (input[static_cast<size_t> (c)], output, 0, 40000), 80.0) << "channel " << c;
        // One sample late or early is a poor match.
        EXPECT_LT (v3test::snrDb (input[static_cast<size_t> (c)], output, 1000, 40000, 1), 10.0) << "channel " << c;
    }
}

INSTANTIATE_TEST_SUITE_P (Channels, ProV3Identity, ::testing::Values (1, 2));

TEST (ProV3Engine, LeftOnlyInputLeavesTheRightChannelSilent)
{
    for (const auto& [stretch, pitch] : { std::pair { 1.0f, 1.0f }, std::pair { 1.3f, 1.12f }, std::pair { 2.5f, 0.8f } })
    {
        auto engine = makePro (2, stretch, pitch);
        const v3test::Channels input { v3test::whiteNoise (44100, 11), std::vector<float> (44100, 0.0f) };
        const auto run = v3test::runEngine (*engine, input, blockFrames);
        const double left = v3test::rms (run.output[0], 0, run.output[0].size());
        const double right = v3test::rms (run.output[1], 0, run.output[1].size());
        // The next check is relative to the left channel, so this one makes sure that the left
        // channel really plays.
        EXPECT_GT (left, 0.1);
        // The floor of 1e-30 keeps the logarithm finite when the right channel is exactly zero. A
        // level of -100 dB is a hundred-thousandth of the left channel's amplitude.
        EXPECT_LE (20.0 * std::log10 (std::max (right, 1e-30) / left), -100.0) << "stretch " << stretch << " pitch " << pitch;
    }
}
