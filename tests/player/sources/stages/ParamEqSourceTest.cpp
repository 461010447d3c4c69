/*
 * Drives an EQ source inside a real audio source chain and compares what comes out, and what its
 * filter stages report, with values worked out by hand or with a separately created filter. A ramp
 * input serves the bit-exact and parameter checks, a sine the level checks. Settings are written
 * to the parameters first and reach the stages only while a block is rendered, so the tests render
 * between a change and the check of a stage. The last two tests cover the audio thread's needs: no
 * allocation while rendering, and settings that change on another thread.
 */
#include "player/sources/stages/ParamEqSource.h"

#include "dsp/stretch/eq/CParametricEq.h"
#include "framework/audio/AudioSourceChain.h"
#include "tests/dsp/support/ScopedDspMemory.h"
#include "tests/player/sources/StretchTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <thread>

using hrbControllableAudio::ParamEqSource;
using vendril::test::RampSource;
using vendril::test::SineSource;

namespace
{
/** An EQ source in a chain fed by a stereo source. */
template <typename Input>
class EqChain
{
public:
    // Forwards its arguments to the input, so a test picks the signal where it declares the chain.
    // Nothing here calls prepareToPlay with a sample rate, while the tests calculate with 44100
    // Hz.
    template <typename... Args>
    explicit EqChain (Args... args) : input (args...)
    {
        chain->setRootAudioSource (input, false);
        chain->appendProvider (*eq);
    }

    // Sets a choice by its text, as in "Low" or "72dB". The stages follow at the next render, not
    // on return.
    void setText (hrbControllableAPI::ParameterDef& parameter, const char* text) { parameter.getValue()->setFromString (text); }

    // Renders one block into the start of the buffer and overwrites the previous one, so a test
    // sees only its latest block. The last argument of setSize keeps the allocated memory when the
    // new size fits in it.
    void render (int length)
    {
        buffer.setSize (2, length, false, false, true);
        chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, length));
    }

    // Declared first and so destroyed last: the chain is given a reference to this member and must
    // let go of it before it disappears.
    Input input;
    juce::ReferenceCountedObjectPtr<ParamEqSource> eq { new ParamEqSource() };
    juce::ReferenceCountedObjectPtr<hrbControllableAudio::AudioSourceChain> chain { new hrbControllableAudio::AudioSourceChain() };
    juce::AudioBuffer<float> buffer;
};

// The floor of -400 dB replaces JUCE's default of -100 dB, so that a strongly attenuated signal is
// measured and not clamped.
double rmsDb (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    return juce::Decibels::gainToDecibels (static_cast<double> (buffer.getRMSLevel (channel, start, length)), -400.0);
}

TEST (ParamEqSource, DeclaresItsParametersInOrderWithTheirRangesAndChoices)
{
    juce::ReferenceCountedObjectPtr<ParamEqSource> eq (new ParamEqSource());
    const auto& parameters = eq->getControllable()->getParameters();
    // Fatal on purpose, because the loop below indexes the list up to 4.
    ASSERT_EQ (parameters.size(), 5);
    const hrbControllableAPI::Parameter* inOrder[] = { &eq->getFrequencyParameter(), &eq->getQParameter(), &eq->getTypeParameter(),
                                                       &eq->getSlopeParameter(), &eq->getGainParameter() };
    for (int i = 0; i < 5; ++i)
    {
        // Compares addresses, not values: each getter must return the very object that the
        // controllable lists at that place.
        EXPECT_EQ (parameters[i].get(), inOrder[i]) << i;
        EXPECT_FALSE (parameters[i]->isExcludedFromState()) << i;
    }
    EXPECT_EQ (eq->getFrequencyParameter().getValue()->getAsDouble(), 5000.0);
    EXPECT_EQ (eq->getFrequencyParameter().getMinimum()->getAsDouble(), 20.0);
    EXPECT_EQ (eq->getQParameter().getValue()->getAsDouble(), 0.5);
    EXPECT_EQ (eq->getQParameter().getMaximum()->getAsDouble(), 3.0);
    EXPECT_EQ (eq->getTypeParameter().getValue()->getAsString(), "Off");
    EXPECT_EQ (eq->getTypeParameter().getChoices()->size(), 5);
    EXPECT_EQ (eq->getSlopeParameter().getValue()->getAsString(), "24dB");
    EXPECT_EQ (eq->getSlopeParameter().getChoices()->size(), 6);
    // Agrees with the initial type "Off": a new source has no stage at work before anything is
    // rendered.
    for (int i = 0; i < ParamEqSource::numStages; ++i)
        EXPECT_TRUE (eq->getStage (i).isBypassed()) << i;
}

