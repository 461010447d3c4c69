/*
 * Checks how a parameter's value is turned into a stepped "shadow" value that an audio processor
 * reads while it renders. The interpolator cuts a block into sub-blocks while a ramp runs, moves
 * the shadow before each one and then calls the processor, which here records the range, the
 * shadow and the signal level it was handed. The fixture uses sub-blocks of 64 samples and a ramp
 * of 1024, hence 16 steps. A test sets a target, renders, and compares the recorded calls with the
 * steps calculated by hand.
 */
#include "player/sources/stages/ParameterInterpolator.h"

#include "framework/lib/parameters/ParameterTypes.h"
#include "tests/player/sources/StretchTestSupport.h"

#include <gtest/gtest.h>

using hrbControllableAudio::ParameterInterpolator;
using hrbControllableLib::ParameterTypes;

namespace
{
// One recorded call of the processor. The comparison is exact, floating point included, which
// works because the tests choose values whose steps binary numbers represent without rounding.
struct Call
{
    int start, length;
    double shadow;
    // Peak over all channels of the range on arrival: 0 shows that the range was cleared before
    // the processor was called.
    float magnitude;

    bool operator== (const Call& other) const
    {
        return start == other.start && length == other.length && shadow == other.shadow && magnitude == other.magnitude;
    }
};

// Lets GoogleTest print the calls readably when two lists differ.
std::ostream& operator<< (std::ostream& out, const Call& c)
{
    return out << "{" << c.start << ", " << c.length << ", " << c.shadow << ", " << c.magnitude << "}";
}

/** Records each sub-block it is asked to render with the shadow value it sees then. */
class RecordingProcessor final : public juce::AudioSource
{
public:
    void prepareToPlay (int, double) override {}
    void releaseResources() override {}

    // Leaves the buffer as it is, so a test can still read the input's samples from it after the
    // render.
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        calls.push_back ({ info.startSample, info.numSamples, shadow != nullptr ? shadow->get() : 0.0,
                           info.buffer->getMagnitude (info.startSample, info.numSamples) });
    }

    // Not owned; points to the shadow that addParameter() returned. Where it stays null, the calls
    // record 0.0.
    hrbControllableLib::FloatShortcutValue* shadow = nullptr;
    std::vector<Call> calls;
};

class ParameterInterpolatorTest : public ::testing::Test
{
protected:
    // The value is set before the parameter is added, so the shadow starts at 1000 and no ramp is
    // pending.
    ParameterInterpolatorTest()
    {
        frequency->getValue()->setFromDouble (1000.0);
        processor.shadow = &interpolator.addParameter (*frequency, 1024);
    }

    // Silences the buffer and forgets earlier calls, so the records describe this render alone.
    // The buffer reaches from sample 0 to the end of the block, whatever the start.
    void render (int start, int length)
    {
        buffer.setSize (2, start + length, false, false, true);
        buffer.clear();
        processor.calls.clear();
        interpolator.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, start, length));
    }

    std::vector<double> shadowsSeen() const
    {
        std::vector<double> values;
        for (const auto& c : processor.calls)
            values.push_back (c.shadow);
        return values;
    }

    hrbControllableAPI::ParameterDefPtr frequency = ParameterTypes::floatType().createParameter ("filterFrequency");
    RecordingProcessor processor;
    CrossfadeableSource owner;
    // Declared after the processor and the owner it refers to, and so destroyed before them.
    ParameterInterpolator interpolator { processor, &owner, 64 };
    juce::AudioBuffer<float> buffer;
};

