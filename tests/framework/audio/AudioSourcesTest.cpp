/*
 * Checks the sources and stages a chain is built from: gain, memory source and resampler. The
 * inputs are chosen so that the output explains itself: a buffer of ones turns the output into the
 * applied gain, samples that hold their index plus one show the read position, and a 1 kHz sine
 * shows the resampling ratio by its zero crossings. Settings go through named parameters, as a
 * user of the classes would make them, and take effect in the blocks rendered afterwards. The
 * later fixtures build on a chain, because the resampler pulls its input from the stage before it.
 */
#include "framework/audio/AudioSourceChain.h"
#include "framework/audio/GainAudioSource.h"
#include "framework/audio/MemoryAudioSource.h"
#include "framework/audio/Resampler.h"
#include "framework/lib/forwarding/ForwardToFirstStrategy.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace hrbControllableAudio;

/** A gain stage over a buffer of ones, rendered in blocks of a given size. */
class GainStage : public ::testing::Test
{
protected:
    // Renders whole blocks, so the result is longer than total when blockSize does not divide it.
    // The buffer is refilled with ones before each block because the stage works in place; each
    // returned value is therefore the gain applied to that sample.
    std::vector<float> render (int total, int blockSize)
    {
        juce::AudioBuffer<float> ones (1, blockSize);
        std::vector<float> out;

        for (int done = 0; done < total; done += blockSize)
        {
            ones.clear();
            for (int i = 0; i < blockSize; ++i)
                ones.setSample (0, i, 1.0f);

            gain->getNextAudioBlock (juce::AudioSourceChannelInfo (&ones, 0, blockSize));
            out.insert (out.end(), ones.getReadPointer (0), ones.getReadPointer (0) + blockSize);
        }

        return out;
    }

    // Writes through the double setter for every parameter, on/off switches and sample counts
    // included.
    void set (const char* name, double value) { gain->getParameter (name)->getValue()->setFromDouble (value); }

    juce::ReferenceCountedObjectPtr<GainAudioSource> gain { new GainAudioSource() };
};

TEST_F (GainStage, RampsOverGainRampSamplesOrApproachGeometricallyOverShortBlocks)
{
    set ("gain", 0.5);
    const auto long_ = render (512, 512);
    EXPECT_FLOAT_EQ (long_[0], 1.0f);
    // The ramp from 1.0 to 0.5 takes 50 samples here, or 0.01 a sample. After 25 samples it stands
    // at 0.75; the tolerance leaves room for one step.
    EXPECT_NEAR (long_[25], 0.75f, 0.011f);
    EXPECT_FLOAT_EQ (long_[50], 0.5f);
    EXPECT_FLOAT_EQ (long_[511], 0.5f);

    gain = new GainAudioSource();
    set ("gain", 0.5);
    render (32, 32);
    // A block of 32 is shorter than the ramp of 50, so it covers only 32/50 of the distance: 1 -
    // 0.5 * 0.64 = 0.68. The next block starts from there towards the same target, which makes the
    // approach geometric.
    EXPECT_NEAR (gain->getAppliedGain(), 0.68, 1e-9);

    gain = new GainAudioSource();
    // With a ramp length of zero the very first sample already has the new gain.
    set ("gainRamp", 0);
    set ("gain", 0.25);
    EXPECT_FLOAT_EQ (render (32, 32)[0], 0.25f);
}

TEST_F (GainStage, MemorizingAppliesAtOnceAndRestoringSkipsTheRamp)
{
    set ("gain", 0.5);
    gain->setMemorizing (true);
    EXPECT_FLOAT_EQ (render (32, 32)[0], 0.5f);
    // While memorizing, the new gain is heard at once, but the gain remembered as applied keeps
    // its old value.
    EXPECT_EQ (gain->getAppliedGain(), 1.0);

    gain->setMemorizing (false);
    // Takes the target gain over as the applied one. Without this call the next block would ramp
    // down from the 1.0 that was kept while memorizing.
    gain->restoreState();
    EXPECT_FLOAT_EQ (render (32, 32)[0], 0.5f);
}