TEST (ParamEqSource, OffPassesTheSignalBitExact)
{
    EqChain<RampSource> chain;
    // Leaves a frequency change pending, to show that it does not touch the signal while the type
    // is "Off". The 700 samples are fewer than the 16 steps of 64 (1024) that such a change takes.
    chain.eq->getFrequencyParameter().getValue()->setFromDouble (300.0);
    chain.render (700);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 700; ++i)
            ASSERT_EQ (chain.buffer.getSample (c, i), RampSource::valueAt (i, c)) << c << " " << i;
    EXPECT_EQ (chain.eq->getActiveStages(), 0);
}

struct TypeCase
{
    const char* label;
    const char* type;
    // The filter type constant that a stage must report once the text in type has been applied.
    int stageType;
};

class FilterTypes : public ::testing::TestWithParam<TypeCase>
{
};

// The slope stays at its initial "24dB", so the check over all stages includes those that the
// slope leaves idle. Each text needs its own render. The second one must bypass the stages without
// resetting their type, which lets "Off" be left again with the filter as it was.
TEST_P (FilterTypes, EveryStageTakesTheTypeAndOffKeepsIt)
{
    EqChain<RampSource> chain;
    chain.setText (chain.eq->getTypeParameter(), GetParam().type);
    chain.render (64);
    chain.setText (chain.eq->getTypeParameter(), "Off");
    chain.render (64);
    for (int i = 0; i < ParamEqSource::numStages; ++i)
    {
        EXPECT_EQ (chain.eq->getStage (i).getFilterType(), GetParam().stageType) << i;
        EXPECT_TRUE (chain.eq->getStage (i).isBypassed()) << i;
    }
}

// The label becomes the suffix of the test's name, for which GoogleTest accepts only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P (Table, FilterTypes,
                          ::testing::Values (TypeCase { "low", "Low", hParamEQ::lowPass }, TypeCase { "high", "High", hParamEQ::highPass },
                                             TypeCase { "band", "Band", hParamEQ::bandPass }, TypeCase { "notch", "Notch", hParamEQ::notch }),
                          [] (const auto& testCase) { return std::string (testCase.param.label); });

// Measures the filter's gain as output level minus input level. A sine of amplitude 0.5 has an RMS
// of 0.5 / sqrt (2), about -9.03 dB. Stages in cascade multiply their gains, so their decibels add
// up: six equal stages must give six times the figure of one.
TEST (ParamEqSource, TheSlopeSetsHowManyStagesRunInCascade)
{
    // Cutoff 1102.5 Hz, sine at twice that: a period of exactly 20 samples.
    EqChain<SineSource> chain (2205.0, 44100.0, 0.5f);
    chain.eq->getFrequencyParameter().getValue()->setFromDouble (1102.5);
    chain.setText (chain.eq->getTypeParameter(), "Low");
    chain.setText (chain.eq->getSlopeParameter(), "72dB");
    // Not measured: this block gives the frequency ramp from 5000 Hz and the filters' transients
    // time to end. The next 4000 samples are 200 whole periods, so their RMS has no error from a
    // cut period.
    chain.render (8192);
    chain.render (4000);
    ASSERT_EQ (chain.eq->getActiveStages(), 6);
    const double oneStageDb = chain.eq->getStage (0).getMagnitudeDb (2205.0f);
    EXPECT_NEAR (rmsDb (chain.buffer, 0, 0, 4000) - juce::Decibels::gainToDecibels (0.5 / std::sqrt (2.0)), 6.0 * oneStageDb, 0.01);

    chain.setText (chain.eq->getSlopeParameter(), "12dB");
    // Again one block to settle and one to measure. The frequency has not changed, so the figure
    // taken from stage 0 above still holds; channel 1 is read this time to cover both channels.
    chain.render (4000);
    chain.render (4000);
    EXPECT_EQ (chain.eq->getActiveStages(), 1);
    EXPECT_NEAR (rmsDb (chain.buffer, 1, 0, 4000) - juce::Decibels::gainToDecibels (0.5 / std::sqrt (2.0)), oneStageDb, 0.01);
    // The stages no longer in use keep the low pass type, ready for a steeper slope.
    for (int i = 1; i < ParamEqSource::numStages; ++i)
        EXPECT_EQ (chain.eq->getStage (i).getFilterType(), hParamEQ::lowPass) << i;
}

