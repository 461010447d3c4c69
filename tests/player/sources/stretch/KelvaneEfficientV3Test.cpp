/*
 * Plays a 440 Hz sine through KelvaneAudioSource in the modes Efficient V3 and Efficient and
 * checks level, pitch, memory requests and refused pieces. A StretchChain joins sine and source,
 * and blocks are pulled from its end. The tests choose the mode, then prepare the chain, and set
 * stretch and pitch last. One test gathers the output to measure its frequency; the other two
 * reuse one buffer and judge counters and the last block.
 */
#include "player/sources/stretch/KelvaneAudioSource.h"
#include "tests/dsp/support/ScopedDspMemory.h"
#include "tests/player/sources/StretchTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

using hrbControllableAudio::KelvaneAudioSource;
using namespace vendril::test;

namespace
{
constexpr double efficientRate = 44100.0;
constexpr int hostBlock = 512;

// The label ends the gtest name, so it must be unique within the suite and hold only letters,
// digits and underscores. The expected frequency follows from the semitones: 12 gives 440 *
// 2^(12/12) = 880 Hz.
struct PitchCase
{
    const char* label;
    const char* mode;
    double semitones;
    double expectedFrequency;
};

/** A 440 Hz stereo sine through the source with a real engine ("Efficient V3" or "Efficient") at
    stretch 1.25. */
class KelvaneEfficientV3 : public ::testing::TestWithParam<PitchCase>
{
protected:
    KelvaneEfficientV3()
    {
        // The mode is set before preparation because a change on a prepared source builds a
        // further engine, as the mode change test shows.
        stretcher->getParameter ("kelvaneProcMode")->getValue()->setFromString (GetParam().mode);
        chain.chain->prepareToPlay (hostBlock, efficientRate);
        setParameter (*stretcher, "stretchFactor", 1.25);
    }

    // The chain below is built from the sine and the source, and members are initialised in
    // declaration order, so it must stay last.
    juce::ReferenceCountedObjectPtr<KelvaneAudioSource> stretcher { new KelvaneAudioSource (true) };
    SineSource sine { 440.0, efficientRate };
    StretchChain chain { sine, *stretcher };
};

TEST_P (KelvaneEfficientV3, KeepsThePitchAndFillsEveryBlock)
{
    // A gtest ASSERT cannot stand in a constructor, so the engine is checked here and not in the
    // fixture.
    ASSERT_TRUE (stretcher->hasEngine());
    setParameter (*stretcher, "pitchSemitones", GetParam().semitones);

    constexpr int numBlocks = 200;
    // The start from silence settles within one analysis frame (2048 samples at 44100 Hz).
    constexpr int settlingBlocks = 4;
    std::vector<float> left;
    int firstSounding = -1;
    for (int block = 0; block < numBlocks; ++block)
    {
        const auto out = chain.render (hostBlock);
        left.insert (left.end(), out.getReadPointer (0), out.getReadPointer (0) + hostBlock);
        if (firstSounding < 0 && out.getMagnitude (0, 0, hostBlock) > 0.0f)
            firstSounding = block;
        // Once the start has settled, every 128-sample piece of every block carries the full sine.
        if (firstSounding >= 0 && block >= firstSounding + settlingBlocks)
        {
            // At 440 Hz a period is 44100 / 440 = 100.2 samples, so a piece of 128 holds a whole
            // one and must reach the peak. A silent piece would go unseen in the magnitude of the
            // whole block.
            for (int c = 0; c < 2; ++c)
                for (int piece = 0; piece < hostBlock; piece += 128)
                    ASSERT_GT (out.getMagnitude (c, piece, 128), 0.45f) << "block " << block << " piece " << piece;
        }
    }

    // If no block ever sounded, the loop skipped its level checks, and this is what fails the
    // test.
    ASSERT_GE (firstSounding, 0);
    ASSERT_LT (firstSounding, 40);
    // At the latest allowed start, block 39, this is 43 * 512 = 22016, which leaves 80384 of the
    // 102400 samples to measure.
    const int from = (firstSounding + settlingBlocks) * hostBlock;
    const double frequency = zeroCrossingFrequency (left.data(), static_cast<size_t> (from), left.size(), efficientRate);
    EXPECT_NEAR (centsBetween (frequency, GetParam().expectedFrequency), 0.0, 3.0) << frequency << " Hz";
    EXPECT_EQ (stretcher->getRefusedPieceCount(), 0);
}

INSTANTIATE_TEST_SUITE_P (Pitches, KelvaneEfficientV3,
                          ::testing::Values (PitchCase { "unshifted", "Efficient V3", 0.0, 440.0 },
                                             PitchCase { "octaveUp", "Efficient V3", 12.0, 880.0 },
                                             PitchCase { "efficientUnshifted", "Efficient", 0.0, 440.0 },
                                             PitchCase { "efficientOctaveUp", "Efficient", 12.0, 880.0 }),
                          [] (const auto& testCase) { return std::string (testCase.param.label); });

TEST (KelvaneEfficientV3Blocks, ThousandBlocksAllocateNothing)
{
    juce::ReferenceCountedObjectPtr<KelvaneAudioSource> stretcher (new KelvaneAudioSource (true));
    SineSource sine (440.0, efficientRate);
    StretchChain chain (sine, *stretcher);
    stretcher->getParameter ("kelvaneProcMode")->getValue()->setFromString ("Efficient V3");
    chain.chain->prepareToPlay (hostBlock, efficientRate);
    setParameter (*stretcher, "stretchFactor", 1.25);
    setParameter (*stretcher, "pitchSemitones", 3.0);
    ASSERT_TRUE (stretcher->hasEngine());

    juce::AudioBuffer<float> buffer (2, hostBlock);
    // Both counters start after the buffer, engine and parameters are set up, so that setup does
    // not count against the 1000 blocks.
    ScopedDspMemory dspMemory;
    const ScopedAllocationCount allocations;
    for (int block = 0; block < 1000; ++block)
        chain.chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, hostBlock));

    EXPECT_EQ (allocations.count(), 0u);
    EXPECT_EQ (dspMemory.requests(), 0);
    EXPECT_EQ (stretcher->getRefusedPieceCount(), 0);
    EXPECT_GT (buffer.getMagnitude (0, hostBlock), 0.35f);
}
} // namespace

