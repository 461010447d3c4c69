/*
 * Feeds two copies of one seeded noise stream to JUCE's ResamplingAudioSource and to
 * LinearResamplingSource, and takes both through the same steps of flush, ratio and block size.
 * After each step the two output buffers must match byte for byte, and at the end the two streams
 * must have logged the same requests. A second test renders stereo blocks at changing ratios after
 * one prepareToPlay() and expects no counted allocation.
 */
#include "framework/audio/LinearResamplingSource.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
using hrbControllableAudio::LinearResamplingSource;

/** An endless seeded noise stream with a stretch of silence every 700 samples (where the filter's
    output decays below its flush limit), and a NaN at one position if asked. Records what it was
    asked for. */
class NoiseStream final : public juce::AudioSource
{
public:
    // The default of -1 matches no position, since positions start at 0 and only rise.
    explicit NoiseStream (long notANumberPosition = -1) : notANumberAt (notANumberPosition) {}

    void prepareToPlay (int block, double rate) override { requests.push_back ("prepare " + std::to_string (block) + " " + std::to_string (rate)); }
    void releaseResources() override { requests.push_back ("release"); }

    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        // Logs the start and length of each read, such as "0+64", so two resamplers that read the
        // same total in different pieces do not compare equal.
        requests.push_back (std::to_string (info.startSample) + "+" + std::to_string (info.numSamples));
        // The position counts frames across calls, so the block sizes do not change the signal. Of
        // each 700 positions, 0 to 449 draw one random number per channel and 450 to 699 are zero
        // and draw none.
        for (int i = 0; i < info.numSamples; ++i, ++position)
            for (int channel = 0; channel < info.buffer->getNumChannels(); ++channel)
                info.buffer->setSample (channel, info.startSample + i,
                                        position == notANumberAt ? std::numeric_limits<float>::quiet_NaN()
                                                                 : (position % 700 < 450 ? sample (random) : 0.0f));
    }

    std::vector<std::string> requests;

private:
    // The fixed seed gives each instance the same sequence; the comparison of two separate streams
    // depends on it.
    std::minstd_rand random { 11 };
    std::uniform_real_distribution<float> sample { -0.8f, 0.8f };
    long position = 0;
    const long notANumberAt;
};

struct Step
{
    double ratio;
    int blockSize;
    // The flush comes before this step's ratio is set.
    bool flushFirst = false;
};

struct ResamplingCase
{
    const char* name;
    int channels; // of the source
    int outputChannels; // of the buffer it renders into
    // The block size given to prepareToPlay(). A step may exceed it: one case prepares 16 samples
    // and then renders 2000.
    int preparedBlock;
    std::vector<Step> steps;
    long notANumberAt = -1; // the input sample that is not a number, if any
};

class LinearResamplingAgainstJuce : public ::testing::TestWithParam<ResamplingCase>
{
};

// JUCE's resampling source is the reference: the same input reads and the same samples, bit for bit.
TEST_P (LinearResamplingAgainstJuce, RendersTheSameSamplesFromTheSameInputReads)
{
    const auto& c = GetParam();
    NoiseStream juceInput (c.notANumberAt), ownInput (c.notANumberAt);
    juce::ResamplingAudioSource reference (&juceInput, false, c.channels);
    LinearResamplingSource resampler (ownInput, c.channels);

    // The ratio is set before prepareToPlay() because JUCE scales what it passes to its input by
    // it: 512 samples at 44100 Hz and ratio 1.5 prepare the input for 768 samples at 66150 Hz. The
    // logs compare that request too.
    reference.setResamplingRatio (c.steps.front().ratio);
    resampler.setResamplingRatio (c.steps.front().ratio);
    EXPECT_EQ (resampler.getResamplingRatio(), c.steps.front().ratio);
    reference.prepareToPlay (c.preparedBlock, 44100.0);
    resampler.prepareToPlay (c.preparedBlock, 44100.0);

    constexpr int offset = 3; // rendered at a start sample other than 0
    for (size_t index = 0; index < c.steps.size(); ++index)
    {
        const auto& step = c.steps[index];
        if (step.flushFirst)
        {
            reference.flushBuffers();
            resampler.flushBuffers();
        }
        reference.setResamplingRatio (step.ratio);
        resampler.setResamplingRatio (step.ratio);

        juce::AudioBuffer<float> expected (c.outputChannels, offset + step.blockSize), actual (c.outputChannels, offset + step.blockSize);
        // Both buffers start as zeros and the comparison covers the samples before the offset, so
        // a stray write there by one resampler fails the test.
        expected.clear();
        actual.clear();
        reference.getNextAudioBlock (juce::AudioSourceChannelInfo (&expected, offset, step.blockSize));
        resampler.getNextAudioBlock (juce::AudioSourceChannelInfo (&actual, offset, step.blockSize));

        // Comparing bytes is stricter than comparing floats for zeros, where 0.0 and -0.0 differ,
        // and still lets identical NaNs match, which a float comparison would not.
        for (int channel = 0; channel < c.outputChannels; ++channel)
            ASSERT_EQ (0, std::memcmp (expected.getReadPointer (channel), actual.getReadPointer (channel),
                                       sizeof (float) * static_cast<size_t> (offset + step.blockSize)))
                << "step " << index << ", channel " << channel;
    }

    // Released before the logs are compared, so that the release requests are part of them.
    reference.releaseResources();
    resampler.releaseResources();
    EXPECT_EQ (juceInput.requests, ownInput.requests);
}