TEST_F (GainStage, ClippingIsDetectedAboveOneAndReleasedAfterItsTime)
{
    set ("detectClipping", 1.0);
    gain->getParameter ("clipReleaseSamples")->getValue()->setFromInt (64);
    auto* clipping = gain->getParameter ("clipping")->getValue();

    render (32, 32);
    EXPECT_FALSE (clipping->getAsBool()) << "exactly 1.0 is not clipping";

    // Without a ramp the gain lies above one from the first sample, so the detection falls into
    // the next block.
    set ("gainRamp", 0);
    set ("gain", 1.0001);
    render (32, 32);
    EXPECT_TRUE (clipping->getAsBool());
    render (32, 32);
    EXPECT_TRUE (clipping->getAsBool());
    // The hold time runs from the detection: two more blocks of 32 make up the 64 samples. Samples
    // that clip in the meantime do not extend it.
    render (32, 32);
    EXPECT_FALSE (clipping->getAsBool()) << "released after 64 samples even though it still clips";
}

TEST_F (GainStage, GainDbPresentsDecibelsOfTheGain)
{
    auto* gainDb = gain->getParameter ("gainDb");
    gainDb->getValue()->setFromDouble (-6.0);
    // 10 to the power of -6/20 is about 0.501, so writing the decibel view changes the gain
    // itself.
    EXPECT_NEAR (gain->getParameter ("gain")->getValue()->getAsDouble(), 0.501, 0.001);
    EXPECT_EQ (gainDb->getValue()->getAsString(), "-6.0dB");
    // -80 dB corresponds to a gain of 0.0001.
    EXPECT_NEAR (gainDb->getMinimum()->getAsDouble(), -80.0, 1e-5);
    EXPECT_DOUBLE_EQ (gain->getParameter ("gain")->getMaximum()->getAsDouble(), 2.0);
    // Both parameters describe one value, and only the gain goes into the state, so a restored
    // state cannot hold two that disagree.
    EXPECT_TRUE (gainDb->isExcludedFromState());
    EXPECT_FALSE (gain->getParameter ("gain")->isExcludedFromState());
}

/** A memory source whose owner may switch it to reading a buffer reversed. */
class SwitchableMemorySource final : public MemoryAudioSource
{
public:
    void play (const juce::AudioBuffer<float>* played, bool reversed)
    {
        // The lock is held around the switch, so buffer and direction change together with respect
        // to other code that takes it. Unlike setBuffer, the switch keeps the read position.
        const juce::ScopedLock hold (getLock());
        switchBuffer (played, reversed);
    }
};

/** A memory source over a buffer whose samples hold their own index plus one. */
class MemorySource : public ::testing::Test
{
protected:
    // No sample is zero, so padding with silence can be told from audio. The second channel is
    // negated, which would show channels that were swapped or copied.
    void fill (int length, int channels = 1)
    {
        samples = std::make_unique<juce::AudioBuffer<float>> (channels, length);

        for (int channel = 0; channel < channels; ++channel)
            for (int i = 0; i < length; ++i)
                samples->setSample (channel, i, static_cast<float> (i + 1) * (channel == 0 ? 1.0f : -1.0f));

        memory->setBuffer (samples.get(), false);
    }

    juce::AudioBuffer<float> renderBlock (int size = 256)
    {
        juce::AudioBuffer<float> out (2, size);
        out.clear();
        // Fills the first channel with a value that the test buffers do not hold at the checked
        // places, so a sample the source failed to write shows up.
        for (int i = 0; i < size; ++i)
            out.setSample (0, i, 99.0f);

        memory->getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, size));
        return out;
    }

    // Takes the buffer away from the source while both still exist; the members are destroyed only
    // after this body.
    ~MemorySource() override { memory->setBuffer (nullptr, false); }

    std::unique_ptr<juce::AudioBuffer<float>> samples;
    juce::ReferenceCountedObjectPtr<SwitchableMemorySource> memory { new SwitchableMemorySource() };
};

TEST_F (MemorySource, LoopsWrapAndOneShotsPadWithSilence)
{
    fill (100);
    auto looped = renderBlock();
    EXPECT_EQ (looped.getSample (0, 99), 100.0f);
    EXPECT_EQ (looped.getSample (0, 100), 1.0f);
    // Index 255 lies two whole loops of 100 and 55 samples in, and the sample at 55 holds 56. The
    // read position wraps in the same way, to 56.
    EXPECT_EQ (looped.getSample (0, 255), 56.0f);
    EXPECT_EQ (looped.getSample (1, 0), 1.0f) << "a mono buffer feeds both channels";
    EXPECT_EQ (memory->getNextReadPosition(), 56);

    memory->getParameter ("sourceLooping")->getValue()->setFromBool (false);
    // Ten samples are left from position 90, holding 91 to 100; the other 246 of the block must be
    // silent.
    memory->setNextReadPosition (90);
    auto once = renderBlock();
    EXPECT_EQ (once.getSample (0, 9), 100.0f);
    EXPECT_EQ (once.getSample (0, 10), 0.0f);
    EXPECT_EQ (once.getMagnitude (0, 10, 246), 0.0f);
    // A one-shot goes on counting past its end, 90 + 256 = 346, and is not held at the length.
    EXPECT_EQ (memory->getNextReadPosition(), 346);
}