namespace
{
struct Corner
{
    const char* label;
    double stretch, pitch;
};

class KelvaneEfficientV3Corners : public ::testing::TestWithParam<Corner>
{
};

// The input buffer is sized from the engine's bound over the factor ranges, so the corners of
// those ranges never need more than it holds.
TEST_P (KelvaneEfficientV3Corners, NeverNeedMoreInputThanTheBufferHolds)
{
    juce::ReferenceCountedObjectPtr<KelvaneAudioSource> stretcher (new KelvaneAudioSource (false));
    SineSource sine (440.0, efficientRate);
    StretchChain chain (sine, *stretcher);
    stretcher->getParameter ("kelvaneProcMode")->getValue()->setFromString ("Efficient V3");
    chain.chain->prepareToPlay (hostBlock, efficientRate);
    setParameter (*stretcher, "stretchFactor", GetParam().stretch);
    setParameter (*stretcher, "pitchFactor", GetParam().pitch);
    ASSERT_TRUE (stretcher->hasEngine());

    // Requests of 1000 exceed the prepared 512 and are no multiple of 128. At stretch 0.25 each
    // one uses up roughly 4000 input samples.
    juce::AudioBuffer<float> buffer (2, 1000);
    for (int block = 0; block < 150; ++block)
        chain.chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 1000));

    EXPECT_EQ (stretcher->getRefusedPieceCount(), 0);
    EXPECT_GT (buffer.getMagnitude (0, 1000), 0.2f);
}

INSTANTIATE_TEST_SUITE_P (Ranges, KelvaneEfficientV3Corners,
                          ::testing::Values (Corner { "fastestLow", 0.25, 0.4 }, Corner { "fastestHigh", 0.25, 8.0 },
                                             Corner { "slowestLow", 4.0, 0.125 }, Corner { "slowestHigh", 4.0, 8.0 }),
                          [] (const auto& testCase) { return std::string (testCase.param.label); });
} // namespace