// From 1000 to 5000 in 16 steps is 250 each. Setting the parameter alone must not move the shadow;
// the first step comes with the first sub-block, which therefore already sees 1250.
TEST_F (ParameterInterpolatorTest, ARampIsSixteenEqualStepsThatLandExactlyOnTheTarget)
{
    EXPECT_EQ (processor.shadow->get(), 1000.0);
    frequency->getValue()->setFromDouble (5000.0);
    EXPECT_EQ (processor.shadow->get(), 1000.0);

    render (0, 1024);
    std::vector<double> expected;
    for (int step = 1; step <= 16; ++step)
        expected.push_back (1000.0 + 250.0 * step);
    EXPECT_EQ (shadowsSeen(), expected);
    for (size_t i = 0; i < processor.calls.size(); ++i)
        EXPECT_EQ (processor.calls[i].start, 64 * static_cast<int> (i));

    // With the ramp over there is no reason to cut the block, so the processor gets all 512
    // samples at once.
    render (0, 512);
    EXPECT_EQ (processor.calls, (std::vector<Call> { { 0, 512, 5000.0, 0.0f } }));
}

// Eight steps of 250 bring the shadow to 3000. The new target is then (1000 - 3000) / 16 = -125
// per step away: a full 16 steps, not the 8 that were left of the first ramp.
TEST_F (ParameterInterpolatorTest, AChangeMidRampStartsAFullRampFromWhereTheShadowStands)
{
    frequency->getValue()->setFromDouble (5000.0);
    render (0, 512);
    ASSERT_EQ (processor.shadow->get(), 3000.0);

    frequency->getValue()->setFromDouble (1000.0);
    render (0, 1024);
    std::vector<double> expected;
    for (int step = 1; step <= 16; ++step)
        expected.push_back (3000.0 - 125.0 * step);
    EXPECT_EQ (shadowsSeen(), expected);
}

TEST_F (ParameterInterpolatorTest, SubBlocksAreCountedFromTheBlocksStartSample)
{
    frequency->getValue()->setFromDouble (5000.0);
    render (100, 200);
    // The boundaries lie at 100 + 64 n and not at multiples of 64 in the buffer. The last
    // sub-block has only 8 samples and moves the shadow by that share of a step: 250 * 8 / 64 =
    // 31.25, from 1750 to 1781.25.
    EXPECT_EQ (processor.calls, (std::vector<Call> { { 100, 64, 1250.0, 0.0f }, { 164, 64, 1500.0, 0.0f }, { 228, 64, 1750.0, 0.0f }, { 292, 8, 1781.25, 0.0f } }));
}

TEST_F (ParameterInterpolatorTest, TheRestOfABlockAfterTheRampsEndIsOneCall)
{
    frequency->getValue()->setFromDouble (5000.0);
    // 960 samples are 15 steps, so one step remains for the next block. That step takes its 64
    // samples, and the other 448 follow uncut.
    render (0, 960);
    ASSERT_EQ (processor.shadow->get(), 4750.0);

    render (10, 512);
    EXPECT_EQ (processor.calls, (std::vector<Call> { { 10, 64, 5000.0, 0.0f }, { 74, 448, 5000.0, 0.0f } }));
}

// A memorized block neither advances nor drops the ramp: it is rendered whole at 1000, and the
// next ordinary block begins with the first step, 1250.
TEST_F (ParameterInterpolatorTest, WhileTheOwnerMemorizesTheBlockIsOneCallAndTheShadowsStayPut)
{
    frequency->getValue()->setFromDouble (5000.0);
    owner.setMemorizing (true);
    render (0, 512);
    EXPECT_EQ (processor.calls, (std::vector<Call> { { 0, 512, 1000.0, 0.0f } }));

    owner.setMemorizing (false);
    render (0, 128);
    EXPECT_EQ (shadowsSeen(), (std::vector<double> { 1250.0, 1500.0 }));
}

// Even without a ramp the shadow waits for a render: it keeps 0.25 after the parameter has
// changed, then takes -3 in a single move.
TEST_F (ParameterInterpolatorTest, ARampLengthOfZeroLandsAtTheNextSubBlock)
{
    auto gain = ParameterTypes::floatType().createParameter ("gain");
    gain->getValue()->setFromDouble (0.25);
    auto& gainShadow = interpolator.addParameter (*gain, 0);
    EXPECT_EQ (gainShadow.get(), 0.25);

    gain->getValue()->setFromDouble (-3.0);
    EXPECT_EQ (gainShadow.get(), 0.25);
    render (0, 256);
    // Nothing else ramps, so the first sub-block already carries the target and the rest is one call.
    ASSERT_EQ (processor.calls.size(), 2u);
    EXPECT_EQ (processor.calls[0].length, 64);
    EXPECT_EQ (processor.calls[1].length, 192);
    EXPECT_EQ (gainShadow.get(), -3.0);
}

