/*
 * Checks a trigger envelope by feeding it a constant 1.0, so that each rendered sample is the gain
 * itself and can be compared with a computed line. EnvelopeRig plays the part of the loop around
 * the envelope: a change of the trigger parameter reaches the envelope, which answers through
 * RecordingLoop, the end-of-loop event and the "playing" parameter. Rendering then moves the gain.
 * A release needs both steps in order, because switching the trigger off only marks it pending and
 * the next rendered block hands over where it starts. The tests cover attack, release, retrigger,
 * the memorising pass, a delayed start and allocation.
 */
#include "player/sources/stages/TriggerEnvelopeSource.h"

#include "framework/audio/AudioSourceChain.h"
#include "framework/lib/forwarding/ForwardToFirstStrategy.h"
#include "player/sources/stages/TriggerEnvelopeHost.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using hrbControllableAudio::TriggerEnvelopeSource;

/** Writes 1.0 into every sample. */
class ConstantSource final : public juce::AudioSource
{
public:
    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        for (int channel = 0; channel < info.buffer->getNumChannels(); ++channel)
            juce::FloatVectorOperations::fill (info.buffer->getWritePointer (channel, info.startSample), 1.0f, info.numSamples);
    }
};

/** Counts its performances (the loop's end-of-loop event, as the envelope runs it); never due
    on its own. */
class CountingEvent final : public hrbControllableAudio::AbstractAudioEvent
{
public:
    CountingEvent() : AbstractAudioEvent (3) { setTime (1.0e9); }
    void perform() override { ++performed; }
    int performed = 0;
};

/** The loop as the envelope sees it: records what the envelope asks of it and lets the trigger
    synchronisation answer "at once" or "wait". */
class RecordingLoop final : public TriggerEnvelopeHost
{
public:
    int getSamplesPlayedInLoop() const override { return samplesPlayed; }
    void resetSamplesPlayed() override { samplesPlayed = 0; }
    // Returns the flag as it was before the call, so the caller learns whether a release was
    // already pending.
    bool setReleasePending (bool pending) override { return std::exchange (releasePending, pending); }
    void setEnvelopeTriggerState (int state, float velocity) override
    {
        lastState = state;
        lastVelocity = velocity;
    }
    void skipChainCrossfade() override { ++skips; }
    bool registerTrigger (bool on) override
    {
        // The conditional selects one of the two counters itself, and the increment applies to the
        // selected one.
        ++(on ? registeredOn : registeredOff);
        return startsAtOnce;
    }
    void resyncForStart() override { ++resyncs; }

    int samplesPlayed = 0;
    bool releasePending = false;
    int lastState = -1;
    float lastVelocity = 0.0f;
    int skips = 0, registeredOn = 0, registeredOff = 0, resyncs = 0;
    bool startsAtOnce = true;
};

/** An envelope at the end of a chain over a constant input, rendered in blocks the way its loop
    renders it: a pending release hands over the count of played samples first, and every block
    played counts. */
struct EnvelopeRig
{
    explicit EnvelopeRig (int attackLength = 16, int releaseLength = 220)
    {
        chain->setRootAudioSource (constant, false);
        chain->appendProvider (*envelope);
        chain->addEvent (*endOfLoop);
        envelope->getAttackParameter().getValue()->setFromInt (attackLength);
        envelope->getReleaseParameter().getValue()->setFromInt (releaseLength);
        // Reserved up front so that collecting samples does not allocate while rendering;
        // renderBlock stops appending at this capacity instead of growing the vector.
        output.reserve (1 << 16);
    }

    void setTrigger (bool on) { trigger.set (on); }
    bool isPlaying() const { return playing.get(); }

    /** Renders count samples in blocks of at most blockSize, appending channel 0 to output (and
        checking that channel 1 carries the same). */
    void render (int count, int blockSize)
    {
        for (int done = 0; done < count;)
        {
            const int n = juce::jmin (blockSize, count - done);
            renderBlock (n);
            done += n;
        }
    }