TEST_F (MemorySource, AReversedBufferReadsFromItsEndAndWrapsOrPadsAsForward)
{
    // Position p of the reversed audio is sample 99 − p, which holds 100 − p (channel 1 negated).
    fill (100, 2);
    memory->play (samples.get(), true);
    auto looped = renderBlock();
    // The indices lie on both sides of the wrap from 99 to 100 and reach into the third pass;
    // index 255 is position 55 and holds 45.
    for (int i : { 0, 1, 42, 99, 100, 199, 255 })
    {
        EXPECT_EQ (looped.getSample (0, i), static_cast<float> (100 - i % 100)) << i;
        EXPECT_EQ (looped.getSample (1, i), -static_cast<float> (100 - i % 100)) << i;
    }
    EXPECT_EQ (memory->getNextReadPosition(), 56);

    memory->getParameter ("sourceLooping")->getValue()->setFromBool (false);
    memory->setNextReadPosition (90);
    auto once = renderBlock();
    // Position 90 of the reversed audio is sample 9, which holds 10; nine positions later comes
    // the last one, holding 1.
    EXPECT_EQ (once.getSample (0, 0), 10.0f);
    EXPECT_EQ (once.getSample (0, 9), 1.0f);
    EXPECT_EQ (once.getMagnitude (0, 10, 246), 0.0f);
    EXPECT_EQ (memory->getNextReadPosition(), 346);

    // Switching back reads forward from the same position; setBuffer always starts forward.
    memory->setNextReadPosition (20);
    memory->play (samples.get(), false);
    EXPECT_EQ (renderBlock (4).getSample (0, 0), 21.0f);
    // Turns the direction round once more, so the 1.0 below shows that the setBuffer inside fill
    // resets both direction and position.
    memory->play (samples.get(), true);
    fill (100, 2);
    EXPECT_EQ (renderBlock (4).getSample (0, 0), 1.0f);
}

TEST_F (MemorySource, StereoChannelsMapOneToOneAndSetBufferRestarts)
{
    fill (50, 2);
    memory->setNextReadPosition (10);
    auto out = renderBlock (8);
    EXPECT_EQ (out.getSample (0, 0), 11.0f);
    EXPECT_EQ (out.getSample (1, 0), -11.0f);

    fill (70);
    // A new buffer starts at its beginning, although the old one had been read up to 18, and the
    // position's maximum follows the new length.
    EXPECT_EQ (memory->getNextReadPosition(), 0);
    EXPECT_EQ (memory->getTotalLength(), 70);
    EXPECT_EQ (memory->getParameter ("nextReadPosition")->getMaximum()->getAsInt(), 70);
}

struct FaultCase
{
    const char* name;
    int length, channels, position;
    bool looping;
};

// MemorySource already derives from the test base class, so only the parameter interface is added;
// TestWithParam would bring in a second copy of that base.
class MemorySourceFaults : public MemorySource, public ::testing::WithParamInterface<FaultCase>
{
};

TEST_P (MemorySourceFaults, RenderSilenceWithoutReadingOutsideTheBuffer)
{
    const auto& c = GetParam();
    samples = std::make_unique<juce::AudioBuffer<float>> (c.channels, c.length);
    samples->clear();
    memory->setBuffer (samples.get(), false);
    memory->getParameter ("sourceLooping")->getValue()->setFromBool (c.looping);
    memory->setNextReadPosition (c.position);

    auto out = renderBlock (64);
    // The buffer holds zeros and renderBlock starts from 99, so the check fails both for samples
    // left unwritten and for nonzero values from elsewhere.
    EXPECT_EQ (out.getMagnitude (0, 64), 0.0f) << c.name << ": every channel";
}

// Zero length and zero channels leave nothing to index, looping or not. From -500 a block of 64
// ends before the buffer begins. For -1050 the C++ remainder by 100 is -50, so a loop that only
// took the remainder would still point before the buffer.
INSTANTIATE_TEST_SUITE_P (Table, MemorySourceFaults,
                          ::testing::Values (FaultCase { "empty looping", 0, 1, 0, true },
                                             FaultCase { "empty one-shot", 0, 1, 0, false },
                                             FaultCase { "no channels", 100, 0, 0, true },
                                             FaultCase { "before the start", 100, 1, -500, false },
                                             FaultCase { "far before the start, looping", 100, 1, -1050, true }));

