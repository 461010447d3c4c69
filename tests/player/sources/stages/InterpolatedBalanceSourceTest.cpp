/*
 * Measures the gain the balance stage applies by feeding it a known ramp and comparing each output
 * sample with the input sample it came from. BalanceChain wires ramp, balance stage and chain
 * together, and its render() turns a block into per-channel gains. The tests cover the settled
 * gain for a table of balances, the shape of the ramp after a change, the parameter's declaration,
 * silence without an input, and rendering without allocation. A changed balance takes effect
 * gradually, so a test of settled gain has to render a full ramp first.
 */
#include "player/sources/stages/InterpolatedBalanceSource.h"

#include "framework/audio/AudioSourceChain.h"
#include "tests/player/sources/StretchTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

using hrbControllableAudio::InterpolatedBalanceSource;
using vendril::test::RampSource;

namespace
{
/** A balance source in a chain fed by a ramp, so that every output sample can be compared with
    the input sample it came from. */
class BalanceChain
{
public:
    BalanceChain()
    {
        chain->setRootAudioSource (ramp, false);
        chain->appendProvider (*balance);
    }

    void setBalance (double value) { balance->getBalanceParameter().getValue()->setFromDouble (value); }

    /** Renders a block and returns, per channel and sample, the gain the block applied. */
    std::array<std::vector<double>, 2> render (int length)
    {
        // Read before the chain pulls, because rendering moves the ramp's position on; sample i of
        // this block then came from input position first + i.
        const auto first = ramp.position;
        buffer.setSize (2, length, false, false, true);
        chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, length));

        std::array<std::vector<double>, 2> gains;
        // Dividing output by input recovers the gain, which needs ramp values that are never zero.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                gains[static_cast<size_t> (c)].push_back (static_cast<double> (buffer.getSample (c, i)) / RampSource::valueAt (first + i, c));
        return gains;
    }

    // Declared before the chain and so destroyed after it, since the chain is given this object as
    // its root source.
    RampSource ramp;
    juce::ReferenceCountedObjectPtr<InterpolatedBalanceSource> balance { new InterpolatedBalanceSource() };
    juce::ReferenceCountedObjectPtr<hrbControllableAudio::AudioSourceChain> chain { new hrbControllableAudio::AudioSourceChain() };
    juce::AudioBuffer<float> buffer;
};

struct BalanceCase
{
    const char* label;
    double balance;
    float left, right;
};

class SettledBalance : public ::testing::TestWithParam<BalanceCase>
{
};

TEST_P (SettledBalance, AttenuatesOnlyTheOppositeSideLinearly)
{
    const auto& c = GetParam();
    BalanceChain chain;
    chain.setBalance (c.balance);
    // Uses up the whole ramp from the default 0.0, so the block compared below has constant gain.
    chain.render (InterpolatedBalanceSource::rampLength);

    const auto first = chain.ramp.position;
    chain.render (300);
    for (int i = 0; i < 300; ++i)
    {
        ASSERT_EQ (chain.buffer.getSample (0, i), RampSource::valueAt (first + i, 0) * c.left) << i;
        ASSERT_EQ (chain.buffer.getSample (1, i), RampSource::valueAt (first + i, 1) * c.right) << i;
    }
}

// Only the side opposite the balance drops, by the balance's magnitude: 0.5 gives left 1 - 0.5 =
// 0.5 with right at 1, and -0.25 gives right 1 - 0.25 = 0.75 with left at 1. These gains are exact
// in binary floating point, which lets the test compare with ASSERT_EQ.
INSTANTIATE_TEST_SUITE_P (Table, SettledBalance,
                          ::testing::Values (BalanceCase { "centre", 0.0, 1.0f, 1.0f },
                                             BalanceCase { "halfRight", 0.5, 0.5f, 1.0f },
                                             BalanceCase { "fullRight", 1.0, 0.0f, 1.0f },
                                             BalanceCase { "quarterLeft", -0.25, 1.0f, 0.75f },
                                             BalanceCase { "fullLeft", -1.0, 1.0f, 0.0f }),
                          [] (const auto& testCase) { return std::string (testCase.param.label); });

TEST (InterpolatedBalanceSource, DeclaresASavedBalanceFromMinusOneToOne)
{
    juce::ReferenceCountedObjectPtr<InterpolatedBalanceSource> balance (new InterpolatedBalanceSource());
    auto& parameter = balance->getBalanceParameter();
    EXPECT_EQ (parameter.getName(), "balance");
    EXPECT_FALSE (parameter.isExcludedFromState());
    EXPECT_EQ (parameter.getValue()->getAsDouble(), 0.0);
    EXPECT_EQ (parameter.getMinimum()->getAsDouble(), -1.0);
    EXPECT_EQ (parameter.getMaximum()->getAsDouble(), 1.0);
    EXPECT_EQ (balance->getControllable(), balance.get());
    // The class is itself a juce::AudioSource, yet the source it hands out for rendering is a
    // different object.
    EXPECT_NE (balance->getAudioSource(), static_cast<juce::AudioSource*> (balance.get()));
}

TEST (InterpolatedBalanceSource, AChangeRampsOverTwelveHundredSamplesInSixteenSampleSteps)
{
    BalanceChain chain;
    chain.setBalance (1.0);
    const auto gains = chain.render (1500);

    for (int i = 0; i < 1500; ++i)
    {
        // The first step already applies at sample 0: samples 0 to 15 have gain 1 - 16/1200, about
        // 0.987. Sample 1199 gives 1199 / 16 + 1 = 75, and 75 * 16 = 1200 makes the gain zero; the
        // cap holds it there.
        const int step = juce::jmin (i / 16 + 1, 75);
        ASSERT_NEAR (gains[0][static_cast<size_t> (i)], 1.0 - step * 16.0 / 1200.0, 1.0e-6) << i;
        ASSERT_EQ (gains[1][static_cast<size_t> (i)], 1.0) << i;
    }
    EXPECT_EQ (gains[0][1199], 0.0);
}

TEST (InterpolatedBalanceSource, WithoutAnInputItRendersSilence)
{
    juce::ReferenceCountedObjectPtr<InterpolatedBalanceSource> balance (new InterpolatedBalanceSource());
    juce::AudioBuffer<float> buffer (2, 64);
    // Starts from ones, so the test passes only if the source actually overwrites the buffer.
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, 64);
    balance->getAudioSource()->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 64));
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);
}

TEST (InterpolatedBalanceSource, RampingAndChangingOnTheAudioThreadAllocatesNothing)
{
    BalanceChain chain;
    // Buffer and pull log get their full size before counting starts. The loop also calls the
    // chain directly, as render() builds vectors that would be counted.
    chain.buffer.setSize (2, 512);
    chain.ramp.pulls.reserve (1000);
    std::size_t allocations = 0;
    {
        const vendril::test::ScopedAllocationCount counter;
        for (int block = 0; block < 1000; ++block)
        {
            // Changes come every 3 * 512 = 1536 samples, longer than the 1200-sample ramp, so both
            // ramping and settled blocks are counted. Blocks 0, 3, 6 alternate between 0.75 and
            // -0.5.
            if (block % 3 == 0)
                chain.setBalance (block % 2 == 0 ? 0.75 : -0.5);
            chain.chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&chain.buffer, 0, 512));
        }
        allocations = counter.count();
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (chain.ramp.pulls.size(), 1000u);
}
} // namespace
