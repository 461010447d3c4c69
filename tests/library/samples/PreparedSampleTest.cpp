#include "tests/library/support/SamplePoolSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
using namespace vendril::test;

TEST (PreparedSample, HoldsItsAudioAndKey)
{
    const auto forward = makeRamp (3, 1001, -0.5f, 0.001f);
    const auto sample = PreparedSample::create ("key", nullptr, forward);

    EXPECT_TRUE (sameAudio (sample->getForwardBuffer(), forward));
    EXPECT_EQ (sample->getKey(), "key");
}

TEST (PreparedSample, HoldsAudioOfEveryShape)
{
    for (const auto& [channels, samples] : { std::pair { 1, 1 }, { 2, 0 }, { 8, 4097 } })
    {
        SCOPED_TRACE (juce::String (channels) + " x " + juce::String (samples));
        const auto forward = makeRamp (channels, samples, 0.25f, 0.5f);
        const auto sample = PreparedSample::create ({}, nullptr, forward);

        EXPECT_TRUE (sameAudio (sample->getForwardBuffer(), forward));
    }
}

/** Whether the page holding address is mapped in this process. */
bool isMapped (const float* address)
{
    const auto pageSize = static_cast<std::uintptr_t> (sysconf (_SC_PAGESIZE));
    auto* const page = reinterpret_cast<void*> (reinterpret_cast<std::uintptr_t> (address) & ~(pageSize - 1));
    unsigned char residency = 0;
    return mincore (page, 1, &residency) == 0 || errno != ENOMEM;
}

// The audio leaves the process with its sample, even when the allocator would serve a block of
// its size from its heap: once a larger block was freed it does, and memory freed there stays.
TEST (PreparedSample, ItsAudioIsUnmappedWhenItGoes)
{
    char* volatile larger = static_cast<char*> (std::malloc (16 << 20));
    larger[0] = 1;
    std::free (larger);

    auto sample = PreparedSample::create ({}, nullptr, makeRamp (2, 1 << 19));
    const float* const audio = sample->getForwardBuffer().getReadPointer (1, 1 << 18);
    ASSERT_TRUE (isMapped (audio));

    sample = nullptr;
    EXPECT_FALSE (isMapped (audio));
}

// The reversed overview is the overview of the audio reversed, for lengths whose windows do and do
// not divide the sample, and for windows of one sample and of none.
TEST (PreparedSample, TheReversedOverviewIsTheOverviewOfTheReversedAudio)
{
    for (const int length : { 3, 256, 700, 1001, 1024, 44101 })
    {
        SCOPED_TRACE (length);
        juce::Random random (length);
        juce::AudioBuffer<float> audio (2, length), reversed (2, length);
        for (int c = 0; c < 2; ++c)
            for (int j = 0; j < length; ++j)
            {
                audio.setSample (c, j, random.nextFloat() * 2.0f - 1.0f);
                reversed.setSample (c, length - 1 - j, audio.getSample (c, j));
            }

        const auto sample = PreparedSample::create ({}, nullptr, audio);
        PreparedSample::Overview expected;
        PreparedSample::computeOverview (reversed, false, expected);
        for (size_t i = 0; i < expected.size(); ++i)
        {
            ASSERT_EQ (sample->getReversedOverview()[i].minimum, expected[i].minimum) << i;
            ASSERT_EQ (sample->getReversedOverview()[i].maximum, expected[i].maximum) << i;
        }
    }
}

TEST (PreparedSample, OverviewPairsSummariseTheFirstTwoChannelsOverTheirWindow)
{
    // 1024 samples: windows of two. Channel 0 rises, channel 1 falls, channel 2 is huge.
    juce::AudioBuffer<float> audio (3, 1024);
    for (int j = 0; j < 1024; ++j)
    {
        audio.setSample (0, j, static_cast<float> (j));
        audio.setSample (1, j, -static_cast<float> (j));
        audio.setSample (2, j, 1.0e6f);
    }
    const auto sample = PreparedSample::create ({}, nullptr, audio);

    for (int i : { 0, 1, 300, 511 })
    {
        const auto pair = sample->getForwardOverview()[(size_t) i];
        EXPECT_EQ (pair.minimum, -static_cast<float> (2 * i + 1)) << i;
        EXPECT_EQ (pair.maximum, static_cast<float> (2 * i + 1)) << i;

        // Reversed: window i covers samples 1023 − 2i and 1022 − 2i of the forward audio.
        const auto reversedPair = sample->getReversedOverview()[(size_t) i];
        EXPECT_EQ (reversedPair.minimum, -static_cast<float> (1023 - 2 * i)) << i;
        EXPECT_EQ (reversedPair.maximum, static_cast<float> (1023 - 2 * i)) << i;
    }
}

TEST (PreparedSample, AMonoOverviewUsesChannelZeroAlone)
{
    const auto sample = PreparedSample::create ({}, nullptr, makeRamp (1, 2048, 5.0f));
    const auto pair = sample->getForwardOverview()[10];
    EXPECT_EQ (pair.minimum, 45.0f);
    EXPECT_EQ (pair.maximum, 48.0f);
}

TEST (PreparedSample, ShortSamplesHaveWindowsOfZeroOrOneSample)
{
    // 256 samples: step 0.5 rounds half to even, to a window of 0 and (0, 0) pairs.
    const auto shortSample = PreparedSample::create ({}, nullptr, makeRamp (2, 256, 7.0f));
    for (const auto& pair : shortSample->getForwardOverview())
    {
        EXPECT_EQ (pair.minimum, 0.0f);
        EXPECT_EQ (pair.maximum, 0.0f);
    }

    // 257 samples: a window of 1 at round (i × 257 / 512), half to even.
    const auto longer = PreparedSample::create ({}, nullptr, makeRamp (2, 257, 7.0f));
    const float step = 257.0f * (1.0f / 512.0f);
    for (int i = 0; i < 512; ++i)
    {
        const float start = std::nearbyint (static_cast<float> (i) * step);
        const auto pair = longer->getForwardOverview()[(size_t) i];
        EXPECT_EQ (pair.minimum, 7.0f + start) << i;
        EXPECT_EQ (pair.maximum, 1007.0f + start) << i;
    }
}

class PoolListing : public SamplePoolFixture
{
};

TEST_F (PoolListing, ADestroyedSampleUnlistsItselfAndNotAnotherOfItsKey)
{
    VendrilSampleManager manager (nullptr, makeSettings());
    auto first = PreparedSample::create ("same", &manager, makeRamp (1, 4, 1.0f));
    auto second = PreparedSample::create ("same", &manager, makeRamp (1, 4, 2.0f));
    EXPECT_EQ (manager.getNumListedSamples(), 2);
    EXPECT_EQ (manager.findSample ("same").sample, first) << "the first entry of a key";

    first.reset();
    EXPECT_EQ (manager.getNumListedSamples(), 1);
    EXPECT_EQ (manager.findSample ("same").sample, second);

    auto third = PreparedSample::create ("same", &manager, makeRamp (1, 4, 3.0f));
    second.reset();
    EXPECT_EQ (manager.findSample ("same").sample, third);
    third.reset();
    EXPECT_EQ (manager.findSample ("same").sample, nullptr);
    EXPECT_EQ (manager.getNumListedSamples(), 0);
}
} // namespace