    void renderBlock (int n)
    {
        // Read before rendering, because the block in which a release ends switches "playing" off
        // and must still be counted as played.
        const bool wasPlaying = playing.get();

        if (wasPlaying && loop.releasePending)
        {
            // Must come before the chain renders, so that the release starts at the first sample
            // of this block. While the loop is not playing, a pending flag is left as it is.
            envelope->setReleaseStart (loop.samplesPlayed);
            loop.releasePending = false;
        }

        // The block buffer holds 1024 samples, so n must not exceed that.
        block.clear();
        chain->getNextAudioBlock ({ &block, 0, n });

        for (int i = 0; i < n; ++i)
        {
            EXPECT_EQ (block.getSample (0, i), block.getSample (1, i));

            if (output.size() < output.capacity())
                output.push_back (block.getSample (0, i));
        }

        // A memorising pass renders sound without moving the loop on, so its samples stay out of
        // the count.
        if (wasPlaying && ! envelope->isMemorizing())
            loop.samplesPlayed += n;
    }

    // The order of these members matters: the envelope is built from loop, trigger, playing and
    // endOfLoop, so they are declared before it and destroyed after it.
    RecordingLoop loop;
    hrbControllableHandle::BoolParamDefHandle trigger { *hrbControllableLib::ParameterTypes::boolType().createParameter ("trigger") };
    hrbControllableHandle::BoolParamDefHandle playing { *hrbControllableLib::ParameterTypes::boolType().createParameter ("playing") };
    juce::ReferenceCountedObjectPtr<CountingEvent> endOfLoop { new CountingEvent() };
    ConstantSource constant;
    juce::ReferenceCountedObjectPtr<hrbControllableLib::ForwardToFirstStrategy> strategy { new hrbControllableLib::ForwardToFirstStrategy() };
    juce::ReferenceCountedObjectPtr<hrbControllableAudio::AudioSourceChain> chain { new hrbControllableAudio::AudioSourceChain (*strategy, nullptr) };
    juce::ReferenceCountedObjectPtr<TriggerEnvelopeSource> envelope { new TriggerEnvelopeSource (trigger.getParameter(), playing.getParameter(), *endOfLoop, loop) };
    juce::AudioBuffer<float> block { 2, 1024 };
    std::vector<float> output;
};

/** The attack gain of sample i after the start: i / A, unity once the attack is over or when it
    has length 0. */
float attackGain (int attack, int i)
{
    // With an attack of 16, sample 8 has gain 8 / 16 = 0.5 and sample 16 is the first at unity.
    // The test for 0 avoids a division by zero.
    return attack > 0 ? juce::jmin (1.0f, static_cast<float> (i) / static_cast<float> (attack)) : 1.0f;
}

/** A ramp's gain is stepped in single precision, so a ramp of a few hundred samples ends a few
    rounding steps from the exact line. */
constexpr float rampTolerance = 1.0e-5f;

struct AttackCase
{
    int attack, blockSize;
};

class EnvelopeAttack : public testing::TestWithParam<AttackCase>
{
};