TEST (ParamEqSource, AFrequencyChangeReachesTheStagesInSixteenSteps)
{
    EqChain<RampSource> chain;
    chain.setText (chain.eq->getTypeParameter(), "Low");
    // Applies the type while the frequency still stands at its initial 5000 Hz.
    chain.render (64);
    ASSERT_EQ (chain.eq->getStage (0).getParameter (hParamEQ::frequencyHzParameter), 5000.0f);

    chain.eq->getFrequencyParameter().getValue()->setFromDouble (1000.0);
    // Each render is one step long: (1000 - 5000) / 16 = -250 Hz, so 4750 after the first step and
    // 1000 after the last. These values are exact in a float, which allows EXPECT_EQ. Stage 1 is
    // checked too because the stages must move together.
    for (int step = 1; step <= 16; ++step)
    {
        chain.render (64);
        EXPECT_EQ (chain.eq->getStage (0).getParameter (hParamEQ::frequencyHzParameter), 5000.0f - 250.0f * step) << step;
        EXPECT_EQ (chain.eq->getStage (1).getParameter (hParamEQ::frequencyHzParameter), 5000.0f - 250.0f * step) << step;
    }
}

// Three blocks of 512 samples: an ordinary one, a memorized one and the one under test. The third
// must equal what a newly created filter gives with the target settings, so neither filter memory
// nor a ramp from 5000 Hz may carry over.
TEST (ParamEqSource, AfterAMemorizedBlockTheNextStartsFromClearedMemoryOnTheTargets)
{
    EqChain<SineSource> chain (440.0, 44100.0, 0.5f);
    chain.setText (chain.eq->getTypeParameter(), "Low");
    chain.setText (chain.eq->getSlopeParameter(), "12dB");
    chain.render (512);

    chain.eq->getFrequencyParameter().getValue()->setFromDouble (1000.0);
    chain.eq->getQParameter().getValue()->setFromDouble (2.0);
    chain.eq->setMemorizing (true);
    chain.render (512);
    // The memorized block leaves the stage at the old frequency; the new targets wait for the
    // block after it.
    EXPECT_EQ (chain.eq->getStage (0).getParameter (hParamEQ::frequencyHzParameter), 5000.0f);

    chain.eq->setMemorizing (false);
    // A second, identical sine supplies the dry signal. The chain's input also advances during the
    // memorized block, so the third block corresponds to samples 1024 to 1535 here.
    SineSource reference (440.0, 44100.0, 0.5f);
    juce::AudioBuffer<float> expected (2, 1536);
    reference.getNextAudioBlock (juce::AudioSourceChannelInfo (&expected, 0, 1536));
    chain.render (512);

    // Created and destroyed through the library's own functions. Its type is not set, so the
    // comparison relies on a new filter being a low pass.
    hParamEQ::CParametricEq* fresh = nullptr;
    ASSERT_EQ (hParamEQ::createParametricEq (&fresh, 44100.0f, 2), hParamEQ::eqOk);
    fresh->setParameter (hParamEQ::frequencyHzParameter, 1000.0f);
    fresh->setParameter (hParamEQ::qParameter, 2.0f);
    // The same calls as the source makes: a step, a step that finds the ramps ended, the rest.
    for (const auto& [start, length] : { std::pair { 1024, 64 }, { 1088, 64 }, { 1152, 384 } })
    {
        // Input and output are the same pointers, so the expected signal is filtered in place.
        float* channels[] = { expected.getWritePointer (0, start), expected.getWritePointer (1, start) };
        fresh->process (channels, channels, length);
    }
    hParamEQ::destroyParametricEq (&fresh);

    EXPECT_EQ (chain.eq->getStage (0).getParameter (hParamEQ::qParameter), 2.0f);
    for (int i = 0; i < 512; ++i)
        ASSERT_NEAR (chain.buffer.getSample (0, i), expected.getSample (0, 1024 + i), 1.0e-6f) << i;
}

