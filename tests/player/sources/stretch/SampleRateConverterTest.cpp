/*
 * Checks that SampleRateConverter passes its input through at the engine rate and resamples it at
 * other host rates. The ramp and sine sources used as input record how they were pulled or
 * prepared, so the tests can compare those records as well as the output samples.
 */
#include "player/sources/stretch/SampleRateConverter.h"
#include "tests/player/sources/StretchTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

using hrbControllableAudio::SampleRateConverter;
using namespace vendril::test;

namespace
{
constexpr double engineRate = 44100.0;
constexpr int engineChannels = 32;

TEST (SampleRateConverter, AtTheEngineRateTheInputRendersTheBlockItself)
{
    RampSource ramp;
    SampleRateConverter converter (ramp, engineRate, engineChannels);
    converter.prepareToPlay (512, 44100.0);
    EXPECT_TRUE (converter.isBypassed());

    juce::AudioBuffer<float> buffer (2, 700);
    converter.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 700));
    // One pull of 700, though 512 was prepared: the bypass neither splits nor resizes the request.
    EXPECT_EQ (ramp.pulls, std::vector<int> { 700 });
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 700; ++i)
            ASSERT_EQ (buffer.getSample (c, i), RampSource::valueAt (i, c));
}

class SampleRateConverterRates : public ::testing::TestWithParam<double>
{
};

TEST_P (SampleRateConverterRates, PreparesTheInputAtTheEngineRate)
{
    const double hostRate = GetParam();
    SineSource sine (1000.0, engineRate);
    SampleRateConverter converter (sine, engineRate, engineChannels);
    converter.prepareToPlay (512, hostRate);

    EXPECT_FALSE (converter.isBypassed());
    EXPECT_EQ (converter.getRatio(), engineRate / hostRate);
    EXPECT_EQ (sine.preparedRate, engineRate);
    // At 48000 Hz, 512 * 0.91875 = 470.4 gives a block of 470.
    EXPECT_EQ (sine.preparedBlock, juce::roundToInt (512 * engineRate / hostRate));
}

INSTANTIATE_TEST_SUITE_P (HostRates, SampleRateConverterRates, ::testing::Values (32000.0, 48000.0, 96000.0, 192000.0));

TEST (SampleRateConverter, A1kHzSineComesOutAt1kHzAndLargeBlocksAllocateNothing)
{
    constexpr double hostRate = 48000.0;
    SineSource sine (1000.0, engineRate);
    SampleRateConverter converter (sine, engineRate, engineChannels);
    converter.prepareToPlay (512, hostRate);
    EXPECT_EQ (converter.getRatio(), 0.91875);

    // Host blocks of four times the prepared size, rendered in pieces of the prepared size.
    constexpr int largeBlock = 4 * 512;
    constexpr int numBlocks = 24;
    juce::AudioBuffer<float> buffer (2, largeBlock);
    std::vector<float> left;
    size_t allocations = 0;
    for (int block = 0; block < numBlocks; ++block)
    {
        {
            // The counter's scope closes before the insert below, whose growth of the vector would
            // otherwise be counted.
            const ScopedAllocationCount counter;
            converter.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, largeBlock));
            allocations += counter.count();
        }
        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + largeBlock);
    }

    EXPECT_EQ (allocations, 0u);
    // The first 1000 samples are left out as the start. Samples made at 44100 Hz and played
    // unconverted at 48000 Hz would measure 1000 * 48000 / 44100 = 1088 Hz, far outside the
    // tolerance.
    const double frequency = zeroCrossingFrequency (left.data(), 1000, left.size(), hostRate);
    EXPECT_NEAR (frequency, 1000.0, 0.5);
    EXPECT_GT (buffer.getMagnitude (0, largeBlock), 0.45f);
}
} // namespace