TEST_P (EnvelopeAttack, RisesInStepsOfOneOverTheLengthThenPassesAtUnity)
{
    const auto [attack, blockSize] = GetParam();
    EnvelopeRig rig (attack);

    rig.setTrigger (true);
    // Nothing has been rendered yet: when the loop answers "at once", the start happens inside the
    // parameter change.
    ASSERT_TRUE (rig.isPlaying());
    EXPECT_EQ (rig.loop.registeredOn, 1);
    EXPECT_EQ (rig.loop.lastState, 1);
    EXPECT_EQ (rig.endOfLoop->performed, 1) << "the start returns the loop to its begin";
    EXPECT_EQ (rig.loop.skips, 1);

    // Covers the whole ramp and at least one sample beyond it. With an attack of 16 and blocks of
    // 5, that is 31 samples, and the ramp ends inside the fourth block.
    rig.render (attack + 3 * blockSize, blockSize);

    for (int i = 0; i < static_cast<int> (rig.output.size()); ++i)
    {
        // An unguarded division by an attack of 0 would give 0 / 0 at the first sample, so a NaN
        // is reported on its own before the comparison.
        ASSERT_FALSE (std::isnan (rig.output[static_cast<size_t> (i)])) << i;
        ASSERT_NEAR (rig.output[static_cast<size_t> (i)], attackGain (attack, i), rampTolerance) << i;
    }

    // Compared exactly: the gain has to land on 1.0 when the ramp ends and not stay a few rounding
    // steps beside it.
    EXPECT_EQ (rig.envelope->getCurrentGain(), 1.0f);
}

// The attack fits in one block, straddles blocks of 5, is absent, is a single silent sample, or
// spreads over eight blocks of 128.
INSTANTIATE_TEST_SUITE_P (Lengths, EnvelopeAttack,
                          testing::Values (AttackCase { 16, 64 }, AttackCase { 16, 5 }, AttackCase { 0, 64 }, AttackCase { 1, 1 }, AttackCase { 1000, 128 }));

struct ReleaseCase
{
    // offAfter is the number of samples rendered before the trigger goes off; below the attack
    // length, the release starts from a partial gain.
    int attack, offAfter, release, blockSize;
};

class EnvelopeRelease : public testing::TestWithParam<ReleaseCase>
{
};