TEST_F (MemorySource, APositionBeforeTheStartReachesTheBufferInTime)
{
    fill (100);
    memory->getParameter ("sourceLooping")->getValue()->setFromBool (false);
    memory->setNextReadPosition (-10);
    auto out = renderBlock (16);
    // Ten samples pass before position 0 is reached, then the buffer starts inside the same block.
    // After 16 samples the position is -10 + 16 = 6.
    EXPECT_EQ (out.getMagnitude (0, 0, 10), 0.0f);
    EXPECT_EQ (out.getSample (0, 10), 1.0f);
    EXPECT_EQ (memory->getNextReadPosition(), 6);
}

/** A resampler over a looping memory source holding a sine. */
class ResamplerStage : public ::testing::Test
{
protected:
    ResamplerStage()
    {
        // 44,100 samples hold exactly 1000 periods of the sine, so the loop closes without a jump
        // that could add a false crossing.
        tone = std::make_unique<juce::AudioBuffer<float>> (1, 44100);

        for (int i = 0; i < tone->getNumSamples(); ++i)
            tone->setSample (0, i, static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / 44100.0)));

        memory = new MemoryAudioSource();
        memory->setBuffer (tone.get(), false);
        chain->setRootAudioSource (*memory, true);
        chain->appendProvider (*resampler);
        chain->prepareToPlay (512, 44100.0);
    }

    /** Counts the rising zero crossings over a second of output. */
    int crossingsPerSecond()
    {
        juce::AudioBuffer<float> out (2, 512);
        int crossings = 0;
        float previous = 0.0f;

        // Runs in whole blocks, so 87 of them render 44,544 samples, a little over a second. A 1
        // kHz tone then gives about 1010 crossings, which the tolerances of the callers have to
        // take in.
        for (int done = 0; done < 44100; done += 512)
        {
            chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 512));

            for (int i = 0; i < 512; ++i)
            {
                const float sample = out.getSample (0, i);
                // Counts the step from below zero to zero or above, once per period. The starting
                // value of 0.0 is not below zero, so the start of the tone does not count.
                crossings += previous < 0.0f && sample >= 0.0f ? 1 : 0;
                // Carried over from one block to the next, so a crossing on the border between
                // them is not lost.
                previous = sample;
            }
        }

        return crossings;
    }

    std::unique_ptr<juce::AudioBuffer<float>> tone;
    MemoryAudioSource* memory = nullptr; // owned by the chain
    juce::ReferenceCountedObjectPtr<hrbControllableLib::ForwardToFirstStrategy> strategy { new hrbControllableLib::ForwardToFirstStrategy() };
    juce::ReferenceCountedObjectPtr<Resampler> resampler { new Resampler() };
    juce::ReferenceCountedObjectPtr<AudioSourceChain> chain { new AudioSourceChain (*strategy, nullptr) };
};

TEST_F (ResamplerStage, TheLinearViewIsTheBase32LogarithmOfTheRatio)
{
    auto* linear = resampler->getParameter ("resamplingLinear");
    EXPECT_NEAR (linear->getValue()->getAsDouble(), 0.0, 1e-9);
    linear->getValue()->setFromDouble (0.5);
    // 32 to the power of 0.5 is about 5.657. The ends of the view, -1 and 1, stand for ratios of
    // 1/32 and 32.
    EXPECT_NEAR (resampler->getParameter ("resamplingRatio")->getValue()->getAsDouble(), 5.657, 0.001);
    EXPECT_NEAR (linear->getMaximum()->getAsDouble(), 1.0, 1e-6);
    EXPECT_NEAR (linear->getMinimum()->getAsDouble(), -1.0, 1e-6);
}

TEST_F (ResamplerStage, AtUnityTheInputPassesSampleForSampleWithoutReadingAhead)
{
    juce::AudioBuffer<float> out (1, 512);
    auto& ratio = *resampler->getParameter ("resamplingRatio")->getValue();

    // Unity, then a stretch of resampling, then unity again from wherever the input was put.
    for (const double r : { 1.0, 2.0, 1.0 })
    {
        ratio.setFromDouble (r);
        const auto from = memory->getNextReadPosition();
        chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 300));

        if (r != 1.0)
        {
            // Moves the input to a known place after the resampled stretch. The last pass must
            // start exactly at 1000; samples the resampler had kept from before would show as a
            // mismatch.
            memory->setNextReadPosition (1000);
            continue;
        }

        // At unity the resampler takes just as many samples as it delivers. Reading ahead for
        // interpolation would leave the position beyond from + 300.
        EXPECT_EQ (memory->getNextReadPosition(), from + 300);

        for (int i = 0; i < 300; ++i)
            ASSERT_EQ (out.getSample (0, i), tone->getSample (0, static_cast<int> (from) + i)) << "from " << from << ", sample " << i;
    }
}