// Builds its own chain because EqChain renders two channels. With the type at "High" an active
// filter would alter the ramp, so exact equality shows that the mono block was left alone.
TEST (ParamEqSource, ABufferOfOneChannelPassesUnchanged)
{
    juce::ReferenceCountedObjectPtr<ParamEqSource> eq (new ParamEqSource());
    eq->getTypeParameter().getValue()->setFromString ("High");
    RampSource ramp;
    juce::ReferenceCountedObjectPtr<hrbControllableAudio::AudioSourceChain> chain (new hrbControllableAudio::AudioSourceChain());
    chain->setRootAudioSource (ramp, false);
    chain->appendProvider (*eq);
    juce::AudioBuffer<float> mono (1, 256);
    chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&mono, 0, 256));
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (mono.getSample (0, i), RampSource::valueAt (i, 0)) << i;
}

TEST (ParamEqSource, RampsAndSettingChangesAllocateNothing)
{
    // Building the chain creates the EQ, so it has to happen before the two memory counters below
    // are set up.
    EqChain<SineSource> chain (440.0, 44100.0, 0.5f);
    // Sized beforehand, and the loop calls the chain directly: render() would resize the buffer
    // inside the count.
    chain.buffer.setSize (2, 512);
    const char* types[] = { "Low", "High", "Band", "Notch", "Off" };
    const char* slopes[] = { "72dB", "12dB", "36dB" };
    std::size_t allocations = 0;
    int dspRequests = 0;
    const vendril::test::ScopedDspMemory dspMemory;
    for (int block = 0; block < 1000; ++block)
    {
        // Texts are set on the message thread, outside the count; the render thread applies them.
        if (block % 50 == 0)
        {
            // Switches every 50 blocks: memorizing in blocks 0 to 49, not in 50 to 99, and so on.
            // The 20 changes cover the 15 pairs of slope and type, since 3 and 5 share no factor.
            chain.eq->setMemorizing (block % 100 == 0);
            chain.setText (chain.eq->getSlopeParameter(), slopes[(block / 50) % 3]);
            chain.setText (chain.eq->getTypeParameter(), types[(block / 50) % 5]);
        }
        const vendril::test::ScopedAllocationCount counter;
        // Multiples of 7 alternate between even and odd, so the target flips between 300 and 8000
        // Hz. The 3584 samples in between leave room for a full ramp of 1024. The call lies inside
        // the count, so setting a number must not allocate either.
        if (block % 7 == 0)
            chain.eq->getFrequencyParameter().getValue()->setFromDouble (block % 2 == 0 ? 300.0 : 8000.0);
        chain.chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&chain.buffer, 0, 512));
        allocations += counter.count();
    }
    dspRequests = dspMemory.requests();
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (dspRequests, 0);
}

// Ends on a known pair of settings after 2000 rapid changes, then checks that the stages agree
// with that pair and not with a mixture of earlier ones.
TEST (ParamEqSource, TypeAndSlopeChangeOnAnotherThreadWhileItRenders)
{
    EqChain<SineSource> chain (440.0, 44100.0, 0.5f);
    chain.buffer.setSize (2, 512);
    std::atomic<bool> stop { false };
    std::atomic<int> blocksRendered { 0 };
    // No fatal assertion may stand between here and join(): leaving the test with a joinable
    // thread would terminate the program.
    std::thread renderer ([&chain, &stop, &blocksRendered] {
        while (! stop.load())
        {
            chain.chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&chain.buffer, 0, 512));
            ++blocksRendered;
        }
    });

    const char* types[] = { "Low", "High", "Band", "Notch", "Off" };
    const char* slopes[] = { "72dB", "12dB", "36dB" };
    for (int change = 0; change < 2000; ++change)
    {
        chain.setText (chain.eq->getTypeParameter(), types[change % 5]);
        chain.setText (chain.eq->getSlopeParameter(), slopes[change % 3]);
    }
    chain.setText (chain.eq->getTypeParameter(), "Band");
    chain.setText (chain.eq->getSlopeParameter(), "48dB");
    // The last changes reach the stages at the render thread's next sub-block: wait for two whole
    // blocks begun after them, however slowly the render thread is scheduled.
    const int blocksAfterTheChanges = blocksRendered.load() + 2;
    while (blocksRendered.load() < blocksAfterTheChanges)
        std::this_thread::yield();
    stop = true;
    // The stages and the buffer are read only after the join, when the render thread can no longer
    // write to them.
    renderer.join();

    EXPECT_EQ (chain.eq->getActiveStages(), 4);
    for (int i = 0; i < ParamEqSource::numStages; ++i)
        EXPECT_EQ (chain.eq->getStage (i).getFilterType(), hParamEQ::bandPass) << i;
    EXPECT_TRUE (chain.buffer.getMagnitude (0, 0, 512) > 0.0f);
}
} // namespace