// Repeats the sizes in turn at one ratio: with { 64, 128, 17, 64 }, block 2 has 17 samples and
// block 4 has 64 again. The list must not be empty, since its size is the divisor.
std::vector<Step> alternating (double ratio, int blocks, const std::vector<int>& sizes)
{
    std::vector<Step> steps;
    for (int i = 0; i < blocks; ++i)
        steps.push_back ({ ratio, sizes[static_cast<size_t> (i) % sizes.size()] });
    return steps;
}

// In the ring case the second step needs about 700 * 2.0 = 1400 input samples after a preparation
// for 16. In the last case each block reads about 512 * 1.5 = 768 samples, so the NaN at 1000
// arrives in the second block and four more blocks follow it.
INSTANTIATE_TEST_SUITE_P (
    Cases, LinearResamplingAgainstJuce,
    ::testing::Values (ResamplingCase { "StereoDownSamplingOfALoop", 2, 2, 512 * 32, alternating (1.5, 40, { 64, 128, 17, 64 }) },
                       ResamplingCase { "StereoUpSampling", 2, 2, 512, alternating (0.37, 30, { 128, 1, 200 }) },
                       ResamplingCase { "NearUnityThenAway",
                                        2,
                                        2,
                                        256,
                                        { { 1.00005, 100 }, { 0.99995, 1 }, { 1.0, 50 }, { 2.0, 100 }, { 0.5, 100 }, { 1.0, 30 } } },
                       ResamplingCase { "OddChannelCountAtALargeRatio", 3, 3, 64, alternating (3.7, 25, { 64, 33 }) },
                       ResamplingCase { "MonoBothWays", 1, 1, 128, { { 1.5, 128 }, { 0.8, 128 }, { 1.5, 128 }, { 0.25, 64 } } },
                       ResamplingCase { "FewerOutputChannelsThanSourceChannels", 2, 1, 128, alternating (2.5, 12, { 128 }) },
                       ResamplingCase { "FlushesAndRatioChanges",
                                        2,
                                        2,
                                        512,
                                        { { 1.5, 512 }, { 1.5, 512, true }, { 0.7, 300 }, { 3.0, 512, true }, { 1.2, 1 }, { 1.2, 511 } } },
                       ResamplingCase { "RingGrowsForALargerBlock", 2, 2, 16, { { 2.0, 16 }, { 2.0, 700 }, { 0.6, 2000 }, { 2.0, 16 } } },
                       // The filter's flush turns a NaN into 0, and the input memory holds it for two more samples.
                       ResamplingCase { "NotANumberInTheInput", 2, 2, 512, alternating (1.5, 6, { 512 }), 1000 }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (LinearResamplingSource, PreparedStereoBlocksDoNotAllocate)
{
    NoiseStream input;
    LinearResamplingSource resampler (input, 2);
    // 4.0 is the highest ratio the loop below reaches (1.0 + 3), so the preparation already covers
    // its largest demand for input.
    resampler.setResamplingRatio (4.0);
    resampler.prepareToPlay (512, 44100.0);
    juce::AudioBuffer<float> block (2, 512);
    // The stream logs each read while the counter runs; reserving here keeps the growth of that
    // list out of the count.
    input.requests.reserve (4000);

    vendril::test::ScopedAllocationCount count;
    for (int i = 0; i < 300; ++i)
    {
        // The ratios begin 0.5, 2, 3, 0.5, 1, 2, 0.5, 4, which mixes up-sampling, unity and
        // down-sampling without preparing again.
        resampler.setResamplingRatio (i % 3 == 0 ? 0.5 : 1.0 + i % 4);
        resampler.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, 512));
    }
    EXPECT_EQ (count.count(), 0u);
}
} // namespace