TEST_P (EnvelopeRelease, FallsLinearlyFromTheGainReachedThenStopsAndReturnsTheLoop)
{
    const auto [attack, offAfter, release, blockSize] = GetParam();
    EnvelopeRig rig (attack, release);

    rig.setTrigger (true);
    rig.render (offAfter, blockSize);
    rig.setTrigger (false);

    EXPECT_EQ (rig.loop.registeredOff, 1);
    // Switching off only registers the trigger and marks the release; the loop keeps playing until
    // the release has been rendered.
    EXPECT_TRUE (rig.loop.releasePending);
    EXPECT_EQ (rig.loop.lastState, 0);
    EXPECT_TRUE (rig.isPlaying());

    // The block in which the release reaches its end (the first block for a release of 0)
    // switches "playing" off.
    const int blocksToEnd = juce::jmax (1, (release + blockSize - 1) / blockSize);

    // A release of 220 in blocks of 8 needs (220 + 7) / 8 = 28 blocks. "Playing" is checked before
    // each one, so a release that ends a block too early fails here, and one that ends too late
    // fails after the loop.
    for (int b = 0; b < blocksToEnd; ++b)
    {
        ASSERT_TRUE (rig.isPlaying()) << b;
        rig.renderBlock (blockSize);
    }

    EXPECT_FALSE (rig.isPlaying());
    // Performed once by the start and once more by the end of the release.
    EXPECT_EQ (rig.endOfLoop->performed, 2);

    // Two further blocks show that the output stays silent after the stop.
    rig.render (2 * blockSize, blockSize);

    const float from = attackGain (attack, offAfter);

    for (int i = 0; i < static_cast<int> (rig.output.size()); ++i)
    {
        // j counts from the first sample of the release, which still has the full starting gain.
        // For an attack of 16 switched off after 8, from is 0.5, and at j = 110 of 220 the
        // expected gain is 0.5 * 0.5 = 0.25.
        const int j = i - offAfter;
        const float expected = j < 0 ? attackGain (attack, i) : j < release ? from * (1.0f - static_cast<float> (j) / static_cast<float> (release))
                                                                            : 0.0f;
        ASSERT_FALSE (std::isnan (rig.output[static_cast<size_t> (i)])) << i;
        ASSERT_NEAR (rig.output[static_cast<size_t> (i)], expected, rampTolerance) << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Lengths, EnvelopeRelease,
                          testing::Values (ReleaseCase { 16, 8, 220, 8 }, // during the attack, from 0.5
                                           ReleaseCase { 16, 512, 220, 64 }, // from unity
                                           ReleaseCase { 16, 64, 220, 1000 }, // whole release in one block
                                           ReleaseCase { 0, 64, 220, 32 },
                                           ReleaseCase { 16, 8, 0, 64 }, // release 0: the first block is silent
                                           ReleaseCase { 0, 64, 0, 32 }));

struct RetriggerCase
{
    // expectedTail is the length in samples over which the old sound fades out under the new
    // start.
    int release, intoRelease, expectedTail;
};

class EnvelopeRetrigger : public testing::TestWithParam<RetriggerCase>
{
};

TEST_P (EnvelopeRetrigger, MixesAFadedTailOfTheOldSoundOverTheNewStart)
{
    const auto [release, intoRelease, expectedTail] = GetParam();
    EnvelopeRig rig (16, release);

    rig.setTrigger (true);
    // Well past the attack of 16, so the release falls from unity.
    rig.render (256, 64);
    rig.setTrigger (false);
    rig.render (intoRelease, 50);

    const float gainAtRetrigger = rig.envelope->getCurrentGain();
    const auto start = rig.output.size();
    rig.setTrigger (true);

    EXPECT_EQ (rig.loop.skips, 2) << "each start skips the chain's next crossfade";
    // One for each start. The interrupted release adds none, because it never reached its end.
    EXPECT_EQ (rig.endOfLoop->performed, 2);
    EXPECT_EQ (rig.loop.samplesPlayed, 0);
    // In the case that renders nothing after the trigger goes off, no block has taken up the
    // pending release, so the new start itself has to withdraw it.
    EXPECT_FALSE (rig.loop.releasePending);
    ASSERT_TRUE (rig.isPlaying());

    rig.render (400, 64);

    for (int i = 0; i < 400; ++i)
    {
        // The tail is added to the new attack, so the sum may pass 1.0. With a release of 220 left
        // after 100 samples, the tail starts at about 0.545; at i = 16 the attack is at 1.0 and
        // the tail at about 0.506, which gives 1.506.
        const float tail = i < expectedTail ? gainAtRetrigger * (1.0f - static_cast<float> (i) / static_cast<float> (expectedTail)) : 0.0f;
        ASSERT_NEAR (rig.output[start + static_cast<size_t> (i)], attackGain (16, i) + tail, rampTolerance) << i;
    }
}

// The tail lasts for the full release setting, 220 samples, and not for the 120 that were left of
// it; a setting of 1000 is cut to tailCapacity.
INSTANTIATE_TEST_SUITE_P (Releases, EnvelopeRetrigger,
                          testing::Values (RetriggerCase { 220, 100, 220 }, // the gain is then 1 − 100/220
                                           RetriggerCase { 1000, 100, TriggerEnvelopeSource::tailCapacity },
                                           RetriggerCase { 0, 0, 0 })); // release 0: no tail

TEST (EnvelopeCrossfadePass, ScalesTheBlockByTheGainOfTheMomentAndMovesNothing)
{
    EnvelopeRig marked, plain;

    // Both rigs stop halfway up the default attack of 16, at gain 0.5, so a gain that moved during
    // the pass would show.
    for (auto* rig : { &marked, &plain })
    {
        rig->setTrigger (true);
        rig->render (8, 8);
    }

    const float gainBefore = marked.envelope->getCurrentGain();
    marked.envelope->setMemorizing (true);
    marked.render (32, 32);
    marked.envelope->setMemorizing (false);

    for (int i = 8; i < 40; ++i)
        ASSERT_NEAR (marked.output[static_cast<size_t> (i)], 0.5f, 1.0e-6) << "pos / attack length for the whole block";

    EXPECT_EQ (marked.envelope->getCurrentGain(), gainBefore);
    // renderBlock leaves a memorising pass out of this count, so another value would mean that the
    // envelope had reset it.
    EXPECT_EQ (marked.loop.samplesPlayed, 8);
    EXPECT_TRUE (marked.isPlaying());

    // After the pass the envelope goes on exactly as one that never saw it.
    marked.output.erase (marked.output.begin() + 8, marked.output.begin() + 40);
    marked.render (64, 16);
    plain.render (64, 16);
    // Exact equality is possible because both rigs render the same block sizes and so step the
    // gain through the same roundings.
    EXPECT_EQ (marked.output, plain.output);
}

TEST (EnvelopeCrossfadePass, DuringAReleaseUsesTheCurrentGainAndWithoutAttackPassesAtUnity)
{
    EnvelopeRig rig (0, 220);
    rig.setTrigger (true);
    // Memorising begins at position 0 with an attack of 0, where position / length would be 0 / 0;
    // the pass has to use unity.
    rig.envelope->setMemorizing (true);
    rig.render (16, 16);
    rig.envelope->setMemorizing (false);

    rig.render (64, 64);
    rig.setTrigger (false);
    // Half of the 220-sample release brings the gain from 1.0 to 0.5.
    rig.render (110, 110);
    const float gain = rig.envelope->getCurrentGain();
    ASSERT_NEAR (gain, 0.5f, 1.0e-6);

    rig.envelope->setMemorizing (true);
    rig.render (32, 32);

    for (int i = 0; i < 16; ++i)
        ASSERT_EQ (rig.output[static_cast<size_t> (i)], 1.0f) << i;

    // The gain has to hold for the whole pass; a release that went on falling would lose about
    // 0.145 over these 32 samples.
    for (size_t i = rig.output.size() - 32; i < rig.output.size(); ++i)
        ASSERT_EQ (rig.output[i], gain) << i;
}

TEST (EnvelopeSynchronisedStart, WaitsForThePendingTriggerWhichResynchronisesOnce)
{
    EnvelopeRig rig;
    // The loop now answers "wait", so the trigger is recorded as on but the start is left to
    // applyPendingTrigger.
    rig.loop.startsAtOnce = false;

    rig.setTrigger (true);
    EXPECT_FALSE (rig.isPlaying());
    EXPECT_EQ (rig.loop.lastState, 1);
    rig.render (128, 64);

    for (const float sample : rig.output)
        ASSERT_EQ (sample, 0.0f);

    rig.envelope->applyPendingTrigger();
    EXPECT_TRUE (rig.isPlaying());
    EXPECT_EQ (rig.loop.resyncs, 1);

    rig.envelope->applyPendingTrigger();
    EXPECT_EQ (rig.loop.resyncs, 1) << "a playing loop is not started again";

    rig.setTrigger (false);
    // 512 samples run past the default release of 220, so the loop has stopped and only the
    // trigger state can hold back the next call.
    rig.render (512, 64);
    rig.envelope->applyPendingTrigger();
    EXPECT_EQ (rig.loop.resyncs, 1) << "nor one whose trigger is off";
    EXPECT_FALSE (rig.isPlaying());
}

TEST (EnvelopeRendering, AllocatesNothingThroughStartsReleasesAndRetriggers)
{
    EnvelopeRig rig (16, 220);
    // Clearing keeps the reserved capacity. The counter is created after the rig, so that building
    // the rig is not counted.
    rig.output.clear();
    const vendril::test::ScopedAllocationCount allocations;

    for (int round = 0; round < 2000; ++round)
    {
        rig.setTrigger (true);
        rig.render (300, 64);
        rig.setTrigger (false);
        // Even rounds stop 100 samples into the release of 220, so the next start is a retrigger
        // with a tail; odd rounds run past its end, so the next start is from silence.
        rig.render (round % 2 == 0 ? 100 : 400, 64);
    }

    EXPECT_EQ (allocations.count(), 0u);
}
} // namespace
