#include "framework/audio/AbstractAudioEvent.h"
#include "tests/player/master/RealtimeMasterFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

namespace
{
constexpr double masterTempo = 120.0;

// How far, in input samples, the heard sample may stand from the one a steady play reaches: once
// settled, the stretcher's output wanders by a few samples around its input (the "Efficient"
// engine's by up to about 20 at the tone below); in its first blocks after starting empty it runs
// ahead by up to about a thousand, and after a change of stretch it falls behind while it plays out
// what it made at the old one, by up to about 1,700 (the Pro engines, 90 to 150). A repeat or a skip
// of what it holds ahead is over three thousand.
constexpr double settledLead = 32.0, wander = 2048.0;

// A phase's end is read as the mean over its last blocks.
constexpr int readBlocks = 4;

/** How a phase's output tempo arrives: before its first block, before it with a key of another
    loop, or during its first block (as another thread may write it while a block renders). */
enum class Arrival
{
    beforeBlock,
    withKey,
    duringBlock
};

/** A stretch of playing at one output tempo, for a number of 512-sample blocks. */
struct Phase
{
    double outputTempo;
    Arrival arrival = Arrival::beforeBlock;
    int blocks = 16;
};

/** An event of the master chain that writes the output tempo when it fires. */
class TempoWrite final : public hrbControllableAudio::AbstractAudioEvent
{
public:
    TempoWrite (hrbControllableAPI::Parameter& tempo, double bpm) : AbstractAudioEvent (1), outputBpm (tempo), value (bpm) {}
    void perform() override { outputBpm.getValue()->setFromDouble (value); }

private:
    hrbControllableAPI::Parameter& outputBpm;
    double value;
};

struct SwitchCase
{
    const char* name;
    std::vector<Phase> phases;
};

/** An engine mode of the master stretcher ("kelvaneProcMode") and the name it gives the cases. */
struct MasterMode
{
    const char* name;
    const char* mode;
};

/** A loop whose left channel is a tone under a rising ramp (sample i has the envelope i /
    rampLength) and whose right channel is the same tone at a constant half, so that the ratio of
    the two output channels tells which input sample is heard, whatever level the stretcher gives
    it. The position rides on a tone's envelope, not on the bare ramp: the Pro-family vocoders do
    not keep a near-constant signal's slope in place, so a bare ramp reads them up to about 150
    samples away. The tone stays below the band the "Pro" engine hands to its grain synthesis
    (which reads ahead of the vocoder), and at 1 kHz the "Efficient" engine's envelope timing
    wanders least (at about 430 Hz by up to 85 samples). Loops rendered at 120 and played at the
    phases' output tempos; each phase plays a fixed number of blocks, through the master
    stretcher's engine mode of the case. */
class MasterStretchSwitch : public vendril::test::RealtimeMasterFixture,
                            public ::testing::WithParamInterface<std::tuple<MasterMode, SwitchCase>>
{
protected:
    static constexpr int rampLength = 3 * 44100;
    static constexpr float reference = 0.5f;
    static constexpr double toneFrequency = 1000.0 / VendrilEngine::engineSampleRate; // cycles per sample

    MasterStretchSwitch()
    {
        engine->getMasterChain().getTimeStretchSource().getParameter ("kelvaneProcMode")->getValue()->setFromString (std::get<0> (GetParam()).mode);
        path ("master.masterBpm").getValue()->setFromDouble (masterTempo);
        path ("master.outputBpm").getValue()->setFromDouble (masterTempo);

        juce::AudioBuffer<float> ramp (2, rampLength);
        for (int i = 0; i < rampLength; ++i)
        {
            const double tone = std::sin (juce::MathConstants<double>::twoPi * toneFrequency * i);
            ramp.setSample (0, i, static_cast<float> (tone * i / rampLength));
            ramp.setSample (1, i, static_cast<float> (tone * reference));
        }

        playSample (*engine, 2, "ramp", std::move (ramp));
        playConstantSample (5, 0.0f);
    }

    /** How far the heard input sample stands from the given one (a function of the sample index
        in the last block), over the block: each sample's reading weighted by the tone's power
        there, as near its zero crossings the ratio reads nothing. */
    template <typename Reference>
    double leadInBlock (Reference&& steadyAt) const
    {
        double lead = 0.0, power = 0.0;
        for (int i = 0; i < blockSize; ++i)
        {
            const double left = out.getSample (0, i), right = out.getSample (1, i);
            lead += left * right * reference * rampLength - right * right * steadyAt (i);
            power += right * right;
        }

        return lead / power;
    }
};

TEST_P (MasterStretchSwitch, TheOutputGoesOnFromWhereItWasHeardAtEveryTempoSwitchAndKey)
{
    renderBlock();
    const int read = loopParameter (2, "nextReadPosition").getValue()->getAsInt();
    ASSERT_NEAR (leadInBlock ([&] (int i) { return read - blockSize + i; }), 0.0, 1.0);

    double heard = read - 1; // the input sample heard at the end of the phase before
    for (const auto& phase : std::get<1> (GetParam()).phases)
    {
        const double before = heard;
        const double previousTempo = path ("master.outputBpm").getValue()->getAsDouble();
        auto& chain = engine->getMasterChain();
        const juce::ReferenceCountedObjectPtr<TempoWrite> write (new TempoWrite (path ("master.outputBpm"), phase.outputTempo));
        constexpr int writtenAt = 100; // samples into the block

        if (phase.arrival == Arrival::duringBlock)
        {
            chain.addEvent (*write);
            write->setTime (chain.getTimeline().getCurrentTime() + writtenAt * chain.getTimeline().getTimePerSample());
        }
        else
            write->perform();

        if (phase.arrival == Arrival::withKey)
            engine->trigger (5, true, 1.0f);

        // Input samples advance by the output samples scaled by output / master tempo.
        const int atPreviousTempo = phase.arrival == Arrival::duringBlock ? writtenAt : 0;
        const auto steadyAfter = [&] (int played) { return before + (atPreviousTempo * previousTempo + (played - atPreviousTempo) * phase.outputTempo) / masterTempo; };

        double lead = 0.0; // summed over the phase's last readBlocks blocks
        double lastLead = 0.0; // the last block's
        for (int block = 1; block <= phase.blocks; ++block)
        {
            renderBlock();
            lastLead = leadInBlock ([&] (int i) { return steadyAfter ((block - 1) * blockSize + i + 1); });
            EXPECT_NEAR (lastLead, 0.0, wander) << "block " << block;

            if (block > phase.blocks - readBlocks)
                lead += lastLead;
        }

        chain.getEventQueue()->removeEvent (*write);

        // From one stretch to another the stretcher still plays what it made at the old one, so
        // the heard sample settles away from a steady play's, at no steady rate to read it over
        // blocks by; the stretcher has not restarted there, and its last block reads cleanly. A
        // key afterwards must go on from it.
        const bool restretched = previousTempo != masterTempo && phase.outputTempo != masterTempo && phase.outputTempo != previousTempo;
        const double endLead = restretched ? lastLead : lead / readBlocks;

        if (! restretched)
        {
            EXPECT_NEAR (endLead, 0.0, settledLead) << "phase at " << phase.outputTempo << ", arrival " << static_cast<int> (phase.arrival);
        }

        heard = steadyAfter (phase.blocks * blockSize) + endLead;
    }
}

constexpr auto beforeBlock = Arrival::beforeBlock;
constexpr auto withKey = Arrival::withKey;
constexpr auto duringBlock = Arrival::duringBlock;

INSTANTIATE_TEST_SUITE_P (Cases, MasterStretchSwitch,
                          ::testing::Combine (::testing::Values (MasterMode { "Pro", "Pro" }, MasterMode { "Efficient", "Efficient" },
                                                                 MasterMode { "Transient", "Transient" }, MasterMode { "ProV3", "Pro V3" },
                                                                 MasterMode { "EfficientV3", "Efficient V3" }),
                                              ::testing::Values (SwitchCase { "intoStretching", { { 100.0 } } },
                                                                 SwitchCase { "backToTheMasterTempo", { { 100.0 }, { 120.0 } } },
                                                                 SwitchCase { "keyAfterReturning", { { 100.0 }, { 120.0 }, { 120.0, withKey } } },
                                                                 SwitchCase { "stretchingAgain", { { 100.0 }, { 120.0 }, { 100.0 } } },
                                                                 SwitchCase { "keyWhileStretching", { { 100.0 }, { 100.0, withKey } } },
                                                                 SwitchCase { "slowerThenBackWithAKey", { { 90.0 }, { 120.0, withKey } } },
                                                                 SwitchCase { "fasterThenAKey", { { 90.0 }, { 150.0, beforeBlock, 8 }, { 150.0, withKey, 8 } } },
                                                                 SwitchCase { "slowerThenAKey", { { 150.0 }, { 90.0, beforeBlock, 8 }, { 90.0, withKey, 8 } } },
                                                                 SwitchCase { "backDuringABlock", { { 100.0 }, { 120.0, duringBlock } } },
                                                                 SwitchCase { "intoStretchingDuringABlock", { { 100.0, duringBlock } } })),
                          [] (const auto& testCase) { return std::string (std::get<0> (testCase.param).name) + "_" + std::get<1> (testCase.param).name; });
} // namespace