TEST_F (ResamplerStage, ARatioOfTwoDoublesTheFrequency)
{
    const int unchanged = crossingsPerSecond();
    EXPECT_NEAR (unchanged, 1000, 10);

    // The chain is neither rebuilt nor prepared again; the new ratio applies to the blocks that
    // follow.
    resampler->getParameter ("resamplingRatio")->getValue()->setFromDouble (2.0);
    EXPECT_NEAR (crossingsPerSecond(), 2000, 20);
}

/** A 1 kHz sine whose step follows the rate it was last prepared with, as any rate-dependent
    source's does; remembers that rate and block size. */
class PreparedRateSine : public juce::AudioSource
{
public:
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override
    {
        preparedBlockSize = samplesPerBlockExpected;
        preparedRate = sampleRate;
    }

    void releaseResources() override {}

    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        for (int i = 0; i < info.numSamples; ++i)
        {
            const auto sample = static_cast<float> (std::sin (phase));
            // The step depends on the prepared rate: at 44,100 a period takes 44.1 samples, at
            // twice that rate 88.2. A resampler that scaled the rate for its input would therefore
            // change the measured frequency. The remainder keeps the phase small, so it does not
            // lose precision over a long run.
            phase = std::fmod (phase + juce::MathConstants<double>::twoPi * 1000.0 / preparedRate, juce::MathConstants<double>::twoPi);

            for (int channel = 0; channel < info.buffer->getNumChannels(); ++channel)
                info.buffer->setSample (channel, info.startSample + i, sample);
        }
    }

    int preparedBlockSize = 0;
    // Not zero, because the phase step divides by it.
    double preparedRate = 1.0;

private:
    double phase = 0.0;
};

TEST (ResamplerOverARateDependentInput, PreparesItsInputAtTheChainsRateWithRoomForTheLargestRatio)
{
    juce::ReferenceCountedObjectPtr<hrbControllableLib::ForwardToFirstStrategy> strategy (new hrbControllableLib::ForwardToFirstStrategy());
    juce::ReferenceCountedObjectPtr<AudioSourceChain> chain (new AudioSourceChain (*strategy, nullptr));
    juce::ReferenceCountedObjectPtr<Resampler> resampler (new Resampler());
    auto* sine = new PreparedRateSine();
    chain->setRootAudioSource (*sine, true);
    chain->appendProvider (*resampler);
    chain->prepareToPlay (512, 44100.0);

    EXPECT_EQ (sine->preparedRate, 44100.0);
    // At the largest ratio, 32, a block of 512 output samples needs 512 * 32 = 16,384 input
    // samples, so the input is prepared for that many at once.
    EXPECT_EQ (sine->preparedBlockSize, 512 * 32);

    // The input is prepared only once, before the loop, so the ratio can change without another
    // prepareToPlay.
    for (const auto& [ratio, expected] : { std::pair { 1.0, 1000 }, std::pair { 2.0, 2000 } })
    {
        resampler->getParameter ("resamplingRatio")->getValue()->setFromDouble (ratio);
        juce::AudioBuffer<float> out (2, 512);
        int crossings = 0;
        float previous = 0.0f;

        for (int done = 0; done < 44100; done += 512)
        {
            chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 512));

            for (int i = 0; i < 512; ++i)
            {
                crossings += previous < 0.0f && out.getSample (0, i) >= 0.0f ? 1 : 0;
                previous = out.getSample (0, i);
            }
        }

        // The integer division allows one percent, 10 crossings for 1000 and 20 for 2000, enough
        // for the part of the last block that goes beyond a second.
        EXPECT_NEAR (crossings, expected, expected / 100) << "ratio " << ratio;
    }
}

TEST (ResamplerWithoutInput, RendersSilence)
{
    juce::ReferenceCountedObjectPtr<Resampler> resampler (new Resampler());
    juce::AudioBuffer<float> out (2, 16);
    // Leaves a sample in the buffer that only a written block of silence can remove.
    out.setSample (0, 3, 1.0f);
    resampler->prepareToPlay (16, 44100.0);
    resampler->getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 16));
    EXPECT_EQ (out.getMagnitude (0, 16), 0.0f);
}
} // namespace
