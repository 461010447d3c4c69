/*
 * Checks that a requested block is pulled from the input in pieces no longer than a limit, and
 * that these pieces join without gaps. A ramp source records the size of each pull and gives every
 * sample a value known from its position, so a lost, repeated or misplaced piece shows up in the
 * output. The limit's range and the behaviour without an input are tested on a source outside a
 * chain.
 */
#include "player/sources/stretch/BlockSizeLimitingSource.h"
#include "tests/player/sources/StretchTestSupport.h"

#include <gtest/gtest.h>

using hrbControllableAudio::BlockSizeLimitingSource;
using namespace vendril::test;

namespace
{
struct LimitCase
{
    const char* label;
    int maxBlockSize, block;
    // The expected pull sizes in order, which add up to block.
    std::vector<int> pulls;
};

class BlockSizeLimiting : public ::testing::TestWithParam<LimitCase>
{
};

TEST_P (BlockSizeLimiting, PullsTheInputInPiecesThatFillTheBlockInOrder)
{
    const auto& c = GetParam();
    RampSource ramp;
    juce::ReferenceCountedObjectPtr<BlockSizeLimitingSource> limiter (new BlockSizeLimitingSource());
    juce::ReferenceCountedObjectPtr<hrbControllableAudio::AudioSourceChain> chain (new hrbControllableAudio::AudioSourceChain());
    chain->setRootAudioSource (ramp, false);
    chain->appendProvider (*limiter);
    limiter->getMaxBlockSizeParameter().getValue()->setFromInt (c.maxBlockSize);

    // The block starts at offset 10, so a piece written without regard to the start sample would
    // disturb the ten cleared samples in front, which are checked last.
    juce::AudioBuffer<float> buffer (2, c.block + 10);
    buffer.clear();
    chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 10, c.block));

    EXPECT_EQ (ramp.pulls, c.pulls);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < c.block; ++i)
            ASSERT_EQ (buffer.getSample (ch, 10 + i), RampSource::valueAt (i, ch)) << i;
    EXPECT_EQ (buffer.getMagnitude (0, 10), 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Table, BlockSizeLimiting,
                          ::testing::Values (LimitCase { "fourPieces", 128, 512, { 128, 128, 128, 128 } },
                                             LimitCase { "shortLastPiece", 128, 300, { 128, 128, 44 } },
                                             LimitCase { "limitAboveTheBlock", 1024, 512, { 512 } },
                                             LimitCase { "limitEqualToTheBlock", 300, 300, { 300 } },
                                             LimitCase { "singleSamples", 1, 3, { 1, 1, 1 } }),
                          [] (const auto& testCase) { return std::string (testCase.param.label); });

TEST (BlockSizeLimitingSource, ItsLimitIsClampedUnsavedAndHiddenFromTheChain)
{
    juce::ReferenceCountedObjectPtr<BlockSizeLimitingSource> limiter (new BlockSizeLimitingSource());
    auto& limit = limiter->getMaxBlockSizeParameter();
    EXPECT_EQ (limit.getValue()->getAsInt(), 1024);
    EXPECT_TRUE (limit.isExcludedFromState());
    EXPECT_FALSE (limiter->hasControllable());
    // The limit is held between 1 and 1024: 5000 reads back as 1024, and 0 as 1.
    limit.getValue()->setFromInt (5000);
    EXPECT_EQ (limit.getValue()->getAsInt(), 1024);
    limit.getValue()->setFromInt (0);
    EXPECT_EQ (limit.getValue()->getAsInt(), 1);

    // Without an input it renders silence.
    juce::AudioBuffer<float> buffer (2, 64);
    // Filled beforehand so that silence has to be written; only this channel is filled and
    // checked.
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.5f, 64);
    limiter->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 64));
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);
}
} // namespace