// One step has brought the shadow to 1250 when the snap ends the ramp. The single call afterwards
// shows that nothing of the ramp remains.
TEST_F (ParameterInterpolatorTest, SnapToTargetsMovesEveryShadowAtOnce)
{
    frequency->getValue()->setFromDouble (5000.0);
    render (0, 64);
    interpolator.snapToTargets();
    EXPECT_EQ (processor.shadow->get(), 5000.0);
    render (0, 256);
    EXPECT_EQ (processor.calls, (std::vector<Call> { { 0, 256, 5000.0, 0.0f } }));
}

TEST_F (ParameterInterpolatorTest, TheInputRendersTheWholeBlockAndWithoutOneTheBlockIsCleared)
{
    // Fills the buffer with ones by hand, since render() would clear it and hide what the
    // interpolator clears. The recorded peak of 0 and the untouched sample 99 together show that
    // exactly the block's range was silenced, and before the processor ran.
    buffer.setSize (2, 300);
    buffer.clear();
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, 300);
    processor.calls.clear();
    interpolator.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 100, 200));
    EXPECT_EQ (processor.calls, (std::vector<Call> { { 100, 200, 1000.0, 0.0f } }));
    EXPECT_EQ (buffer.getSample (0, 99), 1.0f);

    vendril::test::RampSource ramp;
    interpolator.setInput (&ramp);
    frequency->getValue()->setFromDouble (5000.0);
    render (0, 128);
    // One pull of 128 samples against two calls of the processor: the input is rendered for the
    // whole block before it is cut into sub-blocks.
    EXPECT_EQ (ramp.pulls, (std::vector<int> { 128 }));
    EXPECT_EQ (buffer.getSample (1, 127), vendril::test::RampSource::valueAt (127, 1));
    EXPECT_EQ (processor.calls.size(), 2u);
}

struct UnwatchedCase
{
    const char* label;
    // The function that returns the parameter type, called by the test to create the parameter.
    hrbControllableLib::ParameterTypeImpl& (*type)();
    // A text that the type can read, different from the initial value, so that a watched parameter
    // would have something to ramp to.
    const char* value;
};

class UnwatchedParameter : public ::testing::TestWithParam<UnwatchedCase>
{
};

// Parameters of these types get a view that is not bound and stays at 0. With sub-blocks of 16, a
// ramp would cut the 64 samples into several calls, so a single call shows that none began. The
// null owner also covers an interpolator without one.
TEST_P (UnwatchedParameter, ReadsZeroAndStartsNoRamp)
{
    RecordingProcessor processor;
    ParameterInterpolator interpolator (processor, nullptr, 16);
    auto parameter = GetParam().type().createParameter ("other");
    auto& view = interpolator.addParameter (*parameter, 100);
    EXPECT_FALSE (view.isBound());
    EXPECT_EQ (view.get(), 0.0);

    parameter->getValue()->setFromString (GetParam().value);
    juce::AudioBuffer<float> buffer (2, 64);
    interpolator.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 64));
    EXPECT_EQ (processor.calls.size(), 1u);
    EXPECT_EQ (view.get(), 0.0);
}

INSTANTIATE_TEST_SUITE_P (Table, UnwatchedParameter,
                          ::testing::Values (UnwatchedCase { "int", &ParameterTypes::intType, "7" },
                                             UnwatchedCase { "bool", &ParameterTypes::boolType, "1" },
                                             UnwatchedCase { "text", &ParameterTypes::stringType, "Low" },
                                             UnwatchedCase { "doubleList", &ParameterTypes::floatListType, "2.5" }),
                          [] (const auto& testCase) { return std::string (testCase.param.label); });
} // namespace
